#pragma once
// The text element dialog ("Add Text"): the text, its style and its position and link action.
#include "model/MPageElements.h"
#include "ui/ElementForm.h"

class QCheckBox;
class QComboBox;
class QPlainTextEdit;
class QToolButton;
class TColorEdit;

class TAddTextForm : public TElementForm {
  Q_OBJECT
 public:
  TAddTextForm();

  TMTxt Element{nullptr};

  QPlainTextEdit* EdtText;
  QComboBox* cbbFontName;
  TColorEdit* ceColor;
  QToolButton* BtnBold;
  QToolButton* BtnItalic;
  QToolButton* BtnUnderline;
  QComboBox* cbFontSize;
  QCheckBox* cbxSelectable;

  void LoadElement();
  bool SaveElement() override;
  // Shows the chosen font, colour and style in the text box (not the size).
  void UpdatePreview();

 protected:
  // The hyperlink-text dialog is this one with a smaller link group.
  TAddTextForm(std::string className, const char* caption, int width, int height, bool link);
  void showEvent(QShowEvent* event) override;

 private:
  bool link_;
};

// The sizes the size list offers; a text keeps a size outside it unless another is picked.
const std::vector<int>& TextSizeChoices();

int EditTextElement(TMTxt& element);
