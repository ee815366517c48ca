#pragma once
// The published books the reader and player benchmarks time: a working book of `pages` pages (a
// 600 x 800 JPEG picture, a thumbnail, a text each) in the program folder `home`, published under
// `out` as "book<pages>" in the given output mode (an HTML folder, or an EXE when the player is in
// the program folder). A `printed` book is more like a real one: each page a 1240 x 1654 picture full
// of detail (as a scanned or rendered page is) and a page of text, published as "printed<pages>".
#include <filesystem>

namespace bench {

bool PublishBook(const std::filesystem::path& home, int pages, const std::filesystem::path& out, int mode,
                 bool printed = false);

}  // namespace bench
