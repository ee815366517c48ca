#include "ui/MainForm.h"
#include "ui/MainFormPreview.h"

#include "ui/LookEditor.h"

#include <QAction>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include "model/AppMessages.h"
#include "model/NymLog.h"
#include "model/UILang.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "ui/PageEditSheet.h"
#include "ui/frmAbout.h"
#include "ui/frmUpdate.h"
#include "ui/logic/HelpPage.h"

namespace {

constexpr int kTopBarHeight = 60;
const QColor kCommandKey(128, 128, 0);       // olive
const QColor kWindowButtonKey(255, 0, 255);  // fuchsia

TBitmapButton* Button(QWidget* parent, const char* name, const QString& caption, QSize size, QColor key) {
  auto* button = new TBitmapButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setFixedSize(size);
  button->SetTransparentColor(key);
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

QWidget* Sheet(const char* name) {
  auto* sheet = new QWidget;
  sheet->setObjectName(QString::fromLatin1(name));
  return sheet;
}

bool MovieFileExists(const std::string& movie) {
  return !movie.empty() && platform::FileExists(platform::ToNativePath(movie));
}

// The menu entries as the language file sees them: controls of the window named like the actions.
class TActionControl : public TUIControl {
 public:
  explicit TActionControl(QAction& action) : action_(action) {}
  std::string ClassName() const override { return {}; }
  std::string Name() const override { return action_.objectName().toStdString(); }
  bool HasCaption() const override { return true; }
  void SetCaption(const std::string& text) override { action_.setText(QString::fromStdString(text)); }
  bool HasHint() const override { return true; }
  void SetHint(const std::string& text) override { action_.setToolTip(QString::fromStdString(text)); }
  bool IsContainer() const override { return false; }
  std::vector<TUIControl*> Controls() const override { return {}; }
  bool IsSplitter() const override { return false; }
  TUIControl* SplitterPane(int) const override { return nullptr; }

 private:
  QAction& action_;
};

class TActionsForm : public TUIControl {
 public:
  TActionsForm(std::string className, const QList<QAction*>& actions) : className_(std::move(className)) {
    for (QAction* action : actions)
      if (!action->objectName().isEmpty()) items_.push_back(std::make_unique<TActionControl>(*action));
  }
  std::string ClassName() const override { return className_; }
  std::string Name() const override { return className_; }
  bool HasCaption() const override { return false; }
  void SetCaption(const std::string&) override {}
  bool HasHint() const override { return false; }
  void SetHint(const std::string&) override {}
  bool IsContainer() const override { return true; }
  std::vector<TUIControl*> Controls() const override {
    std::vector<TUIControl*> out;
    for (const auto& item : items_) out.push_back(item.get());
    return out;
  }
  bool IsSplitter() const override { return false; }
  TUIControl* SplitterPane(int) const override { return nullptr; }

 private:
  std::string className_;
  std::vector<std::unique_ptr<TActionControl>> items_;
};

}  // namespace

namespace {

// A standard key as this desktop binds it, or as most desktops do where this one binds none.
QList<QKeySequence> StandardShortcuts(QKeySequence::StandardKey key) {
  QList<QKeySequence> bound = QKeySequence::keyBindings(key);
  if (bound.isEmpty() && key == QKeySequence::SaveAs) bound.append(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  if (bound.isEmpty() && key == QKeySequence::Quit) bound.append(QKeySequence(Qt::CTRL | Qt::Key_Q));
  if (bound.isEmpty() && key == QKeySequence::HelpContents) bound.append(QKeySequence(Qt::Key_F1));
  return bound;
}

// The local project and PDF files of a drop, in its order.
std::vector<std::string> DroppedFiles(const QMimeData* data) {
  std::vector<std::string> files;
  if (!data || !data->hasUrls()) return files;
  for (const QUrl& url : data->urls()) {
    if (!url.isLocalFile()) continue;
    const std::string file = url.toLocalFile().toStdString();
    if (IsPdfFile(file) || platform::AsciiLowerCase(platform::ExtractFileExt(file)) == ".vq") files.push_back(file);
  }
  return files;
}

}  // namespace

TMainForm::TMainForm(QWidget* parent) : TBareForm("TMainForm", parent), controller_(*this) {
  setWindowTitle(QString::fromLatin1(kProgramTitle));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  QPalette white = palette();
  white.setColor(QPalette::Window, Qt::white);
  setPalette(white);
  setWindowFlag(Qt::Window, true);
  setWindowFlag(Qt::WindowMinimizeButtonHint, true);
  resize(1100, 719);

  // The window's own face fills the base's grid; the base's dialog frame stays hidden.
  auto* body = new QWidget(this);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  BuildTopBar(body);
  BuildSheets(body);
  BuildDesignSheet();
  BuildMenus();
  // The main window is a dialog underneath; Enter in one of its fields must not press a button of its
  // panels (the colour buttons, the look editor's buttons).
  for (QPushButton* button : findChildren<QPushButton*>()) button->setAutoDefault(false);
  if (auto* grid = qobject_cast<QGridLayout*>(layout())) {
    grid->addWidget(body, 0, 0, 3, 3);
    // The window takes the size its show handler gives it, also on a screen smaller than its bars.
    grid->setSizeConstraint(QLayout::SetNoConstraint);
  }

  messages_.On(WM_DOWNLOAD_DONE, this, &TMainForm::WMDownloadDone);
  messages_.On(WM_PAGE_IMPORTED, this, &TMainForm::WMPageImported);
  controller_.SetProjectCommands(&projectCommands_);
  controller_.SetFileImport(&importCommands_);
  controller_.FormCreate();
  // A project or a PDF dropped on the window is opened as if named on the command line.
  setAcceptDrops(true);
}

TMainForm::~TMainForm() {
  messages_.Close();
  controller_.FormDestroy();
}

void TMainForm::BuildTopBar(QWidget* body) {
  ImgTop = new TSkinImage(body);  // unnamed: the language file lists the bar's controls with the window
  ImgTop->setFixedHeight(kTopBarHeight);
  ImgTop->SetDragsWindow(true);
  ImgTop->setAutoFillBackground(false);
  auto* row = new QHBoxLayout(ImgTop);
  row->setContentsMargins(10, 3, 8, 0);
  row->setSpacing(6);

  // The base's icon, title and close button serve the main window as well.
  ImgIco->setParent(ImgTop);
  lbTitle->setParent(ImgTop);
  btnClose->setParent(ImgTop);
  ImgIco->show();
  lbTitle->show();
  lbTitle->setText(QString::fromLatin1(kProgramTitle));
  QFont titleFont(QStringLiteral("Tahoma"), 11);
  titleFont.setBold(true);
  lbTitle->setFont(titleFont);
  lbTitle->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
  btnClose->SetModalResult(0);
  btnClose->show();
  connect(btnClose, &QAbstractButton::clicked, this, [this] { CloseAppExecute(); });

  row->addWidget(ImgIco, 0, Qt::AlignVCenter);
  row->addWidget(lbTitle, 0, Qt::AlignVCenter);
  row->addSpacing(28);

  const QSize tabSize(100, 34);
  BtnAddFile = Button(ImgTop, "BtnAddFile", QStringLiteral("Add File"), tabSize, kCommandKey);
  btnPage = Button(ImgTop, "btnPage", QStringLiteral("Page Edit"), tabSize, kCommandKey);
  BtnDesign = Button(ImgTop, "BtnDesign", QStringLiteral("Design"), tabSize, kCommandKey);
  btnPublish = Button(ImgTop, "btnPublish", QStringLiteral("Publish"), tabSize, kCommandKey);
  tabButtons_ = {BtnAddFile, btnPage, BtnDesign, btnPublish};
  for (TBitmapButton* tab : tabButtons_) {
    tab->setCheckable(true);
    row->addWidget(tab, 0, Qt::AlignBottom);
  }
  row->addStretch(1);

  const QSize menuSize(70, 23);
  btnFile = Button(ImgTop, "btnFile", QStringLiteral("File"), menuSize, kCommandKey);
  btnHelp = Button(ImgTop, "btnHelp", QStringLiteral("Help"), menuSize, kCommandKey);
  row->addWidget(btnFile, 0, Qt::AlignVCenter);
  row->addWidget(btnHelp, 0, Qt::AlignVCenter);
  row->addSpacing(16);
  connect(btnFile, &QAbstractButton::clicked, this, [this] { btnFileClick(); });
  connect(btnHelp, &QAbstractButton::clicked, this, [this] { btnHelpClick(); });

  const QSize windowButton(24, 23);
  btnMin = Button(ImgTop, "btnMin", QString(), windowButton, kWindowButtonKey);
  btnRestore = Button(ImgTop, "btnRestore", QString(), windowButton, kWindowButtonKey);
  BtnMax = Button(ImgTop, "BtnMax", QString(), windowButton, kWindowButtonKey);
  btnRestore->hide();
  for (TBitmapButton* button : {btnMin, btnRestore, BtnMax, btnClose}) row->addWidget(button, 0, Qt::AlignTop);
  connect(btnMin, &QAbstractButton::clicked, this, [this] { MinScreenExecute(); });
  connect(BtnMax, &QAbstractButton::clicked, this, [this] { MaxScreenExecute(); });
  connect(btnRestore, &QAbstractButton::clicked, this, [this] { RestoreScreenExecute(); });

  static_cast<QVBoxLayout*>(body->layout())->addWidget(ImgTop);

  // The project bar.
  auto* projectBar = new QFrame(body);
  projectBar->setFixedHeight(24);
  projectBar->setAutoFillBackground(true);
  QPalette bar = projectBar->palette();
  bar.setColor(QPalette::Window, QColor(236, 239, 243));
  projectBar->setPalette(bar);
  auto* projectRow = new QHBoxLayout(projectBar);
  projectRow->setContentsMargins(12, 0, 12, 0);
  lbProj = new QLabel(QStringLiteral("Untitled"), projectBar);
  lbProj->setObjectName(QStringLiteral("lbProj"));
  projectRow->addWidget(lbProj);
  static_cast<QVBoxLayout*>(body->layout())->addWidget(projectBar);
}

void TMainForm::BuildSheets(QWidget* body) {
  PcMain = new QTabWidget(body);
  PcMain->setObjectName(QStringLiteral("PcMain"));
  PcMain->tabBar()->hide();  // the tab buttons of the top bar choose the sheet
  PcMain->setDocumentMode(true);

  tsFile = Sheet("tsFile");
  auto* fileColumn = new QVBoxLayout(tsFile);
  fileColumn->setContentsMargins(0, 0, 0, 0);
  fileColumn->addStretch(1);
  PnlImportBar = new QFrame(tsFile);
  PnlImportBar->setObjectName(QStringLiteral("PnlImportBar"));
  PnlImportBar->setFixedHeight(40);
  PnlImportBar->setAutoFillBackground(true);
  QPalette importBar = PnlImportBar->palette();
  importBar.setColor(QPalette::Window, QColor(242, 242, 244));
  PnlImportBar->setPalette(importBar);
  fileColumn->addWidget(PnlImportBar);

  tsPage = Sheet("tsPage");
  auto* pageColumn = new QVBoxLayout(tsPage);
  pageColumn->setContentsMargins(8, 8, 8, 8);
  PnlPageView = new QFrame(tsPage);
  PnlPageView->setObjectName(QStringLiteral("PnlPageView"));
  auto* pageView = new QVBoxLayout(PnlPageView);
  pageView->setContentsMargins(1, 1, 1, 1);
  SWFPage = new TShockwaveFlashEx(PnlPageView);
  SWFPage->setObjectName(QStringLiteral("SWFPage"));
  pageView->addWidget(SWFPage);
  pageColumn->addWidget(PnlPageView);

  tsDesign = Sheet("tsDesign");
  auto* designColumn = new QVBoxLayout(tsDesign);
  designColumn->setContentsMargins(8, 8, 8, 8);
  SWF = new TShockwaveFlashEx(tsDesign);
  SWF->setObjectName(QStringLiteral("SWF"));
  designColumn->addWidget(SWF);
  preview_ = std::make_unique<TMainFormPreview>(*this, *SWF);

  tsPublish = Sheet("tsPublish");

  BuildFileSheet();
  BuildPublishSheet();
  pageEdit_ = std::make_unique<TPageEditSheet>(controller_, tsPage, PnlPageView, SWFPage);
  PcMain->addTab(tsFile, QStringLiteral("File"));
  PcMain->addTab(tsPage, QStringLiteral("Page"));
  PcMain->addTab(tsDesign, QStringLiteral("Design"));
  PcMain->addTab(tsPublish, QStringLiteral("Publish"));
  static_cast<QVBoxLayout*>(body->layout())->addWidget(PcMain, 1);

  const std::pair<TBitmapButton*, QWidget*> tabs[] = {
      {BtnAddFile, tsFile}, {btnPage, tsPage}, {BtnDesign, tsDesign}, {btnPublish, tsPublish}};
  for (const auto& [button, sheet] : tabs) {
    connect(button, &QAbstractButton::clicked, this,
            [this, button = button, sheet = sheet] { TabClick(button, sheet); });
  }
  TabClick(BtnAddFile, tsFile);
}

void TMainForm::BuildMenus() {
  auto item = [this](QMenu* menu, const char* name, const QString& caption) {
    QAction* action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    return action;
  };
  pmFile = new QMenu(this);
  pmFile->setObjectName(QStringLiteral("pmFile"));
  miNew = item(pmFile, "miNew", QStringLiteral("New"));
  miOpen = item(pmFile, "miOpen", QStringLiteral("Open"));
  miSave = item(pmFile, "miSave", QStringLiteral("Save"));
  miSaveAs = item(pmFile, "miSaveAs", QStringLiteral("Save As..."));
  miSaveAsTemplate = item(pmFile, "miSaveAsTemplate", QStringLiteral("Save As Theme..."));
  pmFile->addSeparator();
  miExit = item(pmFile, "miExit", QStringLiteral("Exit"));
  connect(miSaveAsTemplate, &QAction::triggered, this, [this] { projectCommands_.miSaveAsTemplateClick(); });
  connect(miNew, &QAction::triggered, this, [this] { projectCommands_.miNewClick(); });
  connect(miOpen, &QAction::triggered, this, [this] { projectCommands_.miOpenClick(); });
  connect(miSave, &QAction::triggered, this, [this] { projectCommands_.miSaveClick(); });
  connect(miSaveAs, &QAction::triggered, this, [this] { projectCommands_.miSaveAsClick(); });
  connect(miExit, &QAction::triggered, this, [this] { miExitClick(); });

  pmHelp = new QMenu(this);
  pmHelp->setObjectName(QStringLiteral("pmHelp"));
  miHelpDocument = item(pmHelp, "miHelpDocument", QStringLiteral("Help"));
  miUpdate = item(pmHelp, "miUpdate", QStringLiteral("Check For Update"));
  MIDownloadRes = item(pmHelp, "MIDownloadRes", QStringLiteral("Download Resources"));
  // The resources page, the same as the theme sheet's link.
  connect(MIDownloadRes, &QAction::triggered, this, [this] { LookEditor->lbDownResourceClick(); });
  pmHelp->addSeparator();
  miAbout = item(pmHelp, "miAbout", QStringLiteral("About"));
  connect(miHelpDocument, &QAction::triggered, this, [this] { miHelpDocumentClick(); });
  connect(miUpdate, &QAction::triggered, this, [this] { miUpdateClick(); });
  connect(miAbout, &QAction::triggered, this, [this] { miAboutClick(); });

  // The desktop's keys for the commands that have one; they work wherever the focus is in the window.
  const std::pair<QAction*, QKeySequence::StandardKey> keys[] = {
      {miNew, QKeySequence::New},       {miOpen, QKeySequence::Open}, {miSave, QKeySequence::Save},
      {miSaveAs, QKeySequence::SaveAs}, {miExit, QKeySequence::Quit}, {miHelpDocument, QKeySequence::HelpContents}};
  for (const auto& [action, key] : keys) {
    action->setShortcuts(StandardShortcuts(key));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
  }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event) {
  if (!DroppedFiles(event->mimeData()).empty()) event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event) {
  std::vector<std::string> files = DroppedFiles(event->mimeData());
  if (files.empty()) return;
  event->acceptProposedAction();
  // After the drag has ended: the import and the project load open dialogs of their own.
  QTimer::singleShot(0, this, [this, files = std::move(files)] { ReceiveCommandLine(files); });
}

void TMainForm::TranslateMenus() {
  if (!UILanguage) return;
  QList<QAction*> actions = pmFile->actions();
  actions += pmHelp->actions();
  TActionsForm form(ClassName(), actions);
  UILanguage->TranslateForm(form);
}

void TMainForm::SkinDialog() {
  const std::filesystem::path folder = SkinFolder();
  auto guarded = [this](const char* what, const std::function<void()>& load) {
    try {
      load();
    } catch (const std::exception& e) {
      WriteLog(std::string("[TMainForm.") + what + "]: Error: " + e.what());
    }
  };
  guarded("SkinTopBar", [&] { ImgTop->SetPicture(LoadSkinPicture(folder / "MainTop.bmp")); });
  for (TBitmapButton* tab : tabButtons_) {
    guarded("SkinTabs",
            [&] { tab->LoadBitmaps(folder / "btnTab_up.bmp", folder / "btnTab_down.bmp", folder / "btnTab_hot.bmp"); });
  }
  for (TBitmapButton* menu : {btnFile, btnHelp}) {
    guarded("SkinMenus", [&] {
      menu->LoadBitmaps(folder / "btnCommon_up.bmp", folder / "btnCommon_down.bmp", folder / "btnCommon_hot.bmp");
    });
  }
  const std::pair<TBitmapButton*, const char*> windowButtons[] = {
      {btnMin, "btnMin"}, {btnRestore, "btnRestore"}, {BtnMax, "btnMax"}, {btnClose, "btnClose"}};
  for (const auto& [button, name] : windowButtons) {
    const std::string base = name;
    guarded("SkinWindowButtons", [&] {
      button->LoadBitmaps(folder / (base + "_up.bmp"), folder / (base + "_down.bmp"), folder / (base + "_hot.bmp"));
    });
  }
}

// ---- life cycle ------------------------------------------------------------------------------------

void TMainForm::showEvent(QShowEvent* event) {
  TBareForm::showEvent(event);
  if (!controller_.Shown()) {
    TranslateMenus();
    // Hints belong to the controls one points at, not to the areas that hold them.
    for (QWidget* area : {static_cast<QWidget*>(PcMain), tsFile, tsPage, tsDesign, tsPublish, PnlImportBar, PnlPageView,
                          static_cast<QWidget*>(SWFPage), static_cast<QWidget*>(SWF)}) {
      area->setToolTip(QString());
    }
    // The window buttons show their pictures only; the texts the language gives them become hints.
    for (TBitmapButton* button : {btnMin, btnRestore, BtnMax, btnClose}) {
      if (button->toolTip().isEmpty()) button->setToolTip(button->text());
      button->setText(QString());
    }
    controller_.FormShow();
  }
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // Not QDialog's handling: closing the main window is decided by the close question only.
  if (closed_) {
    event->accept();
    return;
  }
  if (!controller_.FormCloseQuery()) {
    event->ignore();
    return;
  }
  closed_ = true;
  event->accept();
  if (OnClosed)
    QTimer::singleShot(0, this, [this] {
      if (OnClosed) OnClosed();
    });
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  FormResizeExecute();
}

void TMainForm::RunResize() { FormResizeExecute(); }

void TMainForm::FormResizeExecute() {
  SetRoundRegion12();
  // A maximised window never covers the task bar: it keeps to the work area.
  if (maximized_) {
    const QRect area = WorkArea();
    if (area.isValid() && !area.contains(geometry())) setGeometry(area);
  }
  if (MovieFileExists(SWFPage->Movie())) FitPageEditor();
  if (MovieFileExists(SWF->Movie()) && PcMain->currentWidget() == tsDesign) SWF->Activate();
}

void TMainForm::SetRoundRegion12() {
  QPainterPath path;
  path.addRoundedRect(QRectF(0, 0, width() + 1, height() + 1), 6, 6);
  setMask(QRegion(path.toFillPolygon().toPolygon()));
}

QRect TMainForm::WorkArea() const {
  QScreen* current = screen();
  return current ? current->availableGeometry() : QRect();
}

void TMainForm::LoadWindowIcon(const std::filesystem::path& iconFile) {
  try {
    const QImage icon = LoadSkinPicture(iconFile);
    ImgIco->SetPicture(icon);
    setWindowIcon(QIcon(QPixmap::fromImage(icon)));
  } catch (const std::exception& e) {
    WriteLog(std::string("[TMainForm.FormShow]: Error: ") + e.what());
  }
}

void TMainForm::ScreenSize(int& width, int& height) const {
  QScreen* current = screen();
  const QSize size = current ? current->geometry().size() : QSize(1100, 719);
  width = size.width();
  height = size.height();
}

void TMainForm::SetWindowSize(int width, int height) {
  const QRect area = WorkArea();
  if (area.isValid()) {
    width = std::min(width, area.width());
    height = std::min(height, area.height());
  }
  resize(width, height);
  if (area.isValid()) move(area.center() - rect().center());
}

void TMainForm::SetTitleText(const std::string& title) {
  lbTitle->setText(QString::fromStdString(title));
  setWindowTitle(QString::fromStdString(title));
}

void TMainForm::StartUpdateCheck() {
  autoOfferPending_ = true;
  ::StartUpdateCheck(updateForm_, messages_.Target());
}

void TMainForm::FreeUpdateWindow() { updateForm_.reset(); }

IMovieHost* TMainForm::PreviewMovie() { return SWF; }

void TMainForm::ReceiveCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return;
  if (isMinimized()) showNormal();
  raise();
  activateWindow();
  controller_.HandleCommandLine(args);
}

// ---- window buttons and menus ----------------------------------------------------------------------

void TMainForm::MaxScreenExecute() {
  if (maximized_) return;
  normalGeometry_ = geometry();
  maximized_ = true;
  setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
  const QRect area = WorkArea();
  if (area.isValid() && geometry() != area) setGeometry(area);
  BtnMax->hide();
  btnRestore->show();
}

void TMainForm::RestoreScreenExecute() {
  if (!maximized_) return;
  maximized_ = false;
  setWindowState(windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
  if (normalGeometry_.isValid()) setGeometry(normalGeometry_);
  btnRestore->hide();
  BtnMax->show();
}

void TMainForm::MinScreenExecute() { showMinimized(); }

void TMainForm::CloseAppExecute() { close(); }

void TMainForm::miExitClick() { close(); }

void TMainForm::btnFileClick() { pmFile->popup(btnFile->mapToGlobal(QPoint(0, btnFile->height()))); }

void TMainForm::btnHelpClick() { pmHelp->popup(btnHelp->mapToGlobal(QPoint(0, btnHelp->height()))); }

void TMainForm::miHelpDocumentClick() { OpenHelpPage(); }

void TMainForm::miUpdateClick() {
  // The automatic check's thread may still be at work: freeing the window stops it and waits for it
  // (handling what it sends meanwhile) before the window goes.
  updateForm_.reset();
  updateForm_ = TBaseForm::Create<TUpdateForm>();
  updateForm_->ShowModal();
}

void TMainForm::miAboutClick() { ShowAbout(); }

intptr_t TMainForm::WMDownloadDone(intptr_t wParam, intptr_t lParam) {
  if (wParam != 2 || lParam == 0 || !updateForm_ || updateForm_->isVisible()) return 0;
  // Only the check started at start-up offers the window, once: the check its showing starts, and
  // any later one, report to a window the user has already seen.
  if (!autoOfferPending_) return 0;
  autoOfferPending_ = false;
  // Shown once this handler has returned: no modal loop runs inside the delivery of a message.
  QTimer::singleShot(0, this, [this] {
    if (updateForm_ && !updateForm_->isVisible()) updateForm_->ShowModal();
  });
  return 0;
}
