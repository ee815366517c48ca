// Commands of the main window as a person meets them: the chosen output type reads white on a dark
// face, Enter in a page size field presses no button, a saved theme shows at once in the theme list.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include "maker_fixture.h"
#include "model/UILang.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "ui/LookEditor.h"
#include "ui/MainForm.h"
#include "ui/PageEditSheet.h"
#include "ui/ThemeLists.h"
#include "ui/frmBookSize.h"
#include "ui/frmImport.h"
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

// Answers the dialogs a PDF import opens: the book size with OK; the import dialog is looked at (the
// file it shows, a picture) and cancelled.
class TPdfImportWatch : public QObject {
 public:
  TPdfImportWatch() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* size = dynamic_cast<TBookSizeForm*>(modal); size && size->isVisible()) {
        ++sizeAsked;
        size->BtnOK->click();
      } else if (auto* import = dynamic_cast<TImportForm*>(modal); import && import->isVisible()) {
        shown.push_back(import->EdtFileName->text().toStdString());
        MakerWindowTest::Screenshot(*import, "import_from_command_line");
        import->BtnCancel->click();
      }
    });
    timer_.start(5);
  }
  int sizeAsked = 0;
  std::vector<std::string> shown;

 private:
  QTimer timer_;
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

// A PDF named on the command line (or handed over by a later start) or dropped on the window starts a
// new project and opens the import with it; a dropped file of another kind is refused.
TEST_F(MainFormCommandsTest, APdfGivenOrDroppedStartsANewProjectInTheImport) {
  const fs::path pdf = testenv::CorpusDir() / "pdf" / "tracemonkey.pdf";
  TPdfImportWatch watch;
  form_->Controller().SetModified(false);
  form_->ReceiveCommandLine({pdf.string()});
  ASSERT_TRUE(RunEventsUntil([&] { return watch.shown.size() == 1; }));
  EXPECT_EQ(watch.sizeAsked, 1);
  EXPECT_EQ(watch.shown.front(), pdf.string());
  EXPECT_EQ(form_->lbProj->text().toStdString(), GetLangConstant("LANG_UNTITLED"));
  form_->Controller().SetModified(false);  // else the drop asks first whether to save

  auto drop = [&](const std::vector<QUrl>& urls) {
    QMimeData data;
    data.setUrls(QList<QUrl>(urls.begin(), urls.end()));
    const QPointF at(form_->width() / 2, form_->height() / 2);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(form_.get(), &dropped);
    return dropped.isAccepted();
  };
  EXPECT_FALSE(drop({QUrl::fromLocalFile(QString::fromStdString((testenv::Home() / "notes.txt").string()))}));
  EXPECT_FALSE(drop({QUrl(QStringLiteral("https://example.com/book.pdf"))}));
  EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(pdf.string()))}));
  ASSERT_TRUE(RunEventsUntil([&] { return watch.shown.size() == 2; }));
  EXPECT_EQ(watch.shown.back(), pdf.string());
  EXPECT_EQ(watch.sizeAsked, 2);
}

// The menu commands answer the desktop's standard keys, wherever the focus is in the window.
TEST_F(MainFormCommandsTest, TheMenuCommandsHaveTheDesktopsKeys) {
  const std::vector<std::pair<QAction*, QKeySequence>> keys = {
      {form_->miNew, QKeySequence(Qt::CTRL | Qt::Key_N)},
      {form_->miOpen, QKeySequence(Qt::CTRL | Qt::Key_O)},
      {form_->miSave, QKeySequence(Qt::CTRL | Qt::Key_S)},
      {form_->miSaveAs, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
      {form_->miExit, QKeySequence(Qt::CTRL | Qt::Key_Q)},
      {form_->miHelpDocument, QKeySequence(Qt::Key_F1)}};
  for (const auto& [action, key] : keys) {
    EXPECT_TRUE(action->shortcuts().contains(key)) << action->objectName().toStdString();
    EXPECT_TRUE(form_->actions().contains(action)) << action->objectName().toStdString();
  }
  EXPECT_EQ(form_->PageEdit()->miDeleteElem->shortcut(), QKeySequence(QKeySequence::Delete));
  // A key pressed in a field of a sheet reaches its command.
  int news = 0;
  QObject::connect(form_->miNew, &QAction::triggered, [&] { ++news; });
  form_->activateWindow();
  form_->PcMain->setCurrentWidget(form_->tsPublish);
  form_->EdtFileName->setFocus();
  QApplication::processEvents();
  QTest::keyClick(form_->EdtFileName, Qt::Key_N, Qt::ControlModifier);
  EXPECT_EQ(news, 1);
}

}  // namespace
