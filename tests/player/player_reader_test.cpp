// The player on an EXE published from a corpus PDF: it shows the book in the web reader, page 1's
// picture at page 1's place, turns with the Right key, reports the page change, and still deletes its
// private folder on close.
#include <gtest/gtest.h>

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>
#include <QUrl>
#include <QVariant>
#include <QWebEnginePage>
#include <cmath>
#include <regex>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf_words.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "player/MainForm.h"
#include "production/LoadProjectThread.h"
#include "production/PublishedDataFiles.h"
#include "production/uImportPDFThread.h"
#include "production/uPublishThread.h"
#include "qt/ShockwaveEx.h"
#include "qt/WebMovieHost.h"
#include "qt_test_app.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

// A book imported from a corpus PDF in a stand-in program folder, published as an EXE.
fs::path PublishExe(const fs::path& out, const std::string& pdf = "pdf/pdflatex-4-pages.pdf") {
  const fs::path home = testenv::Home();
  fs::copy(testenv::StageDir() / "res", home / "res",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy_file(testenv::StageDir() / "TurnleafPlayer", home / "TurnleafPlayer", fs::copy_options::overwrite_existing);
  InitializePathGetter();
  PublishAsApp = false;
  platform::DeleteTree(home / "Temp");
  CreateWorkBookFolders();
  const fs::path work = home / "Temp/files";
  for (const char* name : {"book.swf", "framework.swf"})
    fs::copy_file(home / "res/files" / name, work / name, fs::copy_options::overwrite_existing);
  fs::copy_file(home / "res/files/index.html", home / "Temp/index.html", fs::copy_options::overwrite_existing);
  for (const char* folder : {"languages", "flags"})
    fs::copy(home / "res" / folder, work / "res" / folder,
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy_file(home / "res/layout/layout1/toolbar.swf", work / "res/other/toolbar.swf",
                fs::copy_options::overwrite_existing);

  TMBook book;
  TQBProject project;
  book.Chapters().Add();
  book.lang = "en";
  project.preloader().filename = "tunnel.swf";  // as the look settings name it
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  platform::MessageReceiver sink([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  {
    TPDFImportThread worker(sink.Target(), sink.Target(), "{P}", book, project);
    if (!worker.OpenPdf((testenv::CorpusDir() / pdf).string())) return {};
    worker.SetFormat(1);
    worker.Resume();
    platform::JoinProcessingMessages(worker);
    platform::ProcessMessages();
    if (worker.Result() != TPDFImportResult::Done) return {};
  }
  std::ostringstream xml;
  book.SavePublishXML(xml);
  if (!MergeMagazineXML(xml.str(), GetWorkFilesPath(true))) return {};
  BuildSearchText(book);
  TPublishThread thread(sink.Target(), project, book, S(out), "book", pmEXE);
  thread.Resume();
  thread.WaitFor();
  platform::ProcessMessages();
  if (!thread.Published()) {
    ADD_FAILURE() << thread.ErrorText();
    return {};
  }
  return out / "book" / "book.exe";
}

QVariant Js(TWebMovieHost& view, const QString& script) { return ViewJs(view, script); }

// Normalised cross-correlation of the grey values of two pictures of one size: near 1 when one shows
// the other, near 0 for a blank or shifted page.
double Correlation(const QImage& a, const QImage& b) {
  double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
  const double n = double(a.width()) * a.height();
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x) {
      const double va = qGray(a.pixel(x, y)), vb = qGray(b.pixel(x, y));
      sa += va, sb += vb, saa += va * va, sbb += vb * vb, sab += va * vb;
    }
  const double cov = sab - sa * sb / n, da = saa - sa * sa / n, db = sbb - sb * sb / n;
  return da > 0 && db > 0 ? cov / std::sqrt(da * db) : 0;
}

// A left click at a point of the view. On X it is a real pointer click that the window system
// delivers (xdotool); on the offscreen platform the events go straight to the view's input widget.
void ClickAt(TWebMovieHost& view, const QPointF& point) {
  if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
    const QPoint global = view.mapToGlobal(point.toPoint());
    QProcess xdotool;
    xdotool.start("xdotool",
                  {"mousemove", "--sync", QString::number(global.x()), QString::number(global.y()), "click", "1"});
    ASSERT_TRUE(xdotool.waitForStarted()) << "xdotool did not start; scripts/setup installs it";
    ASSERT_TRUE(RunEventsUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
    ASSERT_EQ(xdotool.exitCode(), 0) << xdotool.readAllStandardError().toStdString();
    return;
  }
  QWidget* input = view.focusProxy();
  ASSERT_NE(input, nullptr);
  QMouseEvent press(QEvent::MouseButtonPress, point, view.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(input, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, point, view.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(input, &release);
}

std::vector<int> PageChanges(const std::vector<std::string>& calls) {
  static const std::regex change(
      "<invoke name=\"onPageChange\" returntype=\"xml\"><arguments><number>(-?\\d+)</number>");
  std::vector<int> pages;
  std::smatch m;
  for (const std::string& c : calls)
    if (std::regex_search(c, m, change)) pages.push_back(std::stoi(m[1]));
  return pages;
}

}  // namespace

TEST(PlayerReader, ShowsThePublishedBookTurnsWithRightAndCleansUp) {
  TestApp();
  InitializeAppLog();
  testenv::TempDir out;
  const fs::path exe = PublishExe(out.path());
  ASSERT_FALSE(exe.empty());
  ASSERT_TRUE(fs::exists(exe));

  fs::path w;
  {
    player::TMainForm form(exe.string(), exe.string(), {});
    std::vector<std::string> calls;
    auto toWindow = form.SWF->OnFlashCall;
    form.SWF->OnFlashCall = [&](const std::string& r) {
      calls.push_back(r);
      toWindow(r);
    };
    form.show();
    ASSERT_TRUE(RunEventsUntil([&] { return form.Playing() || form.Failed(); }));
    ASSERT_FALSE(form.Failed());
    w = form.WorkFolder();
    ASSERT_EQ(form.SWF->Page().kind, TMoviePage::Kind::Viewer) << form.SWF->LoadError();
    EXPECT_EQ(form.SWF->Page().viewerFolder, w / "files/viewer");
    ASSERT_TRUE(RunEventsUntil([&] { return !PageChanges(calls).empty(); })) << ::testing::PrintToString(calls);
    EXPECT_EQ(PageChanges(calls).front(), 0);
    EXPECT_TRUE(RunEventsUntil([&] { return form.SWF->ReadyState() == IMovieHost::kReadyComplete; }));
    TWebMovieHost& view = *form.SWF->WebView();
    ASSERT_TRUE(RunEventsUntil([&] {
      return Js(view, "!!(Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0 && !Turnleaf.viewer.busy)").toBool();
    }));

    // Page 1's picture at page 1's place, once it has arrived.
    QVariantMap info;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
          info = Js(view,
                    "(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"1\"] img.tl-picture');"
                    "if(!i||!i.complete) return null; var r=i.getBoundingClientRect();"
                    "return {src:i.src, x:r.left, y:r.top, w:r.width, h:r.height};})()")
                     .toMap();
          return !info.isEmpty();
        },
        "a picture of page 1 on the screen"));
    const QRect place(qRound(info["x"].toDouble()), qRound(info["y"].toDouble()), qRound(info["w"].toDouble()),
                      qRound(info["h"].toDouble()));
    ASSERT_GT(place.width(), 50);
    // Served through the view's own scheme, whose path is the file's full path (never a file: address).
    const QUrl source(info["src"].toString());
    EXPECT_EQ(source.scheme(), QStringLiteral("turnleaf")) << source.toString().toStdString();
    const QString picture = source.path(QUrl::FullyDecoded);
    EXPECT_TRUE(picture.startsWith(QString::fromStdString((w / "files/").string()))) << picture.toStdString();
    QImage reference(picture);
    ASSERT_FALSE(reference.isNull()) << picture.toStdString();
    reference = reference.scaled(place.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    double ncc = 0;
    // The first frames may still be on their way: the picture is taken again until it fits.
    EXPECT_TRUE(RunEventsUntil(
        [&] {
          const QImage shot = view.grab().toImage().copy(place).convertToFormat(QImage::Format_RGB32);
          ncc = shot.size() == reference.size() ? Correlation(shot, reference) : 0;
          return ncc > 0.7;
        },
        "the view to show page 1's picture"))
        << "correlation " << ncc << " at " << place.x() << "," << place.y() << " " << place.width() << "x"
        << place.height();
    if (const char* shots = std::getenv("TL_PLAYER_SHOTS")) view.grab().save(QString(shots) + "/player.png");

    // The Right key turns the page; the reader reports the new page.
    QWidget* input = view.focusProxy();
    ASSERT_NE(input, nullptr);
    form.activateWindow();
    input->setFocus();
    ASSERT_TRUE(RunEventsUntil([&] { return input->hasFocus(); }));
    const size_t before = PageChanges(calls).size();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
    QCoreApplication::sendEvent(input, &release);
    ASSERT_TRUE(RunEventsUntil([&] { return PageChanges(calls).size() > before; }));
    EXPECT_GT(PageChanges(calls).back(), 0);
    EXPECT_TRUE(form.isFullScreen());

    // The reader's own full-screen button cannot switch the page (the host keeps that to the window):
    // its "fullscreen_error" toggles the window, here out of full screen.
    Js(view, "Turnleaf.viewer.fullscreen(true); true");
    EXPECT_TRUE(RunEventsUntil([&] { return !form.isFullScreen(); }));
    EXPECT_EQ(form.size(), QSize(900, 600));

    form.close();
    form.Cleanup();
  }
  EXPECT_FALSE(fs::exists(w));
  InitializePathGetter();
}

// The PDF's links play in the player: clicking the visible text of a contents line of a corpus PDF
// opens the page the line names.
TEST(PlayerReader, ContentsLinksOfThePdfOpenTheirPages) {
  TestApp();
  InitializeAppLog();
  testenv::TempDir out;
  const fs::path exe = PublishExe(out.path(), "pdf/pdflatex-outline.pdf");
  ASSERT_FALSE(exe.empty());
  {
    player::TMainForm form(exe.string(), exe.string(), {});
    form.show();
    ASSERT_TRUE(RunEventsUntil([&] { return form.Playing() || form.Failed(); }));
    ASSERT_FALSE(form.Failed());
    ASSERT_EQ(form.SWF->Page().kind, TMoviePage::Kind::Viewer) << form.SWF->LoadError();
    TWebMovieHost& view = *form.SWF->WebView();
    ASSERT_TRUE(RunEventsUntil([&] {
      return Js(view,
                "!!(window.Turnleaf && Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0 && "
                "!Turnleaf.viewer.busy)")
          .toBool();
    }));
    EXPECT_EQ(Js(view, "Turnleaf.viewer.book.pages[0].links.length").toInt(), 9);
    // The contents line "5 Bar ... 3" of page 1: its title word, where pdftotext finds it, is the place
    // to click, mapped onto page 1's picture as the screen shows it.
    const testenv::PdfPageWords words = testenv::PdftotextWords(testenv::CorpusDir() / "pdf/pdflatex-outline.pdf", 1);
    const testenv::PdfWord* title = nullptr;
    for (size_t i = 0; i + 1 < words.words.size(); ++i)
      if (words.words[i].text == "5" && words.words[i + 1].text == "Bar") title = &words.words[i + 1];
    ASSERT_TRUE(title && words.width > 0) << "pdftotext found no \"5 Bar\" on page 1 (poppler-utils)";
    // Once page 1's picture has arrived, so it has its size on the screen.
    QVariantMap at;
    ASSERT_TRUE(RunEventsUntil(
        [&] {
          at = Js(view, QString("(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"1\"] "
                                "img.tl-picture');"
                                "if(!i||!i.complete) return null; var r=i.getBoundingClientRect();"
                                "var x=r.left+%1*r.width, y=r.top+%2*r.height, e=document.elementFromPoint(x,y);"
                                "return {x:x, y:y, under:e?e.className:''};})()")
                            .arg(title->cx() / words.width, 0, 'f', 6)
                            .arg(title->cy() / words.height, 0, 'f', 6))
                   .toMap();
          return !at.isEmpty();
        },
        "a picture of page 1 on the screen"));
    EXPECT_TRUE(at["under"].toString().split(' ').contains("tl-pdflink")) << at["under"].toString().toStdString();
    ClickAt(view, QPointF(at["x"].toDouble(), at["y"].toDouble()));
    EXPECT_TRUE(RunEventsUntil([&] {
      return Js(view,
                "Array.prototype.some.call(Turnleaf.viewer.bookNode.querySelectorAll('.tl-slot .tl-page'),"
                "function(n){return n.getAttribute('data-page')==='3';}) && !Turnleaf.viewer.busy")
          .toBool();
    }));
    form.close();
    form.Cleanup();
  }
  InitializePathGetter();
}
