#pragma once
// What the web reader needs beside an unpacked book: its own scripts in F\viewer\ (the player carries
// them) and the book's texts as F\res\other\bookdata.js, made from the unpacked files.
#include <string>

namespace player {

// F is the book files folder (a path text ending with a separator). False, with a log line, when a
// file could not be written; the book then shows the reader's own message or nothing.
bool PrepareBookForReader(const std::string& F);

// The preloader animation the reader shows while the book loads (F\res\other\preloader.svg): the
// player carries the installed preloaders, and the book names one ("tunnel.swf" or "tunnel.svg").
// False, with nothing written, when the player carries none of that name.
bool WritePreloaderPicture(const std::string& F, const std::string& PreloaderName);

}  // namespace player
