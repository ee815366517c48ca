#pragma once
// Small projects the tests save and load again, built the way the authoring program saves them.
#include <filesystem>
#include <string>

class TMBook;
class TQBProject;

namespace testbooks {

// A project titled "Three pages" whose book ("Saved book") has one chapter of three pages, each with a
// page text ("text 0" .. "text 2" in t0.txt .. t2.txt under `dir`), saved as `dir`/three.vq through the
// working folder, which is removed again. Expects the path getters to be initialised.
std::filesystem::path SaveThreePages(const std::filesystem::path& dir);

// Expects `project` and `book` to hold what the project reader makes of `file`, a project saved by
// SaveThreePages.
void ExpectHoldsThreePages(const std::filesystem::path& file, const TQBProject& project, const TMBook& book);

// The book as its XML, for comparing two books.
std::string BookXml(const TMBook& book);

// How many of this process's open files are `file`.
int OpenHandlesTo(const std::filesystem::path& file);

}  // namespace testbooks
