#pragma once
// The web view that hosts a movie: our reader and page editor are web pages shown in Qt WebEngine.
// Host and page speak only the Flash external-call XML: a call into the movie runs
// Turnleaf.bridge.callFunction(request) in the page (held back until the page has loaded, then run in
// order); the page reports through window.TurnleafHost, which this view defines before any of the
// page's scripts run, with flashCall(request) and fsCommand(command, argument), carried back over a
// web channel. The view leaves its page only for the page it was given: links to the web and to mail
// go to the desktop's programs, and only when the user's click in the view landed on them. A page
// reads only what its owner allowed (BookScheme.h): it is served through the view's own host of the
// "turnleaf" scheme, never from file: addresses, and neither it nor its frames and workers reach the
// network (no request, WebSocket or WebRTC connection gets out).
#include <QWebEngineView>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QWebChannel;
class QWebEngineProfile;
class TWebMovieBridge;
class TWebPrinting;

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
  // What the next page may read: everything inside `folders`, and the single `files`.
  void AllowFolders(const std::vector<std::filesystem::path>& folders,
                    const std::vector<std::filesystem::path>& files = {});

  // Hands `url`, which the page asks to open, to the desktop when the user's last click in the view
  // landed on a link to it (checked in the page, so this happens later); refuses it otherwise.
  void FollowClickedLink(const QUrl& url);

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

  // What answers the page's requests to print (WebPrinting.h).
  TWebPrinting* Printing() const { return printing_; }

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

 private:
  void Begin(const QUrl& expected);
  void PageFinished(bool ok);
  void RunCall(const std::string& request);

  std::string host_;
  QWebEngineProfile* profile_ = nullptr;
  QWebChannel* channel_ = nullptr;
  TWebMovieBridge* bridge_ = nullptr;
  TWebPrinting* printing_ = nullptr;
  std::vector<std::string> waiting_;
  std::string lastReport_;
  int progress_ = 0;
  bool loaded_ = false;
  bool loading_ = false;
  bool awaitingStart_ = false;
  // The number of the page shown last (its scripts read it as window.__turnleafPage).
  int pageNumber_ = 0;
};

// The object the page reaches over the web channel as "turnleafHost". Each page given to the view
// gets a new number, which it asks for when it connects; reports under another number (from a page
// let go) are dropped.
class TWebMovieBridge : public QObject {
  Q_OBJECT
 public:
  using QObject::QObject;
  std::function<void(const std::string&)> onFlashCall;
  std::function<void(const std::string&, const std::string&)> onFSCommand;
  int number = 0;

 public slots:
  int pageNumber() const { return number; }
  void flashCall(int page, const QString& request);
  void fsCommand(int page, const QString& command, const QString& argument);
};
