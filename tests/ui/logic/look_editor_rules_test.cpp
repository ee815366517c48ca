// The look editor's frame: the apply-hint table, the loaders' order, the panels' set-up and the
// layout per UI language.
#include "ui/logic/LookEditorRules.h"

#include <gtest/gtest.h>

#include "model/QBProjects.h"
#include "model/uPathConfig.h"
#include "platform/files.h"
#include "program_folder.h"
#include "test_env.h"
#include "ui/logic/MakerConfig.h"

namespace fs = std::filesystem;

namespace {

TEST(LookEditorRules, ApplyHintTable) {
  const struct {
    TControlKind sender;
    bool customize;
    bool asks;
  } restricted[] = {
      {TControlKind::Other, true, true},     {TControlKind::SpinEdit, true, false},
      {TControlKind::TrackBar, true, false}, {TControlKind::TextEdit, true, false},
      {TControlKind::Other, false, false},   {TControlKind::SpinEdit, false, false},
  };
  for (const auto& c : restricted) EXPECT_EQ(RestrictedHandlerAsksHint(c.sender, c.customize), c.asks);

  const struct {
    bool off, design, customize, shown;
  } shown[] = {
      {false, true, true, true},   {true, true, true, false},    {false, false, true, false},
      {false, true, false, false}, {false, false, false, false},
  };
  for (const auto& c : shown) EXPECT_EQ(ApplyHintShown(c.off, c.design, c.customize), c.shown);
}

class RecordingLoaders : public ILookControlLoaders {
 public:
  std::vector<std::string> calls;
#define TL_RECORD(name) \
  void name() override { calls.push_back(#name); }
  TL_RECORD(LoadTitleControls)
  TL_RECORD(LoadBackgroundControls)
  TL_RECORD(LoadMainSettingControls)
  TL_RECORD(LoadNavBarControls)
  TL_RECORD(LoadButtonVisibilityControls)
  TL_RECORD(SelectButtonStyleThumb)
  TL_RECORD(SelectLayoutThumb)
  TL_RECORD(SelectPreloaderThumb)
  TL_RECORD(LoadPaginationControls)
  TL_RECORD(LoadLogoControls)
  TL_RECORD(LoadZoomControls)
  TL_RECORD(StoreAutoPlayControls)
  TL_RECORD(LoadReflectionControls)
  TL_RECORD(LoadSoundControls)
  TL_RECORD(LoadBookmarkControls)
#undef TL_RECORD
};

TEST(LookEditorRules, LoadersRunInOrder) {
  RecordingLoaders loaders;
  LoadLookControls(loaders);
  EXPECT_EQ(loaders.calls,
            (std::vector<std::string>{"LoadTitleControls", "LoadBackgroundControls", "LoadMainSettingControls",
                                      "LoadNavBarControls", "LoadButtonVisibilityControls", "SelectButtonStyleThumb",
                                      "SelectLayoutThumb", "SelectPreloaderThumb", "LoadPaginationControls",
                                      "LoadLogoControls", "LoadZoomControls", "StoreAutoPlayControls",
                                      "LoadReflectionControls", "LoadSoundControls", "LoadBookmarkControls"}));
}

class RecordingPanels : public IDesignPanels {
 public:
  std::vector<std::string> calls;
  std::string output;
  std::vector<TLayoutAdjustment> layout;
  void ClearDesignState() override { calls.push_back("Clear"); }
  void SaveDialogIcon(const std::string&) override { calls.push_back("SaveDialogIcon"); }
  void SetDesignSheet(TDesignSheet sheet) override {
    calls.push_back(sheet == TDesignSheet::Viewer ? "Sheet Viewer" : "Sheet other");
  }
  void LoadBookLanguages() override { calls.push_back("LoadBookLanguages"); }
  void AdjustLayoutForUILanguage(const std::vector<TLayoutAdjustment>& a) override {
    layout = a;
    calls.push_back("Adjust");
  }
  void OpenMainSettingsGroup() override { calls.push_back("OpenMainSettings"); }
  void ShowOutputPath(const std::string& path) override {
    output = path;
    calls.push_back("ShowOutputPath");
  }
  void FillPictureLists() override { calls.push_back("FillPictureLists"); }
  void PrepareOutlineTree() override { calls.push_back("PrepareOutlineTree"); }
  void ShowStageSize(int w, int h) override { calls.push_back("Stage " + std::to_string(w) + "x" + std::to_string(h)); }
  void ResetLayoutFile() override { calls.push_back("ResetLayoutFile"); }
  void SelectDefaultTheme() override { calls.push_back("SelectDefaultTheme"); }
};

TEST(LookEditorRules, ResetRunsTheStepsAndMakesTheOutputFolder) {
  logictest::MakeProgramFolder();
  const testenv::TempDir documents;
  const testenv::TempDir config;
  testenv::WriteFile(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"" + documents.path().string() + "\"\n");
  setenv("XDG_CONFIG_HOME", config.path().c_str(), 1);
  LoadPathConfig();
  PathConfig->OutputPath = (documents.path() / "gone").string();
  TQBProject project;
  project.swfwd = 1000;
  project.swfht = 700;
  RecordingPanels panels;
  ResetDesignPanels(panels, project, "1");
  EXPECT_EQ(panels.calls,
            (std::vector<std::string>{"Clear", "SaveDialogIcon", "Sheet Viewer", "LoadBookLanguages", "Adjust",
                                      "OpenMainSettings", "ShowOutputPath", "FillPictureLists", "PrepareOutlineTree",
                                      "Stage 1000x700", "ResetLayoutFile", "SelectDefaultTheme"}));
  EXPECT_TRUE(panels.layout.empty());  // id "1": only the mobile label moves
  const fs::path output = documents.path() / "Vemra" / "Vemra Output";
  EXPECT_EQ(panels.output, output.string());
  EXPECT_TRUE(fs::is_directory(output));  // made with its missing parent
  EXPECT_EQ(PathConfig->OutputPath, output.string());
  unsetenv("XDG_CONFIG_HOME");
}

TEST(LookEditorRules, ExistingOutputFolderIsKept) {
  logictest::MakeProgramFolder();
  const testenv::TempDir folder;
  LoadPathConfig();
  PathConfig->OutputPath = folder.path().string();
  EXPECT_EQ(EnsureDefaultOutputFolder(), folder.path().string());
}

TEST(LookEditorRules, LayoutPerUILanguage) {
  using P = TLayoutAdjustment::Property;
  const std::vector<TLayoutAdjustment> two = LayoutForUILanguage("2");
  ASSERT_EQ(two.size(), 15u);
  EXPECT_EQ(two[0], (TLayoutAdjustment{"BtnAddFile", P::Margin, 84}));
  EXPECT_EQ(two[5], (TLayoutAdjustment{"BtnStart", P::FontSize, 16}));
  EXPECT_EQ(two.back(), (TLayoutAdjustment{"CbxKey", P::Width, 180}));
  const std::vector<TLayoutAdjustment> three = LayoutForUILanguage("3");
  ASSERT_EQ(three.size(), 17u);
  EXPECT_EQ(three[2], (TLayoutAdjustment{"BtnPublishScreenSaver", P::Margin, 70}));
  EXPECT_EQ(three.back(), (TLayoutAdjustment{"CbxPagination", P::Width, 90}));
  EXPECT_TRUE(LayoutForUILanguage("1").empty());
  EXPECT_TRUE(LayoutForUILanguage("").empty());
}

}  // namespace

namespace {

TEST(LookEditorRules, ResourcesPageIsASetting) {
  logictest::MakeProgramFolder();
  fs::remove(ConfigFile());
  const std::string fallback = ResourcesPageAddress();
  EXPECT_TRUE(fallback.starts_with("https://")) << fallback;
  EXPECT_TRUE(fallback.ends_with("/resources.html")) << fallback;
  testenv::WriteFile(ConfigFile(), "[site]\r\nResourcesURL=https://mirror.example.net/res.html\r\n");
  EXPECT_EQ(ResourcesPageAddress(), "https://mirror.example.net/res.html");
  fs::remove(ConfigFile());
}

}  // namespace
