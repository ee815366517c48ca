// The player's window in-process on the offscreen platform: a book appended to a stand-in program
// file is unpacked into a new private folder and played full screen; Esc, the movie's
// "fullscreen_error" and the screensaver's ending events; a file without a book; closing mid-load.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>

#include "model/uPathGetter.h"
#include "platform/paths.h"
#include "player/MainForm.h"
#include "player_book.h"
#include "qt/ShockwaveEx.h"
#include "qt_test_app.h"
#include "test_env.h"

namespace fs = std::filesystem;
using player::TMainForm;

namespace {

void Key(QWidget* target, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QApplication::sendEvent(target, &press);
}

void MoveTo(QWidget* target, QPoint global) {
  QMouseEvent move(QEvent::MouseMove, QPointF(target->mapFromGlobal(global)), QPointF(global), Qt::NoButton,
                   Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(target, &move);
}

const char* kFullscreenError = "<invoke name=\"fullscreen_error\" returntype=\"xml\"><arguments></arguments></invoke>";

class PlayerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    container_ = tmp_ / "player.bin";
    testenv::WriteFile(container_, std::string("\x7F"
                                               "ELF stand-in program ") +
                                       std::string(4000, 'x'));
  }
  void TearDown() override { InitializePathGetter(); }

  std::string Container() const { return container_.string(); }

  testenv::TempDir tmp_;
  fs::path container_;
};

// What the window's folder holds apart from its log and what the player adds for the reader.
std::map<std::string, std::string> Extracted(const fs::path& w) {
  auto tree = playertest::Tree(w);
  std::erase_if(tree, [](const auto& entry) {
    return entry.first.rfind("files/Log/", 0) == 0 || entry.first.rfind("files/viewer/", 0) == 0 ||
           entry.first == "files/res/other/bookdata.js" || entry.first == "files/res/other/searchdata.js" ||
           entry.first == "files/res/other/bookstart.js" || entry.first == "files/res/other/links.json";
  });
  return tree;
}

}  // namespace

TEST_F(PlayerWindowTest, PlaysTheAppendedBookFullScreenAndDeletesItsFolderOnClose) {
  const auto expected = playertest::AppendBook(container_, tmp_ / "work");
  TMainForm form(Container(), "/opt/books/MyBook", {});
  EXPECT_EQ(form.size(), QSize(152, 20));
  form.show();
  ASSERT_TRUE(RunEventsUntil([&] { return form.Playing() || form.Failed(); }));
  ASSERT_FALSE(form.Failed());

  EXPECT_EQ(form.windowTitle().toStdString(), playertest::TBookOptions{}.title);
  const fs::path w = form.WorkFolder();
  EXPECT_EQ(w.parent_path(), fs::temp_directory_path());
  EXPECT_EQ(w.filename().string().size(), 38u);
  struct stat info {};
  ASSERT_EQ(::stat(w.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  EXPECT_EQ(Extracted(w), expected);
  for (const char* folder : {"files/js", "files/res/navbar", "files/res/navbtn", "files/res/thumbnails",
                             "files/res/mobile", "files/res/downloads"})
    EXPECT_TRUE(fs::is_directory(w / folder)) << folder;
  EXPECT_TRUE(fs::exists(w / "files/Log/log1.txt"));

  EXPECT_EQ(form.pb->value(), 100);
  EXPECT_FALSE(form.Pnl->isVisible());
  EXPECT_TRUE(form.isFullScreen());
  EXPECT_FALSE(form.InScreenSaverMode());
  EXPECT_EQ(platform::ToNativePath(form.SWF->Movie()), w / "files/book.swf");
  EXPECT_EQ(form.SWF->LoadError(), "");
  EXPECT_GT(form.SWF->StageWidth(), 0);

  // Esc in full screen: a 900 x 600 window in the middle of the screen; Esc in the window: nothing.
  const QRect screen = form.screen()->geometry();
  Key(form.SWF, Qt::Key_Escape);
  EXPECT_FALSE(form.isFullScreen());
  EXPECT_EQ(form.size(), QSize(900, 600));
  EXPECT_EQ(form.pos(), QPoint((screen.width() - 900) / 2, (screen.height() - 600) / 2));
  Key(form.SWF, Qt::Key_Escape);
  EXPECT_FALSE(form.isFullScreen());
  EXPECT_EQ(form.size(), QSize(900, 600));

  // The movie's "fullscreen_error" toggles; a request carrying code is ignored.
  form.SWFFlashCall(kFullscreenError);
  EXPECT_TRUE(form.isFullScreen());
  form.SWFFlashCall(
      "<invoke name=\"fullscreen_error\" returntype=\"xml\"><arguments><string>function(){}"
      "</string></arguments></invoke>");
  EXPECT_TRUE(form.isFullScreen());
  form.SWFFlashCall("<invoke name=\"onPageChange\" returntype=\"xml\"><arguments></arguments></invoke>");
  EXPECT_TRUE(form.isFullScreen());
  form.miFullscreen->trigger();
  EXPECT_FALSE(form.isFullScreen());

  form.miExit->trigger();
  EXPECT_FALSE(form.isVisible());
  form.Cleanup();
  EXPECT_FALSE(fs::exists(w));
  EXPECT_EQ(form.WorkFolder(), "");
}

TEST_F(PlayerWindowTest, AScreenSaverIgnoresAOneAxisMoveAndEndsOnAKey) {
  playertest::AppendBook(container_, tmp_ / "work");
  TMainForm form(Container(), "/opt/books/Saver.SCR", {"/s"});
  form.show();
  ASSERT_TRUE(RunEventsUntil([&] { return form.Playing() || form.Failed(); }));
  ASSERT_FALSE(form.Failed());
  EXPECT_TRUE(form.InScreenSaverMode());
  EXPECT_TRUE(form.isFullScreen());
  EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);

  const QPoint saved = QCursor::pos();
  MoveTo(form.SWF, saved + QPoint(0, 40));
  MoveTo(form.SWF, saved + QPoint(25, 0));
  QCoreApplication::processEvents();
  EXPECT_TRUE(form.isVisible());

  Key(form.SWF, Qt::Key_A);
  ASSERT_TRUE(RunEventsUntil([&] { return !form.isVisible(); }));
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_FALSE(form.InScreenSaverMode());
  const fs::path w = form.WorkFolder();
  form.Cleanup();
  EXPECT_FALSE(fs::exists(w));
}

TEST_F(PlayerWindowTest, AProgramWithoutABookSaysSoAndClosesWithoutLeavingItsFolder) {
  TMainForm form(Container(), "/opt/books/MyBook", {});
  form.show();
  ASSERT_TRUE(RunEventsUntil([&] { return form.Failed(); }));
  const fs::path w = form.WorkFolder();
  EXPECT_TRUE(fs::is_directory(w));
  EXPECT_FALSE(form.Playing());
  QMessageBox* box = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    box = form.findChild<QMessageBox*>();
    return box && box->isVisible();
  }));
  EXPECT_NE(box->text().indexOf("carries no book"), -1) << box->text().toStdString();
  // The reason names the program file: shown as written, never as markup.
  EXPECT_EQ(box->textFormat(), Qt::PlainText);
  box->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(RunEventsUntil([&] { return !form.isVisible(); }));
  form.Cleanup();
  EXPECT_FALSE(fs::exists(w));
}

TEST_F(PlayerWindowTest, ClosingWhileTheBookLoadsStopsTheLoaderAndLeavesNoFolder) {
  playertest::TBookOptions options;
  options.bigPages = 24;
  options.bigPageBytes = 1 << 20;
  playertest::AppendBook(container_, tmp_ / "work", options);
  TMainForm form(Container(), "/opt/books/MyBook", {});
  form.show();
  ASSERT_TRUE(RunEventsUntil([&] { return form.pb->value() > 0 || form.Failed(); }));
  const fs::path w = form.WorkFolder();
  form.close();
  form.Cleanup();
  EXPECT_FALSE(form.Failed());
  EXPECT_FALSE(fs::exists(w));
}
