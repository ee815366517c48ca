// A person's walk through the real window, offscreen: a new project, a PDF and a JPEG imported, the
// last page dragged to the front, saved, the window closed, the project opened again; and a save that
// fails part-way leaves the earlier project file as it was.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QTimer>
#include <regex>
#include <sstream>

#include "maker_fixture.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/TocFile.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "qt/WebMovieHost.h"
#include "qt_test_app.h"
#include "ui/LookEditor.h"
#include "ui/MainForm.h"
#include "ui/MainFormPreview.h"
#include "ui/OutlineView.h"
#include "ui/PageStrip.h"
#include "ui/frmBookSize.h"
#include "ui/frmImport.h"
#include "ui/frmPublishEnd.h"
#include "ui/logic/ProjectCommands.h"

namespace fs = std::filesystem;

namespace {

class MainFormWalkTest : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    // The working-book rebuild of a save reads the installed layouts and languages.
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    BeforeProjectReplace = nullptr;
    MakerWindowTest::TearDown();
  }
};

std::unique_ptr<TMainForm> ShownMainForm() {
  auto form = TBaseForm::Create<TMainForm>();
  form->show();
  EXPECT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  return form;
}

// Answers the dialogs the import opens: the book size with OK, the PDF import with OK once loaded.
class TImportDriver : public QObject {
 public:
  TImportDriver() {
    connect(&timer_, &QTimer::timeout, this, [this] { Step(); });
    timer_.start(10);
  }

 private:
  void Step() {
    QWidget* modal = QApplication::activeModalWidget();
    if (auto* size = dynamic_cast<TBookSizeForm*>(modal); size && size->isVisible() && size != lastSize_) {
      lastSize_ = size;
      MakerWindowTest::Screenshot(*size, "book_size");
      size->BtnOK->click();
    } else if (auto* import = dynamic_cast<TImportForm*>(modal);
               import && import->isVisible() && import->BtnOK->isEnabled() && import != lastImport_) {
      lastImport_ = import;
      import->BtnOK->click();
    }
  }
  QTimer timer_;
  // The dialogs already answered. Guarded: once one is freed, the next may be made at its address.
  QPointer<QWidget> lastSize_;
  QPointer<QWidget> lastImport_;
};

// What a tab shows once it is up: the page editor's page, the design preview's first report.
::testing::AssertionResult TabIsUp(TMainForm& form, TBitmapButton* tab) {
  if (tab == form.btnPage)
    return RunEventsUntil(
        [&] {
          return form.SWFPage->Movie().find("PageEditor") != std::string::npos && form.SWFPage->WebView() &&
                 form.SWFPage->WebView()->PageLoaded();
        },
        "the page editor's page");
  if (tab == form.BtnDesign) return RunEventsUntil([&] { return form.Preview().Bridge().ZoomTaken(); }, "the preview");
  return ::testing::AssertionSuccess();
}

// The book XML a project file carries: [...][book XML][LB u32][settings XML][LS u32], little-endian.
uint32_t Word(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
  return v;
}
std::string ContainerBookXml(const std::string& file) {
  if (file.size() < 8) return {};
  const uint32_t ls = Word(file, file.size() - 4);
  if (ls > file.size() - 8) return {};
  const size_t lbAt = file.size() - 4 - ls - 4;
  const uint32_t lb = Word(file, lbAt);
  if (lb > lbAt) return {};
  return file.substr(lbAt - lb, lb);
}

// The page files' contents in page order.
std::vector<std::string> PageFiles(const TMBook& book) {
  std::vector<std::string> out;
  const TMPages& pages = book.Chapters().GetItem(0)->Pages();
  for (int i = 0; i < pages.Count(); ++i) {
    const TMPage& p = *pages.GetItem(i);
    // What the project file stores of a page: its picture and the large mobile image (the thumbnails
    // and the small mobile image are made again from the latter when a project is opened).
    for (const std::string* f : {&p.print, &p.mobilefile2})
      out.push_back(f->empty() ? "" : testenv::ReadFile(platform::ToNativePath(*f)));
  }
  return out;
}

// The book XML without what differs between two containers of the same book: the block positions
// (the project XML in front of the blocks differs in length) and the photo-view thumbnail's name,
// which opening a project derives from the page number.
std::string Comparable(std::string xml) {
  xml = std::regex_replace(xml, std::regex(R"( pos_[a-z0-9_]*="[0-9]*")"), "");
  return std::regex_replace(xml, std::regex(R"( photoviewthumb="[^"]*")"), "");
}

std::vector<std::string> Captions(const TPageStrip& strip) {
  std::vector<std::string> out;
  for (int i = 0; i < strip.count(); ++i) out.push_back(strip.item(i)->text().toStdString());
  return out;
}

}  // namespace

TEST_F(MainFormWalkTest, NewImportReorderSaveReopen) {
  ASSERT_TRUE(testenv::HaveTool("gs"));
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  const fs::path folder = testenv::Home() / "walk";
  fs::remove_all(folder);
  fs::create_directories(folder);
  const fs::path jpeg = folder / "photo.jpg";
  QImage picture(300, 400, QImage::Format_RGB32);
  picture.fill(QColor(30, 120, 200));
  ASSERT_TRUE(picture.save(QString::fromStdString(jpeg.string()), "JPG"));
  const fs::path pdf = testenv::CorpusDir() / "pdf" / "pdflatex-outline.pdf";
  const std::string target = (folder / "walk.vq").string();

  std::string savedXml;
  std::vector<std::string> savedFiles;
  {
    auto form = ShownMainForm();
    form->ProjectCommands().miNewClick();
    EXPECT_TRUE(form->BtnImport_Big->isVisible());
    ui.QueueFiles({pdf.string(), jpeg.string()});
    {
      TImportDriver driver;
      form->BtnImportClick();
    }
    const TMPages& pages = form->Controller().CurrentChapter().Pages();
    ASSERT_EQ(pages.Count(), 5);
    EXPECT_EQ(Captions(*form->PvPage), (std::vector<std::string>{"Page 1", "Page 2", "Page 3", "Page 4", "Page 5"}));
    EXPECT_FALSE(form->BtnImport_Big->isVisible());
    const std::string fifth = pages.GetItem(4)->photoviewthumb;
    // What the PDF's links and contents lead to, by the picture of the page they lead to.
    const auto targets = [&] {
      std::vector<std::string> out;
      const auto picture = [&](int number) {
        return number >= 1 && number <= pages.Count() ? pages.GetItem(number - 1)->photoviewthumb : std::string("?");
      };
      for (int p = 0; p < pages.Count(); ++p)
        for (int l = 0; l < pages.GetItem(p)->links().Count(); ++l)
          out.push_back(pages.GetItem(p)->photoviewthumb + " -> " +
                        picture(std::stoi("0" + pages.GetItem(p)->links().GetItem(l)->page)));
      std::vector<TTocEntry> toc;
      EXPECT_TRUE(form->LookEditor->Outline->Source().ReadOutline(toc));
      for (const TTocEntry& entry : toc) out.push_back(entry.title + " -> " + picture(entry.page));
      for (const TTocEntry& entry : ReadTocFile(WorkTocFile()))
        out.push_back(entry.title + " -> " + picture(entry.page));
      std::sort(out.begin(), out.end());
      return out;
    };
    const std::vector<std::string> before = targets();
    ASSERT_GE(before.size(), 9u + 2u);  // the corpus file's nine links and its contents

    // Page 5 dropped before the first cell: the slot under the first cell's left half.
    form->PvPage->clearSelection();
    form->PvPage->item(4)->setSelected(true);
    const QRect first = form->PvPage->visualItemRect(form->PvPage->item(0));
    const int slot = form->PvPage->SlotAt(QPoint(first.left() + 2, first.center().y()));
    EXPECT_EQ(slot, 0);
    form->PvPage->OnDropCells(form->PvPage->SelectedIndexes(), slot);
    EXPECT_EQ(pages.GetItem(0)->photoviewthumb, fifth);
    EXPECT_EQ(targets(), before) << "links or contents no longer lead to their pages";
    EXPECT_EQ(Captions(*form->PvPage).front(), "Page 1");
    EXPECT_TRUE(form->Controller().Modified());

    MakerWindowTest::Screenshot(*form, "walk_file");
    for (TBitmapButton* tab : {form->btnPage, form->BtnDesign, form->btnPublish}) {
      tab->click();
      EXPECT_TRUE(TabIsUp(*form, tab));
      MakerWindowTest::Screenshot(*form, "walk_" + tab->objectName().toStdString());
    }
    form->BtnAddFile->click();
    ui.QueueFiles({target});
    ASSERT_TRUE(form->ProjectCommands().Save());
    EXPECT_EQ(form->lbProj->text().toStdString(), target);
    savedXml = ContainerBookXml(testenv::ReadFile(target));
    savedFiles = PageFiles(form->Controller().Book());
    ASSERT_FALSE(savedXml.empty());
    form->close();
  }
  InitializeUILanguage(UILanguageIndexFile());  // the window's destruction frees the UI language

  auto form = ShownMainForm();
  form->Controller().ProjectCommands()->Open(target);
  EXPECT_EQ(form->lbProj->text().toStdString(), target);
  EXPECT_EQ(form->PvPage->count(), 5);
  const std::vector<std::string> reopened = PageFiles(form->Controller().Book());
  ASSERT_EQ(reopened.size(), savedFiles.size());
  for (size_t i = 0; i < reopened.size(); ++i) {
    EXPECT_TRUE(reopened[i] == savedFiles[i]) << "page file " << i;
  }

  // A save that fails once the new container is complete: the earlier file stays byte for byte.
  const std::string before = testenv::ReadFile(target);
  form->Controller().SetModified(true);
  BeforeProjectReplace = [] { throw std::runtime_error("No space left on device"); };
  EXPECT_FALSE(form->ProjectCommands().Save());
  EXPECT_TRUE(form->Controller().Modified());
  EXPECT_EQ(testenv::ReadFile(target), before);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"photo.jpg", "walk.vq"}));
  BeforeProjectReplace = nullptr;

  // Saved again unchanged, the reopened project gives the same book XML.
  const std::string again = (testenv::Home() / "walk-again.vq").string();
  ui.QueueFiles({again});
  ASSERT_TRUE(form->ProjectCommands().SaveProjectAs());
  EXPECT_EQ(Comparable(ContainerBookXml(testenv::ReadFile(again))), Comparable(savedXml));

  // Publishing from the sheet in each mode; APP followed by HTML gives the files\ tree again.
  form->btnPublish->click();
  // The EXE output is the player program with the book appended.
  const fs::path player = testenv::StageDir() / "TurnleafPlayer";
  ASSERT_TRUE(fs::exists(player));
  fs::copy_file(player, testenv::Home() / "TurnleafPlayer", fs::copy_options::overwrite_existing);
  const fs::path out = testenv::Home() / "walk-out";
  fs::remove_all(out);
  fs::create_directories(out);
  form->EdtFilePath->setText(QString::fromStdString(out.string()));
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [] {
    if (auto* end = dynamic_cast<TPublishEndForm*>(QApplication::activeModalWidget())) end->done(1);
  });
  closer.start(20);
  const struct {
    TBitmapButton* button;
    const char* name;
    const char* present;
    const char* absent;
  } runs[] = {
      {form->BtnPublishHTML, "html", "files/book.swf", ""}, {form->BtnPublishZIP, "zip", "zip.zip", ""},
      {form->BtnPublishEXE, "exe", "exe.exe", ""},          {form->BtnPublishScreenSaver, "scr", "scr.scr", "scr.exe"},
      {form->BtnPublishApp, "app", "app.app", "files"},     {form->BtnPublishHTML, "html2", "files/book.swf", ""},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    run.button->click();
    form->EdtFileName->setText(QString::fromLatin1(run.name));
    form->BtnStart->click();
    EXPECT_FALSE(PublishAsApp);
    EXPECT_TRUE(fs::exists(out / run.name / run.present));
    if (*run.absent) {
      EXPECT_FALSE(fs::exists(out / run.name / run.absent));
    }
  }
  form->close();
}
