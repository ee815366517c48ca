#include "ui/logic/HelpPage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/launcher.h"
#include "platform/program_folder.h"
#include "test_env.h"

namespace fs = std::filesystem;

TEST(HelpPage, OpensOurOwnPageWithTheDesktopsOpener) {
  testenv::TempDir tmp;
  const fs::path record = tmp / "opened.txt";
  const fs::path opener = tmp / "opener.sh";
  testenv::WriteFile(opener, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + record.string() + ".part\" && mv \"" +
                                 record.string() + ".part\" \"" + record.string() + "\"\n");
  ::chmod(opener.c_str(), 0755);
  ::unsetenv("BROWSER");
  platform::SetDesktopOpenProgram(opener.string());

  EXPECT_FALSE(OpenHelpPage());  // not installed in this program folder yet
  fs::create_directories(HelpPageFile().parent_path());
  fs::copy_file(testenv::SourceDir() / "res" / "help" / "welcome.html", HelpPageFile());
  EXPECT_TRUE(OpenHelpPage());
  const bool opened = testenv::WaitUntil([&] { return fs::exists(record); });
  platform::SetDesktopOpenProgram("");
  ASSERT_TRUE(opened) << "the opener was not run";
  EXPECT_EQ(testenv::ReadFile(record), (platform::ProgramFolder() / "res" / "help" / "welcome.html").string());
}

TEST(HelpPage, TheShippedPageIsWellFormed) {
  ASSERT_TRUE(testenv::HaveTool("xmllint")) << "xmllint is missing: run scripts/setup";
  const fs::path page = testenv::SourceDir() / "res" / "help" / "welcome.html";
  std::string output;
  EXPECT_EQ(testenv::RunCommand("xmllint --html --noout '" + page.string() + "' 2>&1", &output), 0) << output;
  EXPECT_TRUE(output.empty()) << output;
}
