// The Design tab after an import: the preview shows the working book in our reader, its first zoom
// report fills the zoom field once without running the field's change handler, and a page turned in
// the preview becomes the preview page.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QWebEnginePage>
#include <clocale>

#include "maker_fixture.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "platform/graphics/bitmap.h"
#include "platform/paths.h"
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
  // The dialogs already answered. Guarded: once one is freed, the next may be made at its address.
  QPointer<QWidget> size_;
  QPointer<QWidget> import_;
};

// Starts a new project in the shown window and imports a corpus PDF through the Import button,
// answering the import's dialogs.
void ImportIntoNewProject(TMainForm& form, platform::ScriptedUi& ui, const char* corpusPdf) {
  form.ProjectCommands().miNewClick();
  ui.QueueFiles({(testenv::CorpusDir() / corpusPdf).string()});
  ImportAnswers answers;
  form.BtnImportClick();
}

TEST_F(DesignPreviewTest, ShowsTheWorkingBookTakesTheFirstZoomAndFollowsPages) {
  ASSERT_TRUE(testenv::HaveTool("gs"));
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  auto form = TBaseForm::Create<TMainForm>();
  form->resize(1100, 760);
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  // The look editor's zoom box.
  auto* zoom = form->findChild<QDoubleSpinBox*>(QStringLiteral("EdtZoom"));
  ASSERT_NE(zoom, nullptr);
  int zoomHandlerRuns = 0;
  QObject::connect(zoom, &QDoubleSpinBox::valueChanged, [&] { ++zoomHandlerRuns; });

  ImportIntoNewProject(*form, ui, "pdf/pdflatex-4-pages.pdf");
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
  QString shown = QString::fromStdString(first);
  shown.replace(QLatin1Char(','), QLatin1Char('.'));
  EXPECT_DOUBLE_EQ(zoom->value(), shown.toDouble());
  EXPECT_EQ(zoomHandlerRuns, 0);
  EXPECT_EQ(first.find(std::localeconv()->decimal_point[0] == '.' ? ',' : '.'), std::string::npos);

  // The page turned in the preview becomes the preview page.
  TWebMovieHost& view = *swf.WebView();
  QWidget* input = view.focusProxy();
  ASSERT_NE(input, nullptr);
  form->activateWindow();
  input->setFocus();
  ASSERT_TRUE(RunEventsUntil([&] { return input->hasFocus(); }));
  ASSERT_TRUE(RunEventsUntil([&] {
    return ViewJs(view, "!!(Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0 && !Turnleaf.viewer.busy)").toBool();
  }));
  EXPECT_EQ(form->Preview().Bridge().PreviewPage(), 0);
  MakerWindowTest::Screenshot(*form, "design_preview");
  // Page 1's picture is the working book's page file: the full names the working book uses are read
  // as names inside the book.
  EXPECT_TRUE(RunEventsUntil([&] {
    return ViewJs(view,
                  "(function(){var i=document.querySelector('.tl-slot .tl-page[data-page=\"1\"] img.tl-picture');"
                  "return !!i && i.complete && i.naturalWidth > 0 && Turnleaf.viewer.errors.length === 0;})()")
        .toBool();
  }));
  QKeyEvent press(QEvent::KeyPress, Qt::Key_Right, Qt::NoModifier);
  QCoreApplication::sendEvent(input, &press);
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_Right, Qt::NoModifier);
  QCoreApplication::sendEvent(input, &release);
  ASSERT_TRUE(RunEventsUntil([&] { return form->Preview().Bridge().PreviewPage() > 0; }))
      << ::testing::PrintToString(calls);

  // Opening the tab again rebuilds the book and reloads the preview: the zoom field stays as it was.
  form->BtnAddFile->click();
  zoom->setValue(3);
  zoomHandlerRuns = 0;
  form->Controller().SetPreviewStale(true);
  const size_t before = calls.size();
  form->BtnDesign->click();
  ASSERT_TRUE(RunEventsUntil([&] {
    for (size_t i = before; i < calls.size(); ++i)
      if (calls[i].find("onMagazineComplete") != std::string::npos) return true;
    return false;
  }));
  EXPECT_DOUBLE_EQ(zoom->value(), 3);
  EXPECT_EQ(zoomHandlerRuns, 0);

  // A new project starts the design state again.
  ui.QueueMessageResult(platform::kIdNo);  // the imported book need not be saved
  form->ProjectCommands().miNewClick();
  EXPECT_FALSE(form->Preview().Bridge().ZoomTaken());
  EXPECT_EQ(form->Preview().Bridge().PreviewPage(), 0);
  form->close();
}

// The preview reads the same links as the published book: a contents line of the imported PDF leads
// to its page, and a picture added on the Page Edit tab shows without saving the project.
TEST_F(DesignPreviewTest, PlaysThePdfLinksAndShowsAddedPictures) {
  ASSERT_TRUE(testenv::HaveTool("gs"));
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  auto form = TBaseForm::Create<TMainForm>();
  form->resize(1100, 760);
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  ImportIntoNewProject(*form, ui, "pdf/pdflatex-outline.pdf");
  TMPages& pages = form->Controller().CurrentChapter().Pages();
  ASSERT_EQ(pages.Count(), 4);
  // A picture from outside the working book, as the Page Edit tab adds it.
  testenv::TempDir outside;
  platform::Bitmap red(60, 40, platform::PixelFormat::Bgr24);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) red.SetPixel(x, y, 0xFFE01010);
  const std::string picture = platform::FromNativePath(outside / "added.png");
  SaveGPImage(red, picture);
  auto image = std::make_unique<TMImg>(&pages.GetItem(0)->elem());
  image->Setsrc(picture);
  image->left = 10;
  image->top = 10;
  image->width = 60;
  image->height = 40;
  pages.GetItem(0)->elem().AddItem(std::move(image));
  form->Controller().SetPreviewStale(true);

  form->BtnDesign->click();
  ASSERT_TRUE(RunEventsUntil([&] { return form->Preview().Bridge().ZoomTaken(); }));
  TWebMovieHost& view = *form->SWF->WebView();
  const auto js = [&](const QString& script) { return ViewJs(view, script); };
  ASSERT_TRUE(RunEventsUntil(
      [&] { return js("!!(Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0 && !Turnleaf.viewer.busy)").toBool(); }));
  EXPECT_EQ(js("Turnleaf.viewer.book.pages[0].links.length").toInt(), 9);
  EXPECT_TRUE(RunEventsUntil([&] {
    return js("(function(){var i=document.querySelectorAll('.tl-slot .tl-page[data-page=\"1\"] img.tl-picture');"
              "return i.length === 2 && i[1].complete && i[1].naturalWidth === 60;})()")
        .toBool();
  }));
  const QVariantMap at =
      js("(function(){var v=Turnleaf.viewer, l=v.book.pages[0].links.filter(function(x){return x.page===3;})[0];"
         "var n=v.bookNode.querySelector('.tl-slot .tl-page[data-page=\"1\"]'); if(!l||!n) return null;"
         "var r=n.getBoundingClientRect(), s=r.width/n.offsetWidth;"
         "var x=r.left+(l.x+l.width/2)*s, y=r.top+(l.y+l.height/2)*s, e=document.elementFromPoint(x,y);"
         "return {x:x, y:y, under:e?e.className:''};})()")
          .toMap();
  ASSERT_FALSE(at.isEmpty());
  EXPECT_TRUE(at["under"].toString().split(' ').contains("tl-pdflink")) << at["under"].toString().toStdString();
  QWidget* input = view.focusProxy();
  ASSERT_NE(input, nullptr);
  const QPointF point(at["x"].toDouble(), at["y"].toDouble());
  QMouseEvent press(QEvent::MouseButtonPress, point, view.mapToGlobal(point), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QCoreApplication::sendEvent(input, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, point, view.mapToGlobal(point), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(input, &release);
  // Page 3 is shown (alone or in its spread, as the preview's width decides) and is the preview page.
  EXPECT_TRUE(RunEventsUntil([&] {
    return js("Array.prototype.some.call(Turnleaf.viewer.bookNode.querySelectorAll('.tl-slot .tl-page'),"
              "function(n){return n.getAttribute('data-page')==='3';}) && !Turnleaf.viewer.busy")
        .toBool();
  }));
  EXPECT_GE(form->Preview().Bridge().PreviewPage(), 1);
  ui.QueueMessageResult(platform::kIdNo);
  form->ProjectCommands().miNewClick();
  form->close();
}

// A sample of the Design tab's settings, set through its controls and applied: the preview shows
// them as the published book does (the title, no page number, no bottom bar, the cover beside page 2,
// the reflection, no corner hint, the wheel zooming, no mini mode).
TEST_F(DesignPreviewTest, ShowsTheLookSettingsSetOnTheDesignTab) {
  ASSERT_TRUE(testenv::HaveTool("gs"));
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  auto form = TBaseForm::Create<TMainForm>();
  form->resize(1100, 760);
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  ImportIntoNewProject(*form, ui, "pdf/pdflatex-4-pages.pdf");
  ASSERT_EQ(form->Controller().CurrentChapter().Pages().Count(), 4);
  form->BtnDesign->click();
  ASSERT_TRUE(RunEventsUntil([&] { return form->Preview().Bridge().ZoomTaken(); }));

  auto* title = form->findChild<QLineEdit*>(QStringLiteral("EdtTitle"));
  auto* pagination = form->findChild<QCheckBox*>(QStringLiteral("CbxPagination"));
  auto* bottom = form->findChild<QCheckBox*>(QStringLiteral("CbxNavBottom"));
  auto* centre = form->findChild<QCheckBox*>(QStringLiteral("CbxCenterCover"));
  auto* reflection = form->findChild<QCheckBox*>(QStringLiteral("CbxReflection"));
  auto* hint = form->findChild<QCheckBox*>(QStringLiteral("CbxCornerHint"));
  auto* wheel = form->findChild<QCheckBox*>(QStringLiteral("CbxWheelZoom"));
  auto* mini = form->findChild<QCheckBox*>(QStringLiteral("CbxMiniMode"));
  auto* apply = form->findChild<QPushButton*>(QStringLiteral("BtnApplyChange"));
  ASSERT_TRUE(title && pagination && bottom && centre && reflection && hint && wheel && mini && apply);
  title->setText(QStringLiteral("Harbour Guide"));
  pagination->setChecked(false);
  bottom->setChecked(false);
  centre->setChecked(false);
  reflection->setChecked(true);
  hint->setChecked(false);
  wheel->setChecked(true);
  mini->setChecked(false);  // the preview is smaller than the mini size: the whole frame shows
  EXPECT_FALSE(form->Controller().Project().pagination().usepagination);
  EXPECT_FALSE(form->Controller().Project().navbar().usebottom);

  TShockwaveFlashEx& swf = *form->SWF;
  std::vector<std::string> calls;
  auto bridge = swf.OnFlashCall;
  swf.OnFlashCall = [&](const std::string& r) {
    calls.push_back(r);
    bridge(r);
  };
  apply->click();
  ASSERT_TRUE(RunEventsUntil([&] {
    for (const std::string& call : calls)
      if (call.find("onMagazineComplete") != std::string::npos) return true;
    return false;
  }));
  TWebMovieHost& view = *swf.WebView();
  const auto js = [&](const QString& script) { return ViewJs(view, script); };
  ASSERT_TRUE(RunEventsUntil(
      [&] { return js("!!(Turnleaf.viewer && Turnleaf.viewer.firstPaint > 0 && !Turnleaf.viewer.busy)").toBool(); }));
  EXPECT_EQ(js("document.querySelector('.tl-title').textContent").toString(), QStringLiteral("Harbour Guide"));
  EXPECT_EQ(js("getComputedStyle(document.querySelector('.tl-pagenumber')).display").toString(),
            QStringLiteral("none"));
  // The bar switched off is gone with all on it.
  EXPECT_EQ(js("getComputedStyle(document.querySelector('.tl-bottom')).display").toString(), QStringLiteral("none"));
  EXPECT_NE(js("getComputedStyle(document.querySelector('.tl-top')).backgroundColor").toString(),
            QStringLiteral("rgba(0, 0, 0, 0)"));
  EXPECT_TRUE(
      js("getComputedStyle(document.querySelector('.tl-book')).webkitBoxReflect.indexOf('below') === 0").toBool());
  EXPECT_TRUE(js("!document.querySelector('.tl-corner-hint') && Turnleaf.viewer.book.zoomwheel === true && "
                 "!Turnleaf.viewer.mini")
                  .toBool());
  // In two-page mode the cover stands beside page 2; a narrow preview shows one page at a time.
  EXPECT_TRUE(js("Turnleaf.viewer.book.centercovers === false && (Turnleaf.viewer.single || "
                 "Turnleaf.spreads.pagesOf(Turnleaf.viewer.spreads[0]).join() === '0,1')")
                  .toBool());
  ui.QueueMessageResult(platform::kIdNo);
  form->ProjectCommands().miNewClick();
  form->close();
}

}  // namespace
