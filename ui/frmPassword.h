#pragma once
// The password prompt (an encrypted PDF being imported), in the skinned dialog of every other window:
// a prompt, a field that hides what is typed, OK and Cancel.
#include <QString>

#include "ui/frmBase.h"

class QLabel;
class QLineEdit;
class TBitmapButton;

class TPasswordForm : public TBaseForm {
  Q_OBJECT
 public:
  TPasswordForm(const QString& caption, const QString& prompt, QWidget* parent = nullptr);

  QLabel* lbPrompt;
  QLineEdit* EdtPassword;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;
};
