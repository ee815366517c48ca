// Pages of different sizes on a spread: a book whose cover is an A4 page and whose inner pages are
// narrower or shorter is published and opened in headless Chromium, and the screenshot of each
// spread must show the pages side by side at the spine with no band of page colour beside them.
#include <gtest/gtest.h>

#include <memory>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf_builder.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/uImportPDFThread.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "test_env.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/ToolbarSkin.h"

namespace fs = std::filesystem;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

struct SheetSize {
  int width, height;
  const char* colour;  // the page's one fill, edge to edge
};

// Cover 595 x 842; pages 2 and 3 narrower (420 wide), pages 4 and 5 shorter (600 high), page 6 A4.
const std::vector<SheetSize> kSheets = {{595, 842, "1 0 0"}, {420, 842, "0 0 1"}, {420, 842, "1 0 0"},
                                        {595, 600, "0 0 1"}, {595, 600, "1 0 0"}, {595, 842, "0 0 1"}};

std::string MixedSizesPdf() {
  testpdf::PdfBuilder pdf;
  std::string kids;
  for (size_t i = 0; i < kSheets.size(); ++i) kids += std::to_string(10 + i) + " 0 R ";
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [ " + kids + "] /Count " + std::to_string(kSheets.size()) + " >>");
  for (size_t i = 0; i < kSheets.size(); ++i) {
    const SheetSize& s = kSheets[i];
    const std::string size = std::to_string(s.width) + " " + std::to_string(s.height);
    pdf.Add(int(10 + i), "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 " + size + " ] /Contents " +
                             std::to_string(30 + i) + " 0 R >>");
    pdf.Add(int(30 + i), testpdf::StreamBody(std::string(s.colour) + " rg 0 0 " + size + " re f"));
  }
  return pdf.Root(1).Build();
}

TEST(SpreadLayout, PagesSmallerThanTheCoverMeetAtTheSpineWithoutBands) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  ASSERT_TRUE(testenv::HaveTool("convert")) << "scripts/setup installs imagemagick";
  const fs::path home = testenv::Home();
  viewertest::PrepareProgramHome(home);
  viewertest::PrepareWorkingBook(home);
  testenv::TempDir out;
  testenv::WriteFile(out.path() / "mixed.pdf", MixedSizesPdf());

  TMBook book;
  InitNewBook(book);
  std::unique_ptr<TQBProject> made;
  CreateNewProject(made);
  TQBProject& project = *made;
  project.navbtn().name = "flat";
  project.navbar().name = "flat";
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  platform::MessageReceiver dialog([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  platform::MessageReceiver main([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  {
    TPDFImportThread worker(main.Target(), dialog.Target(), "{S}", book, project);
    ASSERT_TRUE(worker.OpenPdf((out.path() / "mixed.pdf").string()));
    worker.SetFormat(1);
    worker.Resume();
    platform::JoinProcessingMessages(worker);
    platform::ProcessMessages();
    ASSERT_EQ(worker.Result(), TPDFImportResult::Done) << worker.ErrorText();
  }
  ASSERT_EQ(book.Chapters().GetItem(0)->Pages().Count(), int(kSheets.size()));
  // A green stage, so that the page colour (grey by default) and the stage cannot be mistaken.
  project.background().color = 0x00C000;
  const fs::path work = home / "Temp/files";
  fs::copy_file(home / "res/layout/layout1/toolbar.swf", work / "res/other/toolbar.swf",
                fs::copy_options::overwrite_existing);
  BuildToolbarSkin(S(work / "res/other/toolbar.swf"), project);
  ApplyProjectToBook(book, project);
  platform::MessageReceiver progress([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  TPublishThread thread(progress.Target(), project, book, S(out.path()), "mixed", pmHTML);
  thread.Resume();
  thread.WaitFor();
  platform::ProcessMessages();
  ASSERT_TRUE(thread.Published()) << thread.ErrorText();

  std::string output;
  const fs::path script = testenv::SourceDir() / "tests/viewer/spread_driver.py";
  const char* shots = std::getenv("TL_VIEWER_SHOTS");
  testenv::RunCommand("python3 '" + script.string() + "' --book '" + (out.path() / "mixed").string() + "'" +
                          (shots && *shots ? std::string(" --shots '") + shots + "'" : std::string()) + " 2>&1",
                      &output);
  // Spread 0 is the cover alone; 1 holds the narrow pages 2 and 3; 2 the short pages 4 and 5; 3 page 6.
  for (const char* check :
       {"opens", "spread0_no_band", "spread1_no_band", "spread1_meet_at_spine", "spread1_narrow", "spread2_no_band",
        "spread2_meet_at_spine", "spread2_short", "turning_no_band", "turning_shade_on_paper", "spread3_no_band"})
    EXPECT_NE(output.find(std::string("CHECK ") + check + " PASS"), std::string::npos) << check << "\n" << output;
  EXPECT_EQ(output.find(" FAIL "), std::string::npos) << output;
}

}  // namespace
