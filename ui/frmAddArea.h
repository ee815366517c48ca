#pragma once
// The hotspot dialog ("Add Hotspot"): the area's colour and transparency, position and link action.
#include "model/MPageElements.h"
#include "ui/ElementForm.h"

class QSlider;
class TColorEdit;

class TAddAreaForm : public TElementForm {
  Q_OBJECT
 public:
  TAddAreaForm();

  TMArea Element{nullptr};
  TColorEdit* ceColor;
  QSlider* tbAlpha;

  void LoadElement();
  bool SaveElement() override;
};

int EditAreaElement(TMArea& element);
