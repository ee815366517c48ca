#include "qt/WebMovieHost.h"

#include <unistd.h>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

#include "model/NymLog.h"
#include "platform/launcher.h"
#include "platform/link_address.h"
#include "qt/BookScheme.h"
#include "qt/WebPrinting.h"

namespace {

std::string U8(const QString& text) { return text.toStdString(); }

// `text` as a script literal: as a JSON string, no text of it can end the literal.
QString ScriptString(const QString& text) {
  return QString::fromUtf8(QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact)) + QStringLiteral("[0]");
}

// Defines window.TurnleafHost at once; its reports wait in a queue until the channel to the host is
// up (the channel's transport object may appear only after the page's first scripts ran). The page
// learns its number from the host when it connects and sends it with every report: a page that was
// let go (it runs its timers until it is replaced) reports under an old number, and the host drops it.
const char* const kHostScript = R"JS(
(function () {
  "use strict";
  if (window.TurnleafHost) return;
  var host = null, page = 0, waiting = [], tries = 0;
  function send(kind, a, b) {
    if (host) {
      if (kind === "flashCall") host.flashCall(page, a); else host.fsCommand(page, a, b);
    } else {
      waiting.push([kind, a, b]);
    }
  }
  function connect() {
    if (host) return;
    if (!(window.qt && qt.webChannelTransport && window.QWebChannel)) {
      // Looked for until it comes, however long a loaded machine takes, less often as time goes by.
      setTimeout(connect, Math.min(250, 25 * ++tries));
      return;
    }
    new QWebChannel(qt.webChannelTransport, function (channel) {
      var bridge = channel.objects.turnleafHost;
      bridge.pageNumber(function (number) {
        page = number;
        host = bridge;
        var queued = waiting;
        waiting = [];
        for (var i = 0; i < queued.length; i++) send(queued[i][0], queued[i][1], queued[i][2]);
      });
    });
  }
  window.TurnleafHost = {
    flashCall: function (request) { send("flashCall", String(request)); },
    fsCommand: function (command, argument) { send("fsCommand", String(command), String(argument)); }
  };
  connect();

  // This web engine's fetch() knows only the built-in schemes, while Ruffle fetches its WebAssembly
  // and the movies; requests for our own scheme go through XMLHttpRequest, which knows it.
  var fetchBuiltIn = window.fetch;
  if (!fetchBuiltIn) return;
  window.fetch = function (input, init) {
    var url = new URL(typeof input === "string" ? input : (input && input.url) || String(input), location.href);
    var method = (init && init.method) || (input && input.method) || "GET";
    if (url.protocol !== "turnleaf:" || method !== "GET") return fetchBuiltIn.apply(this, arguments);
    return new Promise(function (resolve, reject) {
      var x = new XMLHttpRequest();
      x.open("GET", url.href);
      x.responseType = "arraybuffer";
      x.onload = function () {
        if (x.status !== 0 && x.status !== 200) return reject(new TypeError("Failed to fetch " + url.href));
        var type = /\.wasm$/i.test(url.pathname) ? "application/wasm"
          : (x.getResponseHeader("Content-Type") || "application/octet-stream");
        resolve(new Response(x.response, { status: 200, headers: { "Content-Type": type } }));
      };
      x.onerror = function () { reject(new TypeError("Failed to fetch " + url.href)); };
      x.send();
    });
  };
})();
)JS";

QString ChannelScriptSource() {
  // Qt WebChannel's client script, built into the library.
  QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  QString source;
  if (file.open(QIODevice::ReadOnly)) source = QString::fromUtf8(file.readAll());
  if (source.isEmpty()) WriteLog("[WebMovieHost]: Error: the web channel script is missing");
  return source + QString::fromUtf8(kHostScript);
}

// Only web and mail addresses leave for the desktop, and a mail address only with the fields a mail
// program fills in (never one that attaches a file).
void OpenOutside(const QUrl& url) {
  const std::string address = platform::FollowableLinkAddress(U8(url.toString(QUrl::FullyEncoded)));
  if (address.empty()) {
    WriteLog("[WebMovieHost]: link refused: " + U8(url.toString()));
    return;
  }
  if (!platform::OpenWithDesktop(address)) WriteLog("[WebMovieHost]: link could not be opened: " + U8(url.toString()));
}

// Watches, in a world of the page that its own scripts cannot reach, what the user's last click
// landed on: the address of the link under it (an <a> or <area>, or an element that names its
// address in "data-link"), "" when none. Only a click of a real pointer counts: a script's click()
// is not trusted, and a click made by a key counts no clicks; any later press or key of the user
// forgets it. turnleafTakeClick(address) answers whether the click landed on a link to that address,
// and uses the click up when it did: one click opens at most one address. Both addresses are compared
// in one normal form (escapes of unreserved characters decoded, other escapes in capitals, characters
// an address may not carry escaped), since the engine hands the host a navigation in its own form
// ("%61" arrives as "a") while the link's href keeps the form the page wrote.
const char* const kClickWatchScript = R"JS(
(function () {
  "use strict";
  if (window.turnleafTakeClick) return;
  var clicked = "";
  function normal(address) {
    try {
      return new URL(address, document.baseURI).href
          .replace(/%([0-9A-Fa-f]{2})/g, function (m, hex) {
            var c = String.fromCharCode(parseInt(hex, 16));
            return /[A-Za-z0-9._~-]/.test(c) ? c : "%" + hex.toUpperCase();
          })
          .replace(/[^A-Za-z0-9._~:\/?#\[\]@!$&'()*+,;=%-]/g, function (c) { return encodeURIComponent(c); });
    } catch (e) {
      return "";
    }
  }
  function linkAddress(event) {
    var path = event.composedPath();
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (!node || node.nodeType !== 1) continue;
      if ((node.localName === "a" || node.localName === "area") && typeof node.href === "string" &&
          node.hasAttribute("href"))
        return normal(node.href);
      var named = node.getAttribute("data-link");
      if (named) return normal(named);
    }
    return "";
  }
  window.addEventListener("click", function (event) {
    clicked = event.isTrusted && event.detail > 0 && event.button === 0 ? linkAddress(event) : "";
  }, true);
  ["pointerdown", "keydown"].forEach(function (type) {
    window.addEventListener(type, function (event) { if (event.isTrusted) clicked = ""; }, true);
  });
  window.turnleafTakeClick = function (address) {
    var wanted = normal(address);
    if (!clicked || !wanted || clicked !== wanted) return false;
    clicked = "";
    return true;
  };
})();
)JS";

constexpr quint32 kClickWatchWorld = QWebEngineScript::ApplicationWorld;

// Runs in every frame of the page, before any script of the frame. The reader and the editor use no
// frames, and the view refuses every frame's navigation; a frame whose document comes with the page
// (srcdoc, about:) commits without one. In the page, such a frame is taken out as soon as it is put in;
// in a frame that got so far, its document stops loading and the frame is taken out before its own
// scripts run. The host logs the line the guard writes to the console.
const char* const kFrameGuardScript = R"JS(
(function () {
  "use strict";
  if (window === window.top) {
    var refuse = function (node) {
      if (!node || node.nodeType !== 1) return;
      var frames = node.localName === "iframe" || node.localName === "frame" ? [node] :
                   node.querySelectorAll ? node.querySelectorAll("iframe, frame") : [];
      for (var i = 0; i < frames.length; i++) {
        var frame = frames[i];
        var address = frame.hasAttribute("srcdoc") ? "about:srcdoc" : String(frame.src || "about:blank");
        if (!/^about:/i.test(address)) continue;  // other frames are refused by their request
        if (frame.parentNode) frame.parentNode.removeChild(frame);
        console.info("turnleaf-frame-refused " + address.slice(0, 300));
      }
    };
    new MutationObserver(function (records) {
      records.forEach(function (record) { Array.prototype.forEach.call(record.addedNodes, refuse); });
    }).observe(document, { childList: true, subtree: true });
    return;
  }
  var address = String(location.href).slice(0, 300);
  var frame = null;
  try { frame = window.frameElement; } catch (e) {}
  try { window.stop(); } catch (e) {}
  try { if (frame && frame.parentNode) frame.parentNode.removeChild(frame); } catch (e) {}
  console.info("turnleaf-frame-refused " + address);
})();
)JS";
constexpr const char* kFrameRefusedMark = "turnleaf-frame-refused ";

// The page of the view: it stays on the document it was given; a link the user clicked leaves for
// the desktop's programs.
class TMoviePageObject : public QWebEnginePage {
 public:
  TMoviePageObject(QWebEngineProfile* profile, TWebMovieHost* host) : QWebEnginePage(profile, host), host_(host) {
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
      // A window the page opens never shows: the address goes to the desktop, when the user asked.
      if (request.isUserInitiated())
        host_->FollowClickedLink(request.requestedUrl());
      else
        WriteLog("[WebMovieHost]: a window the page opened by itself was refused: " +
                 U8(request.requestedUrl().toString().left(300)));
    });
    connect(this, &QWebEnginePage::renderProcessTerminated, this,
            [this](RenderProcessTerminationStatus status, int code) {
              processEnd = (status == NormalTerminationStatus     ? "ended"
                            : status == AbnormalTerminationStatus ? "failed"
                            : status == CrashedTerminationStatus  ? "crashed"
                                                                  : "was killed") +
                           std::string(" (exit code ") + std::to_string(code) + ")";
              if (status != NormalTerminationStatus) WriteLog("[WebMovieHost]: the page's process " + processEnd);
            });
    connect(this, &QWebEnginePage::loadStarted, this, [this] { processEnd.clear(); });
  }
  // The page file the host loads (empty for a document given as text).
  QUrl expected;
  // The page's last console lines, and how its process ended (empty while it runs).
  std::deque<std::string> console;
  std::string processEnd;

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (!isMainFrame) {
      // The reader and the editor use no frames. A frame whose document comes with the page (srcdoc,
      // about:) makes no request that the interceptor could refuse, and would run its own scripts, so
      // every frame is refused here.
      WriteLog("[WebMovieHost]: a frame of the page was refused: " + U8(url.toString().left(300)));
      return false;
    }
    // A document given as text arrives as a data: address; a page cannot go to one itself (the browser
    // refuses such navigations before they get here).
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about")) return true;
    const QUrl bare = url.adjusted(QUrl::RemoveFragment);
    if (!expected.isEmpty() && bare == expected.adjusted(QUrl::RemoveFragment)) return true;
    // Moving inside the document (the reader keeps its page in the address's fragment).
    if (bare == this->url().adjusted(QUrl::RemoveFragment)) return true;
    if (type == NavigationTypeLinkClicked)
      host_->FollowClickedLink(url);
    else
      WriteLog("[WebMovieHost]: the page tried to leave by itself for " + U8(url.toString().left(300)));
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
    if (message.startsWith(QLatin1String(kFrameRefusedMark))) {
      WriteLog("[WebMovieHost]: a frame of the page was refused: " +
               U8(message.mid(int(std::strlen(kFrameRefusedMark))).left(300)));
      return;
    }
    const std::string where = " (" + U8(source.left(200)) + ":" + std::to_string(line) + ")";
    if (level == ErrorMessageLevel) WriteLog("[WebMovieHost]: script error: " + U8(message) + where);
    constexpr size_t kKept = 6;
    const char* kind = level == ErrorMessageLevel ? "error" : level == WarningMessageLevel ? "warning" : "info";
    console.push_back(std::string(kind) + ": " + U8(message.left(300)) + where);
    if (console.size() > kKept) console.pop_front();
  }

 private:
  TWebMovieHost* host_;
};

QWebEngineScript PageScript(const char* name, const QString& source, quint32 world) {
  QWebEngineScript script;
  script.setName(QString::fromLatin1(name));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(world);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace

void PrepareWebEngine() {
  // Chromium refuses to start its sandbox as root; a program started by root would show no page at all.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  // The views have no network. What no request interceptor sees is closed here, after whatever the
  // environment asks for (a later switch wins): WebRTC sends no UDP (no STUN, no host candidates), and
  // its relays over TCP, like every other connection Chromium would open, must go through a proxy at
  // the broadcast address, to which the kernel refuses every TCP connection, for loopback addresses too.
  static std::once_flag once;
  std::call_once(once, [] {
    const char* given = std::getenv("QTWEBENGINE_CHROMIUM_FLAGS");
    const std::string flags = std::string(given ? given : "") +
                              " --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
                              " --proxy-server=http://255.255.255.255:1 --proxy-bypass-list=<-loopback>";
    setenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.c_str(), 1);
  });
  RegisterBookScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void TWebMovieBridge::flashCall(int page, const QString& request) {
  if (page != number) return;
  if (request.size() > TWebMovieHost::kMaxReport) {
    WriteLog("[WebMovieHost]: a report of the page was too long and was dropped");
    return;
  }
  if (onFlashCall) onFlashCall(U8(request));
}

void TWebMovieBridge::fsCommand(int page, const QString& command, const QString& argument) {
  if (page != number) return;
  if (command.size() > TWebMovieHost::kMaxReport || argument.size() > TWebMovieHost::kMaxReport) {
    WriteLog("[WebMovieHost]: a command of the page was too long and was dropped");
    return;
  }
  if (onFSCommand) onFSCommand(U8(command), U8(argument));
}

TWebMovieHost::TWebMovieHost(QWidget* parent) : QWebEngineView(parent), host_(TBookFileAccess::NewHost()) {
  RegisterBookScheme();
  // A profile of the view's own, kept in memory only: its interceptor sees the requests of the page,
  // its frames and every worker it starts, which a page's own interceptor does not.
  profile_ = new QWebEngineProfile(this);
  profile_->installUrlSchemeHandler(kBookScheme, new TBookSchemeHandler(profile_));
  profile_->setUrlRequestInterceptor(new TBookRequestInterceptor(host_, profile_));
  auto* page = new TMoviePageObject(profile_, this);
  setPage(page);
  // Flash showed no browser menu; the owner's popup menu is the only one.
  setContextMenuPolicy(Qt::NoContextMenu);
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);

  page->scripts().insert(PageScript("turnleaf-host", ChannelScriptSource(), QWebEngineScript::MainWorld));
  page->scripts().insert(PageScript("turnleaf-clicks", QString::fromUtf8(kClickWatchScript), kClickWatchWorld));
  QWebEngineScript frameGuard = PageScript("turnleaf-frames", QString::fromUtf8(kFrameGuardScript), kClickWatchWorld);
  frameGuard.setRunsOnSubFrames(true);
  page->scripts().insert(frameGuard);

  bridge_ = new TWebMovieBridge(this);
  bridge_->onFlashCall = [this](const std::string& request) {
    lastReport_ = "FlashCall " + request.substr(0, 300);
    if (OnFlashCall) OnFlashCall(request);
  };
  bridge_->onFSCommand = [this](const std::string& command, const std::string& argument) {
    lastReport_ = "FSCommand " + command.substr(0, 100) + " " + argument.substr(0, 300);
    if (OnFSCommand) OnFSCommand(command, argument);
  };
  channel_ = new QWebChannel(this);
  channel_->registerObject(QStringLiteral("turnleafHost"), bridge_);
  page->setWebChannel(channel_);
  printing_ = new TWebPrinting(page, this);

  // A load ends for the host only after it has started: the end of a load it replaced may come late.
  connect(page, &QWebEnginePage::loadStarted, this, [this] {
    if (!awaitingStart_) return;
    awaitingStart_ = false;
    loading_ = true;
  });
  connect(page, &QWebEnginePage::loadFinished, this, [this](bool ok) { PageFinished(ok); });
  connect(page, &QWebEnginePage::loadProgress, this, [this](int progress) { progress_ = progress; });
}

TWebMovieHost::~TWebMovieHost() {
  // The page goes before the channel and the bridge it reports to.
  QWebEnginePage* own = page();
  printing_->Abandon();
  setPage(nullptr);
  delete own;
  TBookFileAccess::Forget(host_);
}

QUrl TWebMovieHost::LocalUrl(const std::filesystem::path& path, bool folder) const {
  return QUrl(QString::fromStdString(BookSchemeUrl(host_, path, folder)), QUrl::StrictMode);
}

void TWebMovieHost::AllowFolders(const std::vector<std::filesystem::path>& folders,
                                 const std::vector<std::filesystem::path>& files) {
  TBookFileAccess::Allow(host_, folders, files);
}

std::string TWebMovieHost::Activity() const {
  const auto* own = static_cast<const TMoviePageObject*>(page());
  if (!own) return "no page";
  std::string text = "address " + U8(page()->url().toString().left(300)) + ", ";
  if (awaitingStart_)
    text += "its load not begun";
  else if (loading_)
    text += "loading (" + std::to_string(progress_) + " %)";
  else
    text += loaded_ ? "loaded" : "not loaded";
  text += ", last report: " + (lastReport_.empty() ? std::string("none") : lastReport_);
  if (!own->processEnd.empty()) text += ", its process " + own->processEnd;
  if (!own->console.empty()) {
    text += ", console:";
    for (const std::string& line : own->console) text += "\n  " + line;
  }
  return text;
}

void TWebMovieHost::FollowClickedLink(const QUrl& url) {
  // Asked in the page's click watch, which answers later; the view may be gone by then.
  const QString script = QStringLiteral("window.turnleafTakeClick ? window.turnleafTakeClick(") +
                         ScriptString(url.toString(QUrl::FullyEncoded)) + QStringLiteral(") : false");
  QPointer<TWebMovieHost> self(this);
  page()->runJavaScript(script, kClickWatchWorld, [self, url](const QVariant& clicked) {
    if (!self) return;
    if (clicked.toBool())
      OpenOutside(url);
    else
      WriteLog("[WebMovieHost]: an address the user did not click was refused: " + U8(url.toString().left(300)));
  });
}

void TWebMovieHost::Begin(const QUrl& expected) {
  ++bridge_->number;
  waiting_.clear();
  loaded_ = false;
  loading_ = false;
  awaitingStart_ = true;
  progress_ = 0;
  static_cast<TMoviePageObject*>(page())->expected = expected;
  // Each page shown knows its number from its first moment (see ShowNothing).
  ++pageNumber_;
  QWebEngineScriptCollection& scripts = page()->scripts();
  for (const QWebEngineScript& old : scripts.find(QStringLiteral("turnleaf-page"))) scripts.remove(old);
  QWebEngineScript number;
  number.setName(QStringLiteral("turnleaf-page"));
  number.setSourceCode(QStringLiteral("window.__turnleafPage = %1;").arg(pageNumber_));
  number.setInjectionPoint(QWebEngineScript::DocumentCreation);
  number.setWorldId(QWebEngineScript::MainWorld);
  number.setRunsOnSubFrames(false);
  scripts.insert(number);
}

void TWebMovieHost::ShowHtml(const std::string& html, const QUrl& base) {
  Begin(QUrl());
  page()->setHtml(QString::fromUtf8(WithPageContentPolicy(QByteArray::fromStdString(html))), base);
}

void TWebMovieHost::ShowFile(const QUrl& file) {
  Begin(file);
  page()->load(file);
}

void TWebMovieHost::ShowNothing() {
  ++bridge_->number;
  waiting_.clear();
  loaded_ = loading_ = awaitingStart_ = false;
  // No new load: one started now could end after the next page's load has begun. The page, told to
  // let go before it is unloaded, is emptied and its timers and sounds stop with it; only that page:
  // the script may come to run once the next page shown has begun, which it must leave alone.
  page()->runJavaScript(
      QStringLiteral("if (window.__turnleafPage === %1) { document.open(); document.close(); }").arg(pageNumber_),
      QWebEngineScript::MainWorld);
}

void TWebMovieHost::PageFinished(bool ok) {
  if (!loading_ || awaitingStart_) return;
  loading_ = false;
  loaded_ = ok;
  if (!ok) {
    if (!waiting_.empty()) WriteLog("[WebMovieHost]: the page did not load; its calls were dropped");
    waiting_.clear();
  } else {
    std::vector<std::string> calls;
    calls.swap(waiting_);
    for (const std::string& request : calls) RunCall(request);
  }
  if (OnPageLoaded) OnPageLoaded(ok);
}

void TWebMovieHost::Call(const std::string& request) {
  if (loaded_)
    RunCall(request);
  else if (loading_ || awaitingStart_)
    waiting_.push_back(request);
}

void TWebMovieHost::RunCall(const std::string& request) {
  const QString script = QStringLiteral(
                             "(function (r) { var b = window.Turnleaf && window.Turnleaf.bridge;"
                             " return b && typeof b.callFunction === 'function' ? b.callFunction(r) : undefined; })(") +
                         ScriptString(QString::fromStdString(request)) + QStringLiteral(");");
  page()->runJavaScript(script, QWebEngineScript::MainWorld);
}

bool TWebMovieHost::event(QEvent* event) {
  if (event->type() == QEvent::ChildPolished) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child && child->isWidgetType() && OnInputWidget) OnInputWidget(static_cast<QWidget*>(child));
  }
  return QWebEngineView::event(event);
}
