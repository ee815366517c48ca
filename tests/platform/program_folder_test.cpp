// Where the program reads its data files and writes its own files: beside itself while it runs from a
// folder it may write, under the user's XDG folders when it is installed or its folder is read-only.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/program_folder.h"
#include "test_env.h"

namespace fs = std::filesystem;
using platform::StateFolderKind;

namespace {

class ProgramFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : kNames) {
      const char* v = std::getenv(name);
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
    unsetenv("TURNLEAF_HOME");
    setenv("HOME", (dir_.path() / "home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_.path() / "xdg-config").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir_.path() / "xdg-state").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir_.path() / "xdg-cache").c_str(), 1);
    setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  }
  void TearDown() override {
    platform::UseExecutableFolder({});
    for (size_t i = 0; i < std::size(kNames); ++i) {
      if (saved_[i])
        setenv(kNames[i], saved_[i]->c_str(), 1);
      else
        unsetenv(kNames[i]);
    }
  }
  // A folder with the data trees the programs read.
  static void PlantDataFiles(const fs::path& folder) {
    fs::create_directories(folder / "res");
    fs::create_directories(folder / "UILanguages");
  }

  static constexpr const char* kNames[] = {"TURNLEAF_HOME",  "HOME",           "XDG_CONFIG_HOME",
                                           "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"};
  std::vector<std::optional<std::string>> saved_;
  testenv::TempDir dir_;
};

TEST_F(ProgramFolderTest, AnInstalledProgramReadsShareAndWritesUnderTheXdgFolders) {
  const fs::path prefix = dir_.path() / "usr";
  fs::create_directories(prefix / "bin");
  PlantDataFiles(prefix / "share" / "turnleaf");
  platform::UseExecutableFolder(prefix / "bin");

  EXPECT_EQ(platform::ProgramFolder(), prefix / "share" / "turnleaf");
  EXPECT_EQ(platform::ExecutableFolder(), prefix / "bin");
  ASSERT_TRUE(platform::UsesUserStateFolders());
  const struct {
    StateFolderKind kind;
    fs::path expected;
  } cases[] = {
      {StateFolderKind::Config, dir_.path() / "xdg-config" / "turnleaf"},
      {StateFolderKind::Log, dir_.path() / "xdg-state" / "turnleaf"},
      {StateFolderKind::Work, dir_.path() / "xdg-cache" / "turnleaf"},
      {StateFolderKind::Cache, dir_.path() / "xdg-cache" / "turnleaf"},
      // A relative XDG_DATA_HOME is ignored: the default under the home folder holds.
      {StateFolderKind::Data, dir_.path() / "home" / ".local" / "share" / "turnleaf"},
      {StateFolderKind::System, dir_.path() / "home" / ".local" / "share" / "turnleaf" / "system"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::StateFolder(c.kind), c.expected);
    struct stat st {};
    ASSERT_EQ(::stat(c.expected.c_str(), &st), 0) << c.expected;
    EXPECT_EQ(st.st_mode & 0777, 0700u) << c.expected;
  }
  EXPECT_FALSE(fs::exists(prefix / "share" / "turnleaf" / "Log"));

  // TURNLEAF_HOME keeps everything in one folder, installed or not.
  setenv("TURNLEAF_HOME", (dir_.path() / "own").c_str(), 1);
  EXPECT_FALSE(platform::UsesUserStateFolders());
  EXPECT_EQ(platform::ProgramFolder(), dir_.path() / "own");
  EXPECT_EQ(platform::StateFolder(StateFolderKind::Config), dir_.path() / "own");
  EXPECT_EQ(platform::StateFolder(StateFolderKind::System), dir_.path() / "own" / "system");
}

TEST_F(ProgramFolderTest, AProgramRunFromItsOwnWritableFolderKeepsItsFilesThere) {
  const fs::path staged = dir_.path() / "build" / "bin";
  PlantDataFiles(staged);
  platform::UseExecutableFolder(staged);
  EXPECT_EQ(platform::ProgramFolder(), staged);
  if (::geteuid() == 0) {
    // root may write every folder: only the installed layout sends its files elsewhere.
    EXPECT_FALSE(platform::UsesUserStateFolders());
    EXPECT_EQ(platform::StateFolder(StateFolderKind::Log), staged);
    EXPECT_FALSE(fs::exists(dir_.path() / "xdg-state"));
  } else {
    EXPECT_FALSE(platform::UsesUserStateFolders());
    fs::permissions(staged, fs::perms::owner_read | fs::perms::owner_exec, fs::perm_options::replace);
    platform::UseExecutableFolder(staged);
    EXPECT_TRUE(platform::UsesUserStateFolders());
    EXPECT_EQ(platform::StateFolder(StateFolderKind::Log), dir_.path() / "xdg-state" / "turnleaf");
    fs::permissions(staged, fs::perms::owner_all, fs::perm_options::replace);
  }
}

}  // namespace
