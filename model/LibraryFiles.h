#pragma once
// The files of the program's libraries (clipart, effects, preloaders, moving backgrounds) as a book
// uses them. Each is an SVG picture of our own; those that move carry their own CSS animation, which
// every browser plays wherever it shows the picture (page editor, preview, published reader, player).
// Earlier versions shipped these as SWF movies, and projects and themes still name them so: such a
// name is mapped to the picture of the same name.
#include <string>

// The preloader animation in the book's res\other\ folder, which the reader shows while it loads.
inline constexpr const char* kPreloaderPicture = "preloader.svg";

// The stage size of an SVG picture in pixels: the width and height of its root element (plain
// numbers or "px"), else its viewBox. False when the file cannot be read or holds no usable size.
bool GetSVGSize(const std::string& FileName, int& Width, int& Height);

// The stage size of a file a page element shows: an SVG picture's, else a movie's (GetSWFSize).
bool GetElementFileSize(const std::string& FileName, int& Width, int& Height);

// True when the file is an SVG picture (by its extension).
bool IsSVGFile(const std::string& FileName);

// A path (either separator, any program folder) that names a movie of a library folder:
// ...\res\elements\<category>\<name>.swf, ...\res\effect\<name>.swf or
// ...\res\background\dynamic\<name>.swf. Gives the installed picture that stands for it (the
// program folder's file of the same name with ".svg") when that exists, else an empty text.
std::string InstalledLibraryPicture(const std::string& StoredPath);

// The preloader animation of the look settings' preloader name (stored as "tunnel.swf" or
// "tunnel.svg"): the installed res\preloader\ picture of that name, or empty when the name is not a
// plain file name or no such picture is installed.
std::string InstalledPreloaderPicture(const std::string& PreloaderName);
