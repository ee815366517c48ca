#pragma once
// The About window: the program's picture with its version, a line about the program and a link to
// its web site. From the help menu it is shown modally and a click on the picture closes it; during
// start-up it is the splash screen, shown disabled (it takes no clicks) and without a message loop
// of its own.
#include "ui/BareForm.h"

class QLabel;
class TBitmapButton;
class TSkinImage;

class TAboutForm : public TBareForm {
  Q_OBJECT
 public:
  explicit TAboutForm(QWidget* parent = nullptr);

  TSkinImage* ImgAbout;
  QLabel* lbVer;
  QLabel* lbAppName;
  QLabel* lbNotice;
  QLabel* RzURLLabel1;
  TBitmapButton* btnClose;

  // The splash form of start-up: on top, disabled, shown at once and painted.
  void ShowAsSplash();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void FormShow();
};

// Runs the About window modally (from the help menu).
void ShowAbout();
