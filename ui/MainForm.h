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

#include "ui/BareForm.h"
#include "qt/MessageWindow.h"
#include "ui/logic/MainFormController.h"

class QAction;
class QLabel;
class QMenu;
class QTabWidget;
class TBitmapButton;
class TShockwaveFlashEx;
class TSkinImage;
class TUpdateForm;

class TMainForm : public TBareForm, public IMainFormView {
  Q_OBJECT
 public:
  // FormCreate runs here: the book and the look-and-settings objects are made.
  explicit TMainForm(QWidget* parent = nullptr);
  // FormDestroy runs here (the update check is stopped before its window goes).
  ~TMainForm() override;

  TMainFormController& Controller() { return controller_; }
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

  void SkinDialog() override;
  // The menus and sheets translated like the window (actions are no widgets).
  void TranslateMenus();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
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

  TMainFormController controller_;
  TMessageWindow messages_;
  std::unique_ptr<TUpdateForm> updateForm_;
  std::vector<TBitmapButton*> tabButtons_;
  QRect normalGeometry_;
  bool maximized_ = false;
  bool changeHintSuppressed_ = false;
  bool closed_ = false;
  bool autoOfferPending_ = false;
};
