/*
 * Checks how the temporary work folder is built, filled with the engine files and removed again.
 * The fixture starts the app log and then the path getter before each test and shuts them down in
 * the reverse order. The tests plant files under the program folder, call the functions being
 * tested and look at what is on disk afterwards. Work() is the folder that gets rebuilt, and
 * Home() holds both the res sources and the log.
 */
#include "ui/logic/WorkFolder.h"

#include <gtest/gtest.h>

#include <set>

#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "platform/program_folder.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

class WorkFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeAppLog();
    InitializePathGetter();
  }
  void TearDown() override {
    FinalizePathGetter();
    FinalizeAppLog();
  }
  fs::path Home() const { return platform::ProgramFolder(); }
  fs::path Work() const { return Home() / "Temp"; }

  // Folders get a trailing slash, so a plain file standing where a folder is expected fails the
  // comparison. The set makes the order in which the file system lists entries irrelevant.
  std::set<std::string> Tree(const fs::path& root) const {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(root))
      names.insert(fs::relative(entry.path(), root).string() + (entry.is_directory() ? "/" : ""));
    return names;
  }
};

}  // namespace

TEST_F(WorkFolderTest, ResetMakesTheWholeTreeAndKeepsWhatIsThere) {
  fs::create_directories(Work() / "files" / "res" / "pages");
  testenv::WriteFile(Work() / "files" / "res" / "pages" / "page1.jpg", "kept");
  ResetWorkFolder();
  // An exact set, so an extra folder fails the test just as a missing one does.
  const std::set<std::string> expected = {"files/",
                                          "files/js/",
                                          "files/res/",
                                          "files/res/mobile/",
                                          "files/mobile/",
                                          "files/res/downloads/",
                                          "files/res/navbar/",
                                          "files/res/navbtn/",
                                          "files/res/other/",
                                          "files/res/pages/",
                                          "files/res/pages/page1.jpg",
                                          "files/res/thumbnails/",
                                          "files/res/sounds/",
                                          "files/res/languages/"};
  EXPECT_EQ(Tree(Work()), expected);
}

TEST_F(WorkFolderTest, AWorkFolderThatCannotBeMadeIsLoggedAndTheRestTried) {
  // A plain file takes the path of the folder, so no directory can be created there. The test
  // reaches the log check only if the failure does not come out as an exception.
  testenv::WriteFile(Work(), "a file where the folder belongs");
  ResetWorkFolder();
  const std::string log = testenv::ReadFile(Home() / "Log" / "log1.txt");
  EXPECT_NE(log.find("Failed to create temp folder"), std::string::npos) << log;
}

TEST_F(WorkFolderTest, EngineFilesAreCopiedOverAndMissingOnesSkipped) {
  const fs::path res = Home() / "res";
  // The sources leave out framework.swf and js/expressInstall.swf, which the last two checks
  // expect to be absent without the copy having stopped.
  testenv::WriteFile(res / "files" / "book.swf", "book");
  testenv::WriteFile(res / "files" / "index.html", "<html>");
  testenv::WriteFile(res / "files" / "js" / "swfobject.js", "js");
  testenv::WriteFile(res / "other" / "input.png", "png");
  testenv::WriteFile(res / "files" / "mobile" / "css" / "a.css", "new");
  ResetWorkFolder();
  // Written after the reset so that the copy meets existing files. The two "old" ones must be
  // replaced, while keep.txt has no source and shows that the mobile folder is merged into, not
  // emptied first.
  testenv::WriteFile(Work() / "files" / "book.swf", "old");
  testenv::WriteFile(Work() / "files" / "mobile" / "css" / "a.css", "old");
  testenv::WriteFile(Work() / "files" / "mobile" / "keep.txt", "keep");
  CopyEngineFiles();
  EXPECT_EQ(testenv::ReadFile(Work() / "files" / "book.swf"), "book");
  // index.html moves up a level: from res/files to the root of the work folder.
  EXPECT_EQ(testenv::ReadFile(Work() / "index.html"), "<html>");
  EXPECT_EQ(testenv::ReadFile(Work() / "files" / "js" / "swfobject.js"), "js");
  EXPECT_EQ(testenv::ReadFile(Work() / "files" / "res" / "other" / "input.png"), "png");
  EXPECT_EQ(testenv::ReadFile(Work() / "files" / "mobile" / "css" / "a.css"), "new");
  EXPECT_EQ(testenv::ReadFile(Work() / "files" / "mobile" / "keep.txt"), "keep");
  EXPECT_FALSE(fs::exists(Work() / "files" / "framework.swf"));
  EXPECT_FALSE(fs::exists(Work() / "files" / "js" / "expressInstall.swf"));
}

TEST_F(WorkFolderTest, WithoutAMobileTemplateTheMobileFolderStaysEmpty) {
  ResetWorkFolder();
  CopyEngineFiles();
  // is_empty throws for a path that does not exist, so this also requires the reset to have made
  // the folder.
  EXPECT_TRUE(fs::is_empty(Work() / "files" / "mobile"));
  EXPECT_TRUE(DeleteWorkFolder());
  EXPECT_FALSE(fs::exists(Work()));
}
