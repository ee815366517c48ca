#include "ui/logic/SystemInfoBlock.h"

#include <gtest/gtest.h>

#include "model/NymLog.h"
#include "model/SysInfoUtils.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "test_env.h"

TEST(SystemInfoBlock, LinesHaveTheLabelsWidthsAndRules) {
  TSystemFacts facts;
  facts.SystemVersion = "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0)";
  facts.Memory = "7976 MB";
  facts.Language = "German";
  facts.Country = "Germany";
  facts.Metrics = "1920 X 1080";
  facts.Browser = "firefox  ";
  facts.FlashPlayer = "";
  facts.ProgramVersion = "1.0.0.0";
  const std::vector<std::string> expected = {
      std::string(69, '='),
      "System Version:  Debian GNU/Linux 12 (bookworm) (Linux 6.1.0)",
      "Memory:          7976 MB",
      "Language:        German",
      "Country:         Germany",
      "Metrics:         1920 X 1080",
      "Browser:         firefox  ",
      "Flash Player:    ",
      "Program Version: 1.0.0.0",
      std::string(69, '='),
      "",
  };
  EXPECT_EQ(SystemInfoLines(facts), expected);
}

TEST(SystemInfoBlock, LogSystemInfoWritesTheBlockWithThisMachinesFacts) {
  InitializeAppLog();
  SetScreenSize(1920, 1080);
  const std::string exe = platform::ExecutablePath().string();
  LogSystemInfo(exe);
  const std::string log = testenv::ReadFile(platform::ProgramFolder() / "Log" / "log1.txt");
  FinalizeAppLog();
  std::vector<std::string> lines;
  for (const std::string& line : platform::Split(log, '\n')) {
    if (line.empty()) continue;
    // "YYYY-MM-DD HH:NN:SS" and four blanks before every text.
    ASSERT_GE(line.size(), 23u) << line;
    lines.push_back(platform::TrimRight(line.substr(23)));
  }
  ASSERT_EQ(lines.size(), 11u) << log;
  EXPECT_EQ(lines[0], std::string(69, '='));
  EXPECT_EQ(lines[5], "Metrics:         1920 X 1080");
  EXPECT_EQ(lines[8], "Program Version: " TL_VERSION_TEXT);
  EXPECT_EQ(lines[9], std::string(69, '='));
  EXPECT_TRUE(lines[1].starts_with("System Version:  ")) << lines[1];
  EXPECT_TRUE(lines[2].ends_with(" MB")) << lines[2];
}
