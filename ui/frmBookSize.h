#pragma once
// "Book page size setting": the page size asked before the first import of a book.
#include "ui/frmBase.h"

class QComboBox;
class QRadioButton;
class QSpinBox;

class TBookSizeForm : public TBaseForm {
  Q_OBJECT
 public:
  TBookSizeForm();

  // A paper chosen in the list: its size "(w x h)" into the two edits.
  void CbxAXChange();
  // The radio buttons: the edits and the list only while "Custom" is checked.
  void RadioClick();
  // 1 auto, 2 half width, 3 custom.
  int SizeType() const;

  QRadioButton* rbAuto;
  QRadioButton* rbHalf;
  QRadioButton* rbCustom;
  QSpinBox* EdtWd;
  QSpinBox* EdtHt;
  QComboBox* CbxAX;
  TBitmapButton* BtnOK;
};

// Runs the dialog. False when it was cancelled; else the type and the entered width and height.
bool ShowBookSize(int& Type, int& Width, int& Height);
