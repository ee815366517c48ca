#pragma once
// The sound element dialog ("Add Sound"): the sound file (chosen with the browse button only), its
// delay, fade and play options, and a trial playback with Play and Stop.
#include <memory>

#include "model/MPageElements.h"
#include "ui/ElementForm.h"

class QCheckBox;
class QTimer;
class TSoundPreview;

class TAddSndForm : public TElementForm {
  Q_OBJECT
 public:
  TAddSndForm();
  ~TAddSndForm() override;

  TMSnd Element{nullptr};
  QLineEdit* EdtDelay;
  QLineEdit* EdtFade;
  QCheckBox* CbxWhenActived;
  QCheckBox* CbxLoop;
  QCheckBox* CbxRestart;
  QPushButton* BtnPlay;
  QPushButton* BtnStop;

  void LoadElement();
  bool SaveElement() override;
  void BtnBrowseClick();
  void BtnPlayClick();
  void BtnStopClick();

 protected:
  void done(int result) override;

 private:
  // Play shows, Stop is disabled.
  void ShowStopped();
  std::unique_ptr<TSoundPreview> player_;
  QTimer* endWatch_;
};

int EditSoundElement(TMSnd& element);
