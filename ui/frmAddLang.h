#pragma once
// The add-language dialog ("Add Language"): a new book language made by copying an installed one
// under a new code from the list of known codes, with a flag picture.
#include <string>
#include <vector>

#include "ui/frmBase.h"
#include "ui/logic/LanguageRules.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class TAddLangForm : public TBaseForm {
  Q_OBJECT
 public:
  TAddLangForm();

  QComboBox* CbxLangs;
  QLineEdit* EdtLang;  // the text part of CbxLangs
  QComboBox* CbxCopyFrom;
  QLabel* ImgFlag;
  QPushButton* BtnFlagView;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;

  // The known codes with their display names, parallel to CbxLangs's items.
  std::vector<TLanguageCode> Codes;
  // The flag picture the new language gets.
  std::string FlagFile;

  // Fills CbxLangs from res/langcode.xml; raises when the file cannot be read.
  void LoadCodes();
  void CbxLangsChange();
  void EdtLangChange();
  void BtnFlagViewClick();
  void BtnOKClick();

 private:
  void MakeLanguage();
  void ShowFlag(const std::string& file);
};

// Shows the dialog for the installed language codes; returns the modal result (1: the language was
// made) and the new code.
int ShowAddLanguage(const std::vector<std::string>& installed, std::string& code);
