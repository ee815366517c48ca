// The "Publish" dialog's handling of the run's progress messages (offscreen).
#include <gtest/gtest.h>

#include <QProgressBar>

#include "model/AppMessages.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/messages.h"
#include "platform/ui_services.h"
#include "qt_test_app.h"
#include "test_env.h"
#include "ui/frmPublish.h"

namespace {

TEST(PublishFormTest, ProgressIsCappedAndSaveProgressStopsAt99) {
  TestApp();
  TQBProject project;
  TMBook book;
  auto form = TBaseForm::Create<TPublishForm>(project, book, "/tmp", "x", 0);
  EXPECT_EQ(form->size(), QSize(396, 145));
  const auto target = form->Handle();
  struct Case {
    int w, l, percent;
  };
  // The first number counts from zero, so the bar shows (w + 1) * 100 / l, rounded down and capped
  // at 100: 0 of 14 gives 7, 12 of 122 gives 10 (from 10.6), and 13 of 13 would be 107 without the
  // cap.
  for (const Case& c : {Case{0, 14, 7}, Case{13, 14, 100}, Case{13, 13, 100}, Case{12, 122, 10}}) {
    platform::Send(target, CM_PUBLISH_PROGRESS, c.w, c.l);
    EXPECT_EQ(c.percent, form->PbProgress->value()) << c.w << "/" << c.l;
  }
  // Puts the bar at 97, close enough to the end that five save messages run into the limit of 99.
  platform::Send(target, CM_PUBLISH_PROGRESS, 96, 100);
  for (int i = 0; i < 5; ++i) platform::Send(target, WM_SAVE_PROGRESS, i, 0);
  EXPECT_EQ(99, form->PbProgress->value());
}

TEST(PublishFormTest, AFailedRunClosesTheDialogAndTellsTheUser) {
  TestApp();
  StageSkinIntoHome();
  InitializePathGetter();
  InitializeAppLog();
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  TQBProject project;
  TMBook book;
  testenv::TempDir out;
  // A name that could leave the chosen folder is refused by the run.
  EXPECT_EQ(2, ShowPublishForm(project, book, out.path().string(), "../escape", 0));
  // Has to stop the test here, since back() on an empty list is undefined.
  ASSERT_FALSE(ui.Messages().empty());
  // rfind from position 0 can match only at the very start, so this checks the prefix and leaves
  // the reason after it open.
  EXPECT_EQ(0u, ui.Messages().back().text.rfind("Publishing failed: ", 0));
}

}  // namespace
