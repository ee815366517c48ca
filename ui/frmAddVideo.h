#pragma once
// The video element dialog ("Add Video"): the video file, its play options and position. OK also
// takes a still of the video as the element's preview picture in the working book's pages folder.
#include "model/MPageElements.h"
#include "ui/ElementForm.h"

class QCheckBox;

class TAddVideoForm : public TElementForm {
  Q_OBJECT
 public:
  TAddVideoForm();

  TMVid Element{nullptr};
  QCheckBox* CbxLoop;
  QCheckBox* CbxAutoPlay;
  QCheckBox* CbxActiveWhenOpen;

  void LoadElement();
  bool SaveElement() override;
  void BtnBrowseClick();

 private:
  void SavePreview();
};

int EditVideoElement(TMVid& element);
