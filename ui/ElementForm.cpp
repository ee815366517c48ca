/*
 * Supplies the common parts of the element dialogs: it builds groups of fields in code and moves
 * values between them and a page element. The Add functions create the widgets, so each must run
 * before the Load or Store function that uses its fields. OK leads to SaveElement, which decides
 * by its result whether the dialog closes. File fields go through Browse to choose a file and
 * CheckFile to test it.
 */
#include "ui/ElementForm.h"

#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QPushButton>
#include <QRadioButton>

#include "model/MPageElements.h"
#include "model/NymLog.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"

namespace {

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The remembered folder of a file dialog, by its key in data.cfg.
std::string RememberedFolder(const std::string& key) {
  // Without a loaded configuration, or for an unknown key, the folder is empty.
  if (!PathConfig) return {};
  if (key == "ImgPath") return PathConfig->ImgPath;
  if (key == "SWFPath") return PathConfig->SWFPath;
  if (key == "VidPath") return PathConfig->VidPath;
  if (key == "SoundPath") return PathConfig->SoundPath;
  return {};
}

}  // namespace

TElementForm::TElementForm(std::string className, const char* caption, int width, int height)
    : TBaseForm(std::move(className)) {
  setWindowTitle(QString::fromUtf8(caption));
  lbTitle->setText(QString::fromUtf8(caption));
  // OK gets 0 where Cancel gets its own id, since BtnOKClick ends the dialog itself, after the
  // save.
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), 0);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), platform::kIdCancel);
  connect(BtnOK, &QAbstractButton::clicked, this, [this] { BtnOKClick(); });
  resize(width, height);
}

void TElementForm::BtnOKClick() {
  // A failed save must not let its exception leave the slot into Qt's event loop. The message is
  // shown and the dialog stays open with the entries intact, as it does when SaveElement returns
  // false.
  try {
    if (SaveElement()) done(platform::kIdOk);
  } catch (const std::exception& e) {
    platform::Ui().ShowMessage(e.what(), "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
  }
}

QLabel* TElementForm::AddLabel(const char* name, const char* caption, QWidget* parent, int x, int y, int w) {
  auto* label = new QLabel(QString::fromUtf8(caption), parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setGeometry(x, y, w, 21);
  return label;
}

QLineEdit* TElementForm::AddNumberField(const char* name, QWidget* parent, int x, int y, int w) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->setGeometry(x, y, w, 21);
  return edit;
}

void TElementForm::AddPositionGroup(int x, int y, int w, int h, bool twoRows) {
  gbPosition = new QGroupBox(QStringLiteral("Position"), pnlCenter);
  gbPosition->setObjectName(QStringLiteral("gbPosition"));
  gbPosition->setGeometry(x, y, w, h);
  // One column of four rows, or two rows of two fields.
  auto at = [twoRows](int i) {
    // The fourth field (i = 3) lands at (150, 46) in two rows and at (10, 98) in one column.
    return twoRows ? QPoint(10 + (i % 2) * 140, 20 + (i / 2) * 26) : QPoint(10, 20 + i * 26);
  };
  const char* labels[][2] = {{"lbLeft", "Left"}, {"lbTop", "Top"}, {"lbWidth", "Width"}, {"lbHeight", "Height"}};
  const char* fields[] = {"EdtLeft", "EdtTop", "EdtWd", "EdtHt"};
  // Pointers to the members let one loop assign all four fields; the three arrays must keep the
  // same order.
  QLineEdit** edits[] = {&EdtLeft, &EdtTop, &EdtWd, &EdtHt};
  for (int i = 0; i < 4; ++i) {
    const QPoint p = at(i);
    AddLabel(labels[i][0], labels[i][1], gbPosition, p.x(), p.y(), 45);
    *edits[i] = AddNumberField(fields[i], gbPosition, p.x() + 48, p.y());
  }
}

void TElementForm::LoadPosition(const TBasicVisualPageElement& element) {
  EdtLeft->setText(QString::number(element.left));
  EdtTop->setText(QString::number(element.top));
  EdtWd->setText(QString::number(element.width));
  EdtHt->setText(QString::number(element.height));
}

void TElementForm::StorePosition(TBasicVisualPageElement& element) {
  // All four numbers are parsed before the first is assigned, so an exception from parsing leaves
  // the element's position wholly unchanged.
  const int left = ParseWholeNumber(S(EdtLeft->text()));
  const int top = ParseWholeNumber(S(EdtTop->text()));
  const int width = ParseWholeNumber(S(EdtWd->text()));
  const int height = ParseWholeNumber(S(EdtHt->text()));
  element.left = left;
  element.top = top;
  element.width = width;
  element.height = height;
}

// The full group has rows for no action and for email; the short one has only the link and page
// choices. In the short form rbNoneAction, rbEmail and EdtEmail are not created, and LoadAction
// and ActionValues test for that.
void TElementForm::AddActionGroup(int x, int y, int w, int h, bool full) {
  gbAction = new QGroupBox(full ? QStringLiteral("Action") : QStringLiteral("Link Action"), pnlCenter);
  gbAction->setObjectName(QStringLiteral("gbAction"));
  gbAction->setGeometry(x, y, w, h);
  auto radio = [this](const char* name, const char* caption, int top) {
    // The buttons share gbAction as parent, which makes them exclude each other.
    auto* r = new QRadioButton(QString::fromUtf8(caption), gbAction);
    r->setObjectName(QString::fromLatin1(name));
    r->setGeometry(10, top, 100, 21);
    return r;
  };
  const int fieldX = 112, fieldW = w - fieldX - 10;
  // Rows are 26 apart from 20 down. In the full group the page row is at 98 and email at 124; in
  // the short group, without the first row, page is at 72.
  int row = 20;
  if (full) {
    rbNoneAction = radio("rbNoneAction", "None", row);
    row += 26;
  }
  rbLink = radio("rbLink", "Hyperlink", row);
  EdtURL = new QLineEdit(gbAction);
  EdtURL->setObjectName(QStringLiteral("EdtURL"));
  EdtURL->setGeometry(fieldX, row, fieldW, 21);
  row += 26;
  CbxTarget = new QComboBox(gbAction);
  CbxTarget->setObjectName(QStringLiteral("CbxTarget"));
  CbxTarget->addItems({QStringLiteral("New Window"), QStringLiteral("Current Window")});
  CbxTarget->setGeometry(fieldX, row, 130, 21);
  row += 26;
  rbPage = radio("rbPage", "Go to a page", row);
  EdtPage = new QLineEdit(gbAction);
  EdtPage->setObjectName(QStringLiteral("EdtPage"));
  EdtPage->setGeometry(fieldX, row, 60, 21);
  row += 26;
  if (full) {
    rbEmail = radio("rbEmail", "Email to", row);
    EdtEmail = new QLineEdit(gbAction);
    EdtEmail->setObjectName(QStringLiteral("EdtEmail"));
    EdtEmail->setGeometry(fieldX, row, fieldW, 21);
  }
}

void TElementForm::LoadAction(const TMBaseInteractive& element) {
  // rbNoneAction exists only in the full group and so tells the two forms apart. In the short
  // form, a link type other than "url" selects the page choice.
  if (rbNoneAction) {
    switch (LinkActionOf(element.linktype)) {
      case TLinkAction::Url:
        rbLink->setChecked(true);
        break;
      case TLinkAction::Page:
        rbPage->setChecked(true);
        break;
      case TLinkAction::Email:
        rbEmail->setChecked(true);
        break;
      case TLinkAction::None:
        rbNoneAction->setChecked(true);
        break;
    }
  } else {
    (element.linktype == "url" ? rbLink : rbPage)->setChecked(true);
  }
  // The fields are filled whatever the action is, so switching the choice shows the values the
  // element holds for it.
  EdtURL->setText(Q(element.url));
  EdtPage->setText(QString::number(element.page));
  if (EdtEmail) EdtEmail->setText(Q(element.email));
  CbxTarget->setCurrentIndex(TargetIndexOf(element.target));
}

TLinkActionValues TElementForm::ActionValues() const {
  TLinkActionValues values;
  // If none of these buttons is checked, the action keeps the default of TLinkActionValues.
  if (rbLink->isChecked())
    values.action = TLinkAction::Url;
  else if (rbPage->isChecked())
    values.action = TLinkAction::Page;
  else if (rbEmail && rbEmail->isChecked())
    values.action = TLinkAction::Email;
  values.url = S(EdtURL->text());
  values.page = S(EdtPage->text());
  if (EdtEmail) values.email = S(EdtEmail->text());
  // A combo box with no selection has index -1, which becomes 1 here, so only 0 or 1 is passed on.
  values.targetIndex = CbxTarget->currentIndex() == 0 ? 0 : 1;
  return values;
}

void TElementForm::StoreAction(TMBaseInteractive& element, bool storeEmail) {
  // Read before the field is rewritten: StoreLinkAction receives the URL as typed, while the field
  // shows the result of WithURLScheme.
  const TLinkActionValues values = ActionValues();
  EdtURL->setText(Q(WithURLScheme(values.url)));
  StoreLinkAction(values, element, storeEmail);
}

void TElementForm::AddFileField(int y, const char* caption, bool typing) {
  AddLabel("lbFileName", caption, pnlCenter, 10, y, 70);
  EdtFileName = new QLineEdit(pnlCenter);
  EdtFileName->setObjectName(QStringLiteral("EdtFileName"));
  EdtFileName->setReadOnly(!typing);
  BtnBrowse = new QPushButton(QStringLiteral("..."), pnlCenter);
  BtnBrowse->setObjectName(QStringLiteral("BtnBrowse"));
  // Taken from the form's width at the time of the call, so the form must already have its size. A
  // width of 500 gives right = 460: the field spans 82 to 428 and the button 432 to 460.
  const int right = width() - 40;
  EdtFileName->setGeometry(82, y, right - 82 - 32, 21);
  BtnBrowse->setGeometry(right - 28, y, 28, 21);
}

bool TElementForm::CheckFile() {
  const std::string file = S(EdtFileName->text());
  // An empty name is refused before the disk is asked. On failure the user has already been told
  // when false is returned, so a caller needs no message of its own.
  if (!file.empty() && platform::FileExists(platform::ToNativePath(file))) return true;
  platform::Ui().ShowMessage(GetLangConstant("LANG_INVALID_FILE"), GetLangConstant("LANG_WARNING"),
                             platform::MessageButtons::Ok, platform::MessageIcon::Warning);
  return false;
}

void TElementForm::Browse(const char* key, const std::string& filter) {
  platform::FileDialogOptions options;
  options.filter = filter;
  // The same key selects the folder to start in and, after a choice, the setting that remembers
  // the new one.
  options.initialFolder = RememberedFolder(key);
  std::vector<std::string> files;
  // A cancelled dialog or an empty result leaves the field and the remembered folder as they were.
  if (!platform::Ui().ChooseOpenFiles(options, files) || files.empty()) return;
  // Only the first chosen file is used.
  EdtFileName->setText(Q(files.front()));
  try {
    SavePathConfigValue(key, platform::ExtractFilePath(files.front()));
  } catch (const std::exception& e) {
    // The choice stands; only the folder is not remembered.
    WriteLog(std::string("[") + ClassName() + "]: " + e.what());
  }
}
