#pragma once
// What every reader test sets up before it publishes a book: the process as the authoring program
// starts it, and a working book laid out as the authoring window lays it out.
#include <filesystem>

namespace viewertest {

// Fonts from the repository, the page renderer registered, paths and log initialised, HTML output,
// and the staged data files (res/) copied into the test's program folder `home`.
void PrepareProgramHome(const std::filesystem::path& home);

// A fresh working book under home/Temp with the reader's engine files, index.html, the languages, the
// flags and an empty res/other beside it (no toolbar skin: each test chooses its own).
void PrepareWorkingBook(const std::filesystem::path& home);

}  // namespace viewertest
