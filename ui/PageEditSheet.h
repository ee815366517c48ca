#pragma once
// The Page Edit sheet's own panels around the page editor: on the left the add tools, the clipart and
// the effects palettes; on the right the "Page Properties" and "Elements" tabs. The widgets only show
// the state of TPageEditor (ui/logic) and forward the user's actions and the editor's events to it.
#include <QObject>
#include <memory>

#include "ui/logic/PageEditor.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QSlider;
class QStackedWidget;
class QTabWidget;
class QToolButton;
class QWidget;
class TColorEdit;
class TShockwaveFlashEx;

class TPageEditSheet : public QObject, public IPageEditView, public IElementDialogs {
  Q_OBJECT
 public:
  // Builds the panels into `sheet` around `pageView` (the panel that holds the editor control).
  TPageEditSheet(TMainFormController& controller, QWidget* sheet, QWidget* pageView, TShockwaveFlashEx* editor);
  ~TPageEditSheet() override;

  TPageEditor& Editor() { return *editor_; }
  // The clipart categories ("funny" chosen) and the effects, read from the resource folders.
  void FillPalettes();  // both of these
  void FillClipartCategories();
  void FillEffectList();

  // Left panel.
  QWidget* PnlElemTools;
  QToolButton* BtnElement;
  QToolButton* BtnClipart;
  QToolButton* BtnEffect;
  QStackedWidget* PcElemTools;
  QLabel* lbAddHint;
  QToolButton* BtnAddText;
  QToolButton* BtnAddHyperLink;
  QToolButton* BtnAddVideo;
  QToolButton* BtnAddSWF;
  QToolButton* BtnAddImg;
  QToolButton* BtnAddArea;
  QToolButton* BtnAddYTB;
  QToolButton* BtnAddSound;
  QComboBox* CbxElemCategory;
  QListWidget* PVElem;
  QListWidget* PVEffect;
  // Right panel.
  QTabWidget* pcPageElems;
  QWidget* tsPageProp;
  QWidget* tsElems;
  QCheckBox* CbxSimplePage;
  QToolButton* BtnApplyToAllSimple;
  TColorEdit* CePageBgColor;
  QToolButton* BtnApplyToAllBg;
  QSlider* TbPageBgAlpha;
  QLabel* lbBgAlphaNum;
  QSlider* TbPageDividingLine;
  QLabel* lbDivideLineNum;
  QToolButton* BtnApplyToAllDividingLine;
  QSlider* TbPageShadows;
  QLabel* lbShadowsNum;
  QToolButton* BtnApplyToAllShadows;
  QLineEdit* EdtPageLeft;
  QLineEdit* EdtPageTop;
  QLineEdit* EdtPageWd;
  QLineEdit* EdtPageHt;
  QCheckBox* CbxPageKeepAspect;
  QToolButton* BmpApplyToAllPagePos;
  QListWidget* LbElem;
  QToolButton* BtnUpElem;
  QToolButton* BtnDownElem;
  QToolButton* BtnDeleteElem;
  QMenu* pmElem;
  QAction* miEditElem;
  QAction* miDeleteElem;
  QAction* miUpElem;
  QAction* miDownElem;
  // The wait for the YouTube check while it runs, else null.
  QDialog* YouTubeWait = nullptr;

  // IPageEditView
  void ElementListChanged() override;
  void AddToolChanged() override;
  void ShowElementsTab() override;
  bool WaitForYouTubeCheck(int timeoutMs) override;
  void CloseYouTubeWait(bool ok) override;
  void ShowPageProperties(const TPagePropertyFields& fields) override;
  void SetLandscapeBoxVisible(bool visible) override;
  void ShowPagePropertiesTab() override;
  void FitPageEditor() override;

  // IElementDialogs: the element dialogs of ui/.
  int EditTextElement(TMTxt& element) override;
  int EditLinkElement(TMTxt& element) override;
  int EditVideoElement(TMVid& element) override;
  int EditAreaElement(TMArea& element) override;
  int EditImageElement(TMImg& element) override;
  int EditSwfElement(TMImg& element) override;
  int EditSoundElement(TMSnd& element) override;
  int EditYouTubeElement(TMImg& element) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget* BuildTools(QWidget* parent);
  QWidget* BuildRightPanel(QWidget* parent);
  QWidget* BuildPropertiesTab(QWidget* parent);
  QWidget* BuildElementsTab(QWidget* parent);
  void ShowToolPage(int page);
  void FillCategory(const QString& category);
  TPagePropertyFields Fields() const;
  void PropertyChanged(TPagePropertySender sender);
  void ShowPositionFields(const TPagePropertyFields& fields);
  void ApplyToAll(bool changed);

  TMainFormController& controller_;
  QWidget* pageView_;
  TShockwaveFlashEx* movie_;
  std::unique_ptr<TPageEditor> editor_;
  std::vector<std::pair<QToolButton*, TAddTool>> addButtons_;
};
