#pragma once
// "Save as theme": the name the look is saved under in the custom themes folder.
#include <string>

#include "ui/frmBase.h"

class QLineEdit;

class TSaveAsTemplateForm : public TBaseForm {
  Q_OBJECT
 public:
  // Folder: the custom themes folder, where the proposed name must be free.
  explicit TSaveAsTemplateForm(std::string Folder);

  // OK: a name of an existing theme is asked about first.
  void BtnOKClick();

  QLineEdit* EdtName;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;

 private:
  std::string folder_;
};

// Runs the dialog; returns its modal result and the entered name (also after Cancel).
int ShowSaveAsTemplate(const std::string& Folder, std::string& Name);
