// The publish sheet's rules: modes, the proposed output name, the Start button and its after-steps.
#include "ui/logic/PublishStart.h"

#include <gtest/gtest.h>

#include "model/NymUtils.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "program_folder.h"
#include "quiet_main_view.h"
#include "test_env.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/WorkFolder.h"

#include <algorithm>

namespace fs = std::filesystem;

namespace {

// Publishes nothing but an ".exe" in the output directory, remembering whether PublishAsApp was on.
class TPublishView : public IPublishView {
 public:
  void ShowWait(bool) override {}
  TRebuildState RebuildState() override { return {}; }
  // Stands in for the publish run. PublishAsApp is noted here because StartPublish has switched it
  // off again by the time it returns. The file goes to Folder/Name/Name.exe, where the after-steps
  // find it.
  int ShowPublishForm(const std::string& Folder, const std::string& Name, int Mode) override {
    appDuringPublish = PublishAsApp;
    mode = Mode;
    testenv::WriteFile(fs::path(Folder) / Name / (Name + ".exe"), "player");
    return result;
  }
  void ShowPublishEnd(const std::string&, const std::string&, int, int, int) override { ended = true; }
  int result = 1;
  // OutputMode gives 0 to 3 for the types tested here, so a value still at -1 means that the
  // publish form was never reached.
  int mode = -1;
  bool appDuringPublish = false;
  bool ended = false;
};

}  // namespace

TEST(PublishStart, ModesAndNames) {
  EXPECT_EQ(OutputMode(TOutputType::HTML), 0);
  EXPECT_EQ(OutputMode(TOutputType::ZIP), 1);
  EXPECT_EQ(OutputMode(TOutputType::EXE), 2);
  // A screen saver shares mode 2 with the EXE, and Mobile shares 0 with HTML, so the mode alone
  // does not tell the types apart.
  EXPECT_EQ(OutputMode(TOutputType::ScreenSaver), 2);
  EXPECT_EQ(OutputMode(TOutputType::APP), 3);
  EXPECT_EQ(OutputMode(TOutputType::Mobile), 0);

  const fs::path out = testenv::Home() / "out";
  fs::remove_all(out);
  fs::create_directories(out / "magazine1");
  fs::create_directories(out / "magazine2");
  // A free name is kept as it is. A taken or empty one is replaced by "magazine" and a number: 1
  // and 2 exist here, so both calls give magazine3.
  EXPECT_EQ(SuggestOutputName(out.string(), "mine"), "mine");
  EXPECT_EQ(SuggestOutputName(out.string(), "magazine1"), "magazine3");
  EXPECT_EQ(SuggestOutputName(out.string(), ""), "magazine3");
}

TEST(PublishStart, StartRunsTheStepsOfEachType) {
  logictest::MakeProgramFolder();
  ResetWorkFolder();
  CopyEngineFiles();
  TQuietMainView mainView;
  TMainFormController controller(mainView);
  controller.FormCreate();
  ::InitNewBook(controller.Book());
  const fs::path out = testenv::Home() / "published";
  const fs::path system = testenv::Home() / "system";
  // This setting outlives the test, so it is put back at the end.
  SetSystemFolder(system.string());
  // A Flash Player's settings folder: only then is the trust file written.
  fs::create_directories(system / "Macromed" / "Flash");
  // The program's icon, which autorun.inf names.
  testenv::WriteFile(platform::ToNativePath(GetAppIconPath(true)), "icon");
  // Each row lists what must be in the output folder afterwards. The view always writes b.exe: APP
  // and HTML leave it alone, EXE adds autorun.inf and the icon, and ScreenSaver ends with b.scr in
  // its place. Only APP publishes with PublishAsApp on.
  const struct {
    TOutputType type;
    bool app;
    std::vector<std::string> files;
  } cases[] = {
      {TOutputType::APP, true, {"b.exe"}},
      {TOutputType::HTML, false, {"b.exe"}},
      {TOutputType::EXE, false, {"autorun.inf", "b.exe", "ico.ico"}},
      {TOutputType::ScreenSaver, false, {"b.scr"}},
  };
  for (const auto& c : cases) {
    // Cleared for each type, or files of the row before, such as autorun.inf, would show up in the
    // listing.
    fs::remove_all(out);
    TPublishView view;
    TPublishRequest request;
    request.Type = c.type;
    request.Folder = out.string();
    request.Name = "b";
    StartPublish(controller, view, request);
    EXPECT_EQ(view.appDuringPublish, c.app);
    // The flag is global and must be off again, or the next publish would run as an app too.
    EXPECT_FALSE(PublishAsApp);
    EXPECT_EQ(view.mode, OutputMode(c.type));
    EXPECT_TRUE(view.ended);
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(out / "b")) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.files);
  }
  EXPECT_TRUE(fs::exists(system / "Macromed" / "Flash" / "FlashPlayerTrust" / "dorvane.cfg"));
  SetSystemFolder("");
}

TEST(PublishStart, WithoutAFlashPlayerNoTrustFileIsWritten) {
  logictest::MakeProgramFolder();
  ResetWorkFolder();
  CopyEngineFiles();
  TQuietMainView mainView;
  TMainFormController controller(mainView);
  controller.FormCreate();
  ::InitNewBook(controller.Book());
  // No Macromed/Flash folder is made here. StartPublish must neither create one nor stop for lack
  // of it: the end sheet still appears.
  const fs::path system = testenv::Home() / "system";
  SetSystemFolder(system.string());
  TPublishView view;
  TPublishRequest request;
  request.Type = TOutputType::HTML;
  request.Folder = (testenv::Home() / "published").string();
  request.Name = "b";
  StartPublish(controller, view, request);
  EXPECT_TRUE(view.ended);
  EXPECT_FALSE(fs::exists(system / "Macromed"));
  SetSystemFolder("");
}

TEST(PublishStart, AnOutputThatCannotBeMadeStops) {
  logictest::MakeProgramFolder();
  platform::ScriptedUi ui;
  platform::UiServices* previous = platform::SetUi(&ui);
  TQuietMainView mainView;
  TMainFormController controller(mainView);
  controller.FormCreate();
  // A plain file used as the output folder: no subfolder can be created below it, so StartPublish
  // returns 0 before it calls the view.
  const fs::path file = testenv::Home() / "a-file";
  testenv::WriteFile(file, "x");
  TPublishView view;
  TPublishRequest request;
  request.Folder = file.string();
  request.Name = "b";
  EXPECT_EQ(StartPublish(controller, view, request), 0);
  EXPECT_EQ(view.mode, -1);
  EXPECT_EQ(ui.Messages().size(), 2u);
  // Compared letter by letter with the logged line, so this text and the message must change
  // together.
  EXPECT_NE(logictest::LogText().find("Ourput Dir \""), std::string::npos);
  // Put back before the local ui goes out of scope, as the global pointer would otherwise refer to
  // a destroyed object.
  platform::SetUi(previous);
}
