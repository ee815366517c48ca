// The main window's file and publish sheets, the project and import commands' window side, and the
// page strip's handlers. What each command decides lives in ui/logic; this file shows and forwards.
#include <QCheckBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "qt/WebMovieHost.h"
#include "qt/WebPrinting.h"
#include "ui/BookmarkList.h"
#include "ui/LanguageSheet.h"
#include "ui/LookEditor.h"
#include "ui/MainForm.h"
#include "ui/OutlineView.h"
#include "ui/PageEditSheet.h"
#include "ui/PageStrip.h"
#include "ui/frmBookSize.h"
#include "ui/frmImport.h"
#include "ui/frmLoadProject.h"
#include "ui/frmProgress.h"
#include "ui/frmPublish.h"
#include "ui/frmPublishEnd.h"
#include "ui/frmSaveAsTemplate.h"
#include "ui/frmWait.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/LookOptionRules.h"
#include "ui/logic/PageStripLogic.h"
#include "ui/logic/WorkingBook.h"

namespace {

// The size is fixed, so the layouts never stretch the button. The object name matters beyond
// debugging: the look editor's AdjustLayout finds controls by it to change their font, width or
// margin, so renaming a button cuts it off from those adjustments.
TBitmapButton* SheetButton(QWidget* parent, const char* name, const QString& caption, QSize size) {
  auto* button = new TBitmapButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(caption);
  button->setFixedSize(size);
  button->SetTransparentColor(QColor(128, 128, 0));
  return button;
}

// Makes a field that can also be found by its object name; with no text given it starts empty. The
// parent owns it, so nobody deletes it by hand.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& text = {}) {
  auto* edit = new QLineEdit(text, parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

}  // namespace

// Builds the page strip, the import bar below it and the empty side panel of the Page Edit sheet.
// The strip is a single widget that TabClick later moves between tsFile and PnlPvPage, so both
// places must exist before the first tab change. The layouts are cast unchecked: the frame must
// already have given tsFile a QVBoxLayout and tsPage a QBoxLayout.
void TMainForm::BuildFileSheet() {
  auto* column = static_cast<QVBoxLayout*>(tsFile->layout());
  PvPage = new TPageStrip(tsFile);
  column->insertWidget(0, PvPage, 1);
  // The stretch the frame put first gives way to the strip.
  if (QLayoutItem* stretch = column->itemAt(1); stretch && stretch->spacerItem()) delete column->takeAt(1);
  // The big button is a child of the strip but in no layout: it floats over the cells, and
  // SetBigImportVisible places it by hand.
  BtnImport_Big = SheetButton(PvPage, "BtnImport_Big", QStringLiteral("Import PDF/Video/Image/SWF"), QSize(240, 48));
  connect(BtnImport_Big, &QAbstractButton::clicked, this, [this] { BtnImportClick(); });

  auto* bar = new QHBoxLayout(PnlImportBar);
  bar->setContentsMargins(8, 4, 8, 4);
  BtnImport = SheetButton(PnlImportBar, "BtnImport", QStringLiteral("Import"), QSize(70, 23));
  BtnDeleteFile = SheetButton(PnlImportBar, "BtnDeleteFile", QStringLiteral("Delete"), QSize(70, 23));
  BtnBackgroundMusic = SheetButton(PnlImportBar, "BtnBackgroundMusic", QStringLiteral("Music"), QSize(70, 23));
  TbPageThumb2 = new QSlider(Qt::Horizontal, PnlImportBar);
  TbPageThumb2->setObjectName(QStringLiteral("TbPageThumb2"));
  TbPageThumb2->setRange(5, 15);
  // The start value is set before valueChanged is connected below, so building the bar does not
  // call SetThumbPosition.
  TbPageThumb2->setValue(10);
  TbPageThumb2->setFixedWidth(120);
  bar->addWidget(BtnImport);
  bar->addWidget(BtnDeleteFile);
  bar->addWidget(BtnBackgroundMusic);
  bar->addStretch(1);
  bar->addWidget(TbPageThumb2);
  connect(BtnImport, &QAbstractButton::clicked, this, [this] { BtnImportClick(); });
  connect(BtnDeleteFile, &QAbstractButton::clicked, this, [this] { DeletePages(); });
  connect(BtnBackgroundMusic, &QAbstractButton::clicked, this, [this] { BtnBackgroundMusicClick(); });
  connect(TbPageThumb2, &QSlider::valueChanged, this, [this](int position) { PvPage->SetThumbPosition(position); });

  // The strip only reports what the user did; moving and deleting pages happens in DropCells and
  // DeletePages, which change the book and the strip together.
  PvPage->OnDropCells = [this](const std::vector<int>& selected, int target) { DropCells(selected, target); };
  PvPage->OnDeletePressed = [this] { DeletePages(); };
  PvPage->OnSelectCell = [this](int index) {
    // Only the Page Edit sheet loads the page.
    if (PcMain->currentWidget() == tsPage && index >= 0) pageEdit_->Editor().SelectPage(index);
  };

  // Side column for the strip on the Page Edit sheet. It stays empty until TabClick first moves
  // the strip into its layout.
  PnlPvPage = new QWidget(tsPage);
  PnlPvPage->setObjectName(QStringLiteral("PnlPvPage"));
  PnlPvPage->setFixedWidth(200);
  auto* side = new QVBoxLayout(PnlPvPage);
  side->setContentsMargins(0, 0, 0, 0);
  static_cast<QBoxLayout*>(tsPage->layout())->setDirection(QBoxLayout::LeftToRight);
  static_cast<QBoxLayout*>(tsPage->layout())->insertWidget(0, PnlPvPage);
}

// Builds all output options at once; BtnPublishHTMLClick then shows only the groups that fit the
// chosen type. It is called at the very end because it touches the meta group, the EXE group and
// the mobile switch, which must all exist by then.
void TMainForm::BuildPublishSheet() {
  auto* column = new QVBoxLayout(tsPublish);
  column->setContentsMargins(16, 12, 16, 12);
  auto* types = new QHBoxLayout;
  // Each entry pairs the address of a member pointer with the object name and caption, so the loop
  // can fill the members. A new output type needs an entry here and a case in OutputType, which
  // otherwise answers HTML.
  const std::pair<TBitmapButton**, std::pair<const char*, const char*>> buttons[] = {
      {&BtnPublishHTML, {"BtnPublishHTML", "HTML"}},
      {&BtnPublishEXE, {"BtnPublishEXE", "EXE"}},
      {&BtnPublishZIP, {"BtnPublishZIP", "ZIP"}},
      {&BtnPublishApp, {"BtnPublishApp", "APP"}},
      {&BtnPublishScreenSaver, {"BtnPublishScreenSaver", "ScreenSaver"}},
      {&BtnPublishMobile, {"BtnPublishMobile", "Mobile Device"}}};
  for (const auto& [slot, names] : buttons) {
    *slot = SheetButton(tsPublish, names.first, QString::fromLatin1(names.second), QSize(100, 30));
    (*slot)->setCheckable(true);
    // The table is local and gone when a click arrives, so the handler captures the button pointer
    // itself.
    TBitmapButton* button = *slot;
    connect(button, &QAbstractButton::clicked, this, [this, button] { BtnPublishHTMLClick(button); });
    outputButtons_.push_back(button);
    types->addWidget(button);
  }
  types->addStretch(1);
  column->addLayout(types);

  gbOutput = new QGroupBox(QStringLiteral("Output"), tsPublish);
  gbOutput->setObjectName(QStringLiteral("gbOutput"));
  auto* output = new QFormLayout(gbOutput);
  auto* pathRow = new QHBoxLayout;
  EdtFilePath = Edit(gbOutput, "EdtFilePath");
  // Read-only: the folder changes through the "..." dialog, the look editor's ShowOutput or the
  // configured default, not by typing.
  EdtFilePath->setReadOnly(true);
  EdtFilePathButton = new QToolButton(gbOutput);
  EdtFilePathButton->setText(QStringLiteral("..."));
  pathRow->addWidget(EdtFilePath);
  pathRow->addWidget(EdtFilePathButton);
  connect(EdtFilePathButton, &QToolButton::clicked, this, [this] { EdtFilePathButtonClick(); });
  EdtFileName = Edit(gbOutput, "EdtFileName", QStringLiteral("magazine"));
  output->addRow(QStringLiteral("File Folder"), pathRow);
  output->addRow(QStringLiteral("File Name"), EdtFileName);
  auto* sizeRow = new QHBoxLayout;
  EdtSWFWd = new QSpinBox(gbOutput);
  EdtSWFWd->setObjectName(QStringLiteral("EdtSWFWd"));
  EdtSWFHt = new QSpinBox(gbOutput);
  EdtSWFHt->setObjectName(QStringLiteral("EdtSWFHt"));
  for (QSpinBox* spin : {EdtSWFWd, EdtSWFHt}) {
    // The range comes before the connection, because setRange may move the value up to the minimum
    // and that must not count as a user's change of the stage size.
    spin->setRange(kStageSizeMin, kStageSizeMax);
    connect(spin, &QSpinBox::valueChanged, this, [this] { EdtSWFWdChange(); });
  }
  sizeRow->addWidget(EdtSWFWd);
  sizeRow->addWidget(new QLabel(QStringLiteral("x"), gbOutput));
  sizeRow->addWidget(EdtSWFHt);
  sizeRow->addStretch(1);
  output->addRow(QStringLiteral("Book Size"), sizeRow);
  column->addWidget(gbOutput);

  gbHtmlMeta = new QGroupBox(QStringLiteral("HTML Meta Settings"), tsPublish);
  gbHtmlMeta->setObjectName(QStringLiteral("gbHtmlMeta"));
  auto* meta = new QFormLayout(gbHtmlMeta);
  EdtTagTitle = Edit(gbHtmlMeta, "EdtTagTitle");
  EdtTagKeywords = Edit(gbHtmlMeta, "EdtTagKeywords");
  EdtTagDescription = Edit(gbHtmlMeta, "EdtTagDescription");
  meta->addRow(QStringLiteral("Title"), EdtTagTitle);
  meta->addRow(QStringLiteral("Keywords"), EdtTagKeywords);
  meta->addRow(QStringLiteral("Description"), EdtTagDescription);
  column->addWidget(gbHtmlMeta);

  gbExeSettings = new QGroupBox(QStringLiteral("Options"), tsPublish);
  gbExeSettings->setObjectName(QStringLiteral("gbExeSettings"));
  auto* exe = new QFormLayout(gbExeSettings);
  EdtExeTitle = Edit(gbExeSettings, "EdtExeTitle", QStringLiteral("Flash Player"));
  CbxAutoRunFile = new QCheckBox(QStringLiteral("Generate auto-run file for CD"), gbExeSettings);
  CbxAutoRunFile->setObjectName(QStringLiteral("CbxAutoRunFile"));
  CbxAutoRunFile->setChecked(true);
  exe->addRow(QStringLiteral("EXE Title"), EdtExeTitle);
  exe->addRow(CbxAutoRunFile);
  column->addWidget(gbExeSettings);
  gbExeSettings->hide();

  CbxMobile = new QCheckBox(QStringLiteral("Also create mobile version."), tsPublish);
  CbxMobile->setObjectName(QStringLiteral("CbxMobile"));
  CbxMobile->setChecked(true);
  // The mobile switch is a look setting like the others: the project is changed.
  connect(CbxMobile, &QCheckBox::clicked, this, [this](bool checked) {
    // The handler hangs on clicked, not toggled, so setChecked from code does not mark the project
    // as changed. Without models there is no project to write to.
    if (!controller_.HasModels()) return;
    WriteMobileSwitch(checked, controller_.Project());
    controller_.SetModified(true);
    controller_.SetPreviewStale(true);
  });
  lbMobileInfo1 =
      new QLabel(QStringLiteral("Make output turnleaf work on IPad, Iphone and android mobile devices."), tsPublish);
  lbMobileInfo1->setObjectName(QStringLiteral("lbMobileInfo1"));
  column->addWidget(CbxMobile);
  column->addWidget(lbMobileInfo1);
  BtnStart = SheetButton(tsPublish, "BtnStart", QStringLiteral("Start"), QSize(100, 30));
  column->addWidget(BtnStart);
  column->addStretch(1);
  connect(BtnStart, &QAbstractButton::clicked, this, [this] { BtnStartClick(); });
  // Fields as wide as a path or a title needs, not as wide as the screen.
  for (QGroupBox* box : {gbOutput, gbHtmlMeta, gbExeSettings}) box->setMaximumWidth(720);
  // textEdited fires for typing only, not for setText, so filling the fields from a project does
  // not come back as an edit.
  for (QLineEdit* edit : {EdtTagTitle, EdtTagKeywords, EdtTagDescription, EdtExeTitle})
    connect(edit, &QLineEdit::textEdited, this, [this] { EdtTagTitleChange(); });
  BtnPublishHTMLClick(BtnPublishHTML);
}

// ---- models and refresh ----------------------------------------------------------------------------

void TMainForm::InitNewBook(TMBook& book) { ::InitNewBook(book); }

// The new project is built in an object of its own and then copied into the caller's, so
// references to the caller's project stay valid. If none was made, the caller's project is left as
// it was.
void TMainForm::CreateNewProject(TQBProject& project) {
  std::unique_ptr<TQBProject> fresh;
  ::CreateNewProject(fresh);
  if (fresh) project.Assign(*fresh);
}

// A failure is logged and goes no further, so AfterProjectChange can carry on with the outline and
// the page editor.
void TMainForm::CopyVideoSkin() {
  try {
    ::CopyVideoSkin();
  } catch (const std::exception& e) {
    WriteLog("[MainForm.CopyVideoSkin]: Error: " + std::string(e.what()));
  }
}

// The model check must come first: the chapter is asked for only when there is one. TabClick uses
// the answer to keep the user on the File sheet while the book is empty.
bool TMainForm::HasPages() const { return controller_.HasModels() && controller_.CurrentChapter().Pages().Count() > 0; }

// Brings the window's controls in line with the current project. It may run without models: the
// strip is then emptied, the big import button shown, and the remaining fields keep their
// contents.
void TMainForm::RefreshFromProject() {
  FillPageStrip();
  ShowHtmlMeta();
  SetBigImportVisible(!HasPages());
  if (controller_.HasModels()) EdtExeTitle->setText(QString::fromStdString(controller_.Project().exetitle));
  if (controller_.HasModels()) LookEditor->LoadLookControls();
  // An opened project brings its own stage size.
  if (controller_.HasModels()) ShowStageSize(controller_.Project().swfwd, controller_.Project().swfht);
}

// Shows a size without treating it as an edit. Unblocked, opening an 800 x 600 project while the
// boxes read 1024 x 768 would call EdtSWFWdChange after the first setValue with 800 x 768, and
// mark the project as modified. The spin boxes clamp values outside kStageSizeMin to
// kStageSizeMax, and the blockers end with the method.
void TMainForm::ShowStageSize(int swfwd, int swfht) {
  const QSignalBlocker quietWidth(EdtSWFWd);
  const QSignalBlocker quietHeight(EdtSWFHt);
  EdtSWFWd->setValue(swfwd);
  EdtSWFHt->setValue(swfht);
}

// Serves both boxes, so a change of either one writes the width and the height together.
void TMainForm::EdtSWFWdChange() {
  if (!controller_.HasModels()) return;
  WriteStageSize(EdtSWFWd->value(), EdtSWFHt->value(), controller_.Project());
  // Saved with the project like every other look setting.
  controller_.SetModified(true);
  // The stale flag makes TabClick rebuild the working book the next time the Design tab is opened.
  controller_.SetPreviewStale(true);
}

void TMainForm::BtnBackgroundMusicClick() {
  if (!controller_.HasModels()) return;
  platform::FileDialogOptions options;  // no filter: any file
  std::vector<std::string> files;
  // A cancelled dialog or an empty choice leaves the book and its flags untouched. Of several
  // files only the first is used.
  if (!platform::Ui().ChooseOpenFiles(options, files) || files.empty()) return;
  SetBackgroundSoundFile(files.front(), controller_.Book());
  // The book changed: saved and rebuilt like every other edit.
  controller_.SetModified(true);
  controller_.SetPreviewStale(true);
}

// Rebuilds the strip from the current chapter, one cell per page in page order, so that row i
// stands for page i. DropCells and DeletePages rely on this when they pass rows on as page
// indexes. Without models the strip ends up empty.
void TMainForm::FillPageStrip() {
  // Handlers for queued events can run inside this call, so callers should have the models in a
  // consistent state before they fill the strip.
  QCoreApplication::processEvents();
  PvPage->clear();
  if (!controller_.HasModels()) return;
  const TMPages& pages = controller_.CurrentChapter().Pages();
  for (int i = 0; i < pages.Count(); ++i) PvPage->AddCell(PageCellPicture(pages, i));
}

void TMainForm::ShowHtmlMeta() {
  if (!controller_.HasModels()) return;
  const TQBProject& project = controller_.Project();
  // Signals stay off until all three fields are filled. EdtTagTitleChange reads all of them at
  // once, so a run in between would write a mix of new and old texts into the project.
  for (QLineEdit* edit : {EdtTagTitle, EdtTagDescription, EdtTagKeywords}) edit->blockSignals(true);
  EdtTagTitle->setText(QString::fromStdString(project.tag_title));
  EdtTagDescription->setText(QString::fromStdString(project.tag_description));
  EdtTagKeywords->setText(QString::fromStdString(project.tag_keywords));
  for (QLineEdit* edit : {EdtTagTitle, EdtTagDescription, EdtTagKeywords}) edit->blockSignals(false);
}

// Copies all three meta fields whichever was edited. It has no model check of its own, so a
// project and a book must exist when the user types.
void TMainForm::EdtTagTitleChange() {
  TQBProject& project = controller_.Project();
  project.tag_title = EdtTagTitle->text().toStdString();
  project.tag_description = EdtTagDescription->text().toStdString();
  project.tag_keywords = EdtTagKeywords->text().toStdString();
  // The book's title follows the tag title; it is also the name given to the preview's print job
  // after a rebuild.
  controller_.Book().title = project.tag_title;
  controller_.SetModified(true);
}

// ---- project commands' window side -----------------------------------------------------------------

void TMainForm::DisposeMovies() {
  // The preview is disposed of before "None.swf" takes its place in both players, so neither still
  // shows the book's movie when the project changes.
  DisposePreview(*SWF);
  SWF->SetMovie("None.swf");
  SWFPage->SetMovie("None.swf");
}

void TMainForm::ShowFileSheetFirst() {
  // The editor's current page is reset before the tab changes. The first cell selected on the File
  // sheet then loads nothing, because OnSelectCell loads pages only while the Page Edit sheet is
  // current.
  pageEdit_->Editor().Current().ResetCurrentPage();
  BtnAddFileClick();
}

void TMainForm::ClearPageStrip() { PvPage->clear(); }

void TMainForm::SetProjectLabel(const std::string& text) { lbProj->setText(QString::fromStdString(text)); }

int TMainForm::LoadProjectFile(const std::string& file, TQBProject& project, TMBook& book) {
  return ShowLoadProjectForm(file, project, book);
}

// Runs after New and Open, also when Open failed. The outline, the page editor's movies and the
// palettes are refreshed either way; the language list is taken over only from a project that was
// really opened. The page edit sheet must have been built.
void TMainForm::AfterProjectChange(bool opened) {
  CopyVideoSkin();
  // The opened project's working book holds its own language list: its checks and order are shown.
  if (opened) LookEditor->LoadBookLanguages();
  // Also after a failed open: the earlier project's working book, and its toc.xml, are back.
  ReloadOutline();
  pageEdit_->Editor().Bridge().PreparePageEditorMovies();
  pageEdit_->FillPalettes();
}

// The page open in the page editor, which can differ from the row selected in the strip: on the
// File sheet a selection does not load its page.
int TMainForm::CurrentPage() const { return pageEdit_->Editor().Current().Index(); }

void TMainForm::FitPageEditor() {
  if (pageEdit_) pageEdit_->FitPageEditor();
}

void TMainForm::ShowWait(bool shown) {
  if (shown)
    ShowWaitWindow();
  else
    FreeWaitWindow();
}

// Gathers from the look editor what a rebuild of the working book needs. The state borrows rather
// than owns: its callback captures the window and Outline points into the outline view, so use it
// at once and do not keep it past the window.
TRebuildState TMainForm::RebuildState() {
  TRebuildState state;
  state.Languages = LookEditor->Languages->Rows();
  // An empty language list is replaced by English, switched on, so a rebuild has at least one
  // language.
  if (state.Languages.empty()) state.Languages = {{"en", true}};
  state.UseSystemLanguage = LookEditor->Languages->CbxUseSysDefault->isChecked();
  state.SaveEditedLanguageTexts = [this] { LookEditor->Languages->Languages().SaveEditedTexts(); };
  state.BookmarkTagMode = LookEditor->Bookmarks->TagMode();
  state.Outline = &LookEditor->Outline->Source();
  return state;
}

bool TMainForm::DesignSheetActive() const { return PcMain->currentWidget() == tsDesign; }

// Writes the preview as it looks now. False means that nothing could be grabbed or that saving
// failed; the format is BMP whatever the file's extension says.
bool TMainForm::PaintPreview(const std::string& bmpFile) {
  const QPixmap picture = SWF->grab();
  return !picture.isNull() && picture.save(QString::fromStdString(platform::ToNativePath(bmpFile).string()), "BMP");
}

void TMainForm::ShowCustomThemes() { LookEditor->ShowCustomThemes(); }

int TMainForm::ShowSaveAsTemplate(std::string& name) {
  return ::ShowSaveAsTemplate(GetResTemplatePath(true, "custom"), name);
}

// ---- import ------------------------------------------------------------------------------------------

bool TMainForm::ShowBookSize(int& type, int& width, int& height) { return ::ShowBookSize(type, width, height); }

int TMainForm::ShowImportDialog(std::string& PdfFile, const std::string& Suffix) {
  std::vector<std::string> pages;
  return ::ShowImportDialog(controller_.Book(), controller_.Project(), pages, PdfFile, Suffix, MessageTarget());
}

void TMainForm::ShowProgressForm(const std::vector<std::string>& Files) {
  ::ShowProgressForm(MessageTarget(), Files, controller_.Project(), controller_.Book());
}

// Centres the button by the strip's size at the moment of the call: in a strip 1000 wide and 700
// high, the 240 x 48 button goes to 380, 326. No layout keeps it there, so after a resize it has
// to be shown again to be centred anew.
void TMainForm::SetBigImportVisible(bool visible) {
  BtnImport_Big->setVisible(visible);
  if (visible) {
    BtnImport_Big->move(PvPage->width() / 2 - BtnImport_Big->width() / 2,
                        (PvPage->height() - BtnImport_Big->height()) / 2);
    // Cells or the viewport could otherwise cover it, as it is only a sibling laid over them.
    BtnImport_Big->raise();
  }
}

int TMainForm::PageStripCount() const { return PvPage->count(); }

void TMainForm::SelectFirstCell() {
  if (PvPage->count() > 0) PvPage->setCurrentRow(0);
}

void TMainForm::RefreshPageStrip() {
  // A resize to the same size does nothing in Qt, so the width goes up by one and back, for
  // example 600, 601, 600, to make the strip take its size anew without a visible change.
  PvPage->resize(PvPage->width() + 1, PvPage->height());
  PvPage->resize(PvPage->width() - 1, PvPage->height());
  PvPage->setFocus();
  PvPage->Refresh();
}

// Called for a page just imported; wParam carries the address of the thumbnail's path and may be
// null, which counts as an empty path. The page gets a cell in any case, with an empty picture
// path when the file is missing.
intptr_t TMainForm::WMPageImported(intptr_t wParam, intptr_t lParam) {
  const char* thumb = reinterpret_cast<const char*>(wParam);
  // The text is copied before events are processed, so the rest of the method no longer depends on
  // the sender's buffer.
  const std::string file = thumb ? thumb : "";
  (void)lParam;  // the page name is not shown
  // Lets the window repaint during a long import, while clicks and keys wait, so the user cannot
  // delete or move pages halfway through.
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  // A page whose thumbnail is missing still gets its cell, so that cell i stays page i.
  if (file.empty() || !platform::FileExists(platform::ToNativePath(file)))
    WriteLog("LoadImg2Viewer.File dont exist:" + platform::ToSlashes(file));
  PvPage->AddCell(platform::FileExists(platform::ToNativePath(file)) ? file : std::string());
  return 1;
}

// ---- page strip ----------------------------------------------------------------------------------------

void TMainForm::BtnAddFileClick() { TMainForm::TabClick(BtnAddFile, tsFile); }

// Moves the selected pages and then everything that refers to pages by number: the book's targets,
// the outline, the bookmarks, the strip and the page editor. Reordering works on the File sheet
// only; drops elsewhere are ignored.
void TMainForm::DropCells(const std::vector<int>& selected, int target) {
  if (PcMain->currentWidget() != tsFile) return;
  TMPages& pages = controller_.CurrentChapter().Pages();
  // Worked out while the pages still have their old order; after the move, the old positions could
  // no longer be matched to the new ones.
  const TPageRenumbering renumbering = RenumberingForMove(controller_.Book(), pages, selected, target);
  // When nothing was moved, the method leaves before any reference is renumbered or the project is
  // marked as changed.
  if (!MoveSelectedPages(pages, selected, target)) return;
  FollowPageTargets(controller_.Book(), renumbering);
  LookEditor->Outline->RenumberPages(renumbering);
  LookEditor->Bookmarks->LoadBookmarkControls();
  FillPageStrip();
  RefreshPageStrip();
  pageEdit_->Editor().PagesChanged();
  controller_.SetModified(true);
  controller_.SetPreviewStale(true);
}

// Works on whichever sheet holds the strip, unlike DropCells. As with a move, the renumbering is
// taken before the pages go, and the references follow afterwards.
void TMainForm::DeletePages() {
  const std::vector<int> selected = PvPage->SelectedIndexes();
  if (selected.empty()) return;
  TMPages& pages = controller_.CurrentChapter().Pages();
  const TPageRenumbering renumbering = RenumberingForDelete(controller_.Book(), pages, selected);
  // takeItem hands the cell over to the caller, hence the delete. Each removal shifts the rows
  // below it, so the order of the returned indexes matters: for rows 2 and 5, taking 5 first
  // leaves 2 valid.
  for (int index : DeleteSelectedPages(pages, selected)) delete PvPage->takeItem(index);
  FollowPageTargets(controller_.Book(), renumbering);
  LookEditor->Outline->RenumberPages(renumbering);
  LookEditor->Bookmarks->LoadBookmarkControls();
  // The remaining cells keep their pictures, so only the captions need new numbers and the strip
  // is not filled again.
  PvPage->RenumberCaptions();
  pageEdit_->Editor().PagesChanged();
  SetBigImportVisible(pages.Count() == 0);
  controller_.SetModified(true);
  controller_.SetPreviewStale(true);
}

// ---- tabs and publishing ------------------------------------------------------------------------------

void TMainForm::TabClick(TBitmapButton* button, QWidget* sheet) {
  // With no pages, any tab but the File tab is refused with a message, and both the button and the
  // sheet are redirected. Changing only one of them would light a tab that does not match the
  // sheet.
  if (button != BtnAddFile && !HasPages()) {
    platform::Ui().ShowMessage(GetLangConstant("LANG_IMPORT_FILE"), GetLangConstant("LANG_INFO"),
                               platform::MessageButtons::Ok, platform::MessageIcon::Information);
    button = BtnAddFile;
    sheet = tsFile;
  }
  for (TBitmapButton* tab : tabButtons_) {
    tab->setChecked(tab == button);
    tab->setDown(tab == button);
  }
  // The sheet must change before a cell is selected below: OnSelectCell looks at the current sheet
  // to decide whether to load the page.
  PcMain->setCurrentWidget(sheet);
  PnlImportBar->setVisible(sheet == tsFile);
  if (sheet == tsFile) {
    // Adding the strip to the other sheet's layout also gives it a new parent. The check avoids
    // inserting it again when it is already here.
    if (PvPage->parentWidget() != tsFile) static_cast<QVBoxLayout*>(tsFile->layout())->insertWidget(0, PvPage, 1);
    PvPage->ReorderEnabled = true;
    SelectFirstCell();
    RefreshPageStrip();
  } else if (sheet == tsPage) {
    if (PvPage->parentWidget() != PnlPvPage) PnlPvPage->layout()->addWidget(PvPage);
    PvPage->ReorderEnabled = false;
    // The work is put off so that the tab can appear before the slow load starts. With the window
    // as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(1, this, [this] {
      TWaitWindowScope wait;
      // A first cell already selected raises no selection: load its page here.
      const bool wasFirst = PvPage->currentRow() == 0;
      SelectFirstCell();
      // If row 3 was current, SelectFirstCell moves to row 0 and OnSelectCell loads the page. If
      // row 0 was already current, nothing is reported and this call loads it, so the page is
      // loaded once in both cases.
      if (wasFirst && PvPage->count() > 0) pageEdit_->Editor().SelectPage(0);
    });
  } else if (sheet == tsDesign) {
    // An up-to-date preview is left as it is, which spares the rebuild when the user merely
    // switches back and forth.
    if (controller_.PreviewStale()) QTimer::singleShot(1, this, [this] { OnDesignTabTimer(); });
  } else if (sheet == tsPublish) {
    PreparePublishTab();
  }
}

void TMainForm::OnDesignTabTimer() {
  TWaitWindowScope wait;
  // The movie lets go of the book before the book's files are written anew.
  DisposePreview(*SWF);
  try {
    // Page files are renumbered before the rebuild, which works on the same book. Both steps are
    // inside the try, so a failure in either ends the method.
    RenumberPageFiles(controller_.CurrentChapter().Pages());
    RebuildWorkingBook(TRebuildCaller::DesignTab, controller_.Book(), controller_.Project(), RebuildState());
  } catch (const std::exception& e) {
    WriteLog("[MainForm.OnDesignTabTimer]: Error: " + std::string(e.what()));
    // The stale flag is still set here, so the next visit to the Design tab tries the rebuild
    // again.
    return;
  }
  SWF->SetMovie("None.swf");
  SWF->SetMovie(GetWorkBookSWF(true));
  if (TWebMovieHost* view = SWF->WebView()) view->Printing()->SetDocumentName(controller_.Book().title);
  SWF->Activate();
  // Cleared only after the rebuilt movie has been given to the preview.
  controller_.SetPreviewStale(false);
  SWF->setFocus();
}

void TMainForm::PreparePublishTab() {
  CbxMobile->setEnabled(controller_.Project().settings().genmobile);
  // The configured folder fills an empty field only; a folder already chosen in this window stays.
  if (EdtFilePath->text().isEmpty() && PathConfig) EdtFilePath->setText(QString::fromStdString(PathConfig->OutputPath));
  EdtFileName->setText(
      QString::fromStdString(SuggestOutputName(EdtFilePath->text().toStdString(), EdtFileName->text().toStdString())));
  DisposePreview(*SWF);
  SWF->SetMovie("None.swf");
  SWF->Activate();
  // The preview was just replaced by "None.swf", so it counts as stale even though the book did
  // not change. Without this, going back to the Design tab would show no book.
  controller_.SetPreviewStale(true);
}

// Anything other than the five named buttons, including no button at all, means HTML.
TOutputType TMainForm::OutputType() const {
  if (outputButton_ == BtnPublishEXE) return TOutputType::EXE;
  if (outputButton_ == BtnPublishZIP) return TOutputType::ZIP;
  if (outputButton_ == BtnPublishApp) return TOutputType::APP;
  if (outputButton_ == BtnPublishScreenSaver) return TOutputType::ScreenSaver;
  if (outputButton_ == BtnPublishMobile) return TOutputType::Mobile;
  return TOutputType::HTML;
}

void TMainForm::BtnPublishHTMLClick(TBitmapButton* sender) {
  // Set first, because OutputType below reads it to decide which groups are shown.
  outputButton_ = sender;
  for (TBitmapButton* button : outputButtons_) {
    // These are independent checkable buttons: a click on the chosen one unchecks it. Setting all
    // of them here keeps exactly the sender checked.
    button->setChecked(button == sender);
    QPalette palette = button->palette();
    palette.setColor(QPalette::ButtonText, button == sender ? QColor(Qt::white) : QColor(74, 74, 74));
    button->setPalette(palette);
  }
  const TOutputType type = OutputType();
  const bool exe = type == TOutputType::EXE;
  // These two types have neither group: EXE shows its own options, while HTML, ZIP and Mobile show
  // the meta fields and the mobile switch.
  const bool bare = type == TOutputType::APP || type == TOutputType::ScreenSaver;
  gbHtmlMeta->setVisible(!exe && !bare);
  gbExeSettings->setVisible(exe);
  CbxMobile->setVisible(!exe && !bare);
  lbMobileInfo1->setVisible(!exe && !bare);
  if (!exe && !bare && controller_.HasModels()) CbxMobile->setEnabled(controller_.Project().settings().genmobile);
}

void TMainForm::EdtFilePathButtonClick() {
  std::string folder;
  if (!platform::Ui().ChooseFolder("Select Directory", EdtFilePath->text().toStdString(), folder)) return;
  try {
    // Remembering the folder is separate from using it: if saving the setting fails, that is
    // logged and the folder still applies to this window.
    SavePathConfigValue("OutputPath", folder);
  } catch (const std::exception& e) {
    WriteLog("[MainForm.EdtFilePathButtonClick]: Error: " + std::string(e.what()));
  }
  EdtFilePath->setText(QString::fromStdString(folder));
}

// Takes a snapshot of the fields into the request and hands it to StartPublish with this window as
// its view. An exception ends in the log, so a failed start leaves the window usable.
void TMainForm::BtnStartClick() {
  TPublishRequest request;
  request.Type = OutputType();
  request.Folder = EdtFilePath->text().toStdString();
  request.Name = EdtFileName->text().toStdString();
  request.ExeTitle = EdtExeTitle->text().toStdString();
  request.AutoRunFile = CbxAutoRunFile->isChecked();
  try {
    StartPublish(controller_, *this, request);
  } catch (const std::exception& e) {
    WriteLog("[MainForm.BtnStartClick]: Error: " + std::string(e.what()));
  }
}

int TMainForm::ShowPublishForm(const std::string& Folder, const std::string& Name, int Mode) {
  // Mode is narrowed to eight bits, so callers must pass a value from 0 to 255.
  return ::ShowPublishForm(controller_.Project(), controller_.Book(), Folder, Name, static_cast<uint8_t>(Mode));
}

void TMainForm::ShowPublishEnd(const std::string& Folder, const std::string& Name, int Mode, int SwfWidth,
                               int SwfHeight) {
  ::ShowPublishEnd(Folder, Name, Mode, SwfWidth, SwfHeight);
}
