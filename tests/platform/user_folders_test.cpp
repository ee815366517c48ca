/*
 * Checks how the user's folders for documents, music and the like are found from user-dirs.dirs,
 * with the home folder as the answer when the file gives nothing usable. UserFolder takes only a
 * kind, so the environment is how the tests steer it: the fixture redirects it before each test
 * and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/user_folders.h"
#include "test_env.h"

using namespace platform;

namespace {

// Points HOME and XDG_CONFIG_HOME at a temporary folder for one test and restores them afterwards.
class UserFoldersTest : public ::testing::Test {
 protected:
  // Both values are saved before the first setenv, or the originals would be lost. The home folder
  // is not created, so the answers may name folders that do not exist.
  void SetUp() override {
    Save("HOME", home_);
    Save("XDG_CONFIG_HOME", config_);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ / "config").c_str(), 1);
    std::filesystem::create_directories(dir_ / "config");
  }
  void TearDown() override {
    Restore("HOME", home_);
    Restore("XDG_CONFIG_HOME", config_);
  }
  // A variable that is not set leaves the slot empty, which Restore turns into unsetenv; one set
  // to an empty string is restored as such.
  static void Save(const char* name, std::optional<std::string>& slot) {
    if (const char* v = std::getenv(name)) slot = v;
  }
  static void Restore(const char* name, const std::optional<std::string>& slot) {
    if (slot)
      setenv(name, slot->c_str(), 1);
    else
      unsetenv(name);
  }
  testenv::TempDir dir_;
  std::optional<std::string> home_, config_;
};

}  // namespace

TEST_F(UserFoldersTest, ReadsTheUserDirectoriesFile) {
  testenv::WriteFile(dir_ / "config" / "user-dirs.dirs",
                     "# written by xdg-user-dirs-update\n"
                     "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                     "XDG_PICTURES_DIR=\"/data/Bilder mit \\\"Zitat\\\"/\"\n"
                     "XDG_MUSIC_DIR=\"$HOME/\"\n"
                     "XDG_VIDEOS_DIR=\"relative/ignored\"\n"
                     "XDG_DESKTOP_DIR=\"$HOME/first\"\n"
                     "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
  const std::filesystem::path home = dir_ / "home";
  EXPECT_EQ(UserFolder(UserFolderKind::Documents), home / "Dokumente");
  // The escaped quotes are decoded and the trailing slash is dropped.
  EXPECT_EQ(UserFolder(UserFolderKind::Pictures), std::filesystem::path("/data/Bilder mit \"Zitat\""));
  EXPECT_EQ(UserFolder(UserFolderKind::Music), home);
  // A relative value is refused, which leaves the home folder.
  EXPECT_EQ(UserFolder(UserFolderKind::Videos), home);
  // Of two lines for the same folder the later one wins.
  EXPECT_EQ(UserFolder(UserFolderKind::Desktop), home / "Schreibtisch");
  EXPECT_EQ(UserFolder(UserFolderKind::Download), home);  // not named
}

TEST_F(UserFoldersTest, WithoutFileEverythingIsHome) {
  EXPECT_EQ(UserFolder(UserFolderKind::Pictures), dir_ / "home");
  // Without the variable the file is looked for in .config under the home folder. It is planted
  // after the first look-up, so an answer kept from that call would fail here.
  unsetenv("XDG_CONFIG_HOME");
  std::filesystem::create_directories(dir_ / "home" / ".config");
  testenv::WriteFile(dir_ / "home" / ".config" / "user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Musik\"\n");
  EXPECT_EQ(UserFolder(UserFolderKind::Music), dir_ / "home" / "Musik");
}
