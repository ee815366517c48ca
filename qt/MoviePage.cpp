#include "qt/MoviePage.h"

#include <cstdio>

#include "model/BookDataScript.h"
#include "model/SWFFrameMovie.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "qt/BookScheme.h"

namespace fs = std::filesystem;

namespace {

bool NamedLike(const std::string& movie, const char* name) {
  return platform::SameText(platform::ExtractFileName(movie), name);
}

bool IsFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

// The reader: its modules bundled into one script, and its style sheet.
bool HasReader(const fs::path& folder) { return IsFile(folder / "reader.js") && IsFile(folder / "viewer.css"); }

// A text as a script literal that can stand inside an inline script element.
std::string InlineLiteral(const std::string& text) {
  return platform::ReplaceAll(JsStringLiteral(text), "<", "\\u003C");
}

std::string XmlEscaped(const std::string& text) {
  std::string out = platform::ReplaceAll(text, "&", "&amp;");
  out = platform::ReplaceAll(out, "<", "&lt;");
  out = platform::ReplaceAll(out, ">", "&gt;");
  return platform::ReplaceAll(out, "\"", "&quot;");
}

// The working book names its files by their full paths (the Flash viewer read files from anywhere);
// the reader takes only names inside the book folder. Before the reader starts, the names that lie in
// the book folder lose the folder's part, as publishing writes them.
std::string RelativeNamesScript(const std::filesystem::path& bookFolder) {
  const std::string stored = platform::IncludeTrailingSeparator(platform::FromNativePath(bookFolder, '\\'), '\\');
  const std::string slashed = platform::ReplaceAll(stored, "\\", "/");
  std::string roots;
  for (const std::string& root : {stored, slashed, XmlEscaped(stored), XmlEscaped(slashed)})
    roots += (roots.empty() ? "" : ", ") + InlineLiteral(root);
  return "<script>(function () {\n"
         "  var d = window.TurnleafBookData, roots = [" +
         roots +
         "];\n"
         "  if (!d || typeof d.book !== \"string\") return;\n"
         "  for (var i = 0; i < roots.length; i++) d.book = d.book.split(roots[i]).join(\"\");\n"
         "})();</script>\n";
}

}  // namespace

bool IsUnloadMovie(const std::string& movie) { return NamedLike(movie, "none.swf"); }

TMoviePage ChooseMoviePage(const std::string& movie, const fs::path& resFolder) {
  TMoviePage page;
  if (movie.empty() || IsUnloadMovie(movie)) return page;
  const fs::path file = platform::ToNativePath(movie);
  page.kind = TMoviePage::Kind::Stage;
  if (NamedLike(movie, "book.swf")) {
    const fs::path book = file.parent_path();
    for (const fs::path& folder : {book / "viewer", resFolder / "viewer"}) {
      if (HasReader(folder)) {
        page.kind = TMoviePage::Kind::Viewer;
        page.bookFolder = book;
        page.viewerFolder = folder;
        break;
      }
    }
  } else if (NamedLike(movie, "PageEditor.swf") || NamedLike(movie, "PageEditor_single.swf")) {
    const fs::path editor = resFolder / "editor" / "index.html";
    if (IsFile(editor)) {
      page.kind = TMoviePage::Kind::Editor;
      page.page = editor;
    }
  } else if (IsFile(resFolder / "ruffle" / "ruffle.js")) {
    page.kind = TMoviePage::Kind::Movie;
    page.page = file;
    page.ruffleFolder = resFolder / "ruffle";
  }
  return page;
}

std::string FileUrl(const fs::path& path, bool folder) { return "file://" + EscapedUrlPath(path, folder); }

std::string ViewerHostHtml(const TMoviePage& page, const std::string& host) {
  const std::string reader =
      host.empty() ? FileUrl(page.viewerFolder, true) : BookSchemeUrl(host, page.viewerFolder, true);
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<link rel=\"stylesheet\" href=\"" +
      reader + "viewer.css\">\n</head>\n<body>\n<div id=\"turnleaf\" data-base=\"\"></div>\n";
  html += "<script src=\"res/other/bookdata.js\"></script>\n";
  html += RelativeNamesScript(page.bookFolder);
  html += "<script src=\"" + reader + "reader.js\"></script>\n</body>\n</html>\n";
  return html;
}

std::string MoviePlayerHtml(const std::string& movieUrl, int Width, int Height, bool reportsFrame) {
  const std::string w = std::to_string(Width > 0 ? Width : 1), h = std::to_string(Height > 0 ? Height : 1);
  // The movie may not reach the network or this page's script, only say where it stands. "ready" waits
  // for a few painted frames after the movie's data arrived (or, for a frame movie, after it said it
  // stands at its frame), so that a picture taken then shows what Ruffle drew.
  std::string html =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<style>html, body { margin: 0; background: #fff; overflow: hidden; }</style>\n"
      "<script>window.RufflePlayer = { config: { polyfills: false, autoplay: \"on\", unmuteOverlay: \"hidden\",\n"
      "  preferredRenderer: \"canvas\",\n"
      "  splashScreen: false, contextMenu: \"off\", letterbox: \"on\", allowScriptAccess: false,\n"
      "  allowNetworking: \"none\", openUrlMode: \"deny\", warnOnUnsupportedContent: false,\n"
      "  showSwfDownload: false, logLevel: \"error\" } };</script>\n"
      "<script src=\"ruffle.js\"></script>\n</head>\n<body>\n<script>\n(function () {\n"
      "  function tell(state) { if (window.TurnleafHost) TurnleafHost.fsCommand(\"movie\", state); }\n"
      "  if (!window.RufflePlayer || !RufflePlayer.newest) return tell(\"failed: no Ruffle\");\n"
      "  var player = RufflePlayer.newest().createPlayer();\n"
      "  player.style.width = \"" +
      w + "px\";\n  player.style.height = \"" + h +
      "px\";\n"
      "  player.style.display = \"block\";\n  document.body.appendChild(player);\n"
      "  var api = typeof player.ruffle === \"function\" ? player.ruffle() : player;\n"
      "  var settled = false;\n"
      "  function painted() {\n"
      "    var frames = 0;\n"
      "    (function wait() { if (++frames > 3) picture(); else requestAnimationFrame(wait); })();\n  }\n"
      // What Ruffle's canvas holds goes to the host with the report, so that the host need not wait
      // for the view's next picture; the host takes the view's picture when the canvas cannot be read.
      "  function picture() {\n"
      "    try {\n"
      "      var canvas = player.shadowRoot && player.shadowRoot.querySelector(\"canvas\");\n"
      "      if (canvas && canvas.width > 0 && canvas.height > 0) {\n"
      "        var data = canvas.toDataURL(\"image/png\");\n"
      "        if (data.length < 4000000) return tell(\"picture:\" + data);\n"
      "      }\n"
      "    } catch (e) {}\n"
      "    tell(\"ready\");\n  }\n";
  if (reportsFrame) {
    // The movie's trace reaches the page only through this observer, which needs the player's instance:
    // it is set as soon as the movie's header is read, before a frame of it runs.
    html +=
        "  function observe() {\n"
        "    api.traceObserver = function (message) {\n"
        "      if (message !== " +
        InlineLiteral(kSWFFrameReport) +
        " || settled) return;\n"
        "      settled = true;\n      painted();\n    };\n  }\n"
        "  player.addEventListener(\"loadedmetadata\", observe);\n"
        "  Promise.resolve(api.load({ url: " +
        InlineLiteral(movieUrl) + " })).then(observe, function (e) { settled = true; tell(\"failed: \" + e); });\n";
  } else {
    html +=
        "  function drawn() {\n    if (settled) return;\n    settled = true;\n"
        "    var frames = 0;\n"
        "    (function wait() { if (++frames > 3) setTimeout(function () { tell(\"ready\"); }, 200);\n"
        "      else requestAnimationFrame(wait); })();\n  }\n"
        "  player.addEventListener(\"loadeddata\", drawn);\n"
        "  Promise.resolve(api.load({ url: " +
        InlineLiteral(movieUrl) +
        " })).then(function () {\n"
        "    setTimeout(drawn, 2000);\n"
        "  }, function (e) { settled = true; tell(\"failed: \" + e); });\n";
  }
  html += "})();\n</script>\n</body>\n</html>\n";
  return html;
}
