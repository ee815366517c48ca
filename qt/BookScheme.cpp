#include "qt/BookScheme.h"

#include <QBuffer>
#include <QFile>
#include <QMimeDatabase>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <atomic>
#include <cstdio>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>

#include "model/NymLog.h"

namespace fs = std::filesystem;

namespace {

struct TAccess {
  std::vector<fs::path> folders;
  std::vector<fs::path> files;
};

std::mutex accessLock;
std::map<std::string, TAccess>& AccessTable() {
  static std::map<std::string, TAccess> table;
  return table;
}

// The file a name stands for, links followed; empty when it cannot be resolved.
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, ec), ec);
  return ec ? fs::path() : resolved;
}

bool Inside(const fs::path& file, const fs::path& folder) {
  auto f = file.begin(), end = file.end();
  for (auto part = folder.begin(); part != folder.end(); ++part, ++f) {
    if (part->empty() && std::next(part) == folder.end()) return true;  // a closing separator
    if (f == end || *f != *part) return false;
  }
  return true;
}

// HTML documents are read whole to add the content policy; larger ones are not served as pages.
constexpr qint64 kMaxDocumentSize = 64 << 20;

bool IsDocumentType(const QByteArray& type) { return type == "text/html" || type == "application/xhtml+xml"; }

std::vector<fs::path> ResolvedAll(const std::vector<fs::path>& paths) {
  std::vector<fs::path> out;
  for (const fs::path& p : paths)
    if (fs::path r = Resolved(p); !r.empty()) out.push_back(r);
  return out;
}

}  // namespace

QByteArray WithPageContentPolicy(const QByteArray& html) {
  const QByteArray meta =
      QByteArrayLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"") + kPageContentPolicy + "\">";
  qsizetype at = 0;
  if (html.startsWith("\xEF\xBB\xBF")) at = 3;
  while (at < html.size() && std::string_view(" \t\r\n").find(html[at]) != std::string_view::npos) ++at;
  if (html.mid(at, 9).toLower() == "<!doctype") {
    const qsizetype end = html.indexOf('>', at);
    if (end >= 0) return html.left(end + 1) + meta + html.mid(end + 1);
  }
  return meta + html;
}

void RegisterBookScheme() {
  static std::once_flag once;
  std::call_once(once, [] {
    QWebEngineUrlScheme scheme(kBookScheme);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    // Same-origin reads (the reader's data, the editor's checks) need the fetch machinery of a
    // standard scheme; nothing of this scheme may reach local files or the network.
    scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
    QWebEngineUrlScheme::registerScheme(scheme);
  });
}

std::string TBookFileAccess::NewHost() {
  static std::atomic<int> next{0};
  return "v" + std::to_string(++next);
}

void TBookFileAccess::Allow(const std::string& host, const std::vector<fs::path>& folders,
                            const std::vector<fs::path>& files) {
  TAccess access{ResolvedAll(folders), ResolvedAll(files)};
  std::lock_guard lock(accessLock);
  AccessTable()[host] = std::move(access);
}

void TBookFileAccess::Forget(const std::string& host) {
  std::lock_guard lock(accessLock);
  AccessTable().erase(host);
}

bool TBookFileAccess::Allowed(const std::string& host, const fs::path& file) {
  const fs::path resolved = Resolved(file);
  if (resolved.empty()) return false;
  std::lock_guard lock(accessLock);
  auto it = AccessTable().find(host);
  if (it == AccessTable().end()) return false;
  for (const fs::path& allowed : it->second.files)
    if (resolved == allowed) return true;
  for (const fs::path& folder : it->second.folders)
    if (Inside(resolved, folder)) return true;
  return false;
}

std::string EscapedUrlPath(const fs::path& path, bool folder) {
  std::string text = fs::absolute(path).lexically_normal().string();
  if (folder && (text.empty() || text.back() != '/')) text += '/';
  std::string url;
  for (unsigned char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~' || c == '/') {
      url += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      url += escaped;
    }
  }
  return url;
}

std::string BookSchemeUrl(const std::string& host, const fs::path& path, bool folder) {
  return std::string(kBookScheme) + "://" + host + EscapedUrlPath(path, folder);
}

void TBookSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  const QUrl url = job->requestUrl();
  const std::string host = url.host().toStdString();
  const QString path = url.path(QUrl::FullyDecoded);
  if (job->requestMethod() != QByteArrayLiteral("GET") || !path.startsWith(QLatin1Char('/'))) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  const fs::path file(path.toStdString());
  if (!TBookFileAccess::Allowed(host, file)) {
    WriteLog("[WebMovieHost]: the page asked for a file it may not read: " + file.string());
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  auto* device = new QFile(path, job);
  if (!device->open(QIODevice::ReadOnly)) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  static const QMimeDatabase types;
  QByteArray type = types.mimeTypeForFile(path, QMimeDatabase::MatchExtension).name().toUtf8();
  // Names of the book that carry a movie extension are read as data by the reader.
  if (type.isEmpty() || type == "application/vnd.adobe.flash.movie") type = "application/octet-stream";
  if (!IsDocumentType(type)) {
    job->reply(type, device);
    return;
  }
  // A page runs only under the content policy; an XML page could not take it, so it comes as HTML.
  if (device->size() > kMaxDocumentSize) {
    WriteLog("[WebMovieHost]: a page too large to be shown was refused: " + file.string());
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
    return;
  }
  auto* page = new QBuffer(job);
  page->setData(WithPageContentPolicy(device->readAll()));
  page->open(QIODevice::ReadOnly);
  job->reply("text/html", page);
}

TBookRequestInterceptor::TBookRequestInterceptor(std::string host, QObject* parent)
    : QWebEngineUrlRequestInterceptor(parent), host_(std::move(host)) {}

void TBookRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info) {
  const QUrl url = info.requestUrl();
  const QString scheme = url.scheme().toLower();
  const bool local =
      scheme == QLatin1String("data") || scheme == QLatin1String("blob") || scheme == QLatin1String("about");
  bool allowed = local || (scheme == QLatin1String(kBookScheme) && url.host().toStdString() == host_);
  switch (info.resourceType()) {
    case QWebEngineUrlRequestInfo::ResourceTypeSubFrame:
      allowed = false;  // the reader and the editor use no frames; a frame could escape the page's policy
      break;
    case QWebEngineUrlRequestInfo::ResourceTypeWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeSharedWorker:
    case QWebEngineUrlRequestInfo::ResourceTypeServiceWorker:
      allowed = allowed && scheme == QLatin1String("blob");  // a blob: worker inherits the page's policy
      break;
    default:
      break;
  }
  if (allowed) return;
  WriteLog("[WebMovieHost]: a request of the page was refused: " + url.toString().left(300).toStdString());
  info.block(true);
}
