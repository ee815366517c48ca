/*
 * Edits a picture element; on saving it measures the chosen file and stores that size and the
 * resulting scale beside the position and action.
 */
#include "ui/frmAddImg.h"

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>

#include <stdexcept>

#include "model/GDIUtils.h"
#include "model/LibraryFiles.h"

TAddImgForm::TAddImgForm() : TElementForm("TAddImgForm", "Add Image", 435, 293) {
  AddFileField(8, "File Name");
  AddPositionGroup(10, 38, 140, 130);
  AddActionGroup(156, 38, 435 - 16 - 166, 150, true);
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
}

void TAddImgForm::BtnBrowseClick() { Browse("ImgPath", "*.jpg;*.png;*.jpeg;*.gif|*.jpg;*.png;*.jpeg;*.gif"); }

void TAddImgForm::LoadElement() {
  EdtFileName->setText(QString::fromStdString(Element.Getsrc()));
  LoadAction(Element);
  LoadPosition(Element);
}

// Returns false when CheckFile refuses the file and raises when a library picture has no size; in
// both cases Element is still as it was.
bool TAddImgForm::SaveElement() {
  if (!CheckFile()) return false;
  const std::string file = EdtFileName->text().toStdString();
  // Read before anything is stored, so a picture that cannot be read changes nothing.
  platform::ImageSize size;
  if (IsSVGFile(file)) {
    // A library picture (clipart or effect): its stage size.
    if (!GetSVGSize(file, size.width, size.height)) throw std::runtime_error("\"" + file + "\" holds no picture size");
  } else {
    size = GetImageSize(file);
  }
  Element.ChooseSrc(file);
  StoreAction(Element);
  StorePosition(Element);
  Element.orgwd = size.width;
  Element.orght = size.height;
  // Comes last because it uses the width and height held after StorePosition and the picture size
  // stored just above.
  Element.scaleX = ScaleOf(Element.width, Element.orgwd);
  Element.scaleY = ScaleOf(Element.height, Element.orght);
  return true;
}

int EditImageElement(TMImg& element) { return RunElementForm<TAddImgForm>(element); }
