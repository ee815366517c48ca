#include "ui/frmPassword.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"

TPasswordForm::TPasswordForm(const QString& caption, const QString& prompt, QWidget* parent)
    : TBaseForm("TPasswordForm", parent) {
  setWindowTitle(caption);
  lbTitle->setText(caption);
  auto* column = new QVBoxLayout(pnlCenter);
  column->setContentsMargins(16, 14, 16, 14);
  column->setSpacing(8);
  lbPrompt = new QLabel(prompt, pnlCenter);
  lbPrompt->setObjectName(QStringLiteral("lbPrompt"));
  lbPrompt->setTextFormat(Qt::PlainText);  // the prompt may name a file of the user's
  lbPrompt->setWordWrap(true);
  EdtPassword = new QLineEdit(pnlCenter);
  EdtPassword->setObjectName(QStringLiteral("EdtPassword"));
  EdtPassword->setEchoMode(QLineEdit::Password);
  column->addWidget(lbPrompt);
  column->addWidget(EdtPassword);
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), platform::kIdOk);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), platform::kIdCancel);
  // Enter in the field answers OK, as the one field of the dialog.
  connect(EdtPassword, &QLineEdit::returnPressed, BtnOK, &QAbstractButton::click);
  lbPrompt->setFixedWidth(320);
  adjustSize();
  EdtPassword->setFocus();
}
