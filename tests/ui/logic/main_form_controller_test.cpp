#include "ui/logic/MainFormController.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "model/FlashParamMerger.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "model/uPathGetter.h"
#include "platform/program_folder.h"
#include "platform/ui_services.h"
#include "recording_movie_host.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

class TRecordingView : public IMainFormView {
 public:
  void LoadWindowIcon(const fs::path& iconFile) override {
    calls.push_back("LoadWindowIcon " + iconFile.filename().string());
  }
  void RunResize() override { calls.push_back("RunResize"); }
  void ScreenSize(int& width, int& height) const override {
    width = screenWidth;
    height = screenHeight;
  }
  void SetWindowSize(int width, int height) override {
    calls.push_back("SetWindowSize " + std::to_string(width) + "x" + std::to_string(height));
  }
  void SetTitleText(const std::string& title) override { calls.push_back("SetTitleText " + title); }
  void SetChangeHintSuppressed(bool suppressed) override {
    calls.push_back(std::string("SetChangeHintSuppressed ") + (suppressed ? "1" : "0"));
  }
  void StartUpdateCheck() override {
    // The working folder and data.cfg are ready before the update check starts.
    calls.push_back(
        std::string("StartUpdateCheck") + (PathConfig ? " config" : "") +
        (fs::is_directory(platform::ProgramFolder() / "Temp" / "files" / "res" / "languages") ? " work" : ""));
  }
  void FreeUpdateWindow() override { calls.push_back("FreeUpdateWindow"); }
  IMovieHost* PreviewMovie() override { return &preview; }
  void FitPageEditor() override { calls.push_back("FitPageEditor"); }
  void ResetDesignPanels() override { calls.push_back("ResetDesignPanels"); }
  void RefreshFromProject() override { calls.push_back("RefreshFromProject"); }
  void CopyVideoSkin() override { calls.push_back("CopyVideoSkin"); }
  void FreeLanguageEditor() override { calls.push_back("FreeLanguageEditor"); }
  void FreeNavBarItems() override { calls.push_back("FreeNavBarItems"); }

  int screenWidth = 1920, screenHeight = 1080;
  std::vector<std::string> calls;
  TRecordingMovieHost preview;
};

class TFakeCommands : public IProjectFileCommands {
 public:
  enum class Outcome { Saved, Cancelled, Failed, Raises };
  explicit TFakeCommands(Outcome outcome = Outcome::Saved) : outcome_(outcome) {}
  bool Save() override {
    ++saves;
    if (outcome_ == Outcome::Raises) throw std::runtime_error("disk full");
    return outcome_ == Outcome::Saved;
  }
  void Open(const std::string& file) override { opened.push_back(file); }
  bool New() override {
    ++news;
    return newAnswer;
  }
  int saves = 0;
  int news = 0;
  bool newAnswer = true;
  std::vector<std::string> opened;

 private:
  Outcome outcome_;
};

class MainFormControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeAppLog();
    InitializePathGetter();
    fs::create_directories(platform::ProgramFolder() / "UILanguages");
    fs::copy(testenv::SourceDir() / "UILanguages", platform::ProgramFolder() / "UILanguages",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    InitializeUILanguage(UILanguageIndexFile());
  }
  void TearDown() override {
    FreePathConfig();
    FinalizeUILanguage();
    FinalizePathGetter();
    FinalizeAppLog();
  }
  fs::path Home() const { return platform::ProgramFolder(); }
};

}  // namespace

TEST_F(MainFormControllerTest, CreateMakesTheBookAndProjectWithChapterZero) {
  TRecordingView view;
  TMainFormController controller(view);
  controller.FormCreate();
  ASSERT_TRUE(controller.HasModels());
  TMChapter* chapter = &controller.CurrentChapter();
  EXPECT_EQ(controller.Book().Chapters().Count(), 1);
  EXPECT_EQ(chapter, controller.Book().Chapters().GetItem(0));
  EXPECT_TRUE(controller.Project().ProjectFile().empty());
}

TEST_F(MainFormControllerTest, ShowRunsItsStepsInOrder) {
  // A leftover working folder from an earlier run goes completely.
  testenv::WriteFile(Home() / "Temp" / "files" / "res" / "pages" / "old.jpg", "old");
  testenv::WriteFile(Home() / "Temp" / "stray.txt", "old");
  TRecordingView view;
  view.screenWidth = 1921;
  view.screenHeight = 1081;
  TMainFormController controller(view);
  controller.FormCreate();
  controller.SetModified(true);
  controller.FormShow();
  const std::vector<std::string> expected = {
      "LoadWindowIcon qbm.ico",      "RunResize",          "SetWindowSize 1729x973", "FitPageEditor",
      "ResetDesignPanels",           "RefreshFromProject", "CopyVideoSkin",          "SetTitleText Vemra Pro",
      "StartUpdateCheck config work"};
  EXPECT_EQ(view.calls, expected);
  EXPECT_FALSE(controller.Modified());
  EXPECT_TRUE(controller.PreviewStale());
  EXPECT_FALSE(fs::exists(Home() / "Temp" / "stray.txt"));
  EXPECT_FALSE(fs::exists(Home() / "Temp" / "files" / "res" / "pages" / "old.jpg"));
  EXPECT_TRUE(fs::is_directory(Home() / "Temp" / "files" / "res" / "thumbnails"));
  // A missing config.cfg is made with the hint on; a missing data.cfg with its defaults.
  EXPECT_TRUE(IniReadBool((Home() / "config.cfg").string(), "config", "ShowChangeHint", false));
  EXPECT_TRUE(fs::exists(Home() / "data.cfg"));
  controller.FormShow();  // once only
  EXPECT_EQ(view.calls.size(), expected.size());
}

TEST_F(MainFormControllerTest, ChangeHintSettingFromConfigFile) {
  struct Case {
    const char* file;
    const char* expectedCall;  // nullptr: the hint keeps its default
  };
  const Case cases[] = {
      {"[config]\r\nShowChangeHint=False\r\n", "SetChangeHintSuppressed 1"},
      {"[config]\r\nShowChangeHint=True\r\n", "SetChangeHintSuppressed 0"},
      {"[config]\r\n", "SetChangeHintSuppressed 0"},
  };
  for (const Case& c : cases) {
    testenv::WriteFile(Home() / "config.cfg", c.file);
    TRecordingView view;
    TMainFormController controller(view);
    controller.FormCreate();
    controller.FormShow();
    EXPECT_NE(std::find(view.calls.begin(), view.calls.end(), c.expectedCall), view.calls.end()) << c.file;
  }
}

TEST_F(MainFormControllerTest, CloseQuestionTable) {
  using Save = TFakeCommands::Outcome;
  struct Case {
    const char* what;
    bool modified;
    int answer;  // 0: no question expected
    Save save;
    bool closes;
    int saves;
  };
  const Case cases[] = {
      {"nothing changed", false, 0, Save::Saved, true, 0},
      {"No closes without saving", true, platform::kIdNo, Save::Saved, true, 0},
      {"Yes saves, then closes", true, platform::kIdYes, Save::Saved, true, 1},
      {"Yes, save cancelled", true, platform::kIdYes, Save::Cancelled, false, 1},
      {"Yes, save failed", true, platform::kIdYes, Save::Failed, false, 1},
      {"Yes, save raised", true, platform::kIdYes, Save::Raises, false, 1},
      {"Cancel keeps the window", true, platform::kIdCancel, Save::Saved, false, 0},
  };
  for (const Case& c : cases) {
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    if (c.answer) ui.QueueMessageResult(c.answer);
    TRecordingView view;
    TFakeCommands commands(c.save);
    TMainFormController controller(view);
    controller.FormCreate();
    controller.SetProjectCommands(&commands);
    controller.SetModified(c.modified);
    EXPECT_EQ(controller.FormCloseQuery(), c.closes) << c.what;
    EXPECT_EQ(commands.saves, c.saves) << c.what;
    EXPECT_EQ(controller.Modified(), c.modified) << c.what;
    const auto shown = ui.Messages();
    ASSERT_EQ(shown.size(), c.answer ? 1u : 0u) << c.what;
    if (c.answer) {
      EXPECT_EQ(shown[0].text, "The project has been changed. Save the changes?");
      EXPECT_EQ(shown[0].caption, "Information");
      EXPECT_EQ(shown[0].buttons, platform::MessageButtons::YesNoCancel);
      EXPECT_EQ(shown[0].icon, platform::MessageIcon::Information);
    }
  }
}

TEST_F(MainFormControllerTest, CloseQuestionNamesTheProjectFileAndNeverClosesWithoutASave) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  ui.QueueMessageResult(platform::kIdYes);
  TRecordingView view;
  TMainFormController controller(view);
  controller.FormCreate();
  controller.Project().SetProjectFile("/home/u/My Book.vq");
  controller.SetModified(true);
  // No project commands yet: Yes cannot save, so the window stays.
  EXPECT_FALSE(controller.FormCloseQuery());
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "The project \"/home/u/My Book.vq\" has been changed. Save the changes?");
}

TEST_F(MainFormControllerTest, DestroyFreesEverythingDeletesTheWorkFolderAndDisposesThePreview) {
  TRecordingView view;
  TMainFormController controller(view);
  controller.FormCreate();
  controller.FormShow();
  // The working folder goes before the preview is told: a movie still shown from elsewhere is disposed.
  const fs::path movie = Home() / "res" / "files" / "book.swf";
  testenv::WriteFile(movie, "FWS");
  view.preview.movie = movie.string();
  view.calls.clear();
  controller.FormDestroy();
  EXPECT_EQ(view.calls, (std::vector<std::string>{"FreeLanguageEditor", "FreeUpdateWindow", "FreeNavBarItems"}));
  EXPECT_EQ(view.preview.calls,
            (std::vector<std::string>{"CallFunction " + TFlashParamMerger("dispose").GetXML(), "SetMovie none.swf"}));
  EXPECT_FALSE(controller.HasModels());
  EXPECT_EQ(UILanguage, nullptr);
  EXPECT_EQ(PathConfig, nullptr);
  EXPECT_FALSE(fs::exists(Home() / "Temp"));
}

TEST_F(MainFormControllerTest, APreviewWithoutAMovieFileIsNotToldToDispose) {
  TRecordingMovieHost preview;
  preview.movie = (Home() / "missing.swf").string();
  DisposePreview(preview);
  EXPECT_TRUE(preview.calls.empty());
}

TEST_F(MainFormControllerTest, TheFirstArgumentGoesToTheProjectOpen) {
  TRecordingView view;
  TMainFormController controller(view);
  controller.FormCreate();
  controller.HandleCommandLine({"/home/u/some.vq"});  // no project commands yet: logged only
  TFakeCommands commands;
  controller.SetProjectCommands(&commands);
  controller.HandleCommandLine({});
  controller.HandleCommandLine({"/home/u/a.vq", "/home/u/b.vq"});
  EXPECT_EQ(commands.opened, std::vector<std::string>{"/home/u/a.vq"});
  const std::string log = testenv::ReadFile(Home() / "Log" / "log1.txt");
  EXPECT_NE(log.find("[MainForm.CommandLine]: open /home/u/some.vq"), std::string::npos) << log;
  EXPECT_NE(log.find("[MainForm.CommandLine]: ignored: /home/u/b.vq"), std::string::npos) << log;
}

// A PDF is no project: it starts a new project and goes to the import, unless the user keeps the
// project open now (Cancel in the question about unsaved changes).
TEST_F(MainFormControllerTest, APdfStartsANewProjectWithItsImport) {
  struct TFakeImport : IFileImport {
    std::vector<std::vector<std::string>> imports;
    bool ImportChosen(const std::vector<std::string>& Files) override {
      imports.push_back(Files);
      return true;
    }
  };
  TRecordingView view;
  TMainFormController controller(view);
  controller.FormCreate();
  TFakeCommands commands;
  TFakeImport import;
  controller.SetProjectCommands(&commands);
  controller.HandleCommandLine({"/home/u/Report.PDF"});  // no import yet: logged only
  EXPECT_EQ(commands.news, 0);
  controller.SetFileImport(&import);
  controller.HandleCommandLine({"/home/u/Report.PDF", "/home/u/b.vq"});
  commands.newAnswer = false;
  controller.HandleCommandLine({"/home/u/kept.pdf"});
  EXPECT_EQ(commands.news, 2);
  EXPECT_TRUE(commands.opened.empty());
  EXPECT_EQ(import.imports, std::vector<std::vector<std::string>>{{"/home/u/Report.PDF"}});
  const std::string log = testenv::ReadFile(Home() / "Log" / "log1.txt");
  EXPECT_NE(log.find("[MainForm.CommandLine]: import /home/u/Report.PDF"), std::string::npos) << log;
}
