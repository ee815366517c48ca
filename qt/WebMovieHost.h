#pragma once
// The web view that hosts a movie: our reader and page editor are web pages shown in Qt WebEngine.
// Host and page speak only the Flash external-call XML: a call into the movie runs
// Turnleaf.bridge.callFunction(request) in the page (held back until the page has loaded, then run in
// order); the page reports through window.TurnleafHost, which this view defines before any of the
// page's scripts run, with flashCall(request) and fsCommand(command, argument), carried back over a
// web channel. The view leaves its page only for the page it was given: links to the web and to mail
// go to the desktop's programs, and only after the user clicked them in the view. A page reads only
// what its owner allowed (BookScheme.h): it is served through the view's own host of the "turnleaf"
// scheme, never from file: addresses, and it reaches no network and no WebSocket.
#include <QElapsedTimer>
#include <QWebEngineView>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWebChannel;
class TWebMovieBridge;

// What Qt WebEngine needs before the application object is made (a shared graphics context for the
// views; as root, Chromium without its sandbox). Each program calls it first thing in main().
void PrepareWebEngine();

class TWebMovieHost : public QWebEngineView {
  Q_OBJECT
 public:
  explicit TWebMovieHost(QWidget* parent = nullptr);
  ~TWebMovieHost() override;

  // The view's own host of the "turnleaf" scheme, and the address of a file or folder under it.
  const std::string& Host() const { return host_; }
  QUrl LocalUrl(const std::filesystem::path& path, bool folder = false) const;
  // What the next page may read: everything inside `folders`, and the single `files`. AllowFiles adds
  // files to what the page shown may read.
  void AllowFolders(const std::vector<std::filesystem::path>& folders,
                    const std::vector<std::filesystem::path>& files = {});
  void AllowFiles(const std::vector<std::filesystem::path>& files);

  // True while a press or key of the user on the view is recent enough to be the cause of what the
  // page asks for (a link it opens): UserActionWindowMs after it.
  bool UserJustActed() const;
  // A click reaches the page's process and comes back as its request through two processes' queues,
  // which a machine under full load can hold up for seconds: settable for such a machine.
  static inline int UserActionWindowMs = 3000;

  // Loads a document text with `base` as its address (relative names in it are found there).
  void ShowHtml(const std::string& html, const QUrl& base);
  // Loads a page file.
  void ShowFile(const QUrl& file);
  // Shows nothing; calls still waiting are dropped.
  void ShowNothing();

  // Runs the page's Turnleaf.bridge.callFunction with the request text, now or once the page has loaded.
  void Call(const std::string& request);
  bool PageLoaded() const { return loaded_; }
  // What the view last did, for a log line or a failure message about a page that does not answer: its
  // address and load, the page's last report, its last console lines, and how its process ended.
  std::string Activity() const;

  // Raised for the page's reports and when a page given to Show* has loaded (ok: it loaded).
  std::function<void(const std::string& request)> OnFlashCall;
  std::function<void(const std::string& command, const std::string& argument)> OnFSCommand;
  std::function<void(bool ok)> OnPageLoaded;
  // A child widget appeared that receives the view's mouse and keys (the owner puts its filter on it).
  std::function<void(QWidget* input)> OnInputWidget;

  // Reports larger than this are dropped (and logged): the page is not trusted to size them.
  static constexpr qsizetype kMaxReport = 4 << 20;

 protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void Begin(const QUrl& expected);
  void PageFinished(bool ok);
  void RunCall(const std::string& request);

  std::string host_;
  QElapsedTimer lastInput_;
  QWebChannel* channel_ = nullptr;
  TWebMovieBridge* bridge_ = nullptr;
  std::vector<std::string> waiting_;
  std::string lastReport_;
  int progress_ = 0;
  bool loaded_ = false;
  bool loading_ = false;
  bool awaitingStart_ = false;
  // The number of the page shown last (its scripts read it as window.__turnleafPage).
  int pageNumber_ = 0;
};

// The object the page reaches over the web channel as "turnleafHost".
class TWebMovieBridge : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  std::function<void(const std::string&)> onFlashCall;
  std::function<void(const std::string&, const std::string&)> onFSCommand;

 public slots:
  void flashCall(const QString& request);
  void fsCommand(const QString& command, const QString& argument);
};
