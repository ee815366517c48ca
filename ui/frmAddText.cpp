#include "ui/frmAddText.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>

#include "model/NymUtils.h"
#include "ui/ColorEdit.h"

const std::vector<int>& TextSizeChoices() {
  static const std::vector<int> sizes = {12, 14, 16, 18, 20, 22, 24, 28, 32, 36, 40, 44, 48, 56, 64, 72, 80, 90, 100};
  return sizes;
}

TAddTextForm::TAddTextForm() : TAddTextForm("TAddTextForm", "Add Text", 455, 420, false) {}

TAddTextForm::TAddTextForm(std::string className, const char* caption, int width, int height, bool link)
    : TElementForm(std::move(className), caption, width, height), link_(link) {
  const int panelW = width - 16;
  const int textTop = link ? 22 : 4;
  const int textH = link ? 50 : 90;
  if (link) AddLabel("lbText", "Link Text:", pnlCenter, 10, 2, 100);
  EdtText = new QPlainTextEdit(pnlCenter);
  EdtText->setObjectName(QStringLiteral("EdtText"));
  EdtText->setGeometry(10, textTop, panelW - 20, textH);

  auto* gbStyle = new QGroupBox(QStringLiteral("Style"), pnlCenter);
  gbStyle->setObjectName(QStringLiteral("gbStyle"));
  const int styleTop = textTop + textH + 4;
  gbStyle->setGeometry(10, styleTop, panelW - 20, 50);
  cbbFontName = new QComboBox(gbStyle);
  cbbFontName->setObjectName(QStringLiteral("cbbFontName"));
  cbbFontName->setEditable(true);
  cbbFontName->addItems(QFontDatabase::families());
  cbbFontName->setCurrentText(QStringLiteral("Tahoma"));
  cbbFontName->setGeometry(8, 20, 130, 22);
  ceColor = new TColorEdit(gbStyle);
  ceColor->setObjectName(QStringLiteral("ceColor"));
  ceColor->setGeometry(144, 20, 34, 22);
  auto toggle = [gbStyle](const char* name, const char* caption, int x) {
    auto* b = new QToolButton(gbStyle);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(QString::fromLatin1(caption));
    b->setCheckable(true);
    b->setGeometry(x, 20, 24, 22);
    return b;
  };
  BtnBold = toggle("BtnBold", "B", 184);
  BtnItalic = toggle("BtnItalic", "I", 210);
  BtnUnderline = toggle("BtnUnderline", "U", 236);
  cbFontSize = new QComboBox(gbStyle);
  cbFontSize->setObjectName(QStringLiteral("cbFontSize"));
  for (int size : TextSizeChoices()) cbFontSize->addItem(QString::number(size));
  cbFontSize->setGeometry(266, 20, 56, 22);
  cbxSelectable = new QCheckBox(QStringLiteral("Selectable"), gbStyle);
  cbxSelectable->setObjectName(QStringLiteral("cbxSelectable"));
  cbxSelectable->setGeometry(326, 20, panelW - 20 - 328, 22);

  const int groupsTop = styleTop + 54;
  const int groupsH = height - 30 - 44 - groupsTop - 4;
  AddPositionGroup(10, groupsTop, 140, groupsH);
  AddActionGroup(156, groupsTop, panelW - 20 - 146, groupsH, !link);
  if (link) rbLink->setChecked(true);

  connect(cbbFontName, &QComboBox::currentTextChanged, this, [this] { UpdatePreview(); });
  connect(ceColor, &TColorEdit::ColorChanged, this, [this] { UpdatePreview(); });
  connect(cbFontSize, &QComboBox::currentIndexChanged, this, [this] { UpdatePreview(); });
  for (QToolButton* b : {BtnBold, BtnItalic, BtnUnderline}) {
    connect(b, &QToolButton::toggled, this, [this] { UpdatePreview(); });
  }
  if (link) connect(cbxSelectable, &QCheckBox::toggled, this, [this] { UpdatePreview(); });
}

void TAddTextForm::UpdatePreview() {
  QFont font = EdtText->font();
  font.setFamily(cbbFontName->currentText());
  font.setBold(BtnBold->isChecked());
  font.setItalic(BtnItalic->isChecked());
  font.setUnderline(BtnUnderline->isChecked());
  EdtText->setFont(font);
  const uint32_t c = ceColor->ColorValue();
  QPalette palette = EdtText->palette();
  palette.setColor(QPalette::Text, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  EdtText->setPalette(palette);
}

void TAddTextForm::LoadElement() {
  BtnBold->setChecked(Element.bold);
  BtnItalic->setChecked(Element.italic);
  BtnUnderline->setChecked(Element.underline);
  cbbFontName->setCurrentText(QString::fromStdString(Element.font));
  cbFontSize->setCurrentIndex(cbFontSize->findText(QString::number(Element.size)));
  EdtText->setPlainText(QString::fromStdString(Element.content));
  cbxSelectable->setChecked(Element.selectable);
  ceColor->SetColorValue(FlashRGBToColor(Element.color));
  LoadAction(Element);
  LoadPosition(Element);
  UpdatePreview();
}

bool TAddTextForm::SaveElement() {
  // A size the list does not offer (from an older project) stays as it was until one is picked.
  const int size =
      cbFontSize->currentIndex() >= 0 ? ParseWholeNumber(cbFontSize->currentText().toStdString()) : Element.size;
  if (link_) {
    TLinkActionValues values = ActionValues();
    values.action = rbLink->isChecked() ? TLinkAction::Url : TLinkAction::Page;
    EdtURL->setText(QString::fromStdString(WithURLScheme(values.url)));
    StoreLinkAction(values, Element, false);
  } else {
    StoreAction(Element);
  }
  StorePosition(Element);
  Element.bold = BtnBold->isChecked();
  Element.italic = BtnItalic->isChecked();
  Element.underline = BtnUnderline->isChecked();
  Element.font = cbbFontName->currentText().toStdString();
  Element.size = size;
  Element.content = EdtText->toPlainText().toStdString();
  Element.selectable = cbxSelectable->isChecked();
  Element.color = ColorToFlashRGB(ceColor->ColorValue());
  return true;
}

void TAddTextForm::showEvent(QShowEvent* event) {
  TElementForm::showEvent(event);
  EdtText->setFocus();
}

int EditTextElement(TMTxt& element) { return RunElementForm<TAddTextForm>(element); }
