#pragma once
// What the movie host shows for a movie file: the viewer movie "book.swf" stands for our web reader
// on the book beside it, the page-editor movies for the page editor's web page, and any other movie
// plays through Ruffle (a Flash player in WebAssembly, res/ruffle/) or, without it, shows a blank
// stage of the size its header gives.
#include <filesystem>
#include <string>

struct TMoviePage {
  enum class Kind {
    None,    // nothing loaded ("none.swf", or no movie)
    Viewer,  // the web reader on the book folder
    Editor,  // the page editor's web page
    Movie,   // the movie itself, played by Ruffle
    Stage,   // a blank stage
  };
  Kind kind = Kind::None;
  // Viewer: the book files folder (the folder of book.swf) and the reader's scripts.
  std::filesystem::path bookFolder;
  std::filesystem::path viewerFolder;
  // Editor: the page file. Movie: the movie file.
  std::filesystem::path page;
  // Movie: Ruffle's folder.
  std::filesystem::path ruffleFolder;
};

// True for "none.swf" in any case and any folder: the name that unloads the movie shown.
bool IsUnloadMovie(const std::string& movie);

// The page for `movie` (a stored path text). The reader is taken from the book folder's "viewer"
// folder (a published book carries one), else from `resFolder`/viewer; the page editor from
// `resFolder`/editor/index.html; any other movie is played by `resFolder`/ruffle. Without them the
// movie gets a blank stage.
TMoviePage ChooseMoviePage(const std::string& movie, const std::filesystem::path& resFolder);

// A folder or file as a file: URL, every byte outside the unreserved characters and "/" escaped, so the
// text can stand in an HTML attribute as it is.
std::string FileUrl(const std::filesystem::path& path, bool folder);

// The document that starts the reader on a Viewer page, meant to be loaded with the book folder as its
// base address: the reader's style and scripts, the book's res/other/bookdata.js, and the reader's
// element with the book folder as its base. With a view's host name the reader's files are named
// by addresses of the "turnleaf" scheme under it (BookScheme.h), else by file: addresses.
std::string ViewerHostHtml(const TMoviePage& page, const std::string& host = "");

// The document that plays a Movie page's movie at Width x Height pixels through Ruffle, meant to be
// loaded with Ruffle's folder as its base address; `movieUrl` names the movie. Once Ruffle has drawn
// the movie the page reports the FSCommand "movie" with "ready" (or "failed") to its host. A movie that
// `reportsFrame` (a frame movie, SWFFrameMovie.h) is drawn once it has said it stands at its frame, and
// then reported with "picture:" and the PNG data address of what Ruffle drew ("ready" when that cannot
// be read).
std::string MoviePlayerHtml(const std::string& movieUrl, int Width, int Height, bool reportsFrame = false);
