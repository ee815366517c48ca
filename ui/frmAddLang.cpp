/*
 * Makes a new language folder by copying an installed one, and gives it a 24 by 24 flag if the
 * chosen picture lies outside the flags folder. ShowAddLanguage fills both lists and runs the
 * dialog. Picking or typing a code ends in EdtLangChange, which shows the matching flag and may
 * reset FlagFile; the Flag button sets FlagFile too. OK runs MakeLanguage, which makes its checks
 * before it writes anything and ends the dialog only when it gets through.
 */
#include "ui/frmAddLang.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyle>
#include <QStyledItemDelegate>

#include "model/FormatLangText.h"
#include "model/GDIUtils.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/UILang.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/SkinWidgets.h"
#include "ui/frmViewFlag.h"

namespace {

constexpr int kItemHeight = 20;
constexpr int kNameLeft = 55;  // the display name's place in a row
// The item text is the bare code, because that is what the combo box puts into its edit part; the
// display name travels in this role.
constexpr int kNameRole = Qt::UserRole;

// An empty path counts as missing, which covers FlagFile before anything has set it.
bool Exists(const std::string& file) { return !file.empty() && platform::FileExists(platform::ToNativePath(file)); }

// Code at the left, the flag 30 pixels in, the display name 55 pixels in; the selected row on dark
// blue, the others alternating white and light grey.
class TLangItemDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    // The base class measures the code and the icon but not the name, which sits in a role it does
    // not know, hence the extra 120 pixels.
    return QSize(QStyledItemDelegate::sizeHint(option, index).width() + 120, kItemHeight);
  }
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const bool selected = option.state & QStyle::State_Selected;
    // Row 0 is light grey, row 1 white, row 2 grey again.
    const QColor back = selected ? QColor(0x0A, 0x24, 0x6A) : (index.row() % 2 ? Qt::white : QColor(0xE5, 0xE5, 0xE5));
    painter->fillRect(option.rect, back);
    painter->setPen(selected ? Qt::white : Qt::black);
    const QRect r = option.rect;
    painter->drawText(r.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data(Qt::DisplayRole).toString());
    const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>();
    // The flag gets a square as high as the row: at 20 pixels it runs from 30 to 50 and leaves 5
    // before the name at 55.
    if (!icon.isNull()) icon.paint(painter, QRect(r.left() + 30, r.top(), r.height(), r.height()));
    painter->drawText(r.adjusted(kNameLeft, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft,
                      index.data(kNameRole).toString());
  }
};

// The flag as an item picture, with pure red shown as transparent.
QIcon FlagIcon(const std::string& file) {
  QImage image(QString::fromStdString(file));
  // A picture that cannot be read gives a null icon, which paint skips.
  if (image.isNull()) return {};
  QPixmap pixmap = QPixmap::fromImage(image);
  pixmap.setMask(pixmap.createMaskFromColor(QColor(255, 0, 0)));
  return QIcon(pixmap);
}

void Tell(const std::string& text) {
  platform::Ui().ShowMessage(text, GetLangConstant("LANG_INFO"), platform::MessageButtons::Ok,
                             platform::MessageIcon::Information);
}

}  // namespace

TAddLangForm::TAddLangForm() : TBaseForm("TAddLangForm") {
  setWindowTitle(QStringLiteral("Add Language"));
  lbTitle->setText(QStringLiteral("Add Language"));
  resize(324, 198);
  auto label = [this](const char* name, const char* caption, int y) {
    auto* l = new QLabel(QString::fromUtf8(caption), pnlCenter);
    l->setObjectName(QString::fromLatin1(name));
    l->setGeometry(10, y, 100, 22);
  };
  label("lbLang", "Language", 10);
  CbxLangs = new QComboBox(pnlCenter);
  CbxLangs->setObjectName(QStringLiteral("CbxLangs"));
  CbxLangs->setEditable(true);
  // Text typed by the user must not become an item, or the list would no longer run parallel to
  // Codes.
  CbxLangs->setInsertPolicy(QComboBox::NoInsert);
  CbxLangs->setItemDelegate(new TLangItemDelegate(CbxLangs));
  CbxLangs->setGeometry(112, 10, 120, 22);
  EdtLang = CbxLangs->lineEdit();
  EdtLang->setObjectName(QStringLiteral("EdtLang"));
  ImgFlag = new QLabel(pnlCenter);
  ImgFlag->setObjectName(QStringLiteral("ImgFlag"));
  ImgFlag->setGeometry(240, 9, 24, 24);
  BtnFlagView = new QPushButton(QStringLiteral("Flag..."), pnlCenter);
  BtnFlagView->setObjectName(QStringLiteral("BtnFlagView"));
  BtnFlagView->setGeometry(220, 40, 80, 24);
  label("lbCopyFrom", "Copy texts from", 72);
  CbxCopyFrom = new QComboBox(pnlCenter);
  CbxCopyFrom->setObjectName(QStringLiteral("CbxCopyFrom"));
  CbxCopyFrom->setGeometry(112, 72, 120, 22);
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), 0);
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), platform::kIdCancel);

  // The activated signal comes only from a choice by the user, so the setCurrentIndex in LoadCodes
  // does not set this off.
  connect(CbxLangs, &QComboBox::activated, this, [this] { CbxLangsChange(); });
  connect(CbxLangs, &QComboBox::highlighted, this,
          [this](int row) { CbxLangs->setToolTip(CbxLangs->itemData(row, kNameRole).toString()); });
  connect(EdtLang, &QLineEdit::textChanged, this, [this] { EdtLangChange(); });
  connect(BtnFlagView, &QPushButton::clicked, this, [this] { BtnFlagViewClick(); });
  connect(BtnOK, &QAbstractButton::clicked, this, [this] { BtnOKClick(); });
}

void TAddLangForm::LoadCodes() {
  Codes = ReadLanguageCodes(LanguageCodeFile());
  // Filling the list changes the edit text; the blocker holds back textChanged until the function
  // ends, so no flag is loaded and FlagFile stays as it was.
  const QSignalBlocker block(EdtLang);
  CbxLangs->clear();
  for (const TLanguageCode& c : Codes) {
    const std::string flag = FlagFileOf(c.code);
    CbxLangs->addItem(Exists(flag) ? FlagIcon(flag) : QIcon(), QString::fromStdString(c.code));
    CbxLangs->setItemData(CbxLangs->count() - 1, QString::fromStdString(c.name), kNameRole);
  }
  // Adding the first item to an empty combo box selects it, so the selection is taken back and the
  // dialog opens without a code.
  CbxLangs->setCurrentIndex(-1);
  EdtLang->clear();
  // The list opens as wide as its widest row needs, beside the narrow box.
  const QFontMetrics metrics(CbxLangs->view()->font());
  int widest = 0;
  // A name 80 pixels wide needs 55 + 80 + 8 = 143; the scroll bar and both frame edges are added
  // below.
  for (const TLanguageCode& c : Codes)
    widest = std::max(widest, kNameLeft + metrics.horizontalAdvance(QString::fromStdString(c.name)) + 8);
  CbxLangs->view()->setMinimumWidth(widest + CbxLangs->view()->style()->pixelMetric(QStyle::PM_ScrollBarExtent) +
                                    2 * CbxLangs->view()->frameWidth());
}

void TAddLangForm::CbxLangsChange() { EdtLang->setText(CbxLangs->currentText()); }

void TAddLangForm::ShowFlag(const std::string& file) {
  const QImage picture(QString::fromStdString(file));
  // The proportions are kept, so a picture of 48 by 32 is shown as 24 by 16.
  ImgFlag->setPixmap(QPixmap::fromImage(picture.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// Runs on each change of the text, typed or picked, so half-typed codes pass through here as well.
void TAddLangForm::EdtLangChange() {
  ImgFlag->clear();
  const std::string own = FlagFileOf(EdtLang->text().toStdString());
  if (Exists(own)) {
    ShowFlag(own);
  } else {
    // This also replaces a picture chosen with the Flag button: when the code changes to one
    // without a flag file, the flag has to be chosen again.
    FlagFile = FlagsFolder() + "none.png";
    ShowFlag(FlagFile);
  }
}

void TAddLangForm::BtnFlagViewClick() {
  std::string file;
  // Cancelling the chooser keeps both the earlier FlagFile and its preview.
  if (ShowFlagChooser(file) != platform::kIdOk) return;
  FlagFile = file;
  if (Exists(file)) ShowFlag(file);
}

// Whatever MakeLanguage raises is logged and shown here, and the dialog stays open because the
// call to done is its last step.
void TAddLangForm::BtnOKClick() {
  try {
    MakeLanguage();
  } catch (const std::exception& e) {
    WriteLog("[TAddLangForm]: " + std::string(e.what()));
    platform::Ui().ShowMessage(e.what(), "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
  }
}

// Each early return leaves the dialog open for another try with nothing written so far.
void TAddLangForm::MakeLanguage() {
  const std::string code = EdtLang->text().toStdString();
  // The code names a folder and a file: only the known codes are taken.
  if (!IsKnownLanguageCode(Codes, code)) {
    Tell(FormatLangText(GetLangConstant("LANG_LANG_UNKNOWN"), code));
    return;
  }
  const std::string source = LanguagesFolder() + CbxCopyFrom->currentText().toStdString();
  const std::string target = LanguagesFolder() + code;
  // Checked before the flag is written, so a refused code leaves no flag behind.
  if (platform::DirectoryExists(platform::ToNativePath(target))) {
    Tell(FormatLangText(GetLangConstant("LANG_LANG_EXIST"), code));
    return;
  }
  // A picture that already lies in the flags folder, such as none.png from EdtLangChange, is not
  // written again.
  if (Exists(FlagFile) && !IsInFlagsFolder(FlagFile)) {
    try {
      // The size is read only to prove that the file is a usable picture, before the question
      // about overwriting and before the write.
      const platform::ImageSize size = GetImageSize(FlagFile);
      if (size.width <= 0 || size.height <= 0) throw std::runtime_error("empty picture");
    } catch (const std::exception& e) {
      WriteLog("[TAddLangForm]: flag picture refused: " + platform::ToSlashes(FlagFile) + ": " + e.what());
      platform::Ui().ShowMessage(GetLangConstant("LANG_INVALID_FILE"), GetLangConstant("LANG_WARNING"),
                                 platform::MessageButtons::Ok, platform::MessageIcon::Warning);
      return;
    }
    const std::string flag = FlagFileOf(code);
    if (Exists(flag) &&
        platform::Ui().ShowMessage(FormatLangText(GetLangConstant("LANG_FLAG_EXIST"), platform::ToSlashes(flag)),
                                   GetLangConstant("LANG_INFO"), platform::MessageButtons::YesNo,
                                   platform::MessageIcon::Information) != platform::kIdYes) {
      // Answering no gives up the whole step, not just the flag: no folder is made.
      return;
    }
    ResizeImage(FlagFile, flag, 24, 24, 0);
  }
  if (CopyFolder(source, target)) {
    try {
      // A failure here is only logged; the folder has been copied by then and the dialog still
      // ends with OK.
      StampLanguageFiles(target);
    } catch (const std::exception& e) {
      WriteLog("[TAddLangForm]: " + std::string(e.what()));
    }
  }
  done(platform::kIdOk);
}

int ShowAddLanguage(const std::vector<std::string>& installed, std::string& code) {
  auto form = TBaseForm::Create<TAddLangForm>();
  for (const std::string& c : installed) form->CbxCopyFrom->addItem(QString::fromStdString(c));
  // With no installed language there is nothing to select, and index 0 would not exist.
  form->CbxCopyFrom->setCurrentIndex(installed.empty() ? -1 : 0);
  form->LoadCodes();
  const int result = form->ShowModal();
  // Filled in after Cancel too, so the caller has to look at the result before using the code.
  code = form->EdtLang->text().toStdString();
  return result;
}
