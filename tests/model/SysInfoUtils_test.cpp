#include <gtest/gtest.h>

#include <regex>

#include "model/SysInfoUtils.h"

TEST(SysInfo, TextsForTheStartBlock) {
  EXPECT_TRUE(std::regex_match(GetPhysicalMemoryText(), std::regex("[1-9][0-9]* MB")));
  EXPECT_FALSE(GetWindowsVersionText().empty());
  EXPECT_EQ(GetScreenSizeText(), "0 X 0");
  SetScreenSize(1920, 1080);
  EXPECT_EQ(GetScreenSizeText(), "1920 X 1080");
  EXPECT_EQ(GetFlashPlayerVersion(), "");

  std::string saved = std::getenv("LANG") ? std::getenv("LANG") : "";
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "de_DE.UTF-8", 1);
  EXPECT_EQ(GetLocaleInfoText(LOCALE_SENGLANGUAGE), "German");
  EXPECT_EQ(GetLocaleInfoText(LOCALE_SENGCOUNTRY), "Germany");
  setenv("LANG", "xx_YY", 1);
  EXPECT_EQ(GetLocaleInfoText(LOCALE_SENGLANGUAGE), "");
  setenv("LANG", saved.c_str(), 1);
}
