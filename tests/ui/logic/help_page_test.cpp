#include "ui/logic/HelpPage.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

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
  for (int i = 0; i < 6000 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  platform::SetDesktopOpenProgram("");
  ASSERT_TRUE(fs::exists(record));
  EXPECT_EQ(testenv::ReadFile(record), (platform::ProgramFolder() / "res" / "help" / "welcome.html").string());
}

TEST(HelpPage, TheShippedPageIsWellFormed) {
  ASSERT_TRUE(testenv::HaveTool("xmllint")) << "xmllint is missing: run scripts/setup";
  const fs::path page = testenv::SourceDir() / "res" / "help" / "welcome.html";
  std::string output;
  EXPECT_EQ(testenv::RunCommand("xmllint --html --noout '" + page.string() + "' 2>&1", &output), 0) << output;
  EXPECT_TRUE(output.empty()) << output;
}
