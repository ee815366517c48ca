#pragma once
// The published books the reader and player benchmarks time: a working book of `pages` pages (a
// 600 x 800 JPEG picture, a thumbnail, a text each) in the program folder `home`, published under
// `out` as "book<pages>" in the given output mode (an HTML folder, or an EXE when the player is in
// the program folder).
#include <filesystem>

namespace bench {

bool PublishBook(const std::filesystem::path& home, int pages, const std::filesystem::path& out, int mode);

}  // namespace bench
