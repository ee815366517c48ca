#pragma once
// The part every page-element dialog shares: OK and Cancel, the position fields, the link action group
// and a file field with its browse button. The dialog edits a private copy of the element; its runner
// copies the caller's element in before showing and back only on OK.
#include <QString>
#include <string>

#include "ui/frmBase.h"
#include "ui/logic/ElementDialogRules.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class TBasicVisualPageElement;
class TMBaseInteractive;

class TElementForm : public TBaseForm {
  Q_OBJECT
 public:
  TElementForm(std::string className, const char* caption, int width, int height);

  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;

  // Position group.
  QGroupBox* gbPosition = nullptr;
  QLineEdit* EdtLeft = nullptr;
  QLineEdit* EdtTop = nullptr;
  QLineEdit* EdtWd = nullptr;
  QLineEdit* EdtHt = nullptr;

  // Link action group.
  QGroupBox* gbAction = nullptr;
  QRadioButton* rbNoneAction = nullptr;
  QRadioButton* rbLink = nullptr;
  QRadioButton* rbPage = nullptr;
  QRadioButton* rbEmail = nullptr;
  QLineEdit* EdtURL = nullptr;
  QLineEdit* EdtPage = nullptr;
  QLineEdit* EdtEmail = nullptr;
  QComboBox* CbxTarget = nullptr;

  // File field.
  QLineEdit* EdtFileName = nullptr;
  QPushButton* BtnBrowse = nullptr;

  // What OK does; false keeps the dialog open. A field that is not a whole number raises
  // platform::ConvertError, which OK shows and the dialog stays open.
  virtual bool SaveElement() = 0;
  void BtnOKClick();

 protected:
  void AddPositionGroup(int x, int y, int w, int h, bool twoRows = false);
  void LoadPosition(const TBasicVisualPageElement& element);
  void StorePosition(TBasicVisualPageElement& element);

  // `full` adds "None" and "Email to"; without it only "Hyperlink" and "Go to a page".
  void AddActionGroup(int x, int y, int w, int h, bool full);
  void LoadAction(const TMBaseInteractive& element);
  TLinkActionValues ActionValues() const;
  // Stores the link values; the URL field shows the address as stored.
  void StoreAction(TMBaseInteractive& element, bool storeEmail = true);

  void AddFileField(int y, const char* caption, bool typing = true);
  // The warning of a file that is not there; false when the field names no existing file.
  bool CheckFile();
  // Asks for a file starting in the folder remembered under `key`, remembers the chosen folder.
  void Browse(const char* key, const std::string& filter);

  QLabel* AddLabel(const char* name, const char* caption, QWidget* parent, int x, int y, int w = 60);
  QLineEdit* AddNumberField(const char* name, QWidget* parent, int x, int y, int w = 60);
};

// Runs a dialog on a private copy of `element`: shows it modally and copies the copy back on OK.
template <class Form, class Element>
int RunElementForm(Element& element) {
  auto form = TBaseForm::Create<Form>();
  form->Element.Assign(element);
  form->LoadElement();
  const int result = form->ShowModal();
  if (result == 1) element.Assign(form->Element);
  return result;
}
