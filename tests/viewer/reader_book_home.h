#pragma once
// What every reader test sets up before it publishes a book: the process as the authoring program
// starts it, and a working book laid out as the authoring window lays it out.
#include <filesystem>
#include <string>

#include "model/MBook.h"
#include "model/QBProjects.h"

namespace viewertest {

// Fonts from the repository, the page renderer registered, paths and log initialised, HTML output,
// and the staged data files (res/) copied into the test's program folder `home`.
void PrepareProgramHome(const std::filesystem::path& home);

// A fresh working book under home/Temp with the reader's engine files, index.html, the languages, the
// flags and an empty res/other beside it (no toolbar skin: each test chooses its own).
void PrepareWorkingBook(const std::filesystem::path& home);

// Gives the working book the toolbar skin of the first layout, as a new book gets it.
void UseFirstLayoutToolbar(const std::filesystem::path& home);

// Imports `pdf` into the book's first chapter as JPEG pages, as the Import button does, with `prefix`
// before the page file names; empty when the import was done, else why not.
std::string ImportPdf(TMBook& book, TQBProject& project, const std::filesystem::path& pdf, const std::string& prefix);

// A new book of one chapter with the reader in English, imported from `pdf` as ImportPdf imports it
// (the import's questions answered by a script); empty when it was imported, else why not.
std::string ImportNewBook(TMBook& book, TQBProject& project, const std::filesystem::path& pdf,
                          const std::string& prefix);

// Publishes the working book as an HTML folder `name` in `folder`, as the Start button does after the
// working book's rebuild (the book XML in the working mag.swf, the search text); empty when it was
// published, else why not.
std::string PublishHtml(TMBook& book, TQBProject& project, const std::filesystem::path& folder,
                        const std::string& name);

}  // namespace viewertest
