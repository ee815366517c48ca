// The project-load dialog's rules without any window: the bar and the closing follow the worker's
// messages, and once the worker has ended the user is told what the load came to.
#include <gtest/gtest.h>

#include "books/saved_projects.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectThread.h"
#include "test_env.h"
#include "ui/logic/LoadProjectState.h"

namespace fs = std::filesystem;
using testenv::WriteFile;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

class LoadProjectStateTest : public testbooks::LoadFixture {
 protected:
  // Runs the worker to its end while this thread plays the dialog, which cancels when the worker
  // reports `cancelAt` (-1: never).
  std::unique_ptr<TLoadProjectThread> Load(const fs::path& file, int cancelAt) {
    std::unique_ptr<TLoadProjectThread> thread;
    testbooks::LoadOnThisThread(file, cancelAt, current_, currentBook_, thread);
    return thread;
  }
};

TEST_F(LoadProjectStateTest, ALoadedProjectComesToOneWithNothingToTell) {
  const std::unique_ptr<TLoadProjectThread> thread = Load(SaveThreePages(), -1);
  ASSERT_TRUE(thread->Loaded());
  const TLoadProjectState::TOutcome outcome = TLoadProjectState::Outcome(*thread);
  EXPECT_EQ(outcome.result, 1);
  EXPECT_EQ(outcome.message, "");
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

TEST_F(LoadProjectStateTest, TheUserIsToldWhyNothingWasLoaded) {
  InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  const fs::path bad = dir_ / "bad.vq";
  WriteFile(bad, "no project");
  EXPECT_EQ(TLoadProjectState::Report(TLoadProjectState::Outcome(*Load(bad, -1))), 2);
  EXPECT_EQ(TLoadProjectState::Report(TLoadProjectState::Outcome(*Load(SaveThreePages(), 10))), 2);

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
