#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cstdlib>
#include <filesystem>

#include "model/UILang.h"
#include "platform/errors.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/frmBase.h"

namespace fs = std::filesystem;

namespace {

// A dialog like the key settings one: labels, an edit and a check box in the centre, three buttons.
class TSampleForm : public TBaseForm {
 public:
  explicit TSampleForm(const char* className = "TKeySettingForm") : TBaseForm(className) {
    auto* column = new QVBoxLayout(pnlCenter);
    column->setContentsMargins(16, 12, 16, 12);
    lbPrevious = new QLabel(QStringLiteral("lbPrevious"), pnlCenter);
    lbPrevious->setObjectName(QStringLiteral("lbPrevious"));
    EdtPrevious = new QLineEdit(pnlCenter);
    EdtPrevious->setObjectName(QStringLiteral("EdtPrevious"));
    auto* holder = new QWidget(pnlCenter);  // unnamed: looked through by the translation
    auto* inner = new QVBoxLayout(holder);
    inner->setContentsMargins(0, 0, 0, 0);
    lbNext = new QLabel(QStringLiteral("lbNext"), holder);
    lbNext->setObjectName(QStringLiteral("lbNext"));
    inner->addWidget(lbNext);
    column->addWidget(lbPrevious);
    column->addWidget(EdtPrevious);
    column->addWidget(holder);
    column->addStretch(1);
    BtnOK = AddCommandButton("BtnOK", QStringLiteral("BtnOK"), platform::kIdOk);
    BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("BtnCancel"), platform::kIdCancel);
    BtnReset = AddCommandButton("BtnReset", QStringLiteral("BtnReset"), 0);
    lbTitle->setText(QStringLiteral("design title"));
    resize(330, 220);
  }
  QLabel* lbPrevious;
  QLabel* lbNext;
  QLineEdit* EdtPrevious;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;
  TBitmapButton* BtnReset;
};

class BaseFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
  }
  void TearDown() override { FinalizeUILanguage(); }
};

void WriteLanguageFixture(const fs::path& folder) {
  testenv::WriteFile(folder / "UILangCFG.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                     "<UILanguages default=\"7\"><Language id=\"7\">Test.xml</Language></UILanguages>\n");
  testenv::WriteFile(
      folder / "Test.xml",
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<Language><Constants><LANG_INFO>Hinweis</LANG_INFO></Constants><Forms>\n"
      "<TKeySettingForm Caption=\"Tastenkürzel\">\n"
      "  <pnlT><lbTitle Caption=\"Tasten\"/><btnClose Hint=\"Schließen\"/></pnlT>\n"
      "  <pnlCenter><lbPrevious Caption=\"Vorherige Seite\"/><EdtPrevious Hint=\"Taste\" Caption=\"x\"/>\n"
      "    <lbNext Caption=\"Nächste Seite\"/></pnlCenter>\n"
      "  <pnlB><BtnOK Caption=\"Gut\"/><BtnCancel Caption=\"Abbrechen\" Hint=\"Nein\"/></pnlB>\n"
      "</TKeySettingForm></Forms></Language>\n");
}

}  // namespace

TEST_F(BaseFormTest, TranslatesCaptionsAndHintsFromTheLanguageFileAtCreation) {
  testenv::TempDir dir;
  WriteLanguageFixture(dir.path());
  InitializeUILanguage(dir / "UILangCFG.xml");

  auto form = TBaseForm::Create<TSampleForm>();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("Tastenkürzel"));
  EXPECT_EQ(form->lbTitle->text(), QStringLiteral("Tasten"));
  EXPECT_EQ(form->btnClose->toolTip(), QStringLiteral("Schließen"));
  EXPECT_EQ(form->lbPrevious->text(), QStringLiteral("Vorherige Seite"));
  EXPECT_EQ(form->lbNext->text(), QStringLiteral("Nächste Seite"));  // below an unnamed holder
  EXPECT_EQ(form->EdtPrevious->toolTip(), QStringLiteral("Taste"));
  EXPECT_EQ(form->EdtPrevious->text(), QString());  // an edit has no caption
  EXPECT_EQ(form->BtnOK->text(), QStringLiteral("Gut"));
  EXPECT_EQ(form->BtnCancel->toolTip(), QStringLiteral("Nein"));
  EXPECT_EQ(form->BtnReset->text(), QStringLiteral("BtnReset"));  // no entry: design caption stays

  // A class the file does not know keeps every design-time text.
  auto other = TBaseForm::Create<TSampleForm>("TUnknownForm");
  EXPECT_EQ(other->windowTitle(), QStringLiteral("Form"));
  EXPECT_EQ(other->lbTitle->text(), QStringLiteral("design title"));
  EXPECT_EQ(other->BtnOK->text(), QStringLiteral("BtnOK"));
}

TEST_F(BaseFormTest, SkinsTheFrameAndButtonsWithColourKeysAndRoundCorners) {
  auto form = TBaseForm::Create<TSampleForm>();
  form->SkinDialog();
  for (TSkinImage* piece : {form->imgTopL, form->ImgLeftM, form->imgLeftB, form->ImgTopM, form->ImgBottomM,
                            form->imgTopR, form->ImgRightM, form->ImgRightB, form->ImgIco}) {
    EXPECT_FALSE(piece->Picture().isNull()) << piece->objectName().toStdString();
  }
  // Each piece went where its name says: the corners carry the bars' heights.
  EXPECT_EQ(form->imgTopL->Picture().height(), 29);
  EXPECT_EQ(form->imgLeftB->Picture().height(), 44);
  EXPECT_TRUE(form->btnClose->HasBitmaps());
  for (TBitmapButton* b : form->CommandButtons()) EXPECT_TRUE(b->HasBitmaps());

  // The colour key is see-through, other pixels are not.
  const QImage up = LoadSkinPicture(TBaseForm::SkinFolder() / "btnCommon_up.bmp");
  const QImage keyed = WithColourKey(up, QColor(128, 128, 0));
  EXPECT_EQ(QColor(up.pixel(0, 0)), QColor(128, 128, 0));  // the corner lies outside the rounded button
  EXPECT_EQ(qAlpha(keyed.pixel(0, 0)), 0);
  EXPECT_EQ(qAlpha(keyed.pixel(35, 11)), 255);

  const QRegion region = form->mask();
  EXPECT_FALSE(region.contains(QPoint(0, 0)));
  EXPECT_FALSE(region.contains(QPoint(form->width() - 1, form->height() - 1)));
  EXPECT_TRUE(region.contains(QPoint(2, 2)));
  EXPECT_TRUE(region.contains(QPoint(form->width() / 2, 0)));
  EXPECT_TRUE(region.contains(QPoint(form->width() - 1, form->height() / 2)));
}

TEST_F(BaseFormTest, OkAndCancelGiveOneAndTwo) {
  auto form = TBaseForm::Create<TSampleForm>();
  QTimer::singleShot(0, form.get(), [&] { form->BtnOK->click(); });
  EXPECT_EQ(form->ShowModal(), platform::kIdOk);
  QTimer::singleShot(0, form.get(), [&] { form->BtnCancel->click(); });
  EXPECT_EQ(form->ShowModal(), platform::kIdCancel);
  QTimer::singleShot(0, form.get(), [&] { form->btnClose->click(); });
  EXPECT_EQ(form->ShowModal(), platform::kIdCancel);
  QTimer::singleShot(0, form.get(), [&] { form->close(); });
  EXPECT_EQ(form->ShowModal(), platform::kIdCancel);
  QTimer::singleShot(0, form.get(), [&] {
    form->BtnReset->click();  // no modal result: the dialog stays up
    form->BtnOK->click();
  });
  EXPECT_EQ(form->ShowModal(), platform::kIdOk);
}

TEST_F(BaseFormTest, MissingSkinBitmapIsReportedWithItsFileName) {
  const fs::path folder = TBaseForm::SkinFolder();
  fs::remove(folder / "RightM.bmp");
  auto form = TBaseForm::Create<TSampleForm>();
  try {
    TBaseForm::LoadSkinFrame(folder, form->imgTopL, form->ImgLeftM, form->imgLeftB, form->ImgTopM, form->ImgBottomM,
                             form->imgTopR, form->ImgRightM, form->ImgRightB);
    FAIL() << "no error";
  } catch (const platform::IOError& e) {
    EXPECT_NE(std::string(e.what()).find((folder / "RightM.bmp").string()), std::string::npos) << e.what();
  }
  // The pieces before the missing one were loaded, the ones after it were not.
  EXPECT_FALSE(form->imgTopR->Picture().isNull());
  EXPECT_TRUE(form->ImgRightB->Picture().isNull());

  // Showing the dialog raises the same error before it appears.
  EXPECT_THROW(form->ShowModal(), platform::IOError);
  EXPECT_FALSE(form->isVisible());
  // Shown any other way, the error is kept and the dialog shows unskinned.
  form->show();
  EXPECT_NE(form->SkinError().find("RightM.bmp"), std::string::npos);
  form->hide();
}

TEST_F(BaseFormTest, TopBarDragsTheWindowTheCentreDoesNot) {
  auto form = TBaseForm::Create<TSampleForm>();
  form->move(100, 100);
  form->show();
  const QPoint start = form->pos();
  auto drag = [](QWidget* on, QPoint from, QPoint by) {
    QPoint global = on->mapToGlobal(from);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(from), QPointF(global), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(on, &press);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + by), QPointF(global + by), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(on, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(from + by), QPointF(global + by), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(on, &release);
  };
  drag(form->pnlCenter, QPoint(20, 20), QPoint(40, 25));
  EXPECT_EQ(form->pos(), start);
  drag(form->ImgTopM, QPoint(20, 10), QPoint(40, 25));
  EXPECT_EQ(form->pos(), start + QPoint(40, 25));
  form->hide();
}

TEST_F(BaseFormTest, EveryCommandButtonShowsItsHotPictureUnderTheMouse) {
  auto form = TBaseForm::Create<TSampleForm>();
  form->show();
  for (TBitmapButton* b : {form->BtnOK, form->BtnCancel, form->BtnReset}) {
    EXPECT_EQ(b->VisibleState(), TBitmapButton::State::Up);
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), b->mapToGlobal(QPointF(5, 5)));
    QCoreApplication::sendEvent(b, &enter);
    EXPECT_EQ(b->VisibleState(), TBitmapButton::State::Hot) << b->objectName().toStdString();
    b->setDown(true);
    EXPECT_EQ(b->VisibleState(), TBitmapButton::State::Down);
    b->setDown(false);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(b, &leave);
    EXPECT_EQ(b->VisibleState(), TBitmapButton::State::Up);
  }
  form->hide();
}

// Writes a picture of a skinned, translated dialog for a person to look at when TL_SCREENSHOT_DIR
// names a folder; otherwise checks only that the picture has the dialog's size.
TEST_F(BaseFormTest, PictureOfASkinnedDialog) {
  auto form = TBaseForm::Create<TSampleForm>();
  form->show();
  const QPixmap picture = form->grab();
  EXPECT_EQ(picture.size(), form->size());
  if (const char* folder = std::getenv("TL_SCREENSHOT_DIR")) {
    EXPECT_TRUE(picture.save(QString::fromLocal8Bit(folder) + QStringLiteral("/skinned_dialog.png")));
    // As the screen shows it, with the window's rounded region cut out of the desktop behind it.
    EXPECT_TRUE(RunEventsUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); }));
    const QRect area = form->frameGeometry().adjusted(-4, -4, 4, 4);
    const QPixmap screen = form->screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
    EXPECT_TRUE(screen.save(QString::fromLocal8Bit(folder) + QStringLiteral("/skinned_dialog_screen.png")));
  }
  form->hide();
}
