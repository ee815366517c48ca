// The project-load worker and the dialog's rules, without any window: a saved project loads into
// the caller's objects; a cancel or a file that is no project leaves them exactly as they were.
#include <gtest/gtest.h>

#include <sstream>
#include <unistd.h>

#include "model/AppMessages.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/ProjectOpener.h"
#include "model/ProjectSaver.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectState.h"
#include "production/LoadProjectThread.h"
#include "test_env.h"

namespace fs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }
std::string Xml(const TMBook& book) {
  std::ostringstream out;
  book.SaveToStream(out);
  return out.str();
}

// How many of this process's open files are `file`.
int OpenHandlesTo(const fs::path& file) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (fs::read_symlink(entry.path(), linkError) == file) ++count;
  }
  return count;
}

class LoadProjectThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePathGetter();
    InitializeAppLog();
    // The objects of the project the authoring window has open before the load.
    current_.tag_title = "the open project";
    currentBook_.title = "the open book";
    currentBook_.Chapters().Add()->Pages().Add();
    before_ = current_.SaveToXMLText();
    beforeBook_ = Xml(currentBook_);
  }
  void TearDown() override {
    FinalizeUILanguage();
    platform::DeleteTree(testenv::Home() / "Temp");
  }

  // A three-page project with a page text each, saved as a .vq file.
  fs::path SaveThreePages() {
    TQBProject project;
    project.tag_title = "Three pages";
    TMBook book;
    book.title = "Saved book";
    TMChapter* chapter = book.Chapters().Add();
    for (int p = 0; p < 3; ++p) {
      WriteFile(dir_ / ("t" + std::to_string(p) + ".txt"), "text " + std::to_string(p));
      chapter->Pages().Add()->searchtxt = S(dir_ / ("t" + std::to_string(p) + ".txt"));
    }
    const fs::path work = platform::ToNativePath(GetWorkFolder(true));
    fs::create_directories(work);
    project.SaveToFile(work / "proj.xml");
    book.SaveToFile(work / "book.xml");
    const fs::path target = dir_ / "three.vq";
    WriteFile(target, "");
    TProjectSaver saver;
    saver.SetTarget(S(target));
    saver.LoadSources(S(work / "proj.xml"), S(work / "book.xml"));
    EXPECT_TRUE(saver.Merge());
    platform::DeleteTree(work);
    return target;
  }

  struct Run {
    std::vector<int> progress;
    bool done = false;
    std::string failed;
  };
  // Runs the worker to its end while this thread plays the dialog; cancelAt: the progress value at
  // which the dialog cancels (-1: never).
  Run Load(const fs::path& file, int cancelAt, std::unique_ptr<TLoadProjectThread>& thread) {
    Run run;
    platform::MessageReceiver window([&](int message, intptr_t w, intptr_t l) -> intptr_t {
      if (message == WM_LOAD_PROGRESS) {
        run.progress.push_back(static_cast<int>(w * 100 / l));
        if (w == cancelAt) thread->Cancel();
      }
      if (message == WM_LOAD_DONE) run.done = true;
      if (message == WM_LOAD_FAILED) run.failed = reinterpret_cast<const char*>(l);
      return 0;
    });
    thread = std::make_unique<TLoadProjectThread>(S(file), window.Target(), current_, currentBook_);
    thread->Resume();
    platform::JoinProcessingMessages(*thread);
    return run;
  }

  testenv::TempDir dir_;
  TQBProject current_;
  TMBook currentBook_;
  std::string before_, beforeBook_;
};

TEST_F(LoadProjectThreadTest, ASavedProjectLoadsIntoTheCallersObjects) {
  const fs::path file = SaveThreePages();
  std::unique_ptr<TLoadProjectThread> thread;
  const Run run = Load(file, -1, thread);
  EXPECT_EQ(run.progress, (std::vector<int>{5, 10, 40, 70, 100}));
  EXPECT_TRUE(run.done);
  EXPECT_EQ(run.failed, "");
  ASSERT_TRUE(thread->Loaded());
  EXPECT_EQ(TLoadProjectState::Outcome(*thread).result, 1);
  EXPECT_EQ(OpenHandlesTo(file), 0);

  // The objects are what the reader makes of the file, with the page texts in the working book.
  TProjectOpener reference;
  reference.Open(S(file));
  reference.Split();
  EXPECT_EQ(current_.SaveToXMLText(), reference.Project->SaveToXMLText());
  EXPECT_EQ(Xml(currentBook_), Xml(*reference.Book));
  EXPECT_EQ(current_.tag_title, "Three pages");
  ASSERT_EQ(currentBook_.Chapters().GetItem(0)->Pages().Count(), 3);
  const std::string text = currentBook_.Chapters().GetItem(0)->Pages().GetItem(2)->searchtxt;
  EXPECT_EQ(text.rfind(GetWorkFilesPath(true), 0), 0u) << text;
  EXPECT_EQ(ReadFile(platform::ToNativePath(text)), "text 2");
}

TEST_F(LoadProjectThreadTest, ACancelLeavesTheCallersObjectsAsTheyWere) {
  const fs::path file = SaveThreePages();
  for (int cancelAt : {5, 10, 40, 100}) {
    SCOPED_TRACE("cancel at " + std::to_string(cancelAt));
    std::unique_ptr<TLoadProjectThread> thread;
    Load(file, cancelAt, thread);
    EXPECT_FALSE(thread->Loaded());
    EXPECT_TRUE(thread->CancelRequested());
    EXPECT_EQ(thread->ErrorText(), "");
    EXPECT_EQ(current_.SaveToXMLText(), before_);
    EXPECT_EQ(Xml(currentBook_), beforeBook_);
    EXPECT_EQ(OpenHandlesTo(file), 0);
  }
  // A cancel before the worker starts: nothing is opened at all.
  platform::MessageReceiver window([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  TLoadProjectThread early(S(file), window.Target(), current_, currentBook_);
  early.Cancel();
  early.Resume();
  early.WaitFor();
  EXPECT_FALSE(early.Loaded());
  EXPECT_EQ(current_.SaveToXMLText(), before_);
}

TEST_F(LoadProjectThreadTest, AFileThatIsNoProjectFailsWithItsReasonAndIsNotKeptOpen) {
  const fs::path file = dir_ / "notes.vq";
  WriteFile(file, "This is a plain text file, not a project; it is long enough to be read.");
  std::unique_ptr<TLoadProjectThread> thread;
  const Run run = Load(file, -1, thread);
  EXPECT_TRUE(run.progress.empty());
  EXPECT_FALSE(run.done);
  EXPECT_FALSE(run.failed.empty());
  EXPECT_EQ(thread->ErrorText(), run.failed);
  EXPECT_FALSE(thread->Loaded());
  EXPECT_EQ(current_.SaveToXMLText(), before_);
  EXPECT_EQ(Xml(currentBook_), beforeBook_);
  EXPECT_EQ(OpenHandlesTo(file), 0);
  EXPECT_TRUE(fs::remove(file));
  EXPECT_NE(ReadFile(AppLog->FileName()).find("[LoadProject]: Error: "), std::string::npos);
}

TEST(LoadProjectState, ProgressAndClosingFollowTheMessages) {
  struct Step {
    intptr_t done, total;
    int percent;
  };
  TLoadProjectState state;
  for (const Step& s : {Step{5, 100, 5}, Step{1, 3, 33}, Step{7, 0, 33}, Step{150, 100, 100}, Step{-4, 100, 0}}) {
    state.OnProgress(s.done, s.total);
    EXPECT_EQ(state.Percent(), s.percent) << s.done << "/" << s.total;
  }
  EXPECT_FALSE(state.Closed());
  state.OnDone();
  EXPECT_EQ(state.ModalResult(), 1);
  state.OnCancel(nullptr);  // too late: the dialog has closed
  EXPECT_EQ(state.ModalResult(), 1);

  TLoadProjectState cancelled;
  cancelled.OnCancel(nullptr);
  cancelled.OnDone();  // a completion after the cancel changes nothing
  EXPECT_EQ(cancelled.ModalResult(), 2);
  TLoadProjectState failed;
  failed.OnFailed();
  EXPECT_EQ(failed.ModalResult(), 2);
}

TEST_F(LoadProjectThreadTest, TheUserIsToldWhyNothingWasLoaded) {
  InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  const fs::path bad = dir_ / "bad.vq";
  WriteFile(bad, "no project");
  std::unique_ptr<TLoadProjectThread> thread;
  Load(bad, -1, thread);
  EXPECT_EQ(TLoadProjectState::Report(TLoadProjectState::Outcome(*thread)), 2);

  Load(SaveThreePages(), 10, thread);
  EXPECT_EQ(TLoadProjectState::Report(TLoadProjectState::Outcome(*thread)), 2);

  const auto shown = ui.Messages();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].caption, "Error");
  EXPECT_EQ(shown[0].icon, platform::MessageIcon::Error);
  EXPECT_EQ(shown[0].text.rfind("The project \"" + S(bad) + "\" could not be opened; nothing was loaded.\n\n", 0), 0u)
      << shown[0].text;
  EXPECT_GT(shown[0].text.size(), 80u + S(bad).size());  // the reason follows
  EXPECT_EQ(shown[1].caption, "Information");
  EXPECT_EQ(shown[1].text, "Opening the project \"" + S(dir_ / "three.vq") + "\" was cancelled; nothing was loaded.");
}

}  // namespace
