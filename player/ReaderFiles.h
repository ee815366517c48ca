#pragma once
// What the web reader needs beside an unpacked book: its own scripts in F\viewer\ (the player carries
// them) and the book's texts as F\res\other\bookdata.js, made from the unpacked files.
#include <string>

namespace player {

// F is the book files folder (a path text ending with a separator). False, with a log line, when a
// file could not be written; the book then shows the reader's own message or nothing.
bool PrepareBookForReader(const std::string& F);

}  // namespace player
