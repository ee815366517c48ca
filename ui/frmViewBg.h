#pragma once
// The background chooser ("Background"): the categories of the background library as buttons, the
// pictures of the chosen category as 160 x 120 thumbnails, and OK writing the chosen file and its fill
// settings into the Project's background.
#include <vector>

#include "ui/frmBase.h"
#include "ui/logic/BackgroundRules.h"

class QButtonGroup;
class QListWidget;
class QPushButton;
class QStackedWidget;
class TQBProject;

class TViewBgForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TViewBgForm(TQBProject& project);

  TQBProject& Project;
  QPushButton* BtnDynamic;
  QPushButton* BtnStatic;
  std::vector<QPushButton*> OtherButtons;
  QButtonGroup* Categories;
  QStackedWidget* pcBackgrounds;
  QWidget* tsDynamic;
  QWidget* tsStatic;
  QWidget* TsOther;
  QListWidget* lvDynamic;
  QListWidget* lvStatic;
  QListWidget* lvOther;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;
  bool StaticFilled = false;

  void CategoryClick(QPushButton* sender);
  void BtnOKClick();

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow

 private:
  void FormShow();
  void AddCategoryButtons();
};

// Fills one thumbnail view from the category folder of the library.
void FillBackgroundCategory(QListWidget* view, const std::string& category);

// Runs the chooser on the Project; 1 (OK: the background changed) or 2 (Cancel).
int ChooseBackground(TQBProject& project);
