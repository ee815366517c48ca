/*
 * Edits a page area through the shared element form: LoadElement puts Element into the fields and
 * SaveElement writes them back, each using the opposite conversion for colour and alpha.
 */
#include "ui/frmAddArea.h"

#include <QFrame>
#include <QSlider>

#include "model/NymUtils.h"
#include "ui/ColorEdit.h"

TAddAreaForm::TAddAreaForm() : TElementForm("TAddAreaForm", "Add Hotspot", 433, 305) {
  AddLabel("lbColor", "Color:", pnlCenter, 10, 8, 50);
  ceColor = new TColorEdit(pnlCenter);
  ceColor->setObjectName(QStringLiteral("ceColor"));
  ceColor->setGeometry(62, 8, 40, 22);
  AddLabel("lbAlpha", "Transparency:", pnlCenter, 120, 8, 90);
  tbAlpha = new QSlider(Qt::Horizontal, pnlCenter);
  tbAlpha->setObjectName(QStringLiteral("tbAlpha"));
  // Eleven steps, which AlphaToSlider and SliderToAlpha translate to and from the stored alpha;
  // change the range only together with them.
  tbAlpha->setRange(0, 10);
  tbAlpha->setGeometry(212, 8, 190, 22);
  AddPositionGroup(10, 40, 140, 150);
  AddActionGroup(156, 40, 433 - 16 - 166, 150, true);
}

void TAddAreaForm::LoadElement() {
  ceColor->SetColorValue(FlashRGBToColor(Element.bgcolor));
  tbAlpha->setValue(AlphaToSlider(Element.alpha));
  LoadAction(Element);
  LoadPosition(Element);
}

// There is no file to check here, so saving does not refuse.
bool TAddAreaForm::SaveElement() {
  StoreAction(Element);
  Element.bgcolor = ColorToFlashRGB(ceColor->ColorValue());
  Element.alpha = SliderToAlpha(tbAlpha->value());
  StorePosition(Element);
  return true;
}

int EditAreaElement(TMArea& element) { return RunElementForm<TAddAreaForm>(element); }
