#include "qt/WebMovieHost.h"

#include <unistd.h>
#include <QChildEvent>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QWebChannel>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>

#include <cstdlib>
#include <deque>

#include "model/NymLog.h"
#include "platform/launcher.h"
#include "platform/link_address.h"
#include "qt/BookScheme.h"

namespace {

std::string U8(const QString& text) { return text.toStdString(); }

// Defines window.TurnleafHost at once; its reports wait in a queue until the channel to the host is
// up (the channel's transport object may appear only after the page's first scripts ran).
const char* const kHostScript = R"JS(
(function () {
  "use strict";
  if (window.TurnleafHost) return;
  var host = null, waiting = [], tries = 0;
  function send(kind, a, b) {
    if (host) {
      if (kind === "flashCall") host.flashCall(a); else host.fsCommand(a, b);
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
      host = channel.objects.turnleafHost;
      var queued = waiting;
      waiting = [];
      for (var i = 0; i < queued.length; i++) send(queued[i][0], queued[i][1], queued[i][2]);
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

// The page of the view: it stays on the document it was given; a link the user clicked leaves for
// the desktop's programs.
class TMoviePageObject : public QWebEnginePage {
 public:
  explicit TMoviePageObject(TWebMovieHost* host) : QWebEnginePage(host), host_(host) {
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
      // A window the page opens never shows: the address goes to the desktop, when the user asked.
      if (request.isUserInitiated() && host_->UserJustActed())
        OpenOutside(request.requestedUrl());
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
    if (!isMainFrame) return true;  // frames load through the request interceptor's rules
    // A document given as text arrives as a data: address; a page cannot go to one itself (the browser
    // refuses such navigations before they get here).
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("about")) return true;
    const QUrl bare = url.adjusted(QUrl::RemoveFragment);
    if (!expected.isEmpty() && bare == expected.adjusted(QUrl::RemoveFragment)) return true;
    // Moving inside the document (the reader keeps its page in the address's fragment).
    if (bare == this->url().adjusted(QUrl::RemoveFragment)) return true;
    if (type == NavigationTypeLinkClicked && host_->UserJustActed())
      OpenOutside(url);
    else
      WriteLog("[WebMovieHost]: the page tried to leave by itself for " + U8(url.toString().left(300)));
    return false;
  }
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                const QString& source) override {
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

}  // namespace

void PrepareWebEngine() {
  // Chromium refuses to start its sandbox as root; a program started by root would show no page at all.
  if (geteuid() == 0) setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  RegisterBookScheme();
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

void TWebMovieBridge::flashCall(const QString& request) {
  if (request.size() > TWebMovieHost::kMaxReport) {
    WriteLog("[WebMovieHost]: a report of the page was too long and was dropped");
    return;
  }
  if (onFlashCall) onFlashCall(U8(request));
}

void TWebMovieBridge::fsCommand(const QString& command, const QString& argument) {
  if (command.size() > TWebMovieHost::kMaxReport || argument.size() > TWebMovieHost::kMaxReport) {
    WriteLog("[WebMovieHost]: a command of the page was too long and was dropped");
    return;
  }
  if (onFSCommand) onFSCommand(U8(command), U8(argument));
}

TWebMovieHost::TWebMovieHost(QWidget* parent) : QWebEngineView(parent), host_(TBookFileAccess::NewHost()) {
  RegisterBookScheme();
  auto* page = new TMoviePageObject(this);
  setPage(page);
  QWebEngineProfile* profile = page->profile();
  if (!profile->urlSchemeHandler(kBookScheme))
    profile->installUrlSchemeHandler(kBookScheme, new TBookSchemeHandler(profile));
  page->setUrlRequestInterceptor(new TBookRequestInterceptor(host_, page));
  // Flash showed no browser menu; the owner's popup menu is the only one.
  setContextMenuPolicy(Qt::NoContextMenu);
  QWebEngineSettings* settings = page->settings();
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);

  QWebEngineScript script;
  script.setName(QStringLiteral("turnleaf-host"));
  script.setSourceCode(ChannelScriptSource());
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  page->scripts().insert(script);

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

void TWebMovieHost::AllowFiles(const std::vector<std::filesystem::path>& files) {
  TBookFileAccess::AllowFiles(host_, files);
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

bool TWebMovieHost::UserJustActed() const { return lastInput_.isValid() && lastInput_.elapsed() < UserActionWindowMs; }

bool TWebMovieHost::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::KeyPress:
      lastInput_.start();
      break;
    default:
      break;
  }
  return QWebEngineView::eventFilter(watched, event);
}

void TWebMovieHost::Begin(const QUrl& expected) {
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
  page()->setHtml(QString::fromStdString(html), base);
}

void TWebMovieHost::ShowFile(const QUrl& file) {
  Begin(file);
  page()->load(file);
}

void TWebMovieHost::ShowNothing() {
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
  // The request travels as a JSON string: no text of it can end the literal.
  const QByteArray literal = QJsonDocument(QJsonArray{QString::fromStdString(request)}).toJson(QJsonDocument::Compact);
  const QString script = QStringLiteral(
                             "(function (r) { var b = window.Turnleaf && window.Turnleaf.bridge;"
                             " return b && typeof b.callFunction === 'function' ? b.callFunction(r) : undefined; })(") +
                         QString::fromUtf8(literal) + QStringLiteral("[0]);");
  page()->runJavaScript(script, QWebEngineScript::MainWorld);
}

bool TWebMovieHost::event(QEvent* event) {
  if (event->type() == QEvent::ChildPolished) {
    QObject* child = static_cast<QChildEvent*>(event)->child();
    if (child && child->isWidgetType()) {
      child->installEventFilter(this);
      if (OnInputWidget) OnInputWidget(static_cast<QWidget*>(child));
    }
  }
  return QWebEngineView::event(event);
}
