/*
 * Edits a movie element held in a TMImg, the same type the picture dialog uses, and on saving
 * stores the movie's stage size and the scale that follows from it.
 */
#include "ui/frmAddSWF.h"

#include <QCheckBox>
#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include "model/SWFStreamReader.h"

TAddSWFForm::TAddSWFForm() : TElementForm("TAddSWFForm", "Add Flash", 446, 307) {
  AddFileField(8, "File Name");
  CbxActiveWhenOpen = new QCheckBox(QStringLiteral("Play olny when page opened"), pnlCenter);
  CbxActiveWhenOpen->setObjectName(QStringLiteral("CbxActiveWhenOpen"));
  CbxActiveWhenOpen->setGeometry(82, 34, 250, 21);
  AddPositionGroup(10, 60, 140, 130);
  AddActionGroup(156, 60, 446 - 16 - 166, 150, true);
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
}

void TAddSWFForm::BtnBrowseClick() { Browse("SWFPath", "*.swf|*.swf"); }

void TAddSWFForm::LoadElement() {
  EdtFileName->setText(QString::fromStdString(Element.Getsrc()));
  CbxActiveWhenOpen->setChecked(Element.onlywhenactive);
  LoadAction(Element);
  LoadPosition(Element);
}

bool TAddSWFForm::SaveElement() {
  if (!CheckFile()) return false;
  const std::string file = EdtFileName->text().toStdString();
  int stageW = 0, stageH = 0;
  // Read before the first change to Element, so if reading raises, the element keeps its old file
  // and values.
  GetSWFSize(file, stageW, stageH);
  Element.ChooseSrc(file);
  StoreAction(Element);
  StorePosition(Element);
  Element.orgwd = stageW;
  Element.orght = stageH;
  // The scales rest on the width and height left by StorePosition and on the stage size set two
  // lines up, so they must follow both.
  Element.scaleX = ScaleOf(Element.width, Element.orgwd);
  Element.scaleY = ScaleOf(Element.height, Element.orght);
  // Kept apart from the link action: this flag is loaded and stored by this form itself.
  Element.onlywhenactive = CbxActiveWhenOpen->isChecked();
  return true;
}

int EditSwfElement(TMImg& element) { return RunElementForm<TAddSWFForm>(element); }
