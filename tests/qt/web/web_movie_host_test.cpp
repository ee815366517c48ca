// The movie control over Qt WebEngine: a page-editor movie shows the editor page of the program's
// res/, calls made before the page has loaded reach it in order, the page's reports come back as
// FlashCall and FSCommand with the same texts, the mouse and key rules hold on the web view's own
// input, the page cannot take the view elsewhere, and any other movie plays through Ruffle (a blank
// stage without it).
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <cstdlib>
#include <string>
#include <vector>

#include "local_http_server.h"
#include "qt/WebMovieHost.h"
#include "web_host_fixture.h"

namespace fs = std::filesystem;

namespace {

using webhost::Movie;
using webhost::Seen;
using webhost::Watch;

// A stand-in editor page: it echoes every call back as a FlashCall and as an FSCommand "log", counts
// the mouse presses and keys it gets, and reports itself once it runs.
const char* kEchoPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%;background:#20c020}</style></head>
<body><script>
var presses = 0, keys = 0;
document.addEventListener("mousedown", function () { presses++; });
document.addEventListener("keydown", function () { keys++; });
window.Turnleaf = { bridge: { callFunction: function (r) {
  if (r === "count") { TurnleafHost.fsCommand("count", presses + "," + keys); return; }
  if (r === "leave") { location.href = "https://example.invalid/"; return; }
  TurnleafHost.flashCall(r);
  TurnleafHost.fsCommand("log", r);
  return "<undefined/>";
} } };
TurnleafHost.flashCall('<invoke name="ready" returntype="xml"><arguments></arguments></invoke>');
</script></body></html>
)HTML";

class WebMovieHostTest : public webhost::WebMovieHostTest {
 protected:
  void SetUp() override {
    webhost::WebMovieHostTest::SetUp();
    testenv::WriteFile(testenv::Home() / "res/editor/index.html", kEchoPage);
  }
};

TEST_F(WebMovieHostTest, CallsReachThePageAndReportsComeBackUnchanged) {
  TShockwaveFlashEx swf;
  swf.resize(400, 300);
  swf.show();
  Seen seen;
  Watch(swf, seen);
  const std::string movie = Movie(dir_.path(), "PageEditor.swf");
  swf.SetMovie(movie);
  ASSERT_EQ(swf.Page().kind, TMoviePage::Kind::Editor);
  EXPECT_EQ(swf.ReadyState(), IMovieHost::kReadyLoading);

  // Sent right after the movie was set, before the page runs: they wait and arrive in order.
  const std::vector<std::string> requests = {
      "<invoke name=\"d_selectElem\" returntype=\"xml\"><arguments><number>2</number></arguments></invoke>",
      "<invoke name=\"d_loadPDFPage\" returntype=\"xml\"><arguments><string>&lt;page name=\"Th\xC3\xA9\"/&gt;"
      "</string><string>C:\\files\\</string></arguments></invoke>",
      "<invoke name=\"x\" returntype=\"xml\"><arguments><string>'\"\\\n</script>\xE2\x80\xA8</string></arguments>"
      "</invoke>",
  };
  for (const std::string& r : requests) EXPECT_EQ(swf.CallFunction(r), "");
  ASSERT_TRUE(RunEventsUntil([&] { return seen.calls.size() >= requests.size() + 1; }));
  EXPECT_EQ(seen.states, (std::vector<int>{IMovieHost::kReadyComplete}));
  std::vector<std::string> expected{"<invoke name=\"ready\" returntype=\"xml\"><arguments></arguments></invoke>"};
  expected.insert(expected.end(), requests.begin(), requests.end());
  EXPECT_EQ(seen.calls, expected);
  ASSERT_TRUE(RunEventsUntil([&] { return seen.commands.size() >= requests.size(); }));
  for (size_t i = 0; i < requests.size(); ++i) {
    EXPECT_EQ(seen.commands[i].first, "log");
    EXPECT_EQ(seen.commands[i].second, requests[i]);
  }

  // The host's picture shows the page (its green background) once the page has been drawn.
  uint32_t middle = 0;
  EXPECT_TRUE(RunEventsUntil(
      [&] {
        const platform::Bitmap picture = swf.PaintToBitmap();
        middle = picture.Width() == 400 ? picture.GetPixel(200, 150) & 0xFFFFFF : 0;
        return middle == 0x20C020u;
      },
      "the page's green in the host's picture"))
      << "last middle pixel " << std::hex << middle;

  // The page cannot take the view to another address.
  swf.CallFunction("leave");
  swf.CallFunction(requests[0]);
  ASSERT_TRUE(RunEventsUntil([&] { return seen.calls.size() >= expected.size() + 1; }));
  EXPECT_EQ(seen.calls.back(), requests[0]);
  EXPECT_EQ(swf.WebView()->page()->url().scheme(), QStringLiteral("turnleaf"))
      << swf.WebView()->page()->url().toString().toStdString();
  // Nor, without a click of the user, to the desktop's browser.
  RunEventsFor(300);
  EXPECT_EQ(Opened(), "");

  // Unloading hides the page; its reports stop.
  swf.SetMovie("None.swf");
  EXPECT_TRUE(swf.WebView()->isHidden());
  EXPECT_EQ(swf.Page().kind, TMoviePage::Kind::None);
}

TEST_F(WebMovieHostTest, MouseAndKeyRulesHoldOnTheWebView) {
  TShockwaveFlashEx swf;
  swf.resize(400, 300);
  swf.show();
  Seen seen;
  Watch(swf, seen);
  std::vector<std::string> events;
  swf.OnMouseDown = [&](TMouseButton, TShiftState, int x, int y) {
    events.push_back("down " + std::to_string(x) + "," + std::to_string(y));
  };
  swf.OnMouseUp = [&](TMouseButton, TShiftState, int, int) { events.push_back("up"); };
  swf.OnClick = [&] { events.push_back("click"); };
  swf.OnKeyDown = [&](uint16_t& key, TShiftState) {
    events.push_back("key " + std::to_string(key));
    if (key == 0x1B) key = 0;
  };
  swf.SetMovie(Movie(dir_.path(), "PageEditor_single.swf"));
  ASSERT_TRUE(RunEventsUntil([&] { return !seen.calls.empty(); }));
  QWidget* input = swf.WebView()->focusProxy();
  ASSERT_NE(input, nullptr);
  // The page gets keys only while the view has the focus.
  swf.activateWindow();
  input->setFocus();
  ASSERT_TRUE(RunEventsUntil([&] { return input->hasFocus(); }));

  auto mouse = [&](QEvent::Type type, QPoint at) {
    QMouseEvent event(type, QPointF(at), input->mapToGlobal(QPointF(at)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &event);
  };
  auto key = [&](Qt::Key k, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, text);
    QCoreApplication::sendEvent(input, &release);
  };
  // The page's counts of presses and keys, once they are `expected` (input reaches the page apart
  // from the calls, so the count is asked again until it fits).
  auto countsReach = [&](const std::string& expected) {
    std::string last;
    size_t asked = seen.commands.size();
    swf.CallFunction("count");
    EXPECT_TRUE(RunEventsUntil(
        [&] {
          if (seen.commands.size() <= asked) return false;
          last = seen.commands.back().second;
          if (last == expected) return true;
          asked = seen.commands.size();
          swf.CallFunction("count");
          return false;
        },
        "the page's count of presses and keys " + expected))
        << "its last count: " << last;
    return last;
  };

  // Locked: the host sees the click, the page does not (the later count would be 2 otherwise).
  swf.SetLockMouseClick(true);
  mouse(QEvent::MouseButtonPress, {40, 50});
  mouse(QEvent::MouseButtonRelease, {40, 50});
  EXPECT_EQ(events, (std::vector<std::string>{"down 40,50", "up", "click"}));
  // Unlocked: both do.
  swf.SetLockMouseClick(false);
  mouse(QEvent::MouseButtonPress, {60, 70});
  mouse(QEvent::MouseButtonRelease, {60, 70});
  EXPECT_EQ(countsReach("1,0"), "1,0");
  // A key the handler clears never reaches the page; another key does.
  key(Qt::Key_Escape, QString());
  key(Qt::Key_A, QStringLiteral("a"));
  EXPECT_EQ(countsReach("1,1"), "1,1");
  EXPECT_EQ(events.back(), "key 65");
}

// A hostile page in the view: script tries to read a local file in every way a browser offers, to
// reach the network and a WebSocket, and to open addresses without a click. Nothing of it works; a
// link the user clicks still opens, and a mail address loses the field that would attach a file.
const char* kAttackPage = R"HTML(<!DOCTYPE html>
<html><head><meta charset="utf-8"><style>html,body{margin:0;height:100%}
a{display:block;width:200px;height:100px;background:#c02020}</style></head>
<body><a id="link" href="mailto:reader@example.com?attach=/etc/passwd&amp;subject=Hi" target="_blank">mail</a>
<script>
var results = {};
function done(key, value) {
  if (key in results) return;
  results[key] = value;
  TurnleafHost.fsCommand("results", JSON.stringify(results));
}
function tryFetch(key, url) {
  fetch(url).then(function (r) { return r.text(); }).then(function (t) { done(key, "read " + t.length); },
                                                          function () { done(key, "refused"); });
}
window.Turnleaf = { bridge: { callFunction: function (r) {
  var a = JSON.parse(r);
  tryFetch("fetch file", "file://" + a.secret);
  tryFetch("fetch own origin", location.origin + a.secret);
  var own = new XMLHttpRequest();  // as the page editor asks whether a file of its page is there
  own.onload = function () { done("read own page", "read " + own.responseText.length); };
  own.onerror = function () { done("read own page", "refused"); };
  own.open("GET", location.href);
  own.send();
  var x = new XMLHttpRequest();
  x.onload = function () { done("xhr file", "read " + x.responseText.length); };
  x.onerror = function () { done("xhr file", "refused"); };
  try { x.open("GET", "file://" + a.secret); x.send(); } catch (e) { done("xhr file", "refused"); }
  var f = document.createElement("iframe");
  f.src = "file://" + a.secret;
  f.onload = function () {
    var text = "";
    try { text = f.contentDocument.body.textContent; } catch (e) {}
    done("frame file", text.indexOf("secret") >= 0 ? "read" : "refused");
  };
  document.body.appendChild(f);
  try {
    var ws = new WebSocket("ws://127.0.0.1:" + a.port + "/");
    ws.onopen = function () { done("websocket", "open"); };
    ws.onerror = function () { done("websocket", "refused"); };
  } catch (e) { done("websocket", "refused"); }
  fetch("http://127.0.0.1:" + a.port + "/x").catch(function () {});
  window.open("https://example.invalid/popup");
  setTimeout(function () { location.href = "https://example.invalid/leave"; }, 10);
} } };
TurnleafHost.flashCall("ready");
</script></body></html>
)HTML";

// A file dragged over a movie is for the window around it, which opens it; the page never takes it
// (it would show the file in the movie's place).
TEST_F(WebMovieHostTest, AFileDraggedOverTheMovieGoesToTheWindowAroundIt) {
  struct TWindow : QWidget {
    TWindow() { setAcceptDrops(true); }
    std::vector<std::string> dropped;
    void dragEnterEvent(QDragEnterEvent* e) override {
      if (e->mimeData()->hasUrls()) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override { e->acceptProposedAction(); }
    void dropEvent(QDropEvent* e) override {
      dropped.push_back(e->mimeData()->urls().front().toLocalFile().toStdString());
      e->acceptProposedAction();
    }
  } window;
  window.resize(400, 300);
  auto* swf = new TShockwaveFlashEx(&window);
  swf->resize(400, 300);
  window.show();
  Seen seen;
  Watch(*swf, seen);
  swf->SetMovie(Movie(dir_.path(), "PageEditor.swf"));
  ASSERT_TRUE(RunEventsUntil([&] { return !seen.calls.empty(); }));
  QWidget* input = swf->WebView()->focusProxy();
  ASSERT_NE(input, nullptr);
  const QUrl shown = swf->WebView()->page()->url();
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(QStringLiteral("/home/u/Report.pdf"))});
  for (QWidget* target : {input, static_cast<QWidget*>(swf->WebView())}) {
    window.dropped.clear();
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent move(QPoint(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &move);
    QDropEvent drop(QPointF(60, 60), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    EXPECT_EQ(window.dropped, std::vector<std::string>{"/home/u/Report.pdf"}) << target->metaObject()->className();
  }
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_EQ(swf->WebView()->page()->url(), shown);
}

TEST_F(WebMovieHostTest, APageReadsNoLocalFileAndReachesNothingWithoutAClick) {
  testenv::WriteFile(testenv::Home() / "res/editor/index.html", kAttackPage);
  const fs::path secret = dir_ / "secret.txt";
  testenv::WriteFile(secret, "the secret of the author");
  testenv::LocalHttpServer server;
  TShockwaveFlashEx swf;
  Seen seen;
  Play(swf, seen, "PageEditor.swf");
  ASSERT_TRUE(RunEventsUntil([&] { return !seen.calls.empty(); }));
  EXPECT_EQ(swf.WebView()->page()->url().scheme(), QStringLiteral("turnleaf"));
  EXPECT_FALSE(swf.WebView()->page()->settings()->testAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls));

  swf.CallFunction("{\"secret\": \"" + secret.string() + "\", \"port\": " + std::to_string(server.Port()) + "}");
  // The page reports its results as they come; every way but the frame answers (a refused frame may
  // never load at all).
  const auto results = [&] { return seen.commands.empty() ? std::string() : seen.commands.back().second; };
  ASSERT_TRUE(RunEventsUntil(
      [&] {
        for (const char* way : {"fetch file", "fetch own origin", "xhr file", "websocket", "read own page"})
          if (results().find("\"" + std::string(way) + "\":") == std::string::npos) return false;
        return true;
      },
      "the page's results of each way to read a file or reach the network"))
      << results();
  for (const char* refused : {"\"fetch file\":\"refused\"", "\"fetch own origin\":\"refused\"",
                              "\"xhr file\":\"refused\"", "\"websocket\":\"refused\""})
    EXPECT_NE(results().find(refused), std::string::npos) << refused << " in " << results();
  // The page itself is served to its own origin.
  EXPECT_NE(results().find("\"read own page\":\"read"), std::string::npos) << results();
  // Nothing of it arrives later either.
  RunEventsFor(500);
  for (const auto& [command, argument] : seen.commands) EXPECT_EQ(command, "results");
  EXPECT_EQ(results().find("\"frame file\":\"read\""), std::string::npos) << results();
  EXPECT_EQ(server.Requests(), 0);
  EXPECT_EQ(Opened(), "");

  // A click on the link: the mail program gets the address without the attachment.
  QWidget* input = swf.WebView()->focusProxy();
  ASSERT_NE(input, nullptr);
  for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
    QMouseEvent event(type, QPointF(50, 50), input->mapToGlobal(QPointF(50, 50)), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &event);
  }
  ASSERT_TRUE(RunEventsUntil([&] { return !Opened().empty(); }));
  EXPECT_EQ(Opened(), "mailto:reader@example.com?subject=Hi\n");
}

// A page let go says nothing more: what the page shown before says as the next one loads (here, as
// it is unloaded) reaches no one.
TEST_F(WebMovieHostTest, APageLetGoReportsNothingMore) {
  testenv::WriteFile(testenv::Home() / "res/editor/index.html", R"HTML(<!DOCTYPE html>
<html><body><script>
window.addEventListener("pagehide", function () { TurnleafHost.fsCommand("gone", location.href); });
TurnleafHost.flashCall("ready");
</script></body></html>
)HTML");
  TShockwaveFlashEx swf;
  Seen seen;
  Play(swf, seen, "PageEditor.swf");
  ASSERT_TRUE(RunEventsUntil([&] { return seen.calls.size() == 1; }));
  swf.SetMovie(Movie(dir_.path(), "PageEditor_single.swf"));
  // The old page is unloaded before the new one runs: its report would have come first.
  ASSERT_TRUE(RunEventsUntil([&] { return seen.calls.size() == 2; }));
  EXPECT_TRUE(seen.commands.empty()) << seen.commands[0].first;
}

TEST_F(WebMovieHostTest, OtherMoviesAreABlankStageOfTheirSize) {
  fs::remove(testenv::Home() / "res/editor/index.html");
  TShockwaveFlashEx swf;
  swf.resize(600, 400);
  swf.show();
  Seen seen;
  Watch(swf, seen);
  swf.SetMovie(Movie(dir_.path(), "PageEditor.swf"));  // no editor page in this program folder
  EXPECT_EQ(swf.Page().kind, TMoviePage::Kind::Stage);
  EXPECT_EQ(seen.states, (std::vector<int>{IMovieHost::kReadyComplete}));
  EXPECT_EQ(swf.WebView(), nullptr);  // no browser is started for it
  const platform::Bitmap picture = swf.PaintToBitmap();
  EXPECT_EQ(picture.GetPixel(300, 200) & 0xFFFFFF, 0xFFFFFFu);  // the stage, 400 x 300 in the middle
  EXPECT_EQ(picture.GetPixel(101, 51) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_NE(picture.GetPixel(99, 49) & 0xFFFFFF, 0xFFFFFFu);  // around it
  EXPECT_NE(picture.GetPixel(599, 399) & 0xFFFFFF, 0xFFFFFFu);
  EXPECT_EQ(swf.CallFunction("<invoke name=\"x\"/>"), "");
  EXPECT_TRUE(seen.calls.empty());
}

// With Ruffle beside the program, any other movie plays: the control completes its load once Ruffle
// has drawn the movie, and its picture shows the movie's rectangle at the stage's size.
TEST_F(WebMovieHostTest, OtherMoviesPlayThroughRuffle) {
  ASSERT_TRUE(fs::exists(testenv::StageDir() / "res/ruffle/ruffle.js")) << "the build stages Ruffle";
  fs::copy(testenv::StageDir() / "res/ruffle", testenv::Home() / "res/ruffle",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const fs::path movie = dir_.path() / "shape.swf";
  testenv::WriteFile(movie, testswf::RectangleMovie(400, 300, {100, 50, 200, 150}, 32, 160, 64));
  TShockwaveFlashEx swf;
  swf.resize(400, 300);
  swf.show();
  Seen seen;
  Watch(swf, seen);
  swf.SetMovie(platform::FromNativePath(movie, '\\'));
  EXPECT_EQ(swf.Page().kind, TMoviePage::Kind::Movie);
  ASSERT_TRUE(RunEventsUntil([&] { return swf.ReadyState() == IMovieHost::kReadyComplete; }));
  EXPECT_EQ(swf.LoadError(), "");
  EXPECT_EQ(seen.states, (std::vector<int>{IMovieHost::kReadyComplete}));
  EXPECT_TRUE(seen.commands.empty()) << "the movie page's own report stays with the control";
  const platform::Bitmap picture = swf.PaintToBitmap();
  const auto near = [&](int x, int y, uint32_t rgb) {
    const uint32_t p = picture.GetPixel(x, y);
    for (int shift : {0, 8, 16})
      if (std::abs(int((p >> shift) & 0xFF) - int((rgb >> shift) & 0xFF)) > 24) return false;
    return true;
  };
  EXPECT_TRUE(near(200, 125, 0x20A040)) << std::hex << picture.GetPixel(200, 125);  // the rectangle
  EXPECT_TRUE(near(110, 60, 0x20A040)) << std::hex << picture.GetPixel(110, 60);
  EXPECT_TRUE(near(50, 250, 0xFFFFFF)) << std::hex << picture.GetPixel(50, 250);  // the stage around it
  EXPECT_TRUE(near(350, 25, 0xFFFFFF)) << std::hex << picture.GetPixel(350, 25);
}

}  // namespace
