// Addresses and files handed to the desktop: when nothing opens them, the user is told, with the
// address or the native path to copy.
#include "ui/logic/OpenAddress.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "model/UILang.h"
#include "platform/launcher.h"
#include "platform/ui_services.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// A stand-in for xdg-open that ends with the given code (xdg-open ends with 3 when no program takes
// the target).
void UseOpener(const fs::path& folder, int exitCode) {
  const fs::path opener = folder / "opener.sh";
  testenv::WriteFile(opener, "#!/bin/sh\nexit " + std::to_string(exitCode) + "\n");
  ::chmod(opener.c_str(), 0755);
  platform::SetDesktopOpenProgram(opener.string());
}

}  // namespace

TEST(OpenAddress, NothingOpenedTellsTheAddressOrTheNativePathToCopy) {
  testenv::TempDir tmp;
  fs::create_directories(testenv::Home() / "UILanguages");
  fs::copy(testenv::StageDir() / "UILanguages", testenv::Home() / "UILanguages",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  InitializeUILanguage(UILanguageIndexFile());
  ::unsetenv("BROWSER");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);

  UseOpener(tmp.path(), 0);
  EXPECT_TRUE(OpenAddressOrTell("https://example.org/resources.html"));
  EXPECT_TRUE(OpenFileOrTell("/tmp\\out\\index.html"));
  EXPECT_TRUE(ui.Messages().empty());

  UseOpener(tmp.path(), 3);
  EXPECT_FALSE(OpenAddressOrTell("https://example.org/resources.html"));
  EXPECT_FALSE(OpenFileOrTell("/tmp\\out\\index.html"));
  // Only web addresses go to a browser.
  EXPECT_FALSE(OpenAddressOrTell("file:///etc/passwd"));
  platform::SetDesktopOpenProgram("");

  const auto shown = ui.Messages();
  ASSERT_EQ(shown.size(), 3u);
  const std::string intro = GetLangConstant("LANG_NO_BROWSER");
  EXPECT_FALSE(intro.empty());
  EXPECT_EQ(shown[0].text, intro + "\n\nhttps://example.org/resources.html");
  EXPECT_EQ(shown[1].text, intro + "\n\n/tmp/out/index.html");
  EXPECT_EQ(shown[0].caption, GetLangConstant("LANG_INFO"));
  FinalizeUILanguage();
}
