#include "ui/frmPublishEnd.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>

#include "model/NymUtils.h"
#include "model/UILang.h"
#include "model/ZipRoutines.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "production/HtmlText.h"
#include "qt/SkinWidgets.h"
#include "ui/logic/OpenAddress.h"

std::string FlashPlayerDownloadAddress = "https://fpdownload.macromedia.com/pub/shockwave/cabs/flash/swflash.cab";
std::string FlashPluginPageAddress = "https://www.adobe.com/go/getflashplayer";

std::string EmbedTemplate() {
  // Browsers no longer run Flash objects: the code embeds the published page with its web reader.
  return "<iframe src=\"index.html\" width=\"900\" height=\"600\" style=\"border:0\" allowfullscreen "
         "title=\"Book\"></iframe>";
}

std::string MakeEmbedCode(const std::string& Name, int Width, int Height) {
  const std::string source = EmbedTemplate();
  const std::pair<std::string, std::string> replacements[] = {
      {"index.html", HtmlEscape(Name) + "/index.html"},
      {"900", std::to_string(Width)},
      {"600", std::to_string(Height)},
  };
  std::string out;
  for (size_t i = 0; i < source.size();) {
    bool replaced = false;
    for (const auto& [from, to] : replacements) {
      if (source.compare(i, from.size(), from) == 0) {
        out += to;
        i += from.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += source[i++];
  }
  return out;
}

TPublishEndForm::TPublishEndForm() : TBaseForm("TPublishEndForm") {
  setWindowTitle(QStringLiteral("PublishEndForm"));
  lbTitle->setText(QStringLiteral("Published Successfully"));

  gbNext = new QGroupBox(QStringLiteral("What to do next?"), pnlCenter);
  gbNext->setObjectName(QStringLiteral("gbNext"));
  gbNext->setGeometry(10, 4, 445, 60);
  auto button = [this](const char* name, const char* caption, int x) {
    auto* b = new QPushButton(QString::fromUtf8(caption), gbNext);
    b->setObjectName(QString::fromUtf8(name));
    b->setGeometry(x, 22, 100, 25);
    return b;
  };
  BtnEmail = button("BtnEmail", "Email", 8);
  BtnShowHTMLCode = button("BtnShowHTMLCode", "Show HTML Code", 116);
  BtnViewIt = button("BtnViewIt", "View it", 224);
  btnBrowse = button("btnBrowse", "Open output folder", 332);
  BtnUpload = button("BtnUpload", "Upload", 8);
  BtnFTP = button("BtnFTP", "FTP", 8);
  BtnUpload->hide();
  BtnFTP->hide();

  mmHTMLCode = new QPlainTextEdit(pnlCenter);
  mmHTMLCode->setObjectName(QStringLiteral("mmHTMLCode"));
  mmHTMLCode->setGeometry(10, 72, 445, 164);
  mmHTMLCode->setReadOnly(true);
  mmHTMLCode->hide();  // shown with the tall window
  mmHTMLCode->setPlainText(QString::fromStdString(EmbedTemplate()));

  btnCancel = AddCommandButton("btnCancel", QStringLiteral("Close"), 2);
  BtnCopyCode = AddCommandButton("BtnCopyCode", QStringLiteral("Copy HTML Code"), 0);
  BtnCopyCode->hide();

  connect(BtnShowHTMLCode, &QPushButton::clicked, this, [this] { BtnShowHTMLCodeClick(); });
  connect(BtnCopyCode, &QAbstractButton::clicked, this, [this] { BtnCopyCodeClick(); });
  connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
  connect(BtnViewIt, &QPushButton::clicked, this, [this] { BtnViewItClick(); });
  connect(BtnEmail, &QPushButton::clicked, this, [this] { BtnEmailClick(); });
  resize(471, kShortHeight);
}

void TPublishEndForm::showEvent(QShowEvent* event) {
  TBaseForm::showEvent(event);
  mmHTMLCode->setPlainText(QString::fromStdString(MakeEmbedCode(Name, SwfWidth, SwfHeight)));
  BtnShowHTMLCode->setVisible(Mode == 0 || Mode == 1);
  LayOutButtons();
}

void TPublishEndForm::LayOutButtons() {
  // Each button as wide as its text in the language file needs (the code button for both of its
  // texts), in one row; the dialog grows when the row needs more room than it has.
  const auto needed = [](QAbstractButton* button, std::initializer_list<QString> texts) {
    int width = button->sizeHint().width();
    for (const QString& text : texts) width = std::max(width, button->fontMetrics().horizontalAdvance(text) + 24);
    return width;
  };
  const QString show = QString::fromStdString(GetLangConstant("LANG_SHOWHTMLCODE"));
  const QString hide = QString::fromStdString(GetLangConstant("LANG_HIDEHTMLCODE"));
  int x = 8;
  for (QPushButton* button : {BtnEmail, BtnShowHTMLCode, BtnViewIt, btnBrowse}) {
    if (button->isHidden()) continue;
    const int width = std::max(100, button == BtnShowHTMLCode ? needed(button, {show, hide}) : needed(button, {}));
    button->setMinimumWidth(0);
    button->setMaximumWidth(QWIDGETSIZE_MAX);
    button->setGeometry(x, 22, width, 25);
    x += width + 8;
  }
  const int row = std::max(445, x);
  gbNext->setGeometry(10, 4, row, 60);
  mmHTMLCode->setGeometry(10, 72, row, 164);
  BtnCopyCode->setFixedWidth(std::max(70, needed(BtnCopyCode, {BtnCopyCode->text()})));
  btnCancel->setFixedWidth(std::max(70, needed(btnCancel, {btnCancel->text()})));
  resize(std::max(471, row + 26), height());
}

void TPublishEndForm::BtnShowHTMLCodeClick() {
  if (height() >= 160) {
    ResizeInPlace(width(), kShortHeight);
    BtnShowHTMLCode->setText(QString::fromStdString(GetLangConstant("LANG_SHOWHTMLCODE")));
    BtnCopyCode->hide();
    mmHTMLCode->hide();  // the short window would show a sliver of it
  } else {
    ResizeInPlace(width(), kTallHeight);
    BtnShowHTMLCode->setText(QString::fromStdString(GetLangConstant("LANG_HIDEHTMLCODE")));
    BtnCopyCode->show();
    mmHTMLCode->show();
  }
}

void TPublishEndForm::BtnCopyCodeClick() {
  mmHTMLCode->selectAll();
  QApplication::clipboard()->setText(mmHTMLCode->toPlainText());
}

std::string TPublishEndForm::OutputFolder() const {
  std::string folder = Folder;
  if (!folder.empty() && folder.back() != '\\' && folder.back() != '/') folder += '\\';
  return folder + Name + "\\";
}

void TPublishEndForm::btnBrowseClick() { OpenInExplorer(OutputFolder(), false); }

void TPublishEndForm::BtnViewItClick() {
  const std::string out = OutputFolder();
  switch (Mode) {
    case 0:
      OpenFileOrTell(out + "index.html");
      break;
    case 1:
      OpenFileOrTell(out + Name + ".zip");
      break;
    case 2: {
      std::string file = out + Name + ".exe";
      if (!platform::FileExists(platform::ToNativePath(file))) file = out + Name + ".scr";
      OpenFileOrTell(file);
      break;
    }
    case 3:
      OpenFileOrTell(out + Name + ".app\\Contents\\Resources\\movie.swf");
      break;
    default:
      break;
  }
}

bool TPublishEndForm::MakeEmailZip(const std::string& Zip, const std::string& File) {
  if (!platform::Trim(File).empty()) return ZipFiles(nullptr, {File}, Zip);
  std::string folder = OutputFolder();
  folder.pop_back();
  return ZipFolder(1, nullptr, folder, nullptr, Zip);
}

void TPublishEndForm::BtnEmailClick() {
  const std::string out = OutputFolder();
  std::string attachment = out + Name + ".zip";
  if (Mode == 2) {
    const std::string exe = out + Name + ".exe";
    const std::string scr = out + Name + ".scr";
    if (platform::FileExists(platform::ToNativePath(exe))) {
      MakeEmailZip(attachment, exe);
    } else if (platform::FileExists(platform::ToNativePath(scr))) {
      attachment = scr;
    }
  } else if (Mode != 1) {
    MakeEmailZip(attachment, "");
  }
  // The mail program may read the attachment after its helper has returned, so the ZIP stays.
  SendMailMAPI({attachment});
}

int ShowPublishEnd(const std::string& Folder, const std::string& Name, int Mode, int SwfWidth, int SwfHeight) {
  auto form = TBaseForm::Create<TPublishEndForm>();
  form->Folder = Folder;
  form->Name = Name;
  form->Mode = Mode;
  form->SwfWidth = SwfWidth;
  form->SwfHeight = SwfHeight;
  try {
    return form->ShowModal();
  } catch (const std::exception&) {
    return form->exec();
  }
}
