#pragma once
// The controls of the groups "Main Settings" (title, page numbers, background), "Magazine" (the book's
// behaviour) and the zoom, reflection and mini-mode part of "Other Settings". The values travel
// through TMainSettingControls and TZoomControls (ui/logic), which the loaders fill and the change
// handlers write into the models; this class only copies them to and from its widgets.
#include <QObject>
#include <functional>
#include <vector>

#include "ui/logic/LookEditorRules.h"
#include "ui/logic/MainSettingRules.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class QSpinBox;
class QToolButton;
class QWidget;
class TColorEdit;
class TMBook;
class TQBProject;

class TMainSettingsPanel : public QObject {
  Q_OBJECT
 public:
  explicit TMainSettingsPanel(QObject* owner = nullptr);

  // The models (not owned; asked for at every change, since New and Open make them anew).
  std::function<TQBProject&()> Project;
  std::function<TMBook&()> Book;
  // A change was stored: Modified and PreviewStale are set.
  std::function<void()> OnChanged;
  // The apply hint, asked by a handler (restricted: the hint only for some senders, see LookEditorRules).
  std::function<void(bool restricted, TControlKind sender)> AskApplyHint;

  // The groups' faces, built on first use.
  QWidget* MainSettingsGroup();
  QWidget* MagazineGroup();
  QWidget* OtherSettingsGroup();

  // The loaders (each fills its controls without running a change handler).
  void LoadTitleControls();
  void LoadBackgroundControls();
  void LoadMainSettingControls();
  void LoadPaginationControls();
  void LoadZoomControls();
  void StoreAutoPlayControls();
  void LoadReflectionControls();

  // The change handlers; sender null when run by the program.
  void OnMainSettingChange(QObject* sender);
  void EdtZoomChange(QObject* sender);
  void BtnViewBgClick();
  void EdtBgFileClick();

  TMainSettingControls ReadControls() const;
  TZoomControls ReadZoomControls() const;
  // Every control this panel has, by name (for tests and translation).
  const std::vector<QWidget*>& Controls() const { return controls_; }

  // Title and page numbers.
  QLineEdit* EdtTitle;
  TColorEdit* CeTitle;
  QComboBox* CbxTitleSize;
  QComboBox* CbTitleFont;
  QLineEdit* EdtTitleURL;
  QToolButton *BtnTitleBold, *BtnTitleItalic, *BtnTitleUnderline;
  QCheckBox* CbxPagination;
  QGroupBox* gbPagination;
  TColorEdit* CePageNum;
  QComboBox* CbxPageNumSize;
  QComboBox* CbxPageNumFont;
  QToolButton *BtnPageNumBold, *BtnPageNumItalic, *BtnPageNumUnderLine;
  // Background.
  QRadioButton *rbBgColor, *rbBgFile;
  TColorEdit *CeBgColor1, *CeBgColor2;
  QCheckBox* CbxBgUseGradient;
  QComboBox* CbxBgGradientType;
  QLineEdit* EdtBgFile;
  QToolButton* EdtBgFileButton;
  QPushButton* BtnViewBg;
  QComboBox* CbxBgFillType;
  QSlider* tbBgAlpha;
  QLabel* lbBgAlpha;
  // Book.
  QSpinBox *EdtMarginLeft, *EdtMarginRight, *EdtMarginTop, *EdtMarginBottom;
  QLineEdit* EdtGA;
  QCheckBox *CbxRight2Left, *CbxHardCover, *CbxHardPage, *CbxCanClose, *CbxCenterCover;
  QCheckBox* CbxPassword;
  QLineEdit* EdtPassword;
  QSpinBox* EdtPWStartPage;
  QLineEdit *EdtDragArea, *EdtDragRange;
  QDoubleSpinBox* EdtSlideDelay;
  QCheckBox *CbxSlideRepeat, *Cbxslidestart;
  QCheckBox* CbxShowArrow;
  QDoubleSpinBox *EdtPageThickness, *EdtSpine;
  TColorEdit* CESpineColor;
  QDoubleSpinBox* EdtFlipSpeed;
  QSpinBox* EdtMaxLoaded;
  QCheckBox* CbxCornerHint;
  QCheckBox* CbxFullscreenOpened;
  // Other settings.
  QCheckBox* CbxReflection;
  QSlider* TbReflectionAlpha;
  QCheckBox* CbxReflectionFade;
  QSpinBox* EdtRefOffset;
  QCheckBox* CbxMiniMode;
  QSpinBox *EdtMiniWd, *EdtMiniHt;
  QCheckBox* CbxZoomInStart;
  QDoubleSpinBox* EdtZoom;
  QRadioButton *RbZoomAuto, *RbZoomDrag;
  QCheckBox* CbxWheelZoom;
  QLineEdit* EdtZoomStep;
  QDoubleSpinBox* EdtZoomMin;
  QCheckBox* CbxDZoom;
  QRadioButton *RbAutoFix, *RbMinStep;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildMainSettings();
  void BuildMagazine();
  void BuildOtherSettings();
  void ShowControls(const TMainSettingControls& c);
  void ShowZoomControls(const TZoomControls& z);
  void ShowEnabledStates();
  template <typename W>
  W* Named(W* widget, const char* name);
  void Watch(QWidget* widget, bool zoom);

  QWidget* main_ = nullptr;
  QWidget* magazine_ = nullptr;
  QWidget* other_ = nullptr;
  std::vector<QWidget*> controls_;
  std::vector<QWidget*> zoomControls_;
};

// The kind of a control for the apply-hint rule.
TControlKind ControlKindOf(const QObject* control);
