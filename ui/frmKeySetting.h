#pragma once
// "Key Setting": the seven hot keys of the reader's book, each a virtual-key code.
#include <array>

#include "ui/frmBase.h"
#include "ui/logic/KeySettingRules.h"

class THotKeyEdit;
class TQBButtons;

class TKeySettingForm : public TBaseForm {
  Q_OBJECT
 public:
  explicit TKeySettingForm(TQBButtons& Buttons);

  std::array<THotKeyEdit*, kKeySettingCount> Edits;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;
  TBitmapButton* BtnReset;

  void ShowCodes(const TKeyCodes& codes);
  TKeyCodes Codes() const;
  void BtnResetClick() { ShowCodes(DefaultKeyCodes()); }
  void BtnOKClick();

 private:
  TQBButtons& buttons_;
};

int ShowKeySettings(TQBButtons& Buttons);
