#pragma once
// "Button Margins": six margins of the viewer's four button groups, with a preview of where the
// groups land on a sample page.
#include <array>

#include "ui/frmBase.h"
#include "ui/logic/ButtonMarginRules.h"

class QLabel;
class QLineEdit;
class TQBButtons;

class TBtnMarginsForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TBtnMarginsForm(TQBButtons& Buttons);

  QFrame* Pnl;
  std::array<QLabel*, 4> Pictures;  // BtnLeftTop, BtnRightTop, BtnLeftBottom, BtnRightBottom
  QLineEdit* EdtLeftTopX;
  QLineEdit* EdtLeftTopY;
  QLineEdit* EdtRightTopX;
  QLineEdit* EdtLeftBottomX;
  QLineEdit* EdtLeftBottomY;
  QLineEdit* EdtRightBottomX;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;

  void EditChange();  // moves the pictures
  void BtnOKClick();

 private:
  TQBButtons& buttons_;
};

int ShowButtonMargins(TQBButtons& Buttons);
