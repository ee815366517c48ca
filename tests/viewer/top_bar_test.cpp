// The reader's bars fit any window from 320 px on: a book with every control the top bar can hold
// (the page buttons, full screen, a long title, the search box, the zoom bar, the language chooser) and
// the bottom bar's buttons and page number, its skin and settings made as the Design tab makes them,
// published, and its HTML page and mobile page opened by top_bar_driver.py at 320, 390 and 1280 px (and
// on a phone with touch), from disk and over HTTP: every control lies inside the window, whole, nothing
// over it, none left out.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "test_env.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/ToolbarSkin.h"

namespace fs = std::filesystem;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

TEST(TopBar, EveryControlOfTheBarsStaysInsideTheWindowFrom320Pixels) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const fs::path home = testenv::Home();
  viewertest::PrepareProgramHome(home);
  viewertest::PrepareWorkingBook(home);
  const fs::path work = home / "Temp/files";

  TMBook book;
  InitNewBook(book);
  std::unique_ptr<TQBProject> project;
  CreateNewProject(project);
  project->navbtn().name = "flat";
  project->navbar().name = "flat";
  project->navbar().usefile = false;
  project->navbtn().zoombar = true;
  project->navbtn().download = true;  // the bottom bar too full for 320 px
  project->title().value = "The Annual Report of the Harbour Board";
  {
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    const std::string imported =
        viewertest::ImportPdf(book, *project, testenv::CorpusDir() / "pdf/pdflatex-4-pages.pdf", "{T}");
    ASSERT_TRUE(imported.empty()) << imported;
  }
  // A second reader language: the bar offers the language chooser.
  fs::copy(work / "res/languages/en", work / "res/languages/de", fs::copy_options::recursive);
  testenv::WriteFile(work / "res/languages/langcfg.xml",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Items>\n  <Item name=\"en\">True</Item>\n"
                     "  <Item name=\"de\">True</Item>\n</Items>\n");
  fs::copy_file(home / "res/layout/layout1/toolbar.swf", work / "res/other/toolbar.swf",
                fs::copy_options::overwrite_existing);
  BuildToolbarSkin(S(work / "res/other/toolbar.swf"), *project);
  ApplyProjectToBook(book, *project);
  book.lang = "en,de";

  testenv::TempDir out;
  platform::MessageReceiver progress([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  TPublishThread thread(progress.Target(), *project, book, S(out.path()), "bar", pmHTML);
  thread.Resume();
  thread.WaitFor();
  platform::ProcessMessages();
  ASSERT_TRUE(thread.Published()) << thread.ErrorText();

  const char* shots = std::getenv("TL_VIEWER_SHOTS");
  for (const char* mode : {"file", "http"}) {
    SCOPED_TRACE(mode);
    std::string output;
    testenv::RunCommand("python3 '" + (testenv::SourceDir() / "tests/viewer/top_bar_driver.py").string() +
                            "' --book '" + (out.path() / "bar").string() + "' --mode " + mode +
                            (shots && *shots ? std::string(" --shots '") + shots + "'" : std::string()) + " 2>&1",
                        &output);
    for (const char* bar : {"top", "bottom"})
      for (const char* page : {"html", "mobile"})
        for (const char* width : {"320", "390", "1280", "phone"}) {
          const std::string name = std::string(bar) + "_bar_" + page + "_" + width;
          EXPECT_NE(output.find("CHECK " + name + " PASS"), std::string::npos) << name << "\n" << output;
        }
  }
  platform::DeleteTree(home / "Temp");
}

}  // namespace
