#pragma once
// "Download Settings": the whole book's download file and each page's, edited in the book at once;
// Cancel puts the book back as it was.
#include <memory>

#include "ui/frmBase.h"
#include "ui/logic/DownloadSettingRules.h"

class QLineEdit;
class QSlider;
class QSpinBox;
class TMBook;

class TDownloadSettingForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TDownloadSettingForm(TMBook& Book);

  QLineEdit* EdtAllPages;
  QSpinBox* EdtPage;
  QSlider* tbPage;
  QLineEdit* EdtSinglePage;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;

  void ShowPage(int page);

 protected:
  void done(int result) override;  // anything but OK (Cancel, the close button) restores the book

 private:
  TDownloadSettings settings_;
  bool showing_ = false;
};

void ShowDownloadSettings(TMBook& Book);
// The same, returning the modal result (the settings button marks the project only on OK).
int RunDownloadSettings(TMBook& Book);
