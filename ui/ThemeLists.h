#pragma once
// The picture lists of the look editor: themes (with their categories) on the theme sheet, button
// layouts, button styles, thumbnail styles and preloaders in their groups, and the size menu of the
// theme and layout lists. The rules are ThemeRules' (ui/logic).
#include <QObject>
#include <functional>
#include <vector>

#include "ui/logic/ThemeRules.h"

class QAction;
class QComboBox;
class QListWidget;
class QMenu;
class QWidget;
class TMBook;
class TQBProject;

class TThemeLists : public QObject {
  Q_OBJECT
 public:
  explicit TThemeLists(QObject* owner = nullptr);

  std::function<TQBProject&()> Project;
  std::function<TMBook&()> Book;
  std::function<void()> OnChanged;       // Modified and PreviewStale set
  std::function<void()> ShowHint;        // ShowApplyChangeHint
  std::function<void()> ApplyChange;     // the working book rebuilt, the preview reloaded
  std::function<void()> ReloadControls;  // LoadLookControls after a theme
  std::function<void(TMPage&, bool)> SetSimplePage;
  std::function<bool()> ThemeSheetShowing;  // tsViewer is the look editor's sheet

  QWidget* ThemeFace();  // cbxCategory above PVTheme
  QComboBox* cbxCategory;
  QListWidget* PVTheme;
  QListWidget* pvButtonLayout;
  QListWidget* pvNavBtn;
  QListWidget* PVPreloader;
  QListWidget* pvThumbStyle;  // shown only: a thumbnail style is not chosen here
  // The size menu of PVTheme and pvButtonLayout.
  QMenu* pmThumbSize;
  QAction* mi120x90;   // "120x120"
  QAction* mi240x180;  // "240x240"

  void FillThemeCategories();
  // Shows the themes of that category when the list has it.
  void SelectCategory(const std::string& category);
  void FillButtonStyleList();
  void FillLayoutList();
  void FillThumbStyleList();
  void FillPreloaderList();
  void mi120x90Click() { ThumbSize(false); }
  void mi240x180Click() { ThumbSize(true); }
  void cbxCategoryChange();
  void PVThemeImageSelect();
  void SelectDefaultTheme();
  void SelectLayoutThumb();
  void SelectButtonStyleThumb();
  void SelectPreloaderThumb();

 private:
  void Fill(QListWidget* list, const std::vector<TPictureItem>& items, std::vector<TPictureItem>& kept);
  void Select(QListWidget* list, int index);
  void Choice(QListWidget* list, const std::function<void(const TPictureItem&)>& store);
  void ThumbSize(bool large);

  QWidget* themeFace_ = nullptr;
  std::vector<std::string> categories_;
  std::vector<TPictureItem> themes_, layouts_, styles_, preloaders_, thumbStyles_;
  int themeIndex_ = 0;
  bool selecting_ = false;
};
