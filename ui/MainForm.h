#pragma once
// TMainForm, the authoring program's only main window: a frameless window with rounded corners and a
// top bar of its own (icon, title, the four tab buttons, the File and Help menus, the window
// buttons), the project bar and the page control with the four sheets. This file holds its frame and
// life cycle; the rules live in TMainFormController (ui/logic), the sheets' contents come with the
// parts that own them.
#include <QRect>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qt/MessageWindow.h"
#include "ui/BareForm.h"
#include "ui/logic/ImportCommands.h"
#include "ui/logic/MainFormController.h"
#include "ui/logic/ProjectCommands.h"
#include "ui/logic/PublishStart.h"

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QSlider;
class QSpinBox;
class QToolButton;
class TPageEditSheet;
class TPageStrip;
class QMenu;
class QTabWidget;
class TBitmapButton;
class TLookEditor;
class TMainFormPreview;
class TShockwaveFlashEx;
class TSkinImage;
class TUpdateForm;

class TMainForm : public TBareForm,
                  public IMainFormView,
                  public IProjectCommandsView,
                  public IImportView,
                  public IPublishView {
  Q_OBJECT
 public:
  // FormCreate runs here: the book and the look-and-settings objects are made.
  explicit TMainForm(QWidget* parent = nullptr);
  // FormDestroy runs here (the update check is stopped before its window goes).
  ~TMainForm() override;

  TMainFormController& Controller() { return controller_; }
  // The design preview's reports: zoom taken, preview page.
  TMainFormPreview& Preview() { return *preview_; }
  // Told once the window has closed (the program block ends its message loop then).
  std::function<void()> OnClosed;

  // Arguments of the program's own command line or handed over by a later start.
  void ReceiveCommandLine(const std::vector<std::string>& args);

  // Window buttons and menu commands.
  void MaxScreenExecute();
  void RestoreScreenExecute();
  void MinScreenExecute();
  void CloseAppExecute();
  void miExitClick();
  void btnFileClick();
  void btnHelpClick();
  void miHelpDocumentClick();
  void miUpdateClick();
  void miAboutClick();
  bool IsMaximized() const { return maximized_; }

  TUpdateForm* UpdateWindow() const { return updateForm_.get(); }
  bool ChangeHintSuppressed() const { return changeHintSuppressed_; }
  platform::MessageTarget MessageTarget() const { return messages_.Target(); }

  // The window's parts, named as the language file knows them.
  TSkinImage* ImgTop;
  QLabel* lbProj;
  TBitmapButton* BtnAddFile;
  TBitmapButton* btnPage;
  TBitmapButton* BtnDesign;
  TBitmapButton* btnPublish;
  TBitmapButton* btnFile;
  TBitmapButton* btnHelp;
  TBitmapButton* btnMin;
  TBitmapButton* btnRestore;
  TBitmapButton* BtnMax;
  QTabWidget* PcMain;
  QWidget* tsFile;
  QWidget* tsPage;
  QWidget* tsDesign;
  QWidget* tsPublish;
  QWidget* PnlImportBar;
  QWidget* PnlPageView;
  TShockwaveFlashEx* SWFPage;  // the page editor
  TShockwaveFlashEx* SWF;      // the design preview
  TLookEditor* LookEditor;     // the look editor left of the preview
  QWidget* PnlPvPage;          // the page strip's place on the Page Edit sheet
  TPageStrip* PvPage;
  TBitmapButton* BtnImport;
  TBitmapButton* BtnImport_Big;
  TBitmapButton* BtnDeleteFile;
  TBitmapButton* BtnBackgroundMusic;  // the book's background music
  QSlider* TbPageThumb2;
  // The publish sheet.
  TBitmapButton* BtnPublishHTML;
  TBitmapButton* BtnPublishEXE;
  TBitmapButton* BtnPublishZIP;
  TBitmapButton* BtnPublishApp;
  TBitmapButton* BtnPublishScreenSaver;
  TBitmapButton* BtnPublishMobile;
  QGroupBox* gbOutput;
  QLineEdit* EdtFilePath;
  QToolButton* EdtFilePathButton;
  QLineEdit* EdtFileName;
  QSpinBox* EdtSWFWd;  // the book movie's stage size
  QSpinBox* EdtSWFHt;
  QGroupBox* gbHtmlMeta;
  QLineEdit* EdtTagTitle;
  QLineEdit* EdtTagKeywords;
  QLineEdit* EdtTagDescription;
  QGroupBox* gbExeSettings;
  QLineEdit* EdtExeTitle;
  QCheckBox* CbxAutoRunFile;
  QCheckBox* CbxMobile;
  QLabel* lbMobileInfo1;
  TBitmapButton* BtnStart;
  QMenu* pmFile;
  QMenu* pmHelp;
  QAction* miNew;
  QAction* miOpen;
  QAction* miSave;
  QAction* miSaveAs;
  QAction* miSaveAsTemplate;
  QAction* miExit;
  QAction* miHelpDocument;
  QAction* miUpdate;
  QAction* MIDownloadRes;
  QAction* miAbout;

  // IMainFormView
  void LoadWindowIcon(const std::filesystem::path& iconFile) override;
  void RunResize() override;
  void ScreenSize(int& width, int& height) const override;
  void SetWindowSize(int width, int height) override;
  void SetTitleText(const std::string& title) override;
  void SetChangeHintSuppressed(bool suppressed) override { changeHintSuppressed_ = suppressed; }
  void StartUpdateCheck() override;
  void FreeUpdateWindow() override;
  IMovieHost* PreviewMovie() override;

  void InitNewBook(TMBook& book) override;
  void CreateNewProject(TQBProject& project) override;
  void RefreshFromProject() override;
  void ResetDesignPanels() override;
  void CopyVideoSkin() override;
  void FitPageEditor() override;

  // IProjectCommandsView
  void DisposeMovies() override;
  void ShowFileSheetFirst() override;
  void ClearOutlineAndBookmarks() override;
  void ClearPageStrip() override;
  void SetProjectLabel(const std::string& text) override;
  int LoadProjectFile(const std::string& file, TQBProject& project, TMBook& book) override;
  void AfterProjectChange(bool opened) override;
  void ShowWait(bool shown) override;
  TRebuildState RebuildState() override;
  bool DesignSheetActive() const override;
  bool PaintPreview(const std::string& bmpFile) override;
  int ShowSaveAsTemplate(std::string& name) override;
  void ShowCustomThemes() override;

  // IImportView
  bool ShowBookSize(int& type, int& width, int& height) override;
  int ShowImportDialog(std::string& PdfFile, const std::string& Suffix) override;
  void ShowProgressForm(const std::vector<std::string>& Files) override;
  void ReloadOutline() override;
  void SetBigImportVisible(bool visible) override;
  int PageStripCount() const override;
  void SelectFirstCell() override;
  void RefreshPageStrip() override;

  // IPublishView
  int ShowPublishForm(const std::string& Folder, const std::string& Name, int Mode) override;
  void ShowPublishEnd(const std::string& Folder, const std::string& Name, int Mode, int SwfWidth,
                      int SwfHeight) override;

  TProjectCommands& ProjectCommands() { return projectCommands_; }
  TImportCommands& ImportCommands() { return importCommands_; }
  void FillPageStrip();
  void BtnAddFileClick();
  void BtnImportClick() { importCommands_.BtnImportClick(); }
  void DeletePages();
  void DropCells(const std::vector<int>& selected, int target);
  void BtnPublishHTMLClick(TBitmapButton* sender);
  void BtnStartClick();
  void BtnBackgroundMusicClick();
  void EdtSWFWdChange();
  void ShowStageSize(int swfwd, int swfht);
  void EdtFilePathButtonClick();
  void EdtTagTitleChange();
  void ShowHtmlMeta();
  TOutputType OutputType() const;
  int CurrentPage() const;
  // The Page Edit sheet's panels and rules.
  TPageEditSheet* PageEdit() const { return pageEdit_.get(); }

  void SkinDialog() override;
  // The menus and sheets translated like the window (actions are no widgets).
  void TranslateMenus();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void reject() override {}  // Escape does not close the main window

  // The tab buttons: each shows its sheet (what a sheet prepares on opening comes with its part).
  virtual void TabClick(TBitmapButton* button, QWidget* sheet);

 private:
  void BuildTopBar(QWidget* body);
  void BuildSheets(QWidget* body);
  void BuildMenus();
  void FormResizeExecute();
  void SetRoundRegion12();
  QRect WorkArea() const;
  intptr_t WMDownloadDone(intptr_t wParam, intptr_t lParam);
  intptr_t WMPageImported(intptr_t wParam, intptr_t lParam);
  void BuildFileSheet();
  void BuildPublishSheet();
  bool HasPages() const;
  void PreparePublishTab();
  void OnDesignTabTimer();
  void BuildDesignSheet();
  void ApplyLookChange(TRebuildCaller caller = TRebuildCaller::ApplyChange);

  TMainFormController controller_;
  TProjectCommands projectCommands_{controller_, *this};
  TImportCommands importCommands_{controller_, *this};
  std::vector<TBitmapButton*> outputButtons_;
  TBitmapButton* outputButton_ = nullptr;
  std::unique_ptr<TPageEditSheet> pageEdit_;
  TMessageWindow messages_;
  std::unique_ptr<TUpdateForm> updateForm_;
  std::vector<TBitmapButton*> tabButtons_;
  QRect normalGeometry_;
  bool maximized_ = false;
  bool changeHintSuppressed_ = false;
  bool closed_ = false;
  bool autoOfferPending_ = false;
  std::unique_ptr<TMainFormPreview> preview_;
};
