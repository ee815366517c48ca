// The windows as a person sees them: every dialog has the main window's light face with dark text, a
// spin box shows its arrows, the language list shows whole names, chosen rows read at 4.5:1, the
// result window keeps its place when it shows the code, and paths show with "/".
#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionSpinBox>
#include <cmath>
#include <map>

#include "maker_fixture.h"
#include "model/QBProjects.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/MainForm.h"
#include "ui/PageStrip.h"
#include "ui/frmAddLang.h"
#include "ui/frmBookSize.h"
#include "ui/frmKeySetting.h"
#include "ui/frmMessage.h"
#include "ui/frmPublishEnd.h"
#include "ui/logic/MainFormController.h"

namespace fs = std::filesystem;

namespace {

double Luminance(QColor c) {
  auto lin = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double Contrast(QColor a, QColor b) {
  const double la = Luminance(a), lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The colour most pixels of the rectangle have (its background), and the best contrast any pixel there
// has against it (its text or drawing, where there is some).
std::pair<QColor, double> FaceAndInk(const QImage& picture, QRect area) {
  std::map<QRgb, int> counts;
  area = area.intersected(picture.rect());
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) ++counts[picture.pixel(x, y) | 0xFF000000u];
  QRgb face = 0;
  int most = -1;
  for (const auto& [rgb, n] : counts)
    if (n > most) most = n, face = rgb;
  double best = 1;
  for (const auto& [rgb, n] : counts) best = std::max(best, Contrast(QColor(rgb), QColor(face)));
  return {QColor(face), best};
}

class WindowLooksTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

// A dialog's centre is the main window's face, and its texts read on it; a dialog's spin box shows its
// arrows (they were drawn in the dialog's light text colour on the light button: a sliver of border).
TEST_F(WindowLooksTest, DialogsWearTheMainWindowsFace) {
  auto main = TBaseForm::Create<TMainForm>();
  main->show();
  ASSERT_TRUE(RunEventsUntil([&] { return main->isVisible(); }));
  const QColor mainFace = main->palette().color(QPalette::Window);

  auto size = TBaseForm::Create<TBookSizeForm>();
  TQBButtons buttons(nullptr);
  auto keys = TBaseForm::Create<TKeySettingForm>(buttons);
  TMessageForm message(platform::MessageIcon::Information, QStringLiteral("Info"), QStringLiteral("A text"),
                       platform::MessageButtons::Ok);
  for (TBaseForm* dialog : std::initializer_list<TBaseForm*>{size.get(), keys.get(), &message}) {
    dialog->show();
    ASSERT_TRUE(RunEventsUntil([&] { return dialog->isVisible(); }));
    const QImage picture = dialog->grab().toImage();
    MakerWindowTest::Screenshot(*dialog, "look_" + dialog->ClassName());
    const QRect centre = dialog->pnlCenter->geometry().adjusted(2, 2, -2, -2);
    EXPECT_EQ(FaceAndInk(picture, centre).first, mainFace) << dialog->ClassName();
    for (QLabel* label : dialog->pnlCenter->findChildren<QLabel*>()) {
      if (label->text().isEmpty() || !label->isVisible()) continue;
      EXPECT_GE(Contrast(label->palette().color(QPalette::WindowText), mainFace), 4.5)
          << dialog->ClassName() << " " << label->objectName().toStdString();
    }
    dialog->hide();
  }

  // The arrows of a spin box: drawn pixels that stand out from the button's face.
  size->show();
  ASSERT_TRUE(RunEventsUntil([&] { return size->isVisible(); }));
  QSpinBox* spin = size->EdtWd;
  spin->setEnabled(true);
  QApplication::processEvents();
  QStyleOptionSpinBox option;
  option.initFrom(spin);
  option.subControls = QStyle::SC_SpinBoxUp | QStyle::SC_SpinBoxDown | QStyle::SC_SpinBoxFrame;
  option.stepEnabled = QAbstractSpinBox::StepUpEnabled | QAbstractSpinBox::StepDownEnabled;
  const QImage spinPicture = spin->grab().toImage();
  for (const QStyle::SubControl arrow : {QStyle::SC_SpinBoxUp, QStyle::SC_SpinBoxDown}) {
    const QRect button = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, arrow, spin);
    const auto [face, ink] = FaceAndInk(spinPicture, button.adjusted(2, 1, -2, -1));
    EXPECT_GE(ink, 3.0) << "arrow " << int(arrow) << " hardly shows on " << face.name().toStdString();
  }
}

// Chosen rows: white on a blue that keeps 4.5:1, in the dialogs' lists and the main window's menus; the
// chosen page of the page strip has a caption that reads on its face.
TEST_F(WindowLooksTest, ChosenRowsAndTheChosenPageRead) {
  auto main = TBaseForm::Create<TMainForm>();
  main->show();
  ASSERT_TRUE(RunEventsUntil([&] { return main->isVisible(); }));
  for (QWidget* widget : {static_cast<QWidget*>(main.get()), static_cast<QWidget*>(main->pmFile)}) {
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
      const QPalette& p = widget->palette();
      EXPECT_GE(Contrast(p.color(group, QPalette::HighlightedText), p.color(group, QPalette::Highlight)), 4.5)
          << widget->metaObject()->className();
    }
  }

  TPageStrip* strip = main->PvPage;
  const fs::path thumb = testenv::Home() / "thumb.png";
  QImage page(120, 160, QImage::Format_RGB32);
  page.fill(QColor(200, 210, 220));
  ASSERT_TRUE(page.save(QString::fromStdString(thumb.string())));
  strip->AddCell(thumb.string());
  strip->AddCell(thumb.string());
  strip->setCurrentRow(0);
  main->PcMain->setCurrentWidget(main->tsFile);
  QApplication::processEvents();
  const QImage picture = strip->viewport()->grab().toImage();
  MakerWindowTest::Screenshot(*strip, "page_strip_chosen");
  const QRect cell = strip->visualItemRect(strip->item(0));
  // The caption lies below the thumbnail.
  const QRect caption(cell.left() + 4, cell.top() + strip->iconSize().height() + 4, cell.width() - 8,
                      cell.height() - strip->iconSize().height() - 8);
  const auto [face, ink] = FaceAndInk(picture, caption);
  EXPECT_GE(ink, 4.5) << "caption on " << face.name().toStdString();
}

// The language list opens wide enough for each name beside its code and flag.
TEST_F(WindowLooksTest, TheLanguageListShowsWholeNames) {
  auto form = TBaseForm::Create<TAddLangForm>();
  form->LoadCodes();
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  form->CbxLangs->showPopup();
  QAbstractItemView* list = form->CbxLangs->view();
  ASSERT_TRUE(RunEventsUntil([&] { return list->isVisible(); }));
  MakerWindowTest::Screenshot(*list->window(), "add_language_list");
  const QFontMetrics metrics(list->font());
  ASSERT_GT(form->CbxLangs->count(), 5);
  for (int row = 0; row < form->CbxLangs->count(); ++row) {
    const QString name = form->CbxLangs->itemData(row, Qt::UserRole).toString();
    const int needed = 55 + metrics.horizontalAdvance(name);
    EXPECT_GE(list->viewport()->width(), needed) << name.toStdString();
  }
  form->CbxLangs->hidePopup();
}

// "Show HTML Code" makes the result window taller where it stands; it does not jump.
TEST_F(WindowLooksTest, TheResultWindowKeepsItsPlaceWhenItShowsTheCode) {
  WhenModal<TPublishEndForm>([](TPublishEndForm& form) {
    const QRect before = form.geometry();
    form.BtnShowHTMLCode->click();
    QApplication::processEvents();
    EXPECT_EQ(form.geometry().topLeft(), before.topLeft());
    EXPECT_GT(form.height(), before.height());
    EXPECT_TRUE(form.mmHTMLCode->isVisible());
    MakerWindowTest::Screenshot(form, "publish_end_code");
    form.done(platform::kIdCancel);
  });
  ShowPublishEnd((testenv::Home() / "out").string(), "magazine", 0, 900, 600);
}

// A message box shows its text as written, backslashes included (a page's script error); a box that
// names a path kept with the project files' separators gives that path with "/".
TEST_F(WindowLooksTest, AMessageShowsItsTextAsWrittenAndStoredPathsWithSlashes) {
  const QString error = QStringLiteral("script error: unexpected token '\\u00e9' in \"a\\tb\"");
  TMessageForm message(platform::MessageIcon::Error, QStringLiteral("Error"), error, platform::MessageButtons::Ok);
  EXPECT_EQ(message.Text(), error);

  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  ui.QueueMessageResult(platform::kIdCancel);
  AskToSaveChanges("C:\\Books\\Our trip.vq");
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_NE(ui.Messages()[0].text.find("C:/Books/Our trip.vq"), std::string::npos) << ui.Messages()[0].text;
}

}  // namespace
