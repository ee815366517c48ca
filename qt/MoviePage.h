#pragma once
// What the movie host shows for a movie file. Flash movies do not play here: the viewer movie
// "book.swf" stands for our web reader on the book beside it, the page-editor movies for the page
// editor's web page, and any other movie for a blank stage of the size its header gives.
#include <filesystem>
#include <string>

struct TMoviePage {
  enum class Kind {
    None,    // nothing loaded ("none.swf", or no movie)
    Viewer,  // the web reader on the book folder
    Editor,  // the page editor's web page
    Stage,   // a blank stage
  };
  Kind kind = Kind::None;
  // Viewer: the book files folder (the folder of book.swf) and the reader's scripts.
  std::filesystem::path bookFolder;
  std::filesystem::path viewerFolder;
  // Editor: the page file.
  std::filesystem::path page;
};

// True for "none.swf" in any case and any folder: the name that unloads the movie shown.
bool IsUnloadMovie(const std::string& movie);

// The page for `movie` (a stored path text). The reader is taken from the book folder's "viewer"
// folder (a published book carries one), else from `resFolder`/viewer; the page editor from
// `resFolder`/editor/index.html. Without them the movie gets a blank stage.
TMoviePage ChooseMoviePage(const std::string& movie, const std::filesystem::path& resFolder);

// A folder or file as a file: URL, every byte outside the unreserved characters and "/" escaped, so the
// text can stand in an HTML attribute as it is.
std::string FileUrl(const std::filesystem::path& path, bool folder);

// The document that starts the reader on a Viewer page, meant to be loaded with the book folder as its
// base address: the reader's style and scripts, the book's res/other/bookdata.js, and the reader's
// element with the book folder as its base. With a view's host name the reader's files are named
// by addresses of the "turnleaf" scheme under it (BookScheme.h), else by file: addresses.
std::string ViewerHostHtml(const TMoviePage& page, const std::string& host = "");
