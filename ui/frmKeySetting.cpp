#include "ui/frmKeySetting.h"

#include <QGridLayout>
#include <QLabel>

#include "model/QBProjects.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/HotKeyEdit.h"

TKeySettingForm::TKeySettingForm(TQBButtons& Buttons) : TBaseForm("TKeySettingForm"), buttons_(Buttons) {
  setWindowTitle(QStringLiteral("Key Setting"));
  lbTitle->setText(QStringLiteral("Key Setting"));
  resize(382, 303);
  auto* grid = new QGridLayout(pnlCenter);
  grid->setContentsMargins(12, 8, 12, 8);
  grid->setVerticalSpacing(4);
  for (size_t i = 0; i < kKeySettingCount; ++i) {
    const TKeySettingRow& row = KeySettingRows()[i];
    auto* label = new QLabel(QString::fromLatin1(row.label), pnlCenter);
    auto* edit = new THotKeyEdit(pnlCenter);
    edit->setObjectName(QString::fromLatin1(row.edit));
    auto* note = new QLabel(QString::fromStdString(KeyNote(row)), pnlCenter);
    note->setStyleSheet(QStringLiteral("color: #595959"));  // grey that still reads at 7:1
    grid->addWidget(label, int(i), 0);
    grid->addWidget(edit, int(i), 1);
    grid->addWidget(note, int(i), 2);
    Edits[i] = edit;
  }
  BtnReset = AddCommandButton("BtnReset", QStringLiteral("Reset"), 0);
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), 0);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), platform::kIdCancel);
  connect(BtnReset, &QAbstractButton::clicked, this, [this] { BtnResetClick(); });
  connect(BtnOK, &QAbstractButton::clicked, this, [this] { BtnOKClick(); });
  ShowCodes(LoadKeyCodes(buttons_));
}

void TKeySettingForm::ShowCodes(const TKeyCodes& codes) {
  for (size_t i = 0; i < kKeySettingCount; ++i) {
    Edits[i]->SetKeyCode(codes[i]);
    Edits[i]->Extended = KeySettingRows()[i].extended;
  }
}

TKeyCodes TKeySettingForm::Codes() const {
  TKeyCodes codes{};
  for (size_t i = 0; i < kKeySettingCount; ++i) codes[i] = Edits[i]->KeyCode();
  return codes;
}

void TKeySettingForm::BtnOKClick() {
  StoreKeyCodes(Codes(), buttons_);
  done(platform::kIdOk);
}

int ShowKeySettings(TQBButtons& Buttons) {
  auto form = TBaseForm::Create<TKeySettingForm>(Buttons);
  return form->ShowModal();
}
