#pragma once
// Small projects the tests save and load again, built the way the authoring program saves them.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "test_env.h"

class TLoadProjectThread;

namespace testbooks {

// A project titled "Three pages" whose book ("Saved book") has one chapter of three pages, each with a
// page text ("text 0" .. "text 2" in t0.txt .. t2.txt under `dir`), saved as `dir`/three.vq through the
// working folder, which is removed again. Expects the path getters to be initialised.
std::filesystem::path SaveThreePages(const std::filesystem::path& dir);

// Expects `project` and `book` to hold what the project reader makes of `file`, a project saved by
// SaveThreePages.
void ExpectHoldsThreePages(const std::filesystem::path& file, const TQBProject& project, const TMBook& book);

// Fills `project` and `book` as the project the authoring window has open before a load ("the open
// project", "the open book" with one page) and gives their XML at that point.
void MakeOpenProject(TQBProject& project, TMBook& book, std::string& projectXml, std::string& bookXml);

// What the project-load worker sent while this thread played its dialog.
struct TLoadRun {
  std::vector<int> progress;  // the bar's values
  bool done = false;
  std::string failed;  // the reason of WM_LOAD_FAILED
};
// Runs the project-load worker on `file` into `project` and `book` to its end, handling its messages on
// this thread; the dialog cancels when the worker reports `cancelAt` done (-1: never).
TLoadRun LoadOnThisThread(const std::filesystem::path& file, int cancelAt, TQBProject& project, TMBook& book,
                          std::unique_ptr<TLoadProjectThread>& thread);

// The book as its XML, for comparing two books.
std::string BookXml(const TMBook& book);

// How many of this process's open files are `file`.
int OpenHandlesTo(const std::filesystem::path& file);

// The set-up of the project-load tests: the path getters and the log, the open project of
// MakeOpenProject in current_ and currentBook_ (their XML in before_ and beforeBook_), and a
// folder for saved projects; the working folders and the UI language are cleared afterwards.
class LoadFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path SaveThreePages() { return testbooks::SaveThreePages(dir_.path()); }

  testenv::TempDir dir_;
  TQBProject current_;
  TMBook currentBook_;
  std::string before_, beforeBook_;
};

}  // namespace testbooks
