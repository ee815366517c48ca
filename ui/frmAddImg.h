#pragma once
// The image element dialog ("Add Image"): the picture file, its position and its link action.
#include "model/MPageElements.h"
#include "ui/ElementForm.h"

class TAddImgForm : public TElementForm {
  Q_OBJECT
 public:
  TAddImgForm();

  TMImg Element{nullptr};

  void LoadElement();
  bool SaveElement() override;
  void BtnBrowseClick();
};

int EditImageElement(TMImg& element);
