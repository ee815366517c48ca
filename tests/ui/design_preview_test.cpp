// The Design tab after an import: the preview shows the working book in our reader, its first zoom
// report fills the zoom field once without running the field's change handler, and a page turned in
// the preview becomes the preview page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <QWebEnginePage>
#include <clocale>

#include "maker_fixture.h"
#include "model/MBook.h"
#include "platform/ui_services.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "qt/WebMovieHost.h"
#include "qt_test_app.h"
#include "ui/MainForm.h"
#include "ui/MainFormPreview.h"
#include "ui/frmBookSize.h"
#include "ui/frmImport.h"
#include "ui/logic/ProjectCommands.h"

namespace fs = std::filesystem;

namespace {

class DesignPreviewTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    // The rebuild reads the installed layouts and languages; the preview shows the installed reader.
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
};

// Answers the import's dialogs: the book size and the PDF import with OK.
class ImportAnswers : public QObject {
 public:
  ImportAnswers() {
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* size = dynamic_cast<TBookSizeForm*>(modal); size && size->isVisible() && size != size_) {
        size_ = size;
        size->BtnOK->click();
      } else if (auto* import = dynamic_cast<TImportForm*>(modal);
                 import && import->isVisible() && import->BtnOK->isEnabled() && import != import_) {
        import_ = import;
        import->BtnOK->click();
      }
    });
    timer_.start(10);
  }

 private:
  QTimer timer_;
  QWidget* size_ = nullptr;
  QWidget* import_ = nullptr;
};

TEST_F(DesignPreviewTest, ShowsTheWorkingBookTakesTheFirstZoomAndFollowsPages) {
  ASSERT_TRUE(testenv::HaveTool("gs"));
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  auto form = TBaseForm::Create<TMainForm>();
  form->resize(1100, 760);
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  // The settings bar's zoom field, as the look editor names it.
  auto* zoom = new QLineEdit(form.get());
  zoom->setObjectName(QStringLiteral("EdtZoom"));
  int zoomHandlerRuns = 0;
  QObject::connect(zoom, &QLineEdit::textChanged, [&] { ++zoomHandlerRuns; });

  form->ProjectCommands().miNewClick();
  ui.QueueFiles({(testenv::CorpusDir() / "pdf/pdflatex-4-pages.pdf").string()});
  {
    ImportAnswers answers;
    form->BtnImportClick();
  }
  ASSERT_EQ(form->Controller().CurrentChapter().Pages().Count(), 4);

  std::vector<std::string> calls;
  TShockwaveFlashEx& swf = *form->SWF;
  auto bridge = swf.OnFlashCall;
  swf.OnFlashCall = [&](const std::string& r) {
    calls.push_back(r);
    bridge(r);
  };
  form->BtnDesign->click();
  ASSERT_TRUE(RunEventsUntil([&] { return form->Preview().Bridge().ZoomTaken(); })) << ::testing::PrintToString(calls);
  EXPECT_EQ(swf.Page().kind, TMoviePage::Kind::Viewer);
  EXPECT_EQ(swf.Page().viewerFolder, testenv::Home() / "res/viewer");
  const std::string first = form->Preview().ZoomText();
  EXPECT_FALSE(first.empty());
  EXPECT_EQ(zoom->text().toStdString(), first);
  EXPECT_EQ(zoomHandlerRuns, 0);
  EXPECT_EQ(first.find(std::localeconv()->decimal_point[0] == '.' ? ',' : '.'), std::string::npos);

  // The page turned in the preview becomes the preview page.
  TWebMovieHost& view = *swf.WebView();
  QWidget* input = view.focusProxy();
  ASSERT_NE(input, nullptr);
  form->activateWindow();
  input->setFocus();
  RunEventsUntil([&] { return input->hasFocus(); });
  ASSERT_TRUE(RunEventsUntil([&] {
    bool ready = false, done = false;
    view.page()->runJavaScript("!!(Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0 && !Turnleaf.viewer.busy)",
                               [&](const QVariant& v) {
                                 ready = v.toBool();
                                 done = true;
                               });
    RunEventsUntil([&] { return done; });
    return ready;
  }));
  EXPECT_EQ(form->Preview().Bridge().PreviewPage(), 0);
  MakerWindowTest::Screenshot(*form, "design_preview");
  // Page 1's picture is the working book's page file: the full names the working book uses are read
  // as names inside the book.
  EXPECT_TRUE(RunEventsUntil([&] {
    bool shown = false, done = false;
    view.page()->runJavaScript(
        "(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"1\"] img.tl-picture');"
        "return !!i && i.complete && i.naturalWidth > 0 && Turnleaf.viewer.errors.length === 0;})()",
        [&](const QVariant& v) {
          shown = v.toBool();
          done = true;
        });
    RunEventsUntil([&] { return done; });
    return shown;
  }));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QCoreApplication::sendEvent(input, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
  QCoreApplication::sendEvent(input, &release);
  ASSERT_TRUE(RunEventsUntil([&] { return form->Preview().Bridge().PreviewPage() > 0; }))
      << ::testing::PrintToString(calls);

  // Opening the tab again rebuilds the book and reloads the preview: the zoom field stays as it was.
  form->BtnAddFile->click();
  zoom->setText(QStringLiteral("3"));
  zoomHandlerRuns = 0;
  form->Controller().SetPreviewStale(true);
  const size_t before = calls.size();
  form->BtnDesign->click();
  ASSERT_TRUE(RunEventsUntil([&] {
    for (size_t i = before; i < calls.size(); ++i)
      if (calls[i].find("onMagazineComplete") != std::string::npos) return true;
    return false;
  }));
  EXPECT_EQ(zoom->text().toStdString(), "3");
  EXPECT_EQ(zoomHandlerRuns, 0);

  // A new project starts the design state again.
  ui.QueueMessageResult(platform::kIdNo);  // the imported book need not be saved
  form->ProjectCommands().miNewClick();
  EXPECT_FALSE(form->Preview().Bridge().ZoomTaken());
  EXPECT_EQ(form->Preview().Bridge().PreviewPage(), 0);
  form->close();
}

}  // namespace
