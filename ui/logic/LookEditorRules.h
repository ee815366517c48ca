#pragma once
// The frame the look editor's panels share, without Qt: the order in which the panels are loaded from
// the models, when a change shows the apply hint, what happens when the panels are set up for a new
// project, the layout adjustments per UI language and the default output folder.
#include <string>
#include <vector>

class TQBProject;

enum class TDesignSheet { Viewer, Customize, Language };

// The kind of control that fired a change handler: typing and dragging raise no hint.
enum class TControlKind { Other, SpinEdit, TrackBar, TextEdit };

// Whether a handler that is restricted (OnMainSettingChange, OnNavBarChange, CbxLogoClick,
// EdtZoomChange) asks for the apply hint: only on the advanced settings sheet and not for a spin edit,
// a track bar or a text edit. The other handlers always ask.
bool RestrictedHandlerAsksHint(TControlKind sender, bool customizeSheetActive);
// Whether the hint is shown when asked: not switched off, the design tab and the advanced settings
// sheet active.
bool ApplyHintShown(bool switchedOff, bool designTabActive, bool customizeSheetActive);

// The loaders of the advanced settings, one for each group of controls, in the order LoadLookControls
// runs them. A panel that is not built yet leaves its loader empty.
class ILookControlLoaders {
 public:
  virtual ~ILookControlLoaders() = default;
  virtual void LoadTitleControls() {}
  virtual void LoadBackgroundControls() {}
  virtual void LoadMainSettingControls() {}
  virtual void LoadNavBarControls() {}
  virtual void LoadButtonVisibilityControls() {}
  virtual void SelectButtonStyleThumb() {}
  virtual void SelectLayoutThumb() {}
  virtual void SelectPreloaderThumb() {}
  virtual void LoadPaginationControls() {}
  virtual void LoadLogoControls() {}
  virtual void LoadZoomControls() {}
  virtual void StoreAutoPlayControls() {}
  virtual void LoadReflectionControls() {}
  virtual void LoadSoundControls() {}
  virtual void LoadBookmarkControls() {}
};
void LoadLookControls(ILookControlLoaders& Loaders);

// One change of a control's layout for a UI language.
struct TLayoutAdjustment {
  enum class Property { Margin, FontSize, Width };
  std::string control;
  Property property = Property::Margin;
  int value = 0;
  bool operator==(const TLayoutAdjustment&) const = default;
};
// The adjustments for the UI language id ("2" and "3" have some; every other id none). Moving
// lbMobileInfo1 next to CbxMobile applies to every id and is not listed.
std::vector<TLayoutAdjustment> LayoutForUILanguage(const std::string& LanguageId);

// The output folder the publish sheet starts with: the configured one when it exists, else the
// documents folder's "Vemra/Vemra Output", which is saved as "OutputPath" and created with any missing
// parent. Returns the folder text; a folder that cannot be created is logged and still returned.
std::string EnsureDefaultOutputFolder();

// What the panels' set-up does besides the frame's own state; each hook is one step.
class IDesignPanels {
 public:
  virtual ~IDesignPanels() = default;
  virtual void ClearDesignState() {}  // preview page 0, first-zoom and strip flags, language edits
  virtual void SaveDialogIcon(const std::string& /*iconFile*/) {}
  virtual void SetDesignSheet(TDesignSheet) {}
  virtual void LoadBookLanguages() {}
  virtual void AdjustLayoutForUILanguage(const std::vector<TLayoutAdjustment>&) {}
  virtual void OpenMainSettingsGroup() {}  // every group collapsed, "Main Settings" opened
  virtual void ShowOutputPath(const std::string&) {}
  virtual void FillPictureLists() {}  // themes, styles, layouts, effects, preloaders, clipart
  virtual void PrepareOutlineTree() {}
  virtual void ShowStageSize(int /*swfwd*/, int /*swfht*/) {}
  virtual void ResetLayoutFile() {}
  virtual void SelectDefaultTheme() {}
};
// skin\en\common\qbm.ico under the program folder, which the dialogs load their icon from.
std::string DialogIconFile();
void InitDesignPanels(IDesignPanels& Panels, const TQBProject& Project, const std::string& UILanguageId);
void ResetDesignPanels(IDesignPanels& Panels, const TQBProject& Project, const std::string& UILanguageId);
