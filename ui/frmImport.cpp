/*
 * Runs the PDF import dialog around one worker, Thread, which first opens the file and renders
 * previews for the form and later does the import itself. Showing the form starts a short timer
 * that calls LoadPdf; only a successful load sets opened_, which ShowPage and BtnOKClick require.
 * BtnOKClick copies the options to the project and the worker, then starts the work. The worker's
 * messages return through window_ to update the status or close the dialog, and ShowImportDialog
 * waits for the worker before it collects the results.
 */
#include "ui/frmImport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QProgressBar>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTimer>
#include <QToolButton>
#include <filesystem>
#include <system_error>

#include "model/AppMessages.h"
#include "model/FormatLangText.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/PdfImportRoutines.h"
#include "qt/SkinWidgets.h"

namespace fs = std::filesystem;

namespace {

constexpr int kPreviewDpi = 36;

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

// The error_code overload makes an unreadable path count as missing instead of throwing; an empty
// path or a folder is also false.
bool FileExists(const std::string& path) {
  std::error_code ec;
  return !path.empty() && fs::is_regular_file(fs::path(path), ec);
}

// The converter the import runs (a setting; the program folder's "nymswf.dll" unless set otherwise).
fs::path Pdf2SwfProgram() { return platform::ToNativePath(ConfiguredPdf2SwfPath()); }

// Hands the widget back with its own type, so it can be created, named and assigned in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(QString::fromLatin1(name));
  return widget;
}

}  // namespace

TImportForm::TImportForm(std::string Suffix, platform::MessageTarget MainWnd, TMBook& Book, TQBProject& Project)
    : TWorkerDialog("TImportForm", TStart::ByForm), suffix_(std::move(Suffix)), mainWnd_(MainWnd), project_(Project) {
  setWindowTitle(QStringLiteral("ImportForm"));
  lbTitle->setText(QStringLiteral("Import PDF"));
  previewFolder_ = platform::MakeUniqueFolder(platform::SystemTempFolder(), "turnleaf-preview-");
  // Must come before BuildControls, which uses the flag for the hint, the starting format and the
  // SWF item.
  pdf2swfAvailable_ = import_form::Pdf2SwfAvailable(Pdf2SwfProgram());
  BuildControls();

  for (int message : {WM_IMPORT_SWF_BEGIN, WM_IMPORT_SWF_PROGRESS, WM_IMPORT_IMAGE_BEGIN, WM_IMPORT_IMAGE_PROGRESS,
                      WM_IMPORT_DONE, WM_IMPORT_SPLIT_BEGIN, WM_IMPORT_SPLIT_PROGRESS})
    window_.On(message, [this, message](intptr_t w, intptr_t l) { return WMImportProgress(message, w, l); });
  window_.On(WM_IMPORT_FAILED, this, &TImportForm::WMImportFailed);
  // Made last, when the handlers for its messages are registered. BuildControls has run without
  // it, so nothing in there may set off a handler that uses Thread.
  Thread = std::make_unique<TPDFImportThread>(mainWnd_, Handle(), suffix_, Book, Project);
  resize(797, 540);
}

TImportForm::~TImportForm() {
  TmLoad->stop();
  // No handler may run on a form being destroyed, and the previews go only once the worker that
  // renders them has stopped.
  ReleaseWork();
  platform::DeleteTree(previewFolder_);
}

void TImportForm::BuildControls() {
  QWidget* c = pnlCenter;

  lbFileName = Named(new QLabel(QStringLiteral("Source File"), c), "lbFileName");
  lbFileName->setGeometry(12, 8, 200, 16);
  EdtFileName = Named(new QLineEdit(c), "EdtFileName");
  EdtFileName->setReadOnly(true);
  EdtFileName->setGeometry(12, 28, 250, 22);
  BtnBrowse = Named(new QToolButton(c), "BtnBrowse");
  BtnBrowse->setText(QStringLiteral("..."));
  BtnBrowse->setGeometry(264, 28, 26, 22);
  connect(BtnBrowse, &QToolButton::clicked, this, [this] {
    // A false result covers both a dismissed file picker and a PDF that did not open; either one
    // cancels the dialog. The result test avoids closing it twice.
    if (!BrowseFile() && result() == 0) done(platform::kIdCancel);
  });
  BtnOpen = Named(new QToolButton(c), "BtnOpen");
  BtnOpen->setText(QStringLiteral("Open"));
  BtnOpen->setGeometry(294, 28, 50, 22);
  connect(BtnOpen, &QToolButton::clicked, this, [this] { BtnOpenClick(); });

  GbRange = Named(new QGroupBox(QStringLiteral("Page Ranges"), c), "GbRange");
  GbRange->setGeometry(12, 60, 332, 80);
  rbAllPages = Named(new QRadioButton(QStringLiteral("All"), GbRange), "rbAllPages");
  rbAllPages->setGeometry(10, 22, 120, 20);
  rbAllPages->setChecked(true);
  rbCustomRange = Named(new QRadioButton(QStringLiteral("Custom"), GbRange), "rbCustomRange");
  rbCustomRange->setGeometry(10, 48, 80, 20);
  EdtRange = Named(new QLineEdit(GbRange), "EdtRange");
  EdtRange->setGeometry(92, 47, 120, 22);
  // The filter sees each key before the edit does, so a refused character never appears in the
  // box.
  EdtRange->installEventFilter(this);
  connect(EdtRange, &QLineEdit::textEdited, this, [this](const QString& t) { RangeEdited(t); });
  lbExample = Named(new QLabel(QStringLiteral("Example:1,3,6-10"), GbRange), "lbExample");
  lbExample->setGeometry(216, 50, 112, 16);

  GbQuality = Named(new QGroupBox(QStringLiteral("Page Quality"), c), "GbQuality");
  GbQuality->setGeometry(12, 148, 332, 104);
  lbQuality = Named(new QLabel(QStringLiteral("Quality"), GbQuality), "lbQuality");
  lbQuality->setGeometry(10, 26, 60, 16);
  CbxQuality = Named(new QComboBox(GbQuality), "CbxQuality");
  for (const char* item : import_form::kQualityItems) CbxQuality->addItem(QString::fromLatin1(item));
  // The starting values of the three quality controls are set before their connects, so
  // QualityChanged cannot run while EdtQuality does not exist yet.
  CbxQuality->setCurrentIndex(1);
  CbxQuality->setGeometry(72, 22, 150, 22);
  TbQuality = Named(new QSlider(Qt::Horizontal, GbQuality), "TbQuality");
  TbQuality->setRange(1, 100);
  TbQuality->setValue(import_form::kDefaultQuality);
  TbQuality->setGeometry(10, 52, 240, 22);
  EdtQuality = Named(new QSpinBox(GbQuality), "EdtQuality");
  EdtQuality->setRange(1, 100);
  EdtQuality->setValue(import_form::kDefaultQuality);
  EdtQuality->setGeometry(258, 52, 62, 22);
  lbSmallFile = Named(new QLabel(QStringLiteral("Small File"), GbQuality), "lbSmallFile");
  lbSmallFile->setGeometry(10, 78, 80, 16);
  lbLargeFile = Named(new QLabel(QStringLiteral("Large File"), GbQuality), "lbLargeFile");
  lbLargeFile->setGeometry(180, 78, 70, 16);
  lbLargeFile->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  connect(CbxQuality, &QComboBox::currentIndexChanged, this, [this] { QualityChanged(CbxQuality); });
  connect(TbQuality, &QSlider::valueChanged, this, [this] { QualityChanged(TbQuality); });
  connect(EdtQuality, &QSpinBox::valueChanged, this, [this] { QualityChanged(EdtQuality); });

  GbConversion = Named(new QGroupBox(QStringLiteral("Conversion"), c), "GbConversion");
  GbConversion->setGeometry(12, 260, 332, 100);
  lbFormat = Named(new QLabel(QStringLiteral("Format"), GbConversion), "lbFormat");
  lbFormat->setGeometry(10, 26, 84, 16);
  CbxFormat = Named(new QComboBox(GbConversion), "CbxFormat");
  CbxFormat->addItems({QStringLiteral("SWF"), QStringLiteral("JPEG")});
  CbxFormat->setGeometry(96, 22, 130, 22);
  lbRasterize = Named(new QLabel(QStringLiteral("Rasterize"), GbConversion), "lbRasterize");
  lbRasterize->setGeometry(10, 54, 84, 16);
  CbxRasterize = Named(new QComboBox(GbConversion), "CbxRasterize");
  CbxRasterize->addItems(
      {QStringLiteral("None"), QStringLiteral("Vector Shapes"), QStringLiteral("Vector Shapes & Text")});
  CbxRasterize->setGeometry(96, 50, 180, 22);
  lbSwfHint = Named(new QLabel(GbConversion), "lbSwfHint");
  lbSwfHint->setGeometry(10, 76, 316, 16);
  lbSwfHint->setText(QStringLiteral("SWF pages need pdf2swf, which is not installed."));
  lbSwfHint->setVisible(!pdf2swfAvailable_);
  CbxFormat->setCurrentIndex(import_form::InitialFormat(pdf2swfAvailable_));
  if (!pdf2swfAvailable_) {
    // Without the converter the SWF item stays in the list (its index is the format number) but cannot
    // be chosen.
    if (auto* model = qobject_cast<QStandardItemModel*>(CbxFormat->model())) model->item(0)->setEnabled(false);
    CbxFormat->setToolTip(lbSwfHint->text());
  }
  connect(CbxFormat, &QComboBox::currentIndexChanged, this, [this] { FormatChanged(); });
  // The starting index was set before the connect, so the state of CbxRasterize has to be worked
  // out once by hand.
  FormatChanged();

  CbxThumbnail =
      Named(new QCheckBox(QStringLiteral("Generate thumbnails for page quickly preview"), c), "CbxThumbnail");
  CbxThumbnail->setGeometry(12, 368, 332, 20);
  CbxExtractLink = Named(new QCheckBox(QStringLiteral("Extract PDF links"), c), "CbxExtractLink");
  CbxExtractLink->setGeometry(12, 392, 332, 20);
  CbxExtractToc = Named(new QCheckBox(QStringLiteral("Extract table of content"), c), "CbxExtractToc");
  CbxExtractToc->setGeometry(12, 416, 332, 20);
  CbxMobile = Named(new QCheckBox(QStringLiteral("Generate files for mobile"), c), "CbxMobile");
  CbxMobile->setGeometry(12, 440, 332, 20);
  // Hidden, but still filled in showEvent and read back in BtnOKClick, so the project's setting
  // passes through unchanged.
  CbxMobile->setVisible(false);

  SbPreview = Named(new QScrollArea(c), "SbPreview");
  SbPreview->setGeometry(356, 8, 420, 410);
  SbPreview->setAlignment(Qt::AlignCenter);
  // FitPreview sizes the label itself, so the scroll area must not stretch it. With scaled
  // contents the pixmap then fills whatever size the label has.
  SbPreview->setWidgetResizable(false);
  ImgPreview = Named(new QLabel, "ImgPreview");
  ImgPreview->setScaledContents(true);
  SbPreview->setWidget(ImgPreview);
  lbLoading = Named(new QLabel(QStringLiteral("Loading..."), SbPreview->viewport()), "lbLoading");
  lbLoading->setAlignment(Qt::AlignCenter);
  lbLoading->setGeometry(0, 190, 418, 20);

  lbPage = Named(new QLabel(QStringLiteral("Page:"), c), "lbPage");
  lbPage->setGeometry(356, 426, 40, 20);
  EdtPage = Named(new QLineEdit(QStringLiteral("1"), c), "EdtPage");
  EdtPage->setGeometry(396, 424, 44, 22);
  connect(EdtPage, &QLineEdit::textChanged, this, [this] { PageTextChanged(); });
  lbSlash = Named(new QLabel(QStringLiteral("/"), c), "lbSlash");
  lbSlash->setGeometry(444, 426, 8, 20);
  lbPageCount = Named(new QLabel(QStringLiteral("0"), c), "lbPageCount");
  lbPageCount->setGeometry(454, 426, 40, 20);
  TbPage = Named(new QSlider(Qt::Horizontal, c), "TbPage");
  TbPage->setRange(1, 1);
  TbPage->setGeometry(500, 424, 276, 22);
  // The slider only writes the page number into the edit; the edit's textChanged then shows the
  // page, so dragging and typing share one path.
  connect(TbPage, &QSlider::valueChanged, this, [this](int v) { EdtPage->setText(QString::number(v)); });

  PbProgress = Named(new QProgressBar(c), "PbProgress");
  PbProgress->setRange(0, 100);
  // The bar under the options, the status text under the preview, where the longest step text
  // ("Converting page 176 of 352 to an image...") fits whole.
  PbProgress->setGeometry(12, 446, 332, 16);
  PbProgress->setVisible(false);
  lbStatus = Named(new QLabel(QStringLiteral("Processing..."), c), "lbStatus");
  lbStatus->setGeometry(356, 449, 420, 16);
  lbStatus->setVisible(false);

  // The result is 0 because OK starts the import rather than ending the dialog; the dialog closes
  // later, when the worker reports that it is done.
  BtnOK = AddCommandButton("BtnOK", QStringLiteral("OK"), 0);
  connect(BtnOK, &QAbstractButton::clicked, this, [this] { BtnOKClick(); });
  BtnOK->setEnabled(false);  // until a PDF has been opened
  BtnCancel = AddCommandButton("BtnCancel", QStringLiteral("Cancel"), 0);
  connect(BtnCancel, &QAbstractButton::clicked, this, [this] { BtnCancelClick(); });
  // The close button gets no result of its own, so that it goes through BtnCancelClick and the
  // worker is told to stop as well.
  btnClose->SetModalResult(0);
  connect(btnClose, &QAbstractButton::clicked, this, [this] { BtnCancelClick(); });

  TmLoad = new QTimer(this);
  // The load runs from the event loop shortly after showEvent instead of inside it, so the form
  // can appear before a PDF is opened. Without an existing file nothing is loaded and OK stays
  // disabled.
  TmLoad->setInterval(10);
  TmLoad->setSingleShot(true);
  connect(TmLoad, &QTimer::timeout, this, [this] {
    if (FileExists(S(EdtFileName->text()))) LoadPdf();
  });
}

void TImportForm::showEvent(QShowEvent* event) {
  TWorkerDialog::showEvent(event);
  const TQBSettings& settings = project_.settings();
  CbxThumbnail->setChecked(settings.genthumbnail);
  CbxExtractLink->setChecked(settings.extractpdflink);
  CbxExtractToc->setChecked(settings.extracttoc);
  CbxMobile->setChecked(settings.genmobile);
  // A show event during an import must not reopen the PDF that the worker is busy with.
  if (!running_) TmLoad->start();
}

void TImportForm::resizeEvent(QResizeEvent* event) {
  TBaseForm::resizeEvent(event);
  FitPreview();
}

bool TImportForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == EdtRange && event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Keys that type nothing (arrows, shortcuts such as paste) go their usual way.
    const bool backspace = key->key() == Qt::Key_Backspace;
    // Backspace carries a control character as its text and would leave here as a key that types
    // nothing, so it is let through to the filter by its key code.
    if (!backspace && (text.isEmpty() || !text.at(0).isPrint())) return TBaseForm::eventFilter(watched, event);
    // Taken as UTF-32, so a character that needs two UTF-16 units is judged as one; Backspace may
    // come with no text and then counts as 0.
    const char32_t typed = text.isEmpty() ? 0 : text.toUcs4().value(0);
    const import_form::TRangeKey decision = import_form::FilterRangeKey(typed, backspace);
    if (decision.selectCustom && !rbCustomRange->isChecked()) rbCustomRange->setChecked(true);
    if (decision.beep) {
      ++beeps_;
      QApplication::beep();
    }
    // Returning true swallows the key; otherwise it goes on to the edit.
    if (!decision.insert) return true;
  }
  return TBaseForm::eventFilter(watched, event);
}

void TImportForm::RangeEdited(const QString& text) {
  // A paste or a drop is filtered like typed keys.
  const QString kept = Q(import_form::FilterRangeText(S(text)));
  if (kept != text) {
    // setText does not emit textEdited, so the correction does not call this method again.
    EdtRange->setText(kept);
    ++beeps_;
    QApplication::beep();
  }
  // Clearing the box is not taken as a wish for a custom range.
  if (!rbCustomRange->isChecked() && !text.isEmpty()) rbCustomRange->setChecked(true);
}

void TImportForm::QualityChanged(QObject* from) {
  // Setting one control makes it signal in turn; the flag ends those nested calls, so only the
  // control the user touched decides.
  if (settingQuality_) return;
  settingQuality_ = true;
  // The slider holds the common value. Moving it to 70 sets the spin box to 70, selects the list
  // item that ItemForQuality gives for 70, and leaves quality_ at 70. When the list itself was
  // used, its index is left alone, so the item the user picked stays selected.
  if (from == CbxQuality) {
    TbQuality->setValue(import_form::QualityForItem(CbxQuality->currentIndex()));
    EdtQuality->setValue(TbQuality->value());
  } else {
    if (from == EdtQuality)
      TbQuality->setValue(import_form::ClampQuality(EdtQuality->value()));
    else
      EdtQuality->setValue(TbQuality->value());
    CbxQuality->setCurrentIndex(import_form::ItemForQuality(TbQuality->value()));
  }
  quality_ = TbQuality->value();
  settingQuality_ = false;
}

void TImportForm::FormatChanged() {
  // Depends on the chosen format and on running_, so it stays off during an import even if the
  // format would allow it.
  CbxRasterize->setEnabled(!running_ && import_form::RasterizeEnabled(CbxFormat->currentIndex()));
}

// Keeps the unscaled picture beside the pixmap, because FitPreview works from its real size. A
// null picture empties the preview.
void TImportForm::SetPreviewPicture(const QImage& picture) {
  previewImage_ = picture;
  ImgPreview->setPixmap(QPixmap::fromImage(picture));
  FitPreview();
}

void TImportForm::FitPreview() {
  // Also covers resize events that arrive before any page has been shown.
  if (previewImage_.isNull()) {
    ImgPreview->resize(0, 0);
    return;
  }
  const QSize box = SbPreview->viewport()->size();
  const TLTWHRect r = FitRect(previewImage_.width(), previewImage_.height(), box.width(), box.height());
  ImgPreview->setGeometry(r.Left, r.Top, r.Width, r.Height);
}

// Locks the page controls and OK first and unlocks them only after the file has opened. On failure
// it returns false with opened_ cleared, so neither ShowPage nor BtnOKClick will act on a document
// that is not there.
bool TImportForm::LoadPdf() {
  lbLoading->setVisible(true);
  lbLoading->raise();
  TbPage->setEnabled(false);
  EdtPage->setEnabled(false);
  BtnOK->setEnabled(false);
  SetPreviewPicture(QImage());
  // Lets "Loading..." be painted before the blocking open. User input is held back, so a click
  // cannot start a second load in the middle of this one.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);

  // Cleared before the attempt, so a failed open does not leave the previous document marked as
  // open.
  opened_ = false;
  if (!Thread->OpenPdf(S(EdtFileName->text()))) return false;
  opened_ = true;
  Thread->RenderPreviewPage(platform::FromNativePath(previewFolder_, '\\'), 1, kPreviewDpi);
  // The file is looked up by name after rendering, so PreviewFileOf has to yield the name the
  // worker writes.
  const fs::path file = PreviewFileOf(1);
  if (FileExists(file.string())) {
    SetPreviewPicture(QImage(Q(file.string())));
  } else {
    // A missing preview is reported but does not stop the import: the code below still enables OK.
    WriteLog("ShowFirstImage.FileName do not exist:" + file.string());
    platform::Ui().ShowMessage(FormatLangText(GetLangConstant("LANG_NOTEXIST"), file.string()),
                               GetLangConstant("LANG_INFO"), platform::MessageButtons::Ok,
                               platform::MessageIcon::Information);
  }
  lbLoading->setVisible(false);
  EdtPage->setEnabled(true);
  BtnOK->setEnabled(true);
  const int count = Thread->PageCount();
  lbPageCount->setText(QString::number(count));
  {
    // Page 1 is already shown, so the slider's signals are blocked; going from page 5 of the last
    // file back to 1 would otherwise pass through the edit to ShowPage.
    const QSignalBlocker block(TbPage);
    // At least 1, so a document that reports 0 pages still leaves a valid range of 1 to 1.
    TbPage->setMaximum(std::max(1, count));
    TbPage->setValue(1);
  }
  {
    const QSignalBlocker block(EdtPage);
    EdtPage->setText(QStringLiteral("1"));
  }
  TbPage->setEnabled(count > 1);
  return true;
}

void TImportForm::PageTextChanged() {
  const int page = import_form::PreviewPageFromText(S(EdtPage->text()), Thread->PageCount());
  // A result of 0 or less means the text names no page to show, and the current picture stays
  // while the user goes on typing.
  if (page > 0) ShowPage(page);
}

void TImportForm::ShowPage(int page) {
  if (!opened_ || page < 1 || page > Thread->PageCount()) return;
  const fs::path file = PreviewFileOf(page);
  // Pages are rendered on first view and then reused from the preview folder, so going back to a
  // page does not render it again.
  if (!FileExists(file.string()))
    Thread->RenderPreviewPage(platform::FromNativePath(previewFolder_, '\\'), page, kPreviewDpi);
  // If rendering left no file, the previous picture simply stays.
  if (FileExists(file.string())) {
    previewImage_ = QImage(Q(file.string()));
    ImgPreview->setPixmap(QPixmap::fromImage(previewImage_));  // keeps its size and place
  }
}

bool TImportForm::BrowseFile() {
  platform::FileDialogOptions options;
  options.filter = "Portable Document Format(*.pdf)|*.pdf";
  try {
    // The path settings only supply the starting folder, so an error in them is logged and the
    // picker opens without one.
    LoadPathConfig();
    if (PathConfig) options.initialFolder = PathConfig->PDFPath;
  } catch (const std::exception& error) {
    WriteLog(std::string("TImportForm.BrowseFile: ") + error.what());
  }
  std::vector<std::string> files;
  if (!platform::Ui().ChooseOpenFiles(options, files) || files.empty()) return false;
  const std::string& chosen = files.front();
  // Choosing the same file again counts as success without a reload, so the page being viewed is
  // kept.
  if (chosen == S(EdtFileName->text())) return true;
  try {
    // Remembers the folder for next time; failing to save it is logged and does not stop the load.
    SavePathConfigValue("PDFPath", fs::path(chosen).parent_path().string());
  } catch (const std::exception& error) {
    WriteLog(std::string("TImportForm.BrowseFile: ") + error.what());
  }
  EdtFileName->setText(Q(chosen));
  return LoadPdf();
}

void TImportForm::BtnOpenClick() {
  const std::string file = S(EdtFileName->text());
  // Does nothing when the box is empty or the file has gone since it was chosen.
  if (FileExists(file)) ShellOpenFile(file, false);
}

void TImportForm::SetChoosingEnabled(bool enabled) {
  // Disabling a group box disables everything inside it, so the range, quality and format controls
  // are not listed one by one.
  for (QWidget* w : std::initializer_list<QWidget*>{EdtFileName, BtnBrowse, BtnOpen, GbRange, GbQuality, BtnOK, TbPage,
                                                    EdtPage, GbConversion})
    w->setEnabled(enabled);
}

fs::path TImportForm::PreviewFileOf(int page) const {
  return import_form::PreviewFile(previewFolder_, Thread->PdfPath(), page, suffix_);
}

// Has to run before StartWork, so that the worker finds its options and output folders already set
// when it begins.
void TImportForm::WriteOptionsToWorker() {
  Thread->Quality = quality_;
  Thread->SetFormat(CbxFormat->currentIndex());
  Thread->Rasterize = CbxRasterize->currentIndex();
  Thread->Pdf2SwfPath = ConfiguredPdf2SwfPath();
  Thread->PagesFolder = GetWorkPagesPath(true);
  Thread->ThumbnailsFolder = GetWorkThumbnailsPath(true);
  Thread->MobileFolder = GetWorkMobilePath(true);
  Thread->DownloadsFolder = GetWorkDownloadsPath(true);
  Thread->TocPath = GetWorkTocXML(true);
  // An empty range stands for all pages. With "All" selected, text left in the range box is
  // therefore ignored; with "Custom" it is passed on as typed, such as "1,3,6-10".
  Thread->PageRange = rbAllPages->isChecked() ? std::string() : S(EdtRange->text());
}

void TImportForm::BtnOKClick() {
  // Ignores a second start and a start without an opened PDF.
  if (running_ || !opened_) return;
  TQBSettings& settings = project_.settings();
  // The project's settings change only here, so cancelling before OK leaves them as they were.
  settings.genmobile = CbxMobile->isChecked();
  settings.genthumbnail = CbxThumbnail->isChecked();
  settings.extractpdflink = CbxExtractLink->isChecked();
  settings.extracttoc = CbxExtractToc->isChecked();
  // Set before the work starts and not cleared afterwards, so one dialog runs at most one import.
  running_ = true;
  SetChoosingEnabled(false);
  WriteLog("");
  WriteLog(std::string(41, '='));
  WriteLog("Import PDF document:" + S(EdtFileName->text()));
  WriteOptionsToWorker();
  StartWork();
  lbStatus->setText(QStringLiteral("Processing pdf..."));
  lbStatus->setVisible(true);
  PbProgress->setVisible(true);
}

void TImportForm::BtnCancelClick() {
  // A load still waiting on the timer must not begin once the user has cancelled.
  TmLoad->stop();
  // Asks the worker to stop but does not wait for it here; ShowImportDialog does that with
  // FinishWork after the dialog has closed.
  Thread->Terminate();
  if (result() == 0) done(platform::kIdCancel);
}

intptr_t TImportForm::WMImportProgress(int message, intptr_t wParam, intptr_t lParam) {
  const import_form::TProgressView view = import_form::ProgressFor(message, wParam, lParam);
  if (!view.handled) return 0;
  if (view.done) {
    // The done message can still arrive after a cancel, while the worker is finishing. By then the
    // dialog is hidden or has a result, and the cancel must stand.
    if (isVisible() && result() == 0) done(platform::kIdOk);
    return 0;
  }
  lbStatus->setText(Q(view.text));
  PbProgress->setValue(view.percent);
  return 0;
}

intptr_t TImportForm::WMImportFailed(intptr_t, intptr_t lParam) {
  // The run stopped on an error: say so in the status line; the dialog stays until the user cancels.
  const char* reason = reinterpret_cast<const char*>(lParam);
  // lParam carries a pointer to the error text. It is copied into a QString at once, and a null
  // pointer leaves just the prefix.
  lbStatus->setText(QStringLiteral("Import failed: ") + Q(reason ? reason : ""));
  lbStatus->setVisible(true);
  return 0;
}

int ShowImportDialog(TMBook& Book, TQBProject& Project, std::vector<std::string>& Pages, std::string& PdfFile,
                     const std::string& Suffix, platform::MessageTarget MainWnd) {
  auto form = TBaseForm::Create<TImportForm>(Suffix, MainWnd, Book, Project);
  form->InitialFile = PdfFile;
  // A proposed file that does not exist is not filled in, so the dialog opens empty and the timer
  // finds nothing to load.
  if (FileExists(PdfFile)) form->EdtFileName->setText(Q(PdfFile));
  int result = platform::kIdCancel;
  try {
    result = form->ShowModal();
  } catch (const std::exception& error) {
    // A missing skin picture leaves the dialog plain; the import itself goes on.
    WriteLog(std::string("[TImportForm.FormShow]: Error: ") + error.what());
    // The dialog is still run when ShowModal throws, and its result is used in the same way.
    result = form->exec();
  }
  // After a cancel the worker ends the step it is in; what it sends meanwhile is still handled.
  form->FinishWork();
  // Read only after FinishWork, when the worker no longer changes the list, and before the form
  // that owns it is destroyed. Both output arguments are overwritten after a cancel too.
  Pages = form->Thread->PageList();
  PdfFile = S(form->EdtFileName->text());
  form.reset();
  // Any result other than OK is reported as a cancel, so callers have two values to handle.
  return result == platform::kIdOk ? platform::kIdOk : platform::kIdCancel;
}
