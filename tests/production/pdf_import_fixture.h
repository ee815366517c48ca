#pragma once
// Small PDF files for the import tests, written by hand (objects, cross-reference table, trailer).
#include <filesystem>
#include <map>
#include <string>

namespace importtest {

// A file of the given objects ("<< ... >>" or a stream, without "N 0 obj") with /Root `root`.
std::string HandWrittenPdf(const std::map<int, std::string>& objects, int root);

// Eight US-Letter pages, each with a coloured block and "Page N" in Helvetica, and
// - an outline: "Chapter One" (page 1) > "Section 1.1" (page 3) > "Item 1.1.1" (page 6) > "Level four"
//   (page 7); "Section 1.2" (page 2) > "Under two" (page 3); "Chapter Two" (page 4) > "Under four"
//   (page 6); "Chapter Three" (a GoTo action to page 8);
// - annotations: page 1 a web link (rect 72 700 272 740); page 3 a text note, then a link to page 6;
//   page 6 a "javascript:" address, a GoTo to page 2 and a GoTo to page 7; page 8 a mail link.
std::string EightPageFixture();
// Two pages whose outline's Next chain leads back to its first item, and whose second item's First
// is the item itself.
std::string LoopingOutlineFixture();

// Count US-Letter pages, each with a coloured block.
std::string PlainPagesFixture(int Count);

// Writes `text` as an executable file.
void WriteScript(const std::filesystem::path& file, const std::string& text);

}  // namespace importtest
