#pragma once
// The SWF movie element dialog ("Add Flash"): the movie file, when it plays, its position and its
// link action.
#include "model/MPageElements.h"
#include "ui/ElementForm.h"

class QCheckBox;

class TAddSWFForm : public TElementForm {
  Q_OBJECT
 public:
  TAddSWFForm();

  TMImg Element{nullptr};
  QCheckBox* CbxActiveWhenOpen;

  void LoadElement();
  bool SaveElement() override;
  void BtnBrowseClick();
};

int EditSwfElement(TMImg& element);
