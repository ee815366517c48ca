// The look editor's small dialogs offscreen: the hot-key edit turns Qt key events into the Windows
// key codes the book stores (and a stored code back into its key), the key dialog's Reset, OK and
// Cancel, the margin preview, and the download dialog's Cancel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>

#include "input_events.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "qt/SkinWidgets.h"
#include "qt/VirtualKeys.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/HotKeyEdit.h"
#include "ui/frmBtnMargins.h"
#include "ui/frmDownloadSetting.h"
#include "ui/frmKeySetting.h"
#include "ui/logic/BookSettings.h"

using uitest::PressKey;
using uitest::TypeKeys;

namespace {

class LookDialogsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come first, because Qt widgets cannot be made before the application object exists.
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializeAppLog();
  }
  void TearDown() override { FinalizeUILanguage(); }
  // Call this before the function that opens the dialog. That function blocks, and the zero timer
  // fires once the dialog's own event loop runs, so act then works on the open form. The callback
  // is copied into the timer because the caller's object is gone by that time.
  template <class Form>
  static void WhenShown(std::function<void(Form&)> act) {
    QTimer::singleShot(0, [act] {
      auto* f = qobject_cast<Form*>(QApplication::activeModalWidget());
      ASSERT_NE(f, nullptr);
      act(*f);
      // Closes a dialog that act left open, since the blocked call would otherwise not return. It
      // ends with 2, the same result as Cancel, so a test that expects OK still fails.
      if (f->isVisible()) static_cast<QDialog*>(f)->done(2);
    });
  }
  static void Shot(QWidget& w, const char* name) {
    // Does nothing unless TL_SCREENSHOTS names a folder for the pictures.
    if (const char* shots = std::getenv("TL_SCREENSHOTS")) w.grab().save(QString::fromUtf8(shots) + "/" + name);
  }
};

}  // namespace

TEST_F(LookDialogsTest, HotKeyEditStoresWindowsKeyCodesAndShowsThemBack) {
  // Letters and digits have their ASCII capital or digit as the Windows code, such as 65 for A and
  // 53 for 5. The function keys count up from 112, so F11 is 112 + 10 = 122.
  struct Case {
    int qtKey;
    uint16_t code;
    const char* shown;
  } cases[] = {
      {Qt::Key_Left, 37, "Left"},   {Qt::Key_Right, 39, "Right"}, {Qt::Key_Home, 36, "Home"},
      {Qt::Key_End, 35, "End"},     {Qt::Key_F11, 122, "F11"},    {Qt::Key_Up, 38, "Up"},
      {Qt::Key_Down, 40, "Down"},   {Qt::Key_A, 65, "A"},         {Qt::Key_Z, 90, "Z"},
      {Qt::Key_5, 53, "5"},         {Qt::Key_F1, 112, "F1"},      {Qt::Key_PageDown, 34, "PageDown"},
      {Qt::Key_Space, 32, "Space"}, {Qt::Key_Escape, 27, "Esc"},
  };
  THotKeyEdit edit;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    // Cleared first, so an ignored key press cannot pass on the code left by the case before.
    edit.SetKeyCode(0);
    PressKey(&edit, c.qtKey);
    EXPECT_EQ(edit.KeyCode(), c.code);
    EXPECT_EQ(edit.text().toStdString(), c.shown);
    EXPECT_EQ(QtKeyOfVirtualKey(c.code), c.qtKey) << "and back";
  }
  // Combinations with Shift, Ctrl or Alt are refused; the key stays.
  edit.SetKeyCode(37);
  for (Qt::KeyboardModifier m : {Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier}) {
    PressKey(&edit, Qt::Key_B, QStringLiteral("b"), m);
    EXPECT_EQ(edit.KeyCode(), 37);
  }
  // A modifier pressed alone is not stored as a key either.
  PressKey(&edit, Qt::Key_Shift);
  EXPECT_EQ(edit.KeyCode(), 37);
}

TEST_F(LookDialogsTest, KeyDialogResetOkAndCancel) {
  TQBProject project;
  TQBButtons& b = project.navbtn();
  b.keyprevpage = 65;
  b.keyfullscreen = 70;
  // Reset then Cancel: nothing changes.
  WhenShown<TKeySettingForm>([](TKeySettingForm& f) {
    EXPECT_EQ(f.Edits[0]->KeyCode(), 65);
    f.BtnReset->click();
    // Reset fills the edits alone; the project still holds 65 until OK, which the check after
    // Cancel relies on.
    EXPECT_EQ(f.Codes(), DefaultKeyCodes());
    EXPECT_TRUE(f.isVisible()) << "Reset does not close";
    f.BtnCancel->click();
  });
  EXPECT_EQ(ShowKeySettings(b), 2);
  EXPECT_EQ(b.keyprevpage, 65);
  // A key pressed into "Zoom In", then OK.
  WhenShown<TKeySettingForm>([](TKeySettingForm& f) {
    // The edits and the rows share one order, so an index means the same setting in both. The
    // full-screen edit is the exception that does not take the extended keys.
    for (size_t i = 0; i < kKeySettingCount; ++i)
      EXPECT_EQ(f.Edits[i]->Extended, std::string(KeySettingRows()[i].edit) != "EdtFullscreen");
    Shot(f, "keysetting.png");
    PressKey(f.Edits[5], Qt::Key_Plus);
    f.BtnOK->click();
  });
  EXPECT_EQ(ShowKeySettings(b), 1);
  // 0xBB is the Windows code of the plus key on the main keyboard, whose value is not the
  // character code of "+".
  EXPECT_EQ(b.keyzoomin, 0xBB);
  // OK must carry the untouched edits through unchanged.
  EXPECT_EQ(b.keyfullscreen, 70);
}

TEST_F(LookDialogsTest, MarginPreviewAndOk) {
  TQBProject project;
  TQBButtons& b = project.navbtn();
  // The group picture the program ships beside itself.
  const std::filesystem::path other = testenv::Home() / "skin" / "en" / "other";
  std::filesystem::create_directories(other);
  std::filesystem::copy_file(testenv::StageDir() / "skin" / "en" / "other" / "btnmargin.png", other / "btnmargin.png",
                             std::filesystem::copy_options::overwrite_existing);
  const QImage shipped(QString::fromStdString((other / "btnmargin.png").string()));
  ASSERT_FALSE(shipped.isNull());
  WhenShown<TBtnMarginsForm>([&shipped](TBtnMarginsForm& f) {
    for (QLabel* picture : f.Pictures) {
      ASSERT_FALSE(picture->pixmap().isNull()) << picture->objectName().toStdString();
      EXPECT_EQ(picture->size(), shipped.size());
      // The expected image also goes through a pixmap, because that conversion may change the
      // pixel format and a direct comparison could then fail on equal pictures.
      EXPECT_TRUE(picture->pixmap().toImage() == QPixmap::fromImage(shipped).toImage());
    }
    f.EdtLeftBottomY->setText(QStringLiteral("30"));
    // The bottom margin is measured upwards from the lower edge. In a panel 200 high, a picture 50
    // high would stand at 200 - 50 - 30 = 120. The left value moves both bottom pictures.
    const int bottom = f.Pnl->height() - f.Pictures[2]->height() - 30;
    EXPECT_EQ(f.Pictures[2]->y(), bottom);
    EXPECT_EQ(f.Pictures[3]->y(), bottom);
    f.EdtRightTopX->setText(QStringLiteral("x"));  // counts as 0 in the preview
    // With a margin of 0 the picture touches the right edge of the panel.
    EXPECT_EQ(f.Pictures[1]->x(), f.Pnl->width() - f.Pictures[1]->width());
    Shot(f, "btnmargins.png");
    f.BtnOK->click();
    EXPECT_TRUE(f.isVisible()) << "no number: the dialog stays";
    f.EdtRightTopX->setText(QStringLiteral("12"));
    f.BtnOK->click();
  });
  EXPECT_EQ(ShowButtonMargins(b), 1);
  EXPECT_EQ(b.margin_lb_y, 30);
  EXPECT_EQ(b.margin_rt_x, 12);
}

TEST_F(LookDialogsTest, DownloadDialogCancelRestoresPageThree) {
  TMBook book;
  TMChapter& chapter = InitNewBook(book);
  // File names count pages from 1 and GetItem counts from 0, so page 3 in the dialog is GetItem(2)
  // in the checks.
  for (int i = 0; i < 4; ++i) chapter.Pages().Add()->download = "res/downloads/page_" + std::to_string(i + 1) + ".pdf";
  WhenShown<TDownloadSettingForm>([](TDownloadSettingForm& f) {
    EXPECT_EQ(f.tbPage->maximum(), 4);
    f.EdtPage->setValue(3);
    EXPECT_EQ(f.EdtSinglePage->text(), QStringLiteral("res/downloads/page_3.pdf"));
    // Selected so that the typed text replaces the old name instead of being added to it.
    f.EdtSinglePage->selectAll();
    TypeKeys(f.EdtSinglePage, QStringLiteral("new.pdf"));
    Shot(f, "download.png");
    f.BtnCancel->click();
  });
  EXPECT_EQ(RunDownloadSettings(book), 2);
  EXPECT_EQ(book.Chapters().GetItem(0)->Pages().GetItem(2)->download, "res/downloads/page_3.pdf");
  // The same edit ended with OK. Without this half, the Cancel check would also pass if typing had
  // no effect at all.
  WhenShown<TDownloadSettingForm>([](TDownloadSettingForm& f) {
    f.EdtPage->setValue(3);
    f.EdtSinglePage->selectAll();
    TypeKeys(f.EdtSinglePage, QStringLiteral("new.pdf"));
    f.BtnOK->click();
  });
  EXPECT_EQ(RunDownloadSettings(book), 1);
  EXPECT_EQ(book.Chapters().GetItem(0)->Pages().GetItem(2)->download, "new.pdf");
}
