#include "ui/frmBookSize.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QSpinBox>

#include "qt/SkinWidgets.h"

TBookSizeForm::TBookSizeForm() : TBaseForm("TBookSizeForm") {
  setWindowTitle(QStringLiteral("Book page size setting"));
  resize(423, 196);
  auto* grid = new QGridLayout(pnlCenter);
  rbAuto = new QRadioButton(QStringLiteral("Auto"), pnlCenter);
  rbAuto->setObjectName(QStringLiteral("rbAuto"));
  rbAuto->setToolTip(QStringLiteral("Size of first page your import"));
  rbAuto->setChecked(true);
  rbHalf = new QRadioButton(QStringLiteral("Half width of first page"), pnlCenter);
  rbHalf->setObjectName(QStringLiteral("rbHalf"));
  rbHalf->setToolTip(QStringLiteral("If you want to create a landscape book, this option would be best"));
  rbCustom = new QRadioButton(QStringLiteral("Custom"), pnlCenter);
  rbCustom->setObjectName(QStringLiteral("rbCustom"));
  auto spin = [this](const char* name, int value) {
    auto* edit = new QSpinBox(pnlCenter);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setRange(0, 100000);
    edit->setValue(value);
    return edit;
  };
  EdtWd = spin("EdtWd", 210);
  EdtHt = spin("EdtHt", 297);
  CbxAX = new QComboBox(pnlCenter);
  CbxAX->setObjectName(QStringLiteral("CbxAX"));
  for (const char* paper : {"A0 (841x1189)", "A1 (594x841)", "A2 (420x594)", "A3 (297x420)", "A4 (210x297)",
                            "A5 (148x210)", "A6 (105x148)"})
    CbxAX->addItem(QString::fromLatin1(paper));
  CbxAX->setCurrentIndex(4);
  auto* lbWidth = new QLabel(QStringLiteral("Width"), pnlCenter);
  lbWidth->setObjectName(QStringLiteral("lbWidth"));
  auto* lbHeight = new QLabel(QStringLiteral("Height"), pnlCenter);
  lbHeight->setObjectName(QStringLiteral("lbHeight"));
  grid->addWidget(rbAuto, 0, 0);
  grid->addWidget(rbHalf, 1, 0);
  grid->addWidget(rbCustom, 2, 0);
  grid->addWidget(lbWidth, 0, 1);
  grid->addWidget(EdtWd, 0, 2);
  grid->addWidget(lbHeight, 1, 1);
  grid->addWidget(EdtHt, 1, 2);
  grid->addWidget(CbxAX, 2, 1, 1, 2);
  for (QRadioButton* radio : {rbAuto, rbHalf, rbCustom})
    connect(radio, &QRadioButton::toggled, this, [this] { RadioClick(); });
  connect(CbxAX, &QComboBox::currentIndexChanged, this, [this] { CbxAXChange(); });
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), 1);
  RadioClick();
}

void TBookSizeForm::CbxAXChange() {
  const QString text = CbxAX->currentText();
  const int open = text.indexOf('(');
  const int close = text.indexOf(')', open + 1);
  if (open < 0 || close < 0) return;
  const QStringList parts = text.mid(open + 1, close - open - 1).split('x');
  if (parts.size() != 2) return;
  EdtWd->setValue(parts[0].trimmed().toInt());
  EdtHt->setValue(parts[1].trimmed().toInt());
}

void TBookSizeForm::RadioClick() {
  const bool custom = rbCustom->isChecked();
  for (QWidget* w : {static_cast<QWidget*>(EdtWd), static_cast<QWidget*>(EdtHt), static_cast<QWidget*>(CbxAX)})
    w->setEnabled(custom);
}

int TBookSizeForm::SizeType() const {
  if (rbAuto->isChecked()) return 1;
  if (rbHalf->isChecked()) return 2;
  return 3;
}

bool ShowBookSize(int& Type, int& Width, int& Height) {
  auto form = TBaseForm::Create<TBookSizeForm>();
  if (form->ShowModal() != 1) return false;
  Type = form->SizeType();
  Width = form->EdtWd->value();
  Height = form->EdtHt->value();
  return true;
}
