#pragma once
// A book made the way an author makes one from image, SWF and video files: imported by the
// other-file import into a fresh working book, then published; and the checks of book_driver.py on
// one of its pages.
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "model/MBook.h"
#include "model/QBProjects.h"

namespace viewertest {

struct FileBook {
  TMBook book;
  TQBProject project;
  std::string error;  // why the import or the publishing failed; empty when both worked
};

// Imports Files (in order, one page each) into a fresh working book under Home; the program home
// must have been prepared (PrepareProgramHome).
void ImportFiles(const std::filesystem::path& Home, const std::vector<std::filesystem::path>& Files, FileBook& Book);

// Publishes the book as Output/Name in Mode; false with Book.error set when the run failed.
bool PublishFileBook(FileBook& Book, const std::filesystem::path& Output, const std::string& Name, uint8_t Mode);

// The verdicts of book_driver.py (name -> passed, detail) and its whole output.
struct DriverChecks {
  std::map<std::string, std::pair<bool, std::string>> checks;
  std::string output;
};
DriverChecks RunBookDriver(const std::string& Arguments);
// The same for another driver script of this folder.
DriverChecks RunScriptDriver(const std::string& Script, const std::string& Arguments);
// Expects every named check to have run and passed.
void ExpectPassed(const DriverChecks& Checks, const std::vector<std::string>& Names);

}  // namespace viewertest
