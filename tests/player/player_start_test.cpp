// The player's start rules: which starts play, which end at once, the one-screensaver lock and the
// events that end a screensaver, and the preloader animation it puts beside the reader.
#include <gtest/gtest.h>

#include <unistd.h>
#include <cstdlib>

#include <filesystem>

#include "platform/paths.h"
#include "player/PlayerStart.h"
#include "player/ReaderFiles.h"
#include "player/ScreenSaverFilter.h"
#include "player/ScreenSaverLock.h"
#include "test_env.h"

namespace fs = std::filesystem;

using player::DecideStart;
using player::TStartMode;

TEST(PlayerStart, ExtensionAndFirstArgumentDecide) {
  struct Case {
    const char* exe;
    std::vector<std::string> args;
    TStartMode mode;
  };
  const Case cases[] = {
      {"/opt/book/MyBook", {}, TStartMode::Window},
      {"/opt/book/MyBook", {"/c"}, TStartMode::Window},  // a book program reads no options
      {"/opt/book/MyBook.exe", {"/S"}, TStartMode::Window},
      {"/opt/book/Saver.scr", {}, TStartMode::Quit},
      {"/opt/book/Saver.scr", {"/S"}, TStartMode::ScreenSaver},
      {"/opt/book/Saver.SCR", {"/s"}, TStartMode::ScreenSaver},
      {"/opt/book/Saver.Scr", {"/s:1234"}, TStartMode::ScreenSaver},  // only the first two characters count
      {"/opt/book/Saver.scr", {"/c"}, TStartMode::Quit},
      {"/opt/book/Saver.scr", {"/c:5678"}, TStartMode::Quit},
      {"/opt/book/Saver.scr", {"/p", "1234"}, TStartMode::Quit},
      {"/opt/book/Saver.scr", {"-s"}, TStartMode::Quit},
      {"/opt/book/Saver.scr", {"/"}, TStartMode::Quit},
      {"/opt/book/Saver.scr", {"", "/S"}, TStartMode::Quit},  // the first argument decides
      {"/opt/book.scr/Saver", {"/S"}, TStartMode::Window},    // the folder's name does not count
  };
  for (const Case& c : cases) EXPECT_EQ(DecideStart(c.exe, c.args), c.mode) << c.exe << " " << c.args.size();
}

TEST(PlayerStart, OneHolderOfTheScreenSaverLockAtATime) {
  const std::string name = "turnleaf-player-test-lock-" + std::to_string(::getpid());
  player::TScreenSaverLock first(name), second(name);
  ASSERT_TRUE(first.Acquire());
  EXPECT_TRUE(first.Acquire());  // the holder asking again keeps it
  EXPECT_FALSE(second.Acquire());
  first.Release();
  EXPECT_TRUE(second.Acquire());
  EXPECT_EQ(player::TScreenSaverLock::LockName().rfind("DorvaneScreenSaver-", 0), 0u);

  // One lock per runtime folder of the user: the same folder gives the same name, another another.
  const char* outer = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = outer ? outer : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/1000", 1);
  const std::string own = player::TScreenSaverLock::LockName();
  EXPECT_EQ(player::TScreenSaverLock::LockName(), own);
  setenv("XDG_RUNTIME_DIR", "/tmp/another-runtime", 1);
  EXPECT_NE(player::TScreenSaverLock::LockName(), own);
  if (outer)
    setenv("XDG_RUNTIME_DIR", saved.c_str(), 1);
  else
    unsetenv("XDG_RUNTIME_DIR");
}

TEST(PlayerStart, KeysButtonsAndTwoAxisMovesEndTheScreenSaver) {
  const QPoint saved(100, 200);
  struct Case {
    QEvent::Type type;
    Qt::MouseButton button;
    QPoint position;
    bool ends;
  };
  const Case cases[] = {
      {QEvent::KeyPress, Qt::NoButton, {}, true},
      {QEvent::KeyRelease, Qt::NoButton, {}, true},
      {QEvent::MouseButtonPress, Qt::LeftButton, saved, true},
      {QEvent::MouseButtonPress, Qt::RightButton, saved, true},
      {QEvent::MouseButtonPress, Qt::MiddleButton, saved, true},
      {QEvent::MouseButtonPress, Qt::BackButton, saved, false},
      {QEvent::MouseButtonRelease, Qt::LeftButton, saved, false},
      {QEvent::MouseMove, Qt::NoButton, {101, 201}, true},
      {QEvent::MouseMove, Qt::NoButton, {100, 250}, false},  // along one axis only
      {QEvent::MouseMove, Qt::NoButton, {300, 200}, false},
      {QEvent::MouseMove, Qt::NoButton, saved, false},
      {QEvent::Wheel, Qt::NoButton, {0, 0}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(player::EndsScreenSaver(c.type, c.button, c.position, saved), c.ends)
        << c.type << " " << c.button << " " << c.position.x() << "," << c.position.y();
}

// The player carries the preloader animations and puts the one its book names beside the reader.
TEST(PlayerStart, ThePreloaderTheBookNamesIsWrittenForTheReader) {
  testenv::TempDir book;
  const std::string F = platform::FromNativePath(book.path(), '\\') + "\\";
  const fs::path written = book.path() / "res/other/preloader.svg";
  ASSERT_TRUE(player::WritePreloaderPicture(F, "tunnel.swf"));
  EXPECT_EQ(testenv::ReadFile(written), testenv::ReadFile(testenv::SourceDir() / "res/preloader/tunnel.svg"));
  EXPECT_TRUE(player::WritePreloaderPicture(F, "dots.svg"));
  EXPECT_EQ(testenv::ReadFile(written), testenv::ReadFile(testenv::SourceDir() / "res/preloader/dots.svg"));
  fs::remove(written);
  for (const char* name : {"", "none.swf", "../preloader/tunnel.swf", "x\\tunnel.swf"})
    EXPECT_FALSE(player::WritePreloaderPicture(F, name)) << name;
  EXPECT_FALSE(fs::exists(written));
}
