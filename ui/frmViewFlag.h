#pragma once
// The flag chooser ("Select Flag"): the flag pictures of res/flags as small thumbnails, or any
// picture chosen through the file field.
#include <string>

#include "ui/frmBase.h"

class QLineEdit;
class QListWidget;
class QToolButton;

class TViewFlagForm : public TBaseForm {
  Q_OBJECT
 public:
  TViewFlagForm();

  QListWidget* PVFlags;
  QLineEdit* BtnFileName;
  QToolButton* BtnFileNameButton;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;

  void FillFlagList();
  void PVFlagsImageSelect();
  void PVFlagsDblClick();
  void BtnFileNameButtonClick();

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
};

// Shows the chooser; returns the modal result and, in `file`, the chosen file's name.
int ShowFlagChooser(std::string& file);
