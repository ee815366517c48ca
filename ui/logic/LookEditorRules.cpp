#include "ui/logic/LookEditorRules.h"

#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathConfig.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/user_folders.h"

bool RestrictedHandlerAsksHint(TControlKind sender, bool customizeSheetActive) {
  return customizeSheetActive && sender == TControlKind::Other;
}

bool ApplyHintShown(bool switchedOff, bool designTabActive, bool customizeSheetActive) {
  return !switchedOff && designTabActive && customizeSheetActive;
}

void LoadLookControls(ILookControlLoaders& Loaders) {
  Loaders.LoadTitleControls();
  Loaders.LoadBackgroundControls();
  Loaders.LoadMainSettingControls();
  Loaders.LoadNavBarControls();
  Loaders.LoadButtonVisibilityControls();
  Loaders.SelectButtonStyleThumb();
  Loaders.SelectLayoutThumb();
  Loaders.SelectPreloaderThumb();
  Loaders.LoadPaginationControls();
  Loaders.LoadLogoControls();
  Loaders.LoadZoomControls();
  Loaders.StoreAutoPlayControls();
  Loaders.LoadReflectionControls();
  Loaders.LoadSoundControls();
  Loaders.LoadBookmarkControls();
}

std::vector<TLayoutAdjustment> LayoutForUILanguage(const std::string& LanguageId) {
  using P = TLayoutAdjustment::Property;
  static const char* const kAddElementButtons[] = {"BtnAddHyperLink", "BtnAddText",  "BtnAddImg", "BtnAddArea",
                                                   "BtnAddSWF",       "BtnAddVideo", "BtnAddYTB", "BtnAddSound"};
  std::vector<TLayoutAdjustment> out;
  if (LanguageId == "2") {
    out = {{"BtnAddFile", P::Margin, 84}, {"btnPage", P::Margin, 72},       {"BtnDesign", P::Margin, 67},
           {"btnPublish", P::Margin, 82}, {"BtnDeleteFile", P::Margin, 50}, {"BtnStart", P::FontSize, 16}};
    for (const char* button : kAddElementButtons) out.push_back({button, P::FontSize, 10});
    out.push_back({"CbxKey", P::Width, 180});
  } else if (LanguageId == "3") {
    out = {{"btnPublish", P::Margin, 84},
           {"BtnAddFile", P::Margin, 95},
           {"BtnPublishScreenSaver", P::Margin, 70},
           {"BtnStart", P::Margin, 65}};
    for (const char* button : kAddElementButtons) out.push_back({button, P::FontSize, 9});
    out.push_back({"BtnPublishScreenSaver", P::FontSize, 9});
    out.push_back({"BtnStart", P::FontSize, 18});
    out.push_back({"CbxKey", P::Width, 185});
    out.push_back({"CbxBackgroundSound", P::Width, 190});
    out.push_back({"CbxPagination", P::Width, 90});
  }
  return out;
}

std::string EnsureDefaultOutputFolder() {
  std::string folder = PathConfig ? PathConfig->OutputPath : std::string();
  if (folder.empty() || !platform::DirectoryExists(platform::ToNativePath(folder))) {
    const std::filesystem::path documents = platform::UserFolder(platform::UserFolderKind::Documents);
    folder = (documents / "Vemra" / "Vemra Output").string();
    try {
      SavePathConfigValue("OutputPath", folder);
    } catch (const std::exception& error) {
      WriteLog("[InitDesignPanels]: Error: " + std::string(error.what()));
    }
    try {
      platform::ForceDirectories(platform::ToNativePath(folder));
    } catch (const std::exception& error) {
      WriteLog("[InitDesignPanels]: Error: " + std::string(error.what()));
    }
  }
  return folder;
}

std::string DialogIconFile() { return BaseFolder + "skin\\en\\common\\qbm.ico"; }

void InitDesignPanels(IDesignPanels& Panels, const TQBProject& Project, const std::string& UILanguageId) {
  const std::string icon = DialogIconFile();
  if (!platform::FileExists(platform::ToNativePath(icon))) Panels.SaveDialogIcon(icon);
  Panels.SetDesignSheet(TDesignSheet::Viewer);
  Panels.LoadBookLanguages();
  Panels.AdjustLayoutForUILanguage(LayoutForUILanguage(UILanguageId));
  Panels.OpenMainSettingsGroup();
  Panels.ShowOutputPath(EnsureDefaultOutputFolder());
  Panels.FillPictureLists();
  Panels.PrepareOutlineTree();
  Panels.ShowStageSize(Project.swfwd, Project.swfht);
}

void ResetDesignPanels(IDesignPanels& Panels, const TQBProject& Project, const std::string& UILanguageId) {
  Panels.ClearDesignState();
  InitDesignPanels(Panels, Project, UILanguageId);
  Panels.ResetLayoutFile();
  Panels.SelectDefaultTheme();
}
