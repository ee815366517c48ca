// The PDF import worker run the way the import dialog runs it: opened and started from this thread,
// which owns the "dialog" and "main window" targets and handles their messages while it waits.
// Page images come from the real Ghostscript; pdf2swf is a recording stand-in script. Outputs are
// judged by qpdf, pdftotext, xmllint and the image readers.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <map>

#include "judges.h"
#include "model/AppMessages.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf_builder.h"
#include "pdf_import_fixture.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectThread.h"
#include "production/PdfImportRoutines.h"
#include "production/PublishedDataFiles.h"
#include "production/TocFile.h"
#include "production/uImportPDFThread.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

const std::string kSuffix = "{S1}";

struct Message {
  int id;
  intptr_t w, l;
};

fs::path N(const std::string& stored) { return platform::ToNativePath(stored); }
std::string LogText() { return testenv::ReadFile(testenv::Home() / "Log" / "log1.txt"); }
size_t Occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

platform::ImageSize SizeOf(const std::string& stored) { return platform::ReadImageFileSize(N(stored)); }

class PdfImportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::HaveTool("gs"));
    InitializePathGetter();
    InitializeAppLog();
    CreateWorkBookFolders();
    fs::create_directories(testenv::Home() / "res" / "other");
    fs::copy_file(testenv::StageDir() / "res" / "other" / "PageEditor.swf",
                  testenv::Home() / "res" / "other" / "PageEditor.swf", fs::copy_options::overwrite_existing);
    saved_ = ConverterSettings();
    pdf_ = dir_ / "report.pdf";
    testenv::WriteFile(pdf_, importtest::EightPageFixture());
  }
  void TearDown() override {
    SetConverterSettings(saved_);
    platform::DeleteTree(N(GetWorkFolder(true)));
  }

  std::unique_ptr<TPDFImportThread> NewWorker() {
    auto worker = std::make_unique<TPDFImportThread>(main_.Target(), dialog_.Target(), kSuffix, book_, project_);
    worker_ = worker.get();
    return worker;
  }
  // Starts the worker and handles its messages until it has ended, then the posted ones.
  void Run(TPDFImportThread& worker) {
    worker.Resume();
    platform::JoinProcessingMessages(worker);
    platform::ProcessMessages();
  }
  std::vector<Message> Of(int id) const {
    std::vector<Message> out;
    for (const Message& m : dialogMessages_)
      if (m.id == id) out.push_back(m);
    return out;
  }
  std::string Page(int k, const std::string& tail) const {
    return GetWorkPagesPath(true) + "report_" + std::to_string(k) + "_" + kSuffix + tail;
  }
  TMPages& Pages() const { return book_.Chapters().GetItem(0)->Pages(); }

  testenv::TempDir dir_;
  fs::path pdf_;
  TConverterSettings saved_;
  TMBook book_;
  TQBProject project_;
  platform::ScriptedUi ui_;
  platform::ScopedUi scopedUi_{ui_};
  TPDFImportThread* worker_ = nullptr;
  std::function<void(const Message&)> onDialog_;
  std::vector<Message> dialogMessages_;
  std::string failure_;
  std::vector<std::pair<std::string, std::string>> imported_;
  std::vector<std::string> sequence_;  // the image step's sent messages to both targets, as handled
  platform::MessageReceiver dialog_{[this](int id, intptr_t w, intptr_t l) -> intptr_t {
    dialogMessages_.push_back({id, w, l});
    if (id == WM_IMPORT_IMAGE_PROGRESS) sequence_.push_back("progress " + std::to_string(w));
    if (id == WM_IMPORT_DONE) sequence_.push_back("done");
    if (id == WM_IMPORT_FAILED) failure_ = reinterpret_cast<const char*>(l);
    if (onDialog_) onDialog_({id, w, l});
    return 0;
  }};
  platform::MessageReceiver main_{[this](int id, intptr_t w, intptr_t l) -> intptr_t {
    if (id == WM_PAGE_IMPORTED) {
      imported_.emplace_back(reinterpret_cast<const char*>(w), reinterpret_cast<const char*>(l));
      sequence_.push_back(std::string("page ") + reinterpret_cast<const char*>(l));
    }
    return 0;
  }};
};

}  // namespace

TEST_F(PdfImportTest, RangeOfAnEightPageFileAsJpegPages) {
  book_.Chapters().Add();
  auto worker = NewWorker();
  ASSERT_TRUE(worker->OpenPdf(pdf_.string()));
  EXPECT_EQ(worker->PageCount(), 8);
  worker->PageRange = "1,3,6-10";
  worker->SetFormat(1);
  Run(*worker);
  ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
  EXPECT_TRUE(worker->PageList().empty());

  const int pdfPage[] = {0, 1, 3, 6, 7, 8};
  ASSERT_EQ(Pages().Count(), 5);
  EXPECT_EQ(project_.pagewidth, 618);
  EXPECT_EQ(project_.pageheight, 800);
  EXPECT_EQ(book_.pagewidth, 618);
  int w = 0, h = 0;
  ASSERT_TRUE(GetSWFSize(GetWorkPageEditorSWF(true), w, h));
  EXPECT_EQ(std::pair(w, h), std::pair(618, 800));
  ASSERT_TRUE(GetSWFSize(GetWorkPageEditorSingleSWF(true), w, h));
  EXPECT_EQ(std::pair(w, h), std::pair(1236, 800));

  for (int k = 1; k <= 5; ++k) {
    SCOPED_TRACE("position " + std::to_string(k));
    const TMPage& page = *Pages().GetItem(k - 1);
    const std::string jpg = Page(k, ".jpg");
    const std::string q = "page000" + std::to_string(k);
    EXPECT_EQ(page.print, jpg);
    EXPECT_EQ(page.searchtxt, Page(k, ".txt"));
    EXPECT_EQ(page.download, "res\\downloads\\report_" + std::to_string(k) + "_" + kSuffix + ".pdf");
    EXPECT_EQ(page.photoviewthumb, Page(k, "_photoviewthumb.jpg"));
    EXPECT_EQ(page.pagethumb,
              GetWorkThumbnailsPath(true) + "report_" + std::to_string(k) + "_" + kSuffix + "_pagethumb.png");
    EXPECT_EQ(page.mobilefile1, GetWorkMobilePath(true) + q + "_i1_" + kSuffix + ".jpg");
    EXPECT_EQ(page.mobilefile2, GetWorkMobilePath(true) + q + "_i2_" + kSuffix + ".jpg");

    const platform::ImageSize image = SizeOf(jpg);
    EXPECT_EQ(std::pair(image.width, image.height), std::pair(1700, 2200));
    const platform::ImageSize thumb = SizeOf(page.photoviewthumb);
    EXPECT_EQ(std::pair(thumb.width, thumb.height), std::pair(155, 200));
    const platform::ImageSize pageThumb = SizeOf(page.pagethumb);
    EXPECT_EQ(std::pair(pageThumb.width, pageThumb.height), std::pair(124, 160));
    const platform::ImageSize i1 = SizeOf(page.mobilefile1), i2 = SizeOf(page.mobilefile2);
    EXPECT_EQ(std::pair(i1.width, i1.height), std::pair(618, 800));
    EXPECT_EQ(std::pair(i2.width, i2.height), std::pair(1236, 1600));
    EXPECT_TRUE(fs::exists(N(page.searchtxt)));
    EXPECT_EQ(testenv::ReadFile(N(page.searchtxt)), "\r\n\r\nPage " + std::to_string(pdfPage[k]) + "\r\n");

    ASSERT_EQ(page.elem().Count(), 1);
    const auto* element = dynamic_cast<const TMImg*>(page.elem().GetItem(0));
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->Getsrc(), jpg);
    EXPECT_EQ(element->priority, k == 1 ? 1 : k - 1 + 20);
    EXPECT_EQ((std::vector<int>{element->left, element->top, element->width, element->height, element->orgwd,
                                element->orght}),
              (std::vector<int>{0, 0, 618, 800, 1700, 2200}));
    EXPECT_DOUBLE_EQ(element->scaleX, 618.0 / 1700);
    EXPECT_DOUBLE_EQ(element->scaleY, 800.0 / 2200);

    // The download file is one page, the right one, and sound.
    const fs::path download = N(GetWorkDownloadsPath(true) + "report_" + std::to_string(k) + "_" + kSuffix + ".pdf");
    std::string out;
    EXPECT_EQ(testenv::RunCommand("qpdf --check '" + download.string() + "' >/dev/null 2>&1"), 0);
    testenv::RunCommand("qpdf --show-npages '" + download.string() + "'", &out);
    EXPECT_EQ(out, "1\n");
    testenv::RunCommand("pdftotext '" + download.string() + "' -", &out);
    EXPECT_NE(out.find("Page " + std::to_string(pdfPage[k])), std::string::npos) << out;
  }

  // The search text holds each imported page's text, in book order, each followed by a form feed.
  BuildSearchText(book_);
  EXPECT_EQ(testenv::ReadFile(N(GetWorkSearchTxt(true))),
            "  Page 1  \f   Page 3  \f   Page 6  \f   Page 7  \f   Page 8  \f \r\n");

  // Links: a web address, a page link (the text note beside it is no link), a GoTo to an imported
  // page (the script address and the link to page 2, which is not imported, are left out), a mail
  // address without the fields that would attach a local file.
  auto links = [&](int k) {
    std::vector<std::string> out;
    const TMLinks& list = Pages().GetItem(k - 1)->links();
    for (int i = 0; i < list.Count(); ++i) {
      const TMLink& l = *list.GetItem(i);
      out.push_back(std::to_string(l.x) + "," + std::to_string(l.y) + "," + std::to_string(l.width) + "," +
                    std::to_string(l.height) + " " + l.urls().GetItem(0)->src + " page=" + l.page);
    }
    return out;
  };
  // The boxes are in book page units: the 612 x 792 point page shows as 618 x 800.
  EXPECT_EQ(links(1), (std::vector<std::string>{"73,53,202,40 http://example.com/a page="}));
  // Links to pages lead to book pages: PDF pages 6 and 7 are the book's pages 3 and 4.
  EXPECT_EQ(links(2), (std::vector<std::string>{"101,648,101,51  page=3"}));
  EXPECT_EQ(links(3), (std::vector<std::string>{"73,376,101,20  page=4"}));
  EXPECT_TRUE(links(4).empty());
  EXPECT_EQ(links(5),
            (std::vector<std::string>{"303,719,202,30 mailto:reader@example.com?subject=Hi&body=Text page="}));

  // The outline: items of pages not imported go with their children; no fourth level; entries lead
  // to book pages (PDF pages 1, 3, 6 and 8 are the book's 1, 2, 3 and 5).
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + N(GetWorkTocXML(true)).string() + "'"), 0);
  const std::vector<TTocEntry> toc = ReadTocFile(N(GetWorkTocXML(true)));
  const std::vector<TTocEntry> expected = {
      {1, "Chapter One", {{2, "Section 1.1", {{3, "Item 1.1.1", {}}}}}},
      {5, "Chapter Three", {}},
  };
  EXPECT_EQ(toc, expected);

  // Messages: what is sent and what is posted, with positions and counts.
  EXPECT_TRUE(Of(WM_IMPORT_SWF_BEGIN).empty());
  EXPECT_EQ(Of(WM_IMPORT_SPLIT_BEGIN).size(), 1u);
  EXPECT_EQ(Of(WM_IMPORT_IMAGE_BEGIN).size(), 1u);
  EXPECT_EQ(Of(WM_IMPORT_DONE).size(), 1u);
  for (int id : {WM_IMPORT_TEXT_PROGRESS, WM_IMPORT_SPLIT_PROGRESS, WM_IMPORT_IMAGE_PROGRESS}) {
    const std::vector<Message> progress = Of(id);
    ASSERT_EQ(progress.size(), 5u) << id;
    for (int i = 0; i < 5; ++i) {
      EXPECT_EQ(progress[i].w, i);
      EXPECT_EQ(progress[i].l, 5);
    }
  }
  // Sent messages come before the posted ones queued meanwhile; the last sent one is "done".
  ASSERT_EQ(imported_.size(), 5u);
  EXPECT_EQ(imported_[0], std::pair(Page(1, "_photoviewthumb.jpg"), "report_1_" + kSuffix));
  EXPECT_EQ(imported_[4].second, "report_5_" + kSuffix);

  const std::string log = LogText();
  for (const char* line : {"Start import pdf...", "Processing outline:", "Processing text...",
                           "Processing download file...", "Finished to split PDF.", "Processing image...",
                           "Finished to convert to image.", "Link address left out on page 6: javascript:alert(1)"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
  EXPECT_EQ(log.find("Processing swf..."), std::string::npos);
}

TEST_F(PdfImportTest, SwfPagesRetryTheConverterInRasterizingModes) {
  struct Case {
    std::string name;
    bool converter, failAll;
    int runsPerPage;
  };
  const Case cases[] = {
      {"first mode fails", true, false, 2}, {"every mode fails", true, true, 3}, {"no converter", false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitializeAppLog();
    TMBook fresh;
    book_.Assign(fresh);
    dialogMessages_.clear();
    testenv::TempDir tools;
    importtest::WriteScript(tools / "pdf2swf",
                            testenv::ReadFile(testenv::SourceDir() / "tests/production/fixtures/fake_pdf2swf.sh"));
    TSWFMovieOptions movie;
    movie.Width = 612;
    movie.Height = 792;
    WriteMinimalSWF((tools / "page.swf").string(), movie);
    if (c.failAll) testenv::WriteFile(tools / "fail-all", "");

    auto worker = NewWorker();
    ASSERT_TRUE(worker->OpenPdf(pdf_.string()));
    worker->PageRange = "2,5";
    worker->Pdf2SwfPath = c.converter ? (tools / "pdf2swf").string() : (tools / "not-there").string();
    Run(*worker);
    ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
    ASSERT_EQ(Pages().Count(), 2);

    const std::string log = LogText();
    const std::string argv = c.converter ? testenv::ReadFile(tools / "argv.log") : std::string();
    EXPECT_EQ(Occurrences(argv, "\n"), static_cast<size_t>(2 * c.runsPerPage)) << argv;
    EXPECT_EQ(Occurrences(log, "Failed to convert swf, now convert to image: page "), c.runsPerPage >= 2 ? 2u : 0u);
    EXPECT_EQ(Occurrences(log, "Failed to convert swf with image, now convert everything to image: page 5"),
              c.runsPerPage == 3 ? 1u : 0u);
    if (c.converter) {
      EXPECT_NE(argv.find(std::string("|-j85|-s|internallinkfunction=true|-G|-p|2|-f|") + pdf_.string() + "|" +
                          N(Page(1, ".swf")).string() + "|\n"),
                std::string::npos)
          << argv;
      EXPECT_NE(argv.find("|-G|-s|poly2bitmap|-p|5|"), std::string::npos) << argv;
      EXPECT_EQ(worker->PageList(), (std::vector<std::string>{"2", "5"}));
      EXPECT_EQ(Of(WM_IMPORT_SWF_PROGRESS).size(), 2u);
    } else {
      EXPECT_NE(log.find("Please set the pdf2swf file first."), std::string::npos);
      EXPECT_TRUE(worker->PageList().empty());
      EXPECT_TRUE(Of(WM_IMPORT_SWF_BEGIN).empty());
    }
    // A page whose movie was made shows it (sized by the movie) and its JPEG is gone; a page without
    // a movie shows its JPEG.
    const bool swf = c.converter && !c.failAll;
    for (int k = 1; k <= 2; ++k) {
      const TMPage& page = *Pages().GetItem(k - 1);
      const auto* element = dynamic_cast<const TMImg*>(page.elem().GetItem(0));
      EXPECT_EQ(page.print, Page(k, swf ? ".swf" : ".jpg"));
      EXPECT_EQ(element->orgwd, swf ? 612 : 1700);
      EXPECT_EQ(element->width, 618);
      EXPECT_EQ(fs::exists(N(Page(k, ".jpg"))), !swf);
      EXPECT_TRUE(fs::exists(N(page.photoviewthumb)));
    }
    worker.reset();
    platform::DeleteTree(N(GetWorkFolder(true)));
    CreateWorkBookFolders();
  }
}

TEST_F(PdfImportTest, CancelStopsBetweenPagesAndKeepsWhatWasMade) {
  struct Case {
    int message;
    size_t texts, pages;
  };
  const Case cases[] = {{WM_IMPORT_TEXT_PROGRESS, 3, 0}, {WM_IMPORT_IMAGE_PROGRESS, 8, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    TMBook fresh;
    book_.Assign(fresh);
    dialogMessages_.clear();
    auto worker = NewWorker();
    ASSERT_TRUE(worker->OpenPdf(pdf_.string()));
    worker->SetFormat(1);
    onDialog_ = [&](const Message& m) {
      if (m.id == c.message && m.w == static_cast<intptr_t>(c.pages ? c.pages - 1 : c.texts - 1)) worker_->Terminate();
    };
    Run(*worker);
    onDialog_ = nullptr;
    EXPECT_EQ(worker->Result(), TPDFImportResult::Cancelled);
    EXPECT_TRUE(Of(WM_IMPORT_DONE).empty());
    EXPECT_EQ(Of(WM_IMPORT_TEXT_PROGRESS).size(), c.texts);
    EXPECT_EQ(book_.Chapters().Count() ? Pages().Count() : 0, static_cast<int>(c.pages));
    EXPECT_EQ(imported_.size(), c.pages);
    imported_.clear();
    // Of the page images made ahead, only those of added pages stay.
    size_t jpegs = 0;
    for (const auto& entry : fs::directory_iterator(N(GetWorkPagesPath(true))))
      if (entry.path().extension() == ".jpg") ++jpegs;
    EXPECT_EQ(jpegs, 2 * c.pages);
    if (c.pages == 0) {
      EXPECT_TRUE(Of(WM_IMPORT_SPLIT_BEGIN).empty());
    } else {
      // The page rendered ahead while the last one was being added is not left behind.
      EXPECT_TRUE(fs::exists(N(Page(static_cast<int>(c.pages), ".jpg"))));
      EXPECT_FALSE(fs::exists(N(Page(static_cast<int>(c.pages) + 1, ".jpg"))));
    }
  }
}

TEST_F(PdfImportTest, EncryptedFileImportsWithItsPassword) {
  const fs::path file = testenv::CorpusDir() / "encrypted" / "issue6010_1.pdf";
  ui_.QueuePassword("wrong");
  ui_.QueuePassword("abc");
  auto worker = NewWorker();
  ASSERT_TRUE(worker->OpenPdf(file.string()));
  EXPECT_TRUE(worker->HasPassword());
  EXPECT_EQ(ui_.PasswordPrompts().size(), 2u);
  worker->SetFormat(1);
  Run(*worker);
  ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
  ASSERT_EQ(Pages().Count(), 1);
  EXPECT_TRUE(IsDecodableJpeg(N(GetWorkPagesPath(true) + "issue6010_1_1_" + kSuffix + ".jpg").string()));
  const fs::path download = N(GetWorkDownloadsPath(true) + "issue6010_1_1_" + kSuffix + ".pdf");
  EXPECT_EQ(testenv::RunCommand("qpdf --check '" + download.string() + "' >/dev/null 2>&1"), 0);
  EXPECT_EQ(LogText().find("sPDFPassword=abc"), std::string::npos);
}

TEST_F(PdfImportTest, AFileThatCannotBeOpenedIsNeverImported) {
  testenv::WriteFile(dir_ / "broken.pdf", "%PDF-1.4\nnothing else\n");
  auto worker = NewWorker();
  EXPECT_FALSE(worker->OpenPdf((dir_ / "broken.pdf").string()));
  EXPECT_EQ(ui_.Messages().size(), 1u);
  EXPECT_TRUE(ui_.PasswordPrompts().empty());
  Run(*worker);
  EXPECT_EQ(worker->Result(), TPDFImportResult::Failed);
  EXPECT_FALSE(failure_.empty());
  EXPECT_EQ(book_.Chapters().Count(), 0);
  EXPECT_TRUE(Of(WM_IMPORT_DONE).empty());
}

TEST_F(PdfImportTest, ARangeThatCannotBeReadEndsTheRunWithAMessage) {
  auto worker = NewWorker();
  ASSERT_TRUE(worker->OpenPdf(pdf_.string()));
  worker->PageRange = "2,5-";
  Run(*worker);
  EXPECT_EQ(worker->Result(), TPDFImportResult::Failed);
  EXPECT_NE(failure_.find("5-"), std::string::npos) << failure_;
  ASSERT_EQ(Of(WM_IMPORT_FAILED).size(), 1u);
  EXPECT_EQ(book_.Chapters().Count(), 0);
}

namespace {

// Pixels darker than mid-grey in some channel: what a page shows, whatever JPEG noise does to white.
int64_t MarkedPixels(const platform::Bitmap& picture) {
  int64_t marked = 0;
  for (int y = 0; y < picture.Height(); ++y)
    for (int x = 0; x < picture.Width(); ++x) {
      const uint32_t c = picture.GetPixel(x, y);
      if (((c >> 16) & 0xFF) < 128 || ((c >> 8) & 0xFF) < 128 || (c & 0xFF) < 128) ++marked;
    }
  return marked;
}

}  // namespace

// Ghostscript missing: every page image comes from the library's renderer, at the page's size (turned
// pages too), and shows something wherever MuPDF's picture of the page does.
TEST_F(PdfImportTest, WithoutGhostscriptEveryPageImageComesFromTheLibrary) {
  ASSERT_TRUE(testenv::HaveTool("mutool"));
  TConverterSettings settings;
  settings.ghostscript = (dir_ / "no-gs").string();
  SetConverterSettings(settings);
  const struct {
    const char* file;
    const char* password;
    int pages;
  } cases[] = {{"pdf/habibi-rotated.pdf", "", 4}, {"encrypted/issue6010_1.pdf", "abc", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const int before = book_.Chapters().Count() > 0 ? Pages().Count() : 0;
    const fs::path file = testenv::CorpusDir() / c.file;
    if (*c.password) ui_.QueuePassword(c.password);
    auto worker = NewWorker();
    ASSERT_TRUE(worker->OpenPdf(file.string()));
    worker->SetFormat(1);
    Run(*worker);
    ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
    ASSERT_EQ(Pages().Count(), before + c.pages);
    const std::string log = LogText();
    const std::string base = file.stem().string();
    for (int k = 1; k <= c.pages; ++k) {
      SCOPED_TRACE("page " + std::to_string(k));
      EXPECT_NE(log.find("Failed convert image with ghostscript, using build-in pdf component: page " +
                         std::to_string(k) + "\r\n"),
                std::string::npos);
      const std::string jpg = GetWorkPagesPath(true) + base + "_" + std::to_string(k) + "_" + kSuffix + ".jpg";
      EXPECT_EQ(Pages().GetItem(before + k - 1)->print, jpg);
      ASSERT_TRUE(IsDecodableJpeg(N(jpg).string()));
      const platform::Bitmap ours = platform::LoadImageFile(N(jpg));
      // MuPDF's picture at the import's 200 dpi is the judge of size and of what the page shows.
      const fs::path judged = dir_ / "mutool.png";
      std::vector<std::string> argv = {"mutool", "draw", "-q", "-r", "200", "-o", judged.string()};
      if (*c.password) argv.insert(argv.end(), {"-p", c.password});
      argv.insert(argv.end(), {file.string(), std::to_string(k)});
      ASSERT_EQ(testenv::RunJudge(argv).exitCode, 0);
      const platform::Bitmap reference = platform::LoadImageFile(judged);
      EXPECT_EQ(ours.Width(), reference.Width());
      EXPECT_EQ(ours.Height(), reference.Height());
      if (MarkedPixels(reference) > 0) {
        EXPECT_GT(MarkedPixels(ours), 0);
      }
    }
    EXPECT_EQ(log.find("No image could be made of page"), std::string::npos);
    EXPECT_EQ(log.find("The library could not render page"), std::string::npos);
    platform::DeleteFileAt(testenv::Home() / "Log" / "log1.txt");
  }
}

// A page the library draws only in part (a picture too large to decode even reduced) still becomes a
// page image, and the log says what the picture lacks.
TEST_F(PdfImportTest, APageTheLibraryDrawsInPartIsLogged) {
  TConverterSettings settings;
  settings.ghostscript = (dir_ / "no-gs").string();
  SetConverterSettings(settings);
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3,
          "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 240 160] /Resources << /XObject << /Im1 5 0 R >> >> "
          "/Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody("0 0 1 rg 10 10 50 50 re f q 240 0 0 60 0 50 cm /Im1 Do Q\n"));
  pdf.Add(5, testpdf::StreamBody(std::string(12, '\0'),
                                 "/Type /XObject /Subtype /Image /Width 400000 /Height 32 /ColorSpace /DeviceRGB "
                                 "/BitsPerComponent 8"));
  const fs::path file = dir_ / "in-part.pdf";
  testenv::WriteFile(file, pdf.Build());
  auto worker = NewWorker();
  ASSERT_TRUE(worker->OpenPdf(file.string()));
  worker->SetFormat(1);
  Run(*worker);
  ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
  const std::string log = LogText();
  EXPECT_NE(log.find("Failed convert image with ghostscript, using build-in pdf component: page 1\r\n"),
            std::string::npos);
  EXPECT_NE(log.find("The library drew page 1 in part: Picture 5.0.R not drawn: "), std::string::npos) << log;
  const std::string jpg = GetWorkPagesPath(true) + "in-part_1_" + kSuffix + ".jpg";
  EXPECT_TRUE(IsDecodableJpeg(N(jpg).string()));
  platform::DeleteFileAt(testenv::Home() / "Log" / "log1.txt");
}

TEST_F(PdfImportTest, LoopingOutlineEndsAndSecondImportAppendsToTheToc) {
  testenv::WriteFile(dir_ / "loop.pdf", importtest::LoopingOutlineFixture());
  for (int run = 1; run <= 2; ++run) {
    auto worker = NewWorker();
    ASSERT_TRUE(worker->OpenPdf((dir_ / "loop.pdf").string()));
    worker->SetFormat(1);
    worker->PageRange = run == 1 ? "" : "2";
    Run(*worker);
    ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
  }
  // The second import's page is the book's third.
  const std::vector<TTocEntry> expected = {{1, "First", {}}, {2, "Second", {}}, {3, "Second", {}}};
  EXPECT_EQ(ReadTocFile(N(GetWorkTocXML(true))), expected);
  EXPECT_EQ(Pages().Count(), 3);
  // The second import's page follows the first's two: priority count + 20.
  EXPECT_EQ(Pages().GetItem(2)->elem().GetItem(0)->priority, 22);
}

// A range import and a second import into the same book: links and contents entries lead to the
// book pages the PDF pages became, and a link to a page the run did not import is left out.
TEST_F(PdfImportTest, LinksAndContentsLeadToBookPagesAfterARangeAndASecondImport) {
  for (const char* range : {"6-8", "1,3,6"}) {
    auto worker = NewWorker();
    ASSERT_TRUE(worker->OpenPdf(pdf_.string()));
    worker->PageRange = range;
    worker->SetFormat(1);
    Run(*worker);
    ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
  }
  // Book pages 1-3 are PDF pages 6, 7, 8; book pages 4-6 are PDF pages 1, 3, 6.
  ASSERT_EQ(Pages().Count(), 6);
  auto targets = [&](int bookPage) {
    std::vector<std::string> out;
    const TMLinks& list = Pages().GetItem(bookPage - 1)->links();
    for (int i = 0; i < list.Count(); ++i)
      if (list.GetItem(i)->urls().GetItem(0)->src.empty()) out.push_back(list.GetItem(i)->page);
    return out;
  };
  EXPECT_EQ(targets(1), (std::vector<std::string>{"2"}));  // PDF 6 -> 7; its link to PDF 2 is left out
  EXPECT_EQ(targets(5), (std::vector<std::string>{"6"}));  // PDF 3 -> 6 of the second run
  EXPECT_TRUE(targets(6).empty());                         // PDF 6 -> 7 and 2: neither in the second run
  const std::vector<TTocEntry> expected = {
      {3, "Chapter Three", {}},
      {4, "Chapter One", {{5, "Section 1.1", {{6, "Item 1.1.1", {}}}}}},
  };
  EXPECT_EQ(ReadTocFile(N(GetWorkTocXML(true))), expected);
}

TEST_F(PdfImportTest, PreviewIsRenderedUnderTheImagesName) {
  auto worker = NewWorker();
  ASSERT_TRUE(worker->OpenPdf(pdf_.string()));
  ASSERT_EQ(worker->RenderPreviewPage(GetWorkPagesPath(true), 3, 36), 1);
  const platform::ImageSize size = SizeOf(Page(3, ".jpg"));
  EXPECT_EQ(std::pair(size.width, size.height), std::pair(306, 396));
}

namespace {

// The names of the files in a folder, sorted.
std::vector<std::string> FilesIn(const std::string& storedFolder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(N(storedFolder))) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Ghostscript replaced by the stand-in script, with its switch files in `tools`. Its waits for other
// runs, and the import's wait for a page, last as long as the test may wait.
TConverterSettings WithFakeGhostscript(const testenv::TempDir& tools, TConverterSettings settings) {
  importtest::WriteScript(tools / "gs",
                          testenv::ReadFile(testenv::SourceDir() / "tests/production/fixtures/fake_gs.sh"));
  testenv::WriteFile(tools / "bound", std::to_string(testenv::WaitSecondsLeft()));
  settings.ghostscript = (tools / "gs").string();
  settings.timeout = std::max(settings.timeout, testenv::WaitTimeLeft());
  return settings;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

// The runs a Ghostscript stand-in logged, as "run FIRST-LAST", sorted.
std::vector<std::string> RunsOf(const testenv::TempDir& tools) {
  std::vector<std::string> runs;
  for (const std::string& line : LinesOf(testenv::ReadFile(tools / "runs.log")))
    if (line.rfind("run ", 0) == 0) runs.push_back(line.substr(0, line.rfind(' ')));
  std::sort(runs.begin(), runs.end());
  return runs;
}

TEST_F(PdfImportTest, RunsOfPagesAreAddedInPageOrderAndAFailedPageAloneFallsBack) {
  testenv::TempDir tools;
  SetConverterSettings(WithFakeGhostscript(tools, saved_));
  // Two workers, one run of four pages each. Page 1 waits until the second run is over; Ghostscript
  // fails in the middle of both runs (pages 2 and 7), so the pages after them are drawn by new runs.
  testenv::WriteFile(tools / "after-1", "8 end");
  testenv::WriteFile(tools / "fail-2", "");
  testenv::WriteFile(tools / "fail-7", "");
  TVellix probe;
  probe.OpenDocumentFile(pdf_.string());
  const bool libraryRenders = probe.RasterizePageToFile(10, 1, 1, (dir_ / "probe.jpg").string()) == 1;

  book_.Chapters().Add();
  auto worker = NewWorker();
  ASSERT_TRUE(worker->OpenPdf(pdf_.string()));
  worker->SetFormat(1);
  worker->ImageWorkers = 2;
  Run(*worker);
  ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
  EXPECT_EQ(worker->Stats().imageWorkers, 2);

  EXPECT_EQ(RunsOf(tools), (std::vector<std::string>{"run 1-4", "run 3-4", "run 5-8", "run 8-8"}));
  EXPECT_EQ(worker->Stats().ghostscriptRuns, 4);
  // Ghostscript did finish out of order.
  const std::vector<std::string> lines = LinesOf(testenv::ReadFile(tools / "runs.log"));
  const auto at = [&](const std::string& line) { return std::find(lines.begin(), lines.end(), line) - lines.begin(); };
  EXPECT_GT(at("1 end"), at("8 end"));

  // The book and the messages follow the page order: each page's thumbnail message, then its
  // progress; the pages without an image only report progress when the library cannot render.
  std::vector<std::string> expected;
  std::vector<std::string> prints;
  for (int k = 1; k <= 8; ++k) {
    if (libraryRenders || (k != 2 && k != 7)) {
      expected.push_back("page report_" + std::to_string(k) + "_" + kSuffix);
      prints.push_back(Page(k, ".jpg"));
    }
    expected.push_back("progress " + std::to_string(k - 1));
  }
  expected.push_back("done");
  EXPECT_EQ(sequence_, expected);
  std::vector<std::string> inBook;
  for (int i = 0; i < Pages().Count(); ++i) inBook.push_back(Pages().GetItem(i)->print);
  EXPECT_EQ(inBook, prints);
  // Every page has its image at the page's size, whichever road drew it.
  for (int k = 1; k <= 8; ++k) {
    if (!libraryRenders && (k == 2 || k == 7)) continue;
    SCOPED_TRACE("page " + std::to_string(k));
    const platform::ImageSize size = SizeOf(Page(k, ".jpg"));
    EXPECT_EQ(std::pair(size.width, size.height), std::pair(1700, 2200));
  }

  // Each failure is logged at its page's turn, just before the fallback it leads to; no other page
  // falls back.
  std::vector<std::string> failures;
  for (std::string line : LinesOf(LogText())) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find("Ghostscript failed on page ") != std::string::npos) {
      EXPECT_NE(line.find("(exit code 1, no image)"), std::string::npos) << line;
      failures.push_back("gs " + line.substr(line.find(" on page ") + 9, 1));
    }
    if (line.find("using build-in pdf component: page ") != std::string::npos)
      failures.push_back("library " + line.substr(line.size() - 1));
  }
  EXPECT_EQ(failures, (std::vector<std::string>{"gs 2", "library 2", "gs 7", "library 7"}));
  // Nothing of Ghostscript's own numbered files is left.
  for (const std::string& name : FilesIn(GetWorkPagesPath(true)))
    EXPECT_EQ(name.find("_gs"), std::string::npos) << name;
}

TEST_F(PdfImportTest, AWorkerThatIsDoneTakesOverHalfOfALongRun) {
  testenv::TempDir tools;
  SetConverterSettings(WithFakeGhostscript(tools, saved_));
  // Runs 1-8 and 9-16: the first stays on its second page until the take-over run has begun, so the
  // second worker, done early, takes over the back half of the pages not begun (6 to 8).
  testenv::WriteFile(dir_ / "long.pdf", importtest::PlainPagesFixture(16));
  testenv::WriteFile(tools / "after-2", "run 6-8 ");
  // Page 6 waits for the first run's worker, busy with page 5's pictures when page 6 is announced, to
  // end the run; the end cuts the wait short. The run that takes page 6 over begins with it and does
  // not wait.
  testenv::WriteFile(tools / "slow-6", std::to_string(testenv::WaitSecondsLeft()));
  book_.Chapters().Add();
  auto worker = NewWorker();
  ASSERT_TRUE(worker->OpenPdf((dir_ / "long.pdf").string()));
  worker->SetFormat(1);
  worker->ImageWorkers = 2;
  Run(*worker);
  ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
  EXPECT_EQ(RunsOf(tools), (std::vector<std::string>{"run 1-8", "run 6-8", "run 9-16"}));
  // The first run was ended where the taken pages begin; each page was drawn once.
  const std::string lines = testenv::ReadFile(tools / "runs.log");
  for (int page = 1; page <= 16; ++page)
    EXPECT_EQ(Occurrences(lines, "\n" + std::to_string(page) + " end"), 1u) << page;
  ASSERT_EQ(Pages().Count(), 16);
  for (int k = 1; k <= 16; ++k)
    EXPECT_EQ(Pages().GetItem(k - 1)->print,
              GetWorkPagesPath(true) + "long_" + std::to_string(k) + "_" + kSuffix + ".jpg");
  EXPECT_EQ(LogText().find("Ghostscript failed"), std::string::npos);
  for (const std::string& name : FilesIn(GetWorkPagesPath(true)))
    EXPECT_EQ(name.find("_gs"), std::string::npos) << name;
}

TEST_F(PdfImportTest, CancelKillsTheRunningConvertersAndLeavesOnlyTheAddedPages) {
  testenv::TempDir tools;
  SetConverterSettings(WithFakeGhostscript(tools, saved_));
  // Runs 1-4 and 5-8: both leave half an image and hang, on pages 3 and 5.
  testenv::WriteFile(tools / "hang-3", "");
  testenv::WriteFile(tools / "hang-5", "");
  book_.Chapters().Add();
  auto worker = NewWorker();
  ASSERT_TRUE(worker->OpenPdf(pdf_.string()));
  worker->SetFormat(1);
  worker->ImageWorkers = 2;
  // Cancel once page 2 is in and both runs hang with their half images written.
  onDialog_ = [&](const Message& m) {
    if (m.id == WM_IMPORT_IMAGE_PROGRESS && m.w == 1) {
      EXPECT_TRUE(testenv::WaitUntil([&] {
        const std::string log = testenv::ReadFile(tools / "runs.log");
        return log.find("\n3 hung") != std::string::npos && log.find("\n5 hung") != std::string::npos;
      })) << testenv::ReadFile(tools / "runs.log");
      worker_->Terminate();
    }
  };
  Run(*worker);
  onDialog_ = nullptr;
  EXPECT_EQ(worker->Result(), TPDFImportResult::Cancelled);
  EXPECT_TRUE(Of(WM_IMPORT_DONE).empty());
  ASSERT_EQ(Pages().Count(), 2);
  EXPECT_EQ(imported_.size(), 2u);

  // Exactly the two pages' files, besides the texts of every page (made by the text step): nothing of
  // the pages drawn ahead, nor Ghostscript's half-written files.
  std::vector<std::string> pages;
  for (int k = 1; k <= 8; ++k) {
    const std::string stem = "report_" + std::to_string(k) + "_" + kSuffix;
    if (k <= 2) {
      pages.push_back(stem + ".jpg");
      pages.push_back(stem + "_photoviewthumb.jpg");
    }
    pages.push_back(stem + ".txt");
  }
  std::sort(pages.begin(), pages.end());
  EXPECT_EQ(FilesIn(GetWorkPagesPath(true)), pages);
  EXPECT_EQ(FilesIn(GetWorkThumbnailsPath(true)), (std::vector<std::string>{"report_1_" + kSuffix + "_pagethumb.png",
                                                                            "report_2_" + kSuffix + "_pagethumb.png"}));
  EXPECT_EQ(FilesIn(GetWorkMobilePath(true)),
            (std::vector<std::string>{"page0001_i1_" + kSuffix + ".jpg", "page0001_i2_" + kSuffix + ".jpg",
                                      "page0002_i1_" + kSuffix + ".jpg", "page0002_i2_" + kSuffix + ".jpg"}));

  // The hanging runs were killed, not waited for.
  int hanging = 0;
  for (const std::string& line : LinesOf(testenv::ReadFile(tools / "runs.log"))) {
    int page = 0, pid = 0;
    if (std::sscanf(line.c_str(), "%d start %d", &page, &pid) != 2 || (page != 3 && page != 5)) continue;
    ++hanging;
    EXPECT_NE(::kill(pid, 0), 0) << "page " << page << " is still running";
  }
  EXPECT_EQ(hanging, 2);
}

// A page whose crop box is smaller than its media box: Ghostscript and the library both draw the crop
// box, at the same size.
TEST_F(PdfImportTest, BothRoadsDrawTheCropBoxAtTheSameSize) {
  const fs::path file = testenv::CorpusDir() / "pdf" / "issue6413.pdf";
  std::string box;
  testenv::RunCommand("pdfinfo -box -f 1 -l 1 '" + file.string() + "'", &box);
  ASSERT_NE(box.find("CropBox:     173.00   247.00  1014.00  1437.00"), std::string::npos) << box;
  std::vector<platform::ImageSize> sizes;
  for (const bool ghostscript : {true, false}) {
    SCOPED_TRACE(ghostscript ? "Ghostscript" : "library");
    TConverterSettings settings = saved_;
    if (!ghostscript) settings.ghostscript = (dir_ / "no-gs").string();
    SetConverterSettings(settings);
    TMBook fresh;
    book_.Assign(fresh);
    auto worker = NewWorker();
    ASSERT_TRUE(worker->OpenPdf(file.string()));
    worker->SetFormat(1);
    worker->PageRange = "1";
    Run(*worker);
    ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
    EXPECT_EQ(LogText().find("using build-in pdf component") == std::string::npos, ghostscript);
    sizes.push_back(SizeOf(GetWorkPagesPath(true) + "issue6413_1_" + kSuffix + ".jpg"));
    worker.reset();
    platform::DeleteTree(N(GetWorkFolder(true)));
    platform::DeleteFileAt(testenv::Home() / "Log" / "log1.txt");
    CreateWorkBookFolders();
  }
  // 841 x 1190 points at 200 dpi.
  EXPECT_EQ(std::pair(sizes[0].width, sizes[0].height), std::pair(2336, 3306));
  EXPECT_EQ(std::pair(sizes[1].width, sizes[1].height), std::pair(2336, 3306));
}

TEST_F(PdfImportTest, QualityIsThePageImagesJpegQualityWithoutPdf2swf) {
  struct Case {
    int quality, format;
    bool pdf2swf;
    const char* expected;  // identify's estimate of the page JPEG's quality
  };
  const Case cases[] = {{30, 1, false, "30"}, {95, 1, false, "95"}, {30, 0, false, "30"}, {30, 0, true, "75"}};
  std::map<std::string, uintmax_t> sizes;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.quality) + (c.format ? " jpeg" : " swf") + (c.pdf2swf ? " with pdf2swf" : ""));
    TMBook fresh;
    book_.Assign(fresh);
    testenv::TempDir tools;
    importtest::WriteScript(tools / "pdf2swf",
                            testenv::ReadFile(testenv::SourceDir() / "tests/production/fixtures/fake_pdf2swf.sh"));
    testenv::WriteFile(tools / "fail-all", "");  // no movie: the page keeps its JPEG
    auto worker = NewWorker();
    // A page of text and figures: the hand-made pages are too plain for the quality to tell.
    ASSERT_TRUE(worker->OpenPdf((testenv::CorpusDir() / "pdf" / "tracemonkey.pdf").string()));
    worker->PageRange = "1";
    worker->Quality = c.quality;
    worker->SetFormat(c.format);
    worker->Pdf2SwfPath = (tools / (c.pdf2swf ? "pdf2swf" : "not-there")).string();
    Run(*worker);
    ASSERT_EQ(worker->Result(), TPDFImportResult::Done) << worker->ErrorText();
    const fs::path jpg = N(GetWorkPagesPath(true) + "tracemonkey_1_" + kSuffix + ".jpg");
    std::string q;
    // ImageMagick 6 cannot open an absolute path with braces (the suffix): it reads a copy.
    fs::copy_file(jpg, dir_ / "page.jpg", fs::copy_options::overwrite_existing);
    testenv::RunCommand("identify -format %Q '" + (dir_ / "page.jpg").string() + "'", &q);
    EXPECT_EQ(q, c.expected);
    sizes[q] = fs::file_size(jpg);
    worker.reset();
    platform::DeleteTree(N(GetWorkFolder(true)));
    CreateWorkBookFolders();
  }
  EXPECT_LT(sizes["30"] * 2, sizes["95"]) << sizes["30"] << " against " << sizes["95"];
  EXPECT_LT(sizes["30"], sizes["75"]);
}
