#pragma once
// The "Published Successfully" dialog shown after a publishing run: the HTML code that embeds the
// published book, and buttons that open the result, open the output folder and mail the result.
#include <string>

#include "ui/frmBase.h"

class QGroupBox;
class QPlainTextEdit;
class QPushButton;

// The two addresses of the embed code.
extern std::string FlashPlayerDownloadAddress;
extern std::string FlashPluginPageAddress;

// The embed code as designed: an iframe of the published page "index.html", 900 x 600.
std::string EmbedTemplate();
// The embed code for a book published under Name with the stage Width x Height: every
// "index.html" gets Name + "/" in front, every "900" becomes Width and every "600" Height, in
// one pass over the template so that inserted text is never replaced again.
std::string MakeEmbedCode(const std::string& Name, int Width, int Height);

class TPublishEndForm : public TBaseForm {
  Q_OBJECT
 public:
  TPublishEndForm();

  std::string Folder;
  std::string Name;
  int Mode = 0;
  int SwfWidth = 0;
  int SwfHeight = 0;

  static constexpr int kShortHeight = 153;
  static constexpr int kTallHeight = 324;

  void BtnShowHTMLCodeClick();
  void BtnCopyCodeClick();
  void btnBrowseClick();
  void BtnViewItClick();
  void BtnEmailClick();
  // Packs File alone (when not blank) or the whole output folder into Zip. True when written.
  bool MakeEmailZip(const std::string& Zip, const std::string& File);
  // {Folder}\{Name}\ as stored text.
  std::string OutputFolder() const;

  QGroupBox* gbNext;
  QPushButton* BtnEmail;
  QPushButton* BtnShowHTMLCode;
  QPushButton* BtnViewIt;
  QPushButton* btnBrowse;
  QPushButton* BtnUpload;
  QPushButton* BtnFTP;
  TBitmapButton* btnCancel;
  TBitmapButton* BtnCopyCode;
  QPlainTextEdit* mmHTMLCode;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow

 private:
  void LayOutButtons();
};

// Shows the dialog for a finished run; returns its modal result (2 on Close).
int ShowPublishEnd(const std::string& Folder, const std::string& Name, int Mode, int SwfWidth, int SwfHeight);
