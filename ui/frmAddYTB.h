#pragma once
// The YouTube element dialog ("Add YouTube"): the video id, shown after the embed address it is
// appended to, and the position.
#include "model/MPageElements.h"
#include "ui/ElementForm.h"

class QLabel;

class TAddYTBForm : public TElementForm {
  Q_OBJECT
 public:
  TAddYTBForm();

  TMImg Element{nullptr};
  QLabel* lbVideoId;

  void LoadElement();
  bool SaveElement() override;
};

int EditYouTubeElement(TMImg& element);
