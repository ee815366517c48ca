#pragma once
// The "Import PDF" dialog: the user picks a PDF, looks through its pages, chooses the page range, the
// page format and the options, and starts the import, whose progress it shows. Its decisions that need
// no widgets live in ui/logic/ImportFormState.h.
#include <QImage>
#include <filesystem>
#include <string>
#include <vector>

#include "production/uImportPDFThread.h"
#include "ui/WorkerForm.h"
#include "ui/logic/ImportFormState.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QScrollArea;
class QSlider;
class QSpinBox;
class QTimer;
class QToolButton;
class TMBook;
class TQBProject;

// The import worker (Thread) is made suspended with the form (it also reads the file for the preview)
// and started on OK.
class TImportForm : public TWorkerDialog<TPDFImportThread> {
  Q_OBJECT
 public:
  TImportForm(std::string Suffix, platform::MessageTarget MainWnd, TMBook& Book, TQBProject& Project);
  ~TImportForm() override;

  // Loads the file of the file-name box: opens it (asking for its password) and shows page 1.
  bool LoadPdf();
  // The browse button: true when a file was chosen and loaded (or the same file chosen again).
  bool BrowseFile();
  void BtnOKClick();
  void BtnCancelClick() override;
  void BtnOpenClick();
  // Shows page n of the document; pages outside 1..count show nothing new.
  void ShowPage(int page);

  // The folder the previews are rendered into: private to the dialog, so a preview never takes the
  // name of a page file of the import; removed with the dialog.
  const std::filesystem::path& PreviewFolder() const { return previewFolder_; }
  std::filesystem::path PreviewFileOf(int page) const;
  bool Opened() const { return opened_; }

  std::string InitialFile;
  int Quality() const { return quality_; }
  bool Pdf2SwfAvailable() const { return pdf2swfAvailable_; }
  int BeepCount() const { return beeps_; }
  // The picture the preview shows now (null before a page was shown).
  const QImage& PreviewImage() const { return previewImage_; }

  QLabel* lbFileName;
  QLineEdit* EdtFileName;
  QToolButton* BtnBrowse;
  QToolButton* BtnOpen;
  QGroupBox* GbRange;
  QRadioButton* rbAllPages;
  QRadioButton* rbCustomRange;
  QLineEdit* EdtRange;
  QLabel* lbExample;
  QGroupBox* GbQuality;
  QLabel* lbQuality;
  QComboBox* CbxQuality;
  QSlider* TbQuality;
  QSpinBox* EdtQuality;
  QLabel* lbSmallFile;
  QLabel* lbLargeFile;
  QGroupBox* GbConversion;
  QLabel* lbFormat;
  QLabel* lbRasterize;
  QComboBox* CbxFormat;
  QComboBox* CbxRasterize;
  QLabel* lbSwfHint;
  QCheckBox* CbxThumbnail;
  QCheckBox* CbxExtractLink;
  QCheckBox* CbxExtractToc;
  QCheckBox* CbxMobile;
  QScrollArea* SbPreview;
  QLabel* ImgPreview;
  QLabel* lbLoading;
  QLabel* lbPage;
  QLineEdit* EdtPage;
  QLabel* lbSlash;
  QLabel* lbPageCount;
  QSlider* TbPage;
  QProgressBar* PbProgress;
  QLabel* lbStatus;
  TBitmapButton* BtnOK;
  TBitmapButton* BtnCancel;
  QTimer* TmLoad;

 protected:
  void showEvent(QShowEvent* event) override;  // FormShow
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void QualityChanged(QObject* from);
  void FormatChanged();
  void RangeEdited(const QString& text);
  void PageTextChanged();
  void SetPreviewPicture(const QImage& picture);
  void FitPreview();
  void SetChoosingEnabled(bool enabled);
  intptr_t WMImportProgress(int message, intptr_t wParam, intptr_t lParam);
  intptr_t WMImportFailed(intptr_t wParam, intptr_t lParam);
  void WriteOptionsToWorker();

  std::string suffix_;
  platform::MessageTarget mainWnd_;
  TQBProject& project_;
  int quality_ = import_form::kDefaultQuality;
  bool pdf2swfAvailable_ = false;
  bool running_ = false;
  bool settingQuality_ = false;
  int beeps_ = 0;
  QImage previewImage_;
  std::filesystem::path previewFolder_;
  bool opened_ = false;
};

// Opens the dialog for one PDF. PdfFile is the proposed file on the way in and the chosen one on the
// way out; Pages receives the page numbers of the SWF step. Returns 1 when the import ran to its end,
// 2 when the dialog was cancelled or closed.
int ShowImportDialog(TMBook& Book, TQBProject& Project, std::vector<std::string>& Pages, std::string& PdfFile,
                     const std::string& Suffix, platform::MessageTarget MainWnd);
