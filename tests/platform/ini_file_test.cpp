#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/ini_file.h"
#include "test_env.h"

using namespace platform;

TEST(IniFile, WindowsReadingRules) {
  testenv::TempDir dir;
  auto file = dir / "a.ini";
  testenv::WriteFile(file,
                     "\xEF\xBB\xBF[Main]\r\n"
                     "  Version =  2.1.0  \r\n"
                     "; note=ignored\r\n"
                     "name=\"quoted value\"\r\n"
                     "version=second\r\n"
                     "[other]\r\n"
                     "x=1\r\n"
                     "[MAIN]\r\n"
                     "late=never read\r\n");
  IniFile ini(file);
  EXPECT_EQ(ini.ReadString("main", "VERSION", "-"), "2.1.0");  // case-insensitive, trimmed, first wins
  EXPECT_EQ(ini.ReadString("Main", "name", "-"), "quoted value");
  EXPECT_EQ(ini.ReadString("Main", "; note", "-"), "-");
  EXPECT_EQ(ini.ReadString("Main", "late", "-"), "-");  // only the first section of a name counts
  EXPECT_EQ(ini.ReadString("Other", "x", "-"), "1");
  EXPECT_EQ(ini.ReadString("Missing", "x", "-"), "-");
  EXPECT_TRUE(ini.SectionExists("OTHER"));
  EXPECT_EQ(ini.KeyNames("main"), (std::vector<std::string>{"Version", "name", "version"}));
  EXPECT_EQ(IniFile(dir / "none.ini").ReadString("a", "b", "d"), "d");
  EXPECT_FALSE(FileExists(dir / "none.ini"));
}

TEST(IniFile, WritingChangesOneLineAndKeepsTheRest) {
  testenv::TempDir dir;
  auto file = dir / "b.ini";
  testenv::WriteFile(file, "; kept comment\n[Sec]\nA = 1\n\n[Next]\nB=2");
  IniFile ini(file);
  ini.WriteString("sec", "a", "10");
  ini.WriteString("SEC", "New", "x\ny");
  ini.WriteString("Next", "C", "3");
  ini.WriteString("Added", "D", "4");
  EXPECT_EQ(testenv::ReadFile(file), "; kept comment\n[Sec]\na=10\nNew=x y\n\n[Next]\nB=2\nC=3\n[Added]\nD=4\n");

  IniFile fresh(dir / "sub-less.ini");
  fresh.WriteString("S", "K", "V");
  EXPECT_EQ(testenv::ReadFile(dir / "sub-less.ini"), "[S]\r\nK=V\r\n");
  EXPECT_THROW(IniFile(dir / "no/such/folder.ini").WriteString("S", "K", "V"), IOError);
}
