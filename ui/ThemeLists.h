#pragma once
// The picture lists of the look editor: themes (with their categories) on the theme sheet, button
// layouts, button styles and preloaders in their groups. The rules are ThemeRules' (ui/logic).
#include <QObject>
#include <functional>
#include <vector>

#include "ui/logic/ThemeRules.h"

class QComboBox;
class QListWidget;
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

  QWidget* ThemeFace();  // cbxCategory above PVTheme
  QComboBox* cbxCategory;
  QListWidget* PVTheme;
  QListWidget* pvButtonLayout;
  QListWidget* pvNavBtn;
  QListWidget* PVPreloader;

  void FillAll();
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

  QWidget* themeFace_ = nullptr;
  std::vector<std::string> categories_;
  std::vector<TPictureItem> themes_, layouts_, styles_, preloaders_;
  int themeIndex_ = 0;
  bool selecting_ = false;
};
