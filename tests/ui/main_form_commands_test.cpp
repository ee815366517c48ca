// Commands of the main window as a person meets them: the chosen output type reads white on a dark
// face, Enter in a page size field presses no button, a saved theme shows at once in the theme list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include "maker_fixture.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "ui/LookEditor.h"
#include "ui/MainForm.h"
#include "ui/PageEditSheet.h"
#include "ui/ThemeLists.h"
#include "ui/frmSaveAsTemplate.h"
#include "ui/logic/ProjectCommands.h"

namespace fs = std::filesystem;

namespace {

class MainFormCommandsTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    form_ = TBaseForm::Create<TMainForm>();
    form_->show();
    ASSERT_TRUE(RunEventsUntil([&] { return form_->isVisible(); }));
    form_->ProjectCommands().miNewClick();
  }
  void TearDown() override {
    form_->Controller().SetModified(false);
    form_->close();
    form_.reset();
    MakerWindowTest::TearDown();
  }
  std::unique_ptr<TMainForm> form_;
};

double Lightness(const QImage& picture, QPoint at) { return QColor(picture.pixel(at)).lightnessF(); }

TEST_F(MainFormCommandsTest, TheChosenOutputTypeReadsWhiteOnADarkFace) {
  form_->PcMain->setCurrentWidget(form_->tsPublish);
  for (TBitmapButton* chosen : {form_->BtnPublishZIP, form_->BtnPublishMobile, form_->BtnPublishHTML}) {
    chosen->click();
    QApplication::processEvents();
    for (TBitmapButton* b : {form_->BtnPublishHTML, form_->BtnPublishEXE, form_->BtnPublishZIP, form_->BtnPublishApp,
                             form_->BtnPublishScreenSaver, form_->BtnPublishMobile}) {
      SCOPED_TRACE(b->objectName().toStdString());
      const bool on = b == chosen;
      EXPECT_EQ(b->palette().color(QPalette::ButtonText), on ? QColor(Qt::white) : QColor(74, 74, 74));
      EXPECT_EQ(b->VisibleState() == TBitmapButton::State::Down, on);
      // The face under the caption: dark for the chosen one, light for the others.
      const QImage face = b->grab().toImage();
      const double light = Lightness(face, QPoint(4, face.height() / 2));
      if (on)
        EXPECT_LT(light, 0.5);
      else
        EXPECT_GT(light, 0.8);
    }
  }
  Screenshot(*form_, "publish_sheet");
}

TEST_F(MainFormCommandsTest, EnterInAPageSizeFieldPressesNoButton) {
  form_->PcMain->setCurrentWidget(form_->tsPage);
  QApplication::processEvents();
  std::vector<std::string> opened;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (QWidget* modal = QApplication::activeModalWidget()) {
      opened.push_back(modal->metaObject()->className());
      modal->close();
    }
  });
  watch.start(5);
  for (QLineEdit* field : {form_->PageEdit()->EdtPageWd, form_->PageEdit()->EdtPageHt}) {
    field->setFocus();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    QApplication::sendEvent(field, &release);
    for (int i = 0; i < 20; ++i) QApplication::processEvents();
  }
  EXPECT_EQ(opened, std::vector<std::string>{});
}

TEST_F(MainFormCommandsTest, ASavedThemeShowsInTheCustomCategory) {
  WhenModal<TSaveAsTemplateForm>([](TSaveAsTemplateForm& f) {
    f.EdtName->setText(QStringLiteral("mine"));
    f.BtnOK->click();
  });
  form_->ProjectCommands().miSaveAsTemplateClick();
  EXPECT_TRUE(fs::exists(testenv::Home() / "res" / "templates" / "custom" / "mine.xml"));
  TThemeLists& themes = *form_->LookEditor->Themes;
  EXPECT_EQ(themes.cbxCategory->currentText().toStdString(), "custom");
  ASSERT_EQ(themes.PVTheme->count(), 1);
  EXPECT_EQ(form_->LookEditor->PcTemplate->currentWidget(), form_->LookEditor->tsViewer);
  EXPECT_TRUE(form_->LookEditor->BtnStyle->isChecked());
}

}  // namespace
