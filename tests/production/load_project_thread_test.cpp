// The project-load worker, without any window: a saved project loads into
// the caller's objects; a cancel or a file that is no project leaves them exactly as they were.
#include <gtest/gtest.h>

#include <unistd.h>

#include "books/saved_projects.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectThread.h"
#include "test_env.h"

namespace fs = std::filesystem;
using testbooks::OpenHandlesTo;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

class LoadProjectThreadTest : public testbooks::LoadFixture {
 protected:
  using Run = testbooks::TLoadRun;
  // Runs the worker to its end while this thread plays the dialog; cancelAt: the progress value at
  // which the dialog cancels (-1: never).
  Run Load(const fs::path& file, int cancelAt, std::unique_ptr<TLoadProjectThread>& thread) {
    return testbooks::LoadOnThisThread(file, cancelAt, current_, currentBook_, thread);
  }
};

TEST_F(LoadProjectThreadTest, ASavedProjectLoadsIntoTheCallersObjects) {
  const fs::path file = SaveThreePages();
  std::unique_ptr<TLoadProjectThread> thread;
  const Run run = Load(file, -1, thread);
  EXPECT_EQ(run.progress, (std::vector<int>{5, 10, 40, 70, 100}));
  EXPECT_TRUE(run.done);
  EXPECT_EQ(run.failed, "");
  ASSERT_TRUE(thread->Loaded());
  EXPECT_EQ(OpenHandlesTo(file), 0);

  // The objects are what the reader makes of the file, with the page texts in the working book.
  testbooks::ExpectHoldsThreePages(file, current_, currentBook_);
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
    EXPECT_EQ(testbooks::BookXml(currentBook_), beforeBook_);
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
  EXPECT_EQ(testbooks::BookXml(currentBook_), beforeBook_);
  EXPECT_EQ(OpenHandlesTo(file), 0);
  EXPECT_TRUE(fs::remove(file));
  EXPECT_NE(ReadFile(AppLog->FileName()).find("[LoadProject]: Error: "), std::string::npos);
}

}  // namespace
