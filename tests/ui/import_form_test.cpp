// The "Import PDF" dialog on the offscreen platform with a real PDF from the corpus: the first load
// shows the 36 dpi preview, the linked controls and the range filter behave, Cancel before OK never
// runs the worker, and OK runs the import with progress labels and ends with 1.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTimer>
#include <cstdlib>

#include "model/FormatLangText.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/PdfImportRoutines.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/frmImport.h"

namespace fs = std::filesystem;

namespace {

class ImportFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::HaveTool("gs"));
    // The dialog's previews come from the page renderer, as in TurnleafMaker.
    InstallVellixRenderServices();
    TestApp();
    StageSkinIntoHome();
    InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
    InitializePathGetter();
    InitializeAppLog();
    book_.Chapters().Add();
    // The authoring window makes the working book's folders before it imports.
    for (const std::string& folder :
         {GetWorkPagesPath(true), GetWorkThumbnailsPath(true), GetWorkMobilePath(true), GetWorkDownloadsPath(true)})
      fs::create_directories(platform::ToNativePath(folder));
    project_.settings().genmobile = false;
  }
  void TearDown() override {
    RegisterPDFRenderServices(nullptr);
    FinalizeUILanguage();
    platform::DeleteTree(testenv::Home() / "Temp");
  }

  // Runs `step` with the dialog once its first load has ended.
  void WhenLoaded(std::function<void(TImportForm&)> step) {
    WhenModal<TImportForm>([step](TImportForm& form) {
      auto* poll = new QTimer(&form);
      QObject::connect(poll, &QTimer::timeout, &form, [poll, step, &form] {
        if (!form.isVisible() || !form.BtnOK->isEnabled()) return;
        poll->stop();
        step(form);
      });
      poll->start(5);
    });
  }

  static void TypeInto(QWidget* box, const QString& text, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(box, &press);
  }

  TMBook book_;
  TQBProject project_;
  platform::ScriptedUi ui_;
  platform::ScopedUi scoped_{ui_};
  platform::MessageReceiver main_{[](int, intptr_t, intptr_t) -> intptr_t { return 0; }};
  std::string suffix_ = "{0A1B2C3D-0000-4000-8000-000000000001}";
};

TEST_F(ImportFormTest, PreviewControlsAndCancelBeforeOk) {
  std::string pdf = (testenv::CorpusDir() / "pdf" / "tracemonkey.pdf").string();
  bool checked = false, workerStarted = true;
  fs::path previewFolder;
  WhenLoaded([&](TImportForm& form) {
    checked = true;
    EXPECT_EQ(form.size(), QSize(797, 540));
    EXPECT_EQ(form.lbPageCount->text(), "14");
    EXPECT_TRUE(form.TbPage->isEnabled());
    EXPECT_FALSE(form.lbLoading->isVisible());
    // The first page of a Letter document at 36 dpi, in the dialog's own folder: never among the
    // import's page files.
    previewFolder = form.PreviewFolder();
    EXPECT_EQ(form.PreviewImage().size(), QSize(306, 396));
    EXPECT_TRUE(fs::exists(previewFolder / ("tracemonkey_1_" + form.Thread->Suffix + ".jpg")));
    EXPECT_NE(platform::FromNativePath(previewFolder, '\\') + "\\", GetWorkPagesPath(true));
    EXPECT_EQ(form.CbxThumbnail->isChecked(), project_.settings().genthumbnail);
    EXPECT_FALSE(form.CbxMobile->isVisible());

    // Linked quality controls.
    const struct {
      int value;
      const char* item;
    } qualities[] = {{70, "Medium Quality "}, {100, "Maximum "}, {49, "Low Quality "}, {85, "High Quality "}};
    for (const auto& q : qualities) {
      form.EdtQuality->setValue(q.value);
      EXPECT_EQ(form.TbQuality->value(), q.value);
      EXPECT_EQ(form.CbxQuality->currentText(), q.item);
      EXPECT_EQ(form.Quality(), q.value);
    }
    form.CbxQuality->setCurrentIndex(2);
    EXPECT_EQ(form.TbQuality->value(), 50);
    EXPECT_EQ(form.EdtQuality->value(), 50);

    // The range box: "a" beeps, inserts nothing and selects Custom; a paste is filtered alike.
    EXPECT_TRUE(form.rbAllPages->isChecked());
    form.EdtRange->setFocus();
    TypeInto(form.EdtRange, "a", Qt::Key_A);
    EXPECT_EQ(form.EdtRange->text(), "");
    EXPECT_TRUE(form.rbCustomRange->isChecked());
    EXPECT_EQ(form.BeepCount(), 1);
    TypeInto(form.EdtRange, "3", Qt::Key_3);
    EXPECT_EQ(form.EdtRange->text(), "3");
    form.EdtRange->clear();
    form.EdtRange->insert("1, 2;x-4");  // what a paste does
    EXPECT_EQ(form.EdtRange->text(), "1,2-4");

    // Format and rasterize.
    form.CbxFormat->setCurrentIndex(1);
    EXPECT_FALSE(form.CbxRasterize->isEnabled());
    EXPECT_FALSE(form.Pdf2SwfAvailable());  // no converter in a test home: JPEG was preselected
    EXPECT_TRUE(form.lbSwfHint->isVisible());

    // Pages: another page renders on demand; 0 and pages past the end show nothing new.
    form.EdtPage->setText("2");
    EXPECT_TRUE(fs::exists(form.PreviewFileOf(2)));
    form.EdtPage->setText("0");
    form.EdtPage->setText("15");
    EXPECT_FALSE(fs::exists(form.PreviewFileOf(0)));
    EXPECT_FALSE(fs::exists(form.PreviewFileOf(15)));

    if (const char* shot = std::getenv("TL_IMPORT_SCREENSHOT")) {
      form.EdtPage->setText("1");
      form.grab().save(QString::fromUtf8(shot));
    }
    form.BtnCancel->click();
    workerStarted = form.Thread->Started();
  });
  std::vector<std::string> pages{"stale"};
  EXPECT_EQ(ShowImportDialog(book_, project_, pages, pdf, suffix_, main_.Target()), 2);
  EXPECT_TRUE(checked);
  EXPECT_FALSE(workerStarted);
  EXPECT_TRUE(pages.empty());
  EXPECT_EQ(book_.Chapters().GetItem(0)->Pages().Count(), 0);
  EXPECT_FALSE(fs::exists(previewFolder));  // previews go with the dialog
}

TEST_F(ImportFormTest, OkRunsTheImportWithProgressAndEndsWithOne) {
  std::string pdf = (testenv::CorpusDir() / "pdf" / "tracemonkey.pdf").string();
  QString lastStatus;
  int lastPercent = -1;
  bool okEnabledBeforeLoad = true;
  WhenModal<TImportForm>([&](TImportForm& form) {
    okEnabledBeforeLoad = form.BtnOK->isEnabled();
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [poll, &form] {
      if (!form.isVisible() || !form.BtnOK->isEnabled()) return;
      poll->stop();
      form.CbxFormat->setCurrentIndex(1);
      form.rbCustomRange->setChecked(true);
      form.EdtRange->setText("2,4");
      form.CbxThumbnail->setChecked(false);
      form.BtnOK->click();
      EXPECT_FALSE(form.GbRange->isEnabled());
      EXPECT_FALSE(form.BtnOK->isEnabled());
      EXPECT_TRUE(form.BtnCancel->isEnabled());
      EXPECT_TRUE(form.PbProgress->isVisible());
    });
    QObject::connect(&form, &QDialog::finished, &form, [&] {
      lastStatus = form.lbStatus->text();
      lastPercent = form.PbProgress->value();
    });
    poll->start(5);
    // A run that ends without finishing leaves the dialog open: fail instead of waiting forever.
    QTimer::singleShot(static_cast<int>(testenv::WaitTimeLeft().count()), &form, [&form] {
      ADD_FAILURE() << "no end of the import; status: " << form.lbStatus->text().toStdString();
      form.BtnCancel->click();
    });
  });
  std::vector<std::string> pages{"stale"};
  EXPECT_EQ(ShowImportDialog(book_, project_, pages, pdf, suffix_, main_.Target()), 1);
  EXPECT_FALSE(okEnabledBeforeLoad);
  EXPECT_EQ(lastStatus.toStdString(), "Converting page 2 of 2 to an image...");
  EXPECT_EQ(lastPercent, 100);
  EXPECT_TRUE(pages.empty());  // JPEG pages: no SWF step
  EXPECT_EQ(book_.Chapters().GetItem(0)->Pages().Count(), 2);
  EXPECT_FALSE(project_.settings().genthumbnail);  // the options went into the project
  EXPECT_TRUE(fs::exists(platform::ToNativePath(GetWorkPagesPath(true) + "tracemonkey_2_" + suffix_ + ".jpg")));
}

// Without Ghostscript the preview is the library's own picture of the page: the first page at 36 dpi,
// showing the page (not a white sheet). A picture of the dialog is written where
// TL_IMPORT_NO_GS_SCREENSHOT names.
TEST_F(ImportFormTest, WithoutGhostscriptThePreviewIsTheLibrarysPicture) {
  const TConverterSettings saved = ConverterSettings();
  TConverterSettings missing = saved;
  missing.ghostscript = (testenv::Home() / "no-gs").string();
  SetConverterSettings(missing);
  std::string pdf = (testenv::CorpusDir() / "pdf" / "tracemonkey.pdf").string();
  QImage shown;
  WhenLoaded([&](TImportForm& form) {
    shown = form.PreviewImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(form.ImgPreview->pixmap().isNull());
    if (const char* shot = std::getenv("TL_IMPORT_NO_GS_SCREENSHOT")) form.grab().save(QString::fromUtf8(shot));
    form.BtnCancel->click();
  });
  std::vector<std::string> pages;
  EXPECT_EQ(ShowImportDialog(book_, project_, pages, pdf, suffix_, main_.Target()), 2);
  SetConverterSettings(saved);
  ASSERT_EQ(shown.size(), QSize(306, 396));
  int dark = 0;
  for (int y = 0; y < shown.height(); ++y)
    for (int x = 0; x < shown.width(); ++x)
      if (qGray(shown.pixel(x, y)) < 128) ++dark;
  EXPECT_GT(dark, 100);  // the title, the text and the figures of the page
  // Nothing of it came from Ghostscript: it was never asked.
  const std::string log = testenv::ReadFile(testenv::Home() / "Log" / "log1.txt");
  EXPECT_EQ(log.find("Ghostscript failed"), std::string::npos) << log;
}

TEST_F(ImportFormTest, AMissingProposedFileLeavesOkDisabled) {
  std::string pdf = (testenv::CorpusDir() / "pdf" / "no-such-file.pdf").string();
  // Once the dialog's first look for the file is over, OK stays disabled.
  WhenModal<TImportForm>([](TImportForm& form) {
    auto* poll = new QTimer(&form);
    QObject::connect(poll, &QTimer::timeout, &form, [poll, &form] {
      if (form.TmLoad->isActive()) return;
      poll->stop();
      EXPECT_FALSE(form.BtnOK->isEnabled());
      form.BtnOK->click();  // nothing to import: no run starts
      EXPECT_FALSE(form.Thread->Started());
      form.btnClose->click();
    });
    poll->start(5);
  });
  std::vector<std::string> pages;
  EXPECT_EQ(ShowImportDialog(book_, project_, pages, pdf, suffix_, main_.Target()), 2);
  EXPECT_EQ(pdf, "");  // the file-name box stayed empty
}

}  // namespace

// Every text of the English language file reaches its control, the group boxes' children included,
// and fits it whole; so does the longest progress text of a running import. A picture of the dialog
// in the middle of an import is written where TL_IMPORT_RUNNING_SCREENSHOT names.
TEST_F(ImportFormTest, EveryTextOfTheLanguageFileFitsItsControl) {
  std::string pdf = (testenv::CorpusDir() / "pdf" / "tracemonkey.pdf").string();
  bool checked = false;
  WhenLoaded([&](TImportForm& form) {
    checked = true;
    EXPECT_EQ(form.GbRange->title(), "Page Range");
    EXPECT_EQ(form.rbAllPages->text(), "All pages");
    EXPECT_EQ(form.lbFormat->text(), "Page Format");
    EXPECT_EQ(form.lbFileName->text(), "PDF File");
    // What the status shows while page 176 of 352 becomes an image.
    form.PbProgress->setVisible(true);
    form.PbProgress->setValue(50);
    form.lbStatus->setVisible(true);
    form.lbStatus->setText(QString::fromStdString(FormatLangText(GetLangConstant("LANG_PROCESS_IMAGE"), 176, 352)));
    EXPECT_EQ(form.lbStatus->text(), "Converting page 176 of 352 to an image...");
    EXPECT_EQ(CutOffTexts(form), std::vector<std::string>{});
    if (const char* shot = std::getenv("TL_IMPORT_RUNNING_SCREENSHOT")) form.grab().save(QString::fromUtf8(shot));
    form.BtnCancel->click();
  });
  std::vector<std::string> pages;
  EXPECT_EQ(ShowImportDialog(book_, project_, pages, pdf, suffix_, main_.Target()), 2);
  EXPECT_TRUE(checked);
}
