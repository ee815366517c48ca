#pragma once
// How the web views reach files. A page is never given file: addresses, which would let its script
// read any local file. Our reader and page editor are served through the scheme "turnleaf" instead:
// each view has a host name of its own ("turnleaf://v3/..."), the address's path is the file's full
// path, and a view is served only the folders and single files its owner allowed for the page shown
// (the book's folder and the reader's, the editor's page and the working folder). Every other request
// of the view (its page, frames and workers: file:, web addresses, WebSockets) is refused by the
// interceptor of the view's own profile, and every document it shows carries a content policy that
// keeps what the interceptor cannot see (a shared worker's WebSocket) from connecting anywhere.
#include <QByteArray>
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>
#include <filesystem>
#include <string>
#include <vector>

inline constexpr const char* kBookScheme = "turnleaf";

// The content policy of every document a view shows: connections only to the page's own origin and
// to blob: and data: addresses, workers only from blob: scripts of the page (they inherit the policy),
// no frames, no plugins.
inline constexpr const char* kPageContentPolicy =
    "connect-src 'self' blob: data:; worker-src blob:; frame-src 'none'; object-src 'none'";

// `html` with the content policy as its first element: after a leading document type declaration,
// else at the very start, so no script of the document runs before it.
QByteArray WithPageContentPolicy(const QByteArray& html);

// Registers the scheme with Qt WebEngine; must come before the first web engine object exists.
// Repeated calls do nothing.
void RegisterBookScheme();

// The files one view may be served, under its host name.
class TBookFileAccess {
 public:
  // A new host name, unique in this process ("v1", "v2", ...).
  static std::string NewHost();
  // Replaces what `host` may be served: everything inside `folders`, and the single `files`.
  static void Allow(const std::string& host, const std::vector<std::filesystem::path>& folders,
                    const std::vector<std::filesystem::path>& files = {});
  static void Forget(const std::string& host);
  // True when `host` may be served `file` (resolved, links followed, before the test).
  static bool Allowed(const std::string& host, const std::filesystem::path& file);
};

// The absolute, normalised path as a URL path: every byte but the unreserved ones and "/" escaped as
// %XX; a folder ends in "/".
std::string EscapedUrlPath(const std::filesystem::path& path, bool folder);

// "turnleaf://host" + the full path of `path`, escaped ("/" and unreserved characters kept), with a
// closing "/" for a folder.
std::string BookSchemeUrl(const std::string& host, const std::filesystem::path& path, bool folder);

// Serves the scheme's requests from the allowed files; HTML documents get the content policy.
class TBookSchemeHandler : public QWebEngineUrlSchemeHandler {
 public:
  using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
  void requestStarted(QWebEngineUrlRequestJob* job) override;
};

// Lets a view load only from its own host of the scheme and from data: and blob: addresses, starts no
// frame and no worker from anywhere but a blob: script. Installed on the view's own profile, so it
// sees the requests of the page, of every frame and of every worker.
class TBookRequestInterceptor : public QWebEngineUrlRequestInterceptor {
 public:
  TBookRequestInterceptor(std::string host, QObject* parent);
  void interceptRequest(QWebEngineUrlRequestInfo& info) override;

 private:
  std::string host_;
};
