#pragma once
// The look editor on the left of the Design tab: the page control PcTemplate with the sheets tsViewer
// (themes), tsCustomize (the advanced settings in the group bar gbCustom) and tsLanguage (reader
// languages), the sheet buttons, and the frame its panels share: loading without echo, the Modified
// and PreviewStale flags (through the window), and the hint that asks to apply a change. The groups
// this editor does not fill itself stay empty for the panels that come later.
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ui/GroupBar.h"
#include "ui/logic/LookEditorRules.h"

class QAction;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class TBookmarkList;
class TMBook;
class TLanguageSheet;
class TLookPanels;
class TThemeLists;
class TMainSettingsPanel;
class TNymToolTip;
class TOutlineView;
class TQBProject;

class TLookEditor : public QWidget, public ILookControlLoaders, public IDesignPanels {
  Q_OBJECT
 public:
  explicit TLookEditor(QWidget* parent = nullptr);

  // The window's side: the models, the flags, the state the hint needs, the preview page, the apply.
  std::function<TQBProject&()> Project;
  std::function<TMBook&()> Book;
  std::function<void()> SetModifiedAndStale;
  std::function<bool()> DesignTabActive;
  std::function<bool()> HintSwitchedOff;
  std::function<void(bool)> SetHintSwitchedOff;  // the balloon's "do not show again" box
  std::function<int()> PreviewPage;
  std::function<void()> OnApplyChange;                 // "Apply Change": the working book rebuilt, the preview reloaded
  std::function<void(const std::string&)> SaveIcon;    // the window's icon saved as that file
  std::function<void(const std::string&)> ShowOutput;  // the publish sheet's output folder
  std::function<void(const std::vector<TLayoutAdjustment>&)> AdjustLayout;
  // The page editor's palettes, filled with the look editor's picture lists.
  std::function<void()> FillEffectList;
  std::function<void()> FillClipartCategories;
  std::function<void(int, int)> ShowStageSizeOn;  // the publish sheet's EdtSWFWd and EdtSWFHt

  // LoadLookControls: every loader in its order.
  void LoadLookControls();
  void ShowApplyChangeHint();
  // A change handler asks for the hint (restricted: only some senders raise it).
  void AskApplyHint(bool restricted, TControlKind sender);

  void BtnLanguageClick();
  void BtnStyleClick();
  void BtnCustomizeClick();
  void BtnBackCategoryClick();
  // After a theme was saved: the style sheet's theme list, reloaded, on the category "custom".
  void ShowCustomThemes();
  void lbDownResourceClick();
  // The customize sheet's menu: every group of gbCustom opened or closed, the bar back at its top.
  void miExpandAllClick();
  void miCollapseAllClick();
  bool CustomizeSheetActive() const;
  TDesignSheet DesignSheet() const { return designSheet_; }

  // ILookControlLoaders (the ones this editor has).
  void LoadTitleControls() override;
  void LoadBackgroundControls() override;
  void LoadMainSettingControls() override;
  void LoadPaginationControls() override;
  void LoadZoomControls() override;
  void StoreAutoPlayControls() override;
  void LoadReflectionControls() override;
  void LoadBookmarkControls() override;
  void LoadNavBarControls() override;
  void LoadButtonVisibilityControls() override;
  void LoadLogoControls() override;
  void LoadSoundControls() override;

  // IDesignPanels (the steps this editor has).
  void SaveDialogIcon(const std::string& iconFile) override;
  void SetDesignSheet(TDesignSheet sheet) override { designSheet_ = sheet; }
  void AdjustLayoutForUILanguage(const std::vector<TLayoutAdjustment>& adjustments) override;
  void OpenMainSettingsGroup() override;
  void ShowOutputPath(const std::string& folder) override;
  void PrepareOutlineTree() override;
  void ShowStageSize(int swfwd, int swfht) override;
  void ResetLayoutFile() override;
  void FillPictureLists() override;
  void LoadBookLanguages() override;
  void SelectDefaultTheme() override;
  void SelectButtonStyleThumb() override;
  void SelectLayoutThumb() override;
  void SelectPreloaderThumb() override;

  QPushButton* BtnStyle;
  QPushButton* BtnLanguage;
  QStackedWidget* PcTemplate;
  QWidget* tsViewer;
  QWidget* tsCustomize;
  QWidget* tsLanguage;
  QPushButton* BtnCustomize;
  QLabel* lbDownResource;
  QPushButton* BtnBackCategory;
  QPushButton* BtnApplyChange;
  TGroupBar* gbCustom;
  QScrollArea* sbCustom;  // scrolls gbCustom
  QMenu* pmCustom;        // gbCustom's context menu
  QAction* miExpandAll;
  QAction* miCollapseAll;
  TMainSettingsPanel* MainSettings;
  TLookPanels* Panels;
  TLanguageSheet* Languages;
  TThemeLists* Themes;                      // themes, button layouts and styles, thumbnail styles, preloaders
  std::function<void()> ApplyAllLanguages;  // the language sheet's "Apply"
  TOutlineView* Outline;
  TBookmarkList* Bookmarks;
  TNymToolTip* ToolTip;

 private:
  void ShowSheet(QWidget* sheet);
  void PaintSubTabCaptions(QPushButton* pressed);
  TDesignSheet designSheet_ = TDesignSheet::Viewer;
};
