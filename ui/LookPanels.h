#pragma once
// The groups "NavigationBar Settings", "Button Settings" (visible buttons, hot keys, download files,
// margins), "Sound", and the logo and video player boxes of "Other Settings". The values travel
// through the control structs of ui/logic (NavBarRules, LookOptionRules); this class only copies them
// to and from its widgets and opens the settings dialogs.
#include <QObject>
#include <array>
#include <functional>

#include "ui/logic/LookEditorRules.h"
#include "ui/logic/LookOptionRules.h"
#include "ui/logic/NavBarRules.h"

class QCheckBox;
class QComboBox;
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

class TLookPanels : public QObject {
  Q_OBJECT
 public:
  explicit TLookPanels(QObject* owner = nullptr);

  std::function<TQBProject&()> Project;
  std::function<TMBook&()> Book;
  std::function<void()> OnChanged;  // Modified and PreviewStale set
  std::function<void(bool restricted, TControlKind sender)> AskApplyHint;

  QWidget* NavBarGroup();
  QWidget* ButtonSettingsGroup();
  QWidget* SoundGroup();
  QWidget* LogoBox();
  QWidget* VideoPlayerBox();

  void FillNavBarList();
  void LoadNavBarControls();
  void LoadButtonVisibilityControls();
  void LoadLogoControls();
  void LoadSoundControls();
  void LoadVideoPlayerControls();

  void OnNavBarChange(QObject* sender);
  void OnNavBtnVisibleChange();
  void CbxLogoClick(QObject* sender);
  void EdtLogoFileButtonClick();
  void CbxBackgroundSoundClick();
  void EdtBackgroundFileButtonClick();
  void CbxPageSoundClick();
  void CbxVideoPlayerChange();
  void BtnKeyEditClick();
  void BtnDownloadSettingClick();
  void BtnEditInViewModeClick();

  // NavigationBar Settings
  QCheckBox* CbxNavTop;
  QCheckBox* CbxNavBottom;
  QRadioButton* rbNavBgColor;
  QRadioButton* rbNavBgFile;
  TColorEdit* CeNavBgColor;
  QComboBox* CbxNavBarFile;
  QSpinBox* edtNavBarLeft;
  QSpinBox* edtNavBarRight;
  QSpinBox* edtNavBarHeight;
  QSlider* TbNavBgAlpha;
  QLabel* LbNavBgAlphaValue;
  // Button Settings
  std::array<QCheckBox*, kButtonVisibilityCount> VisibleBoxes;
  QCheckBox* CbxShowHint;
  QPushButton* BtnKeyEdit;
  QPushButton* BtnDownloadSetting;
  QPushButton* BtnEditInViewMode;
  // Logo
  QCheckBox* CbxLogo;
  QWidget* gbLogo;
  QLineEdit* EdtLogoFile;
  QToolButton* EdtLogoFileButton;
  QSpinBox* EdtLogoWd;
  QSpinBox* EdtLogoHt;
  QLineEdit* EdtLogoURL;
  QRadioButton* RbLogoLeftTop;
  QRadioButton* RbLogoLeftBottom;
  QRadioButton* RbLogoRightBottom;
  QRadioButton* RbLogoRightTop;
  // Sound
  QCheckBox* CbxBackgroundSound;
  QLineEdit* EdtBackgroundFile;
  QToolButton* EdtBackgroundFileButton;
  QCheckBox* CbxPageSound;
  // Video Player
  QComboBox* CbxVideoPlayer;
  TColorEdit* CeSkinColor;
  QSlider* TbSkinAlpha;

 private:
  void Changed() {
    if (OnChanged) OnChanged();
  }
  void Hint(bool restricted, TControlKind kind) {
    if (AskApplyHint) AskApplyHint(restricted, kind);
  }
  void BuildNavBar();
  void BuildButtons();
  void BuildLogo();
  void BuildSound();
  void BuildVideo();
  TNavBarControls NavBarState() const;
  TLogoControls LogoState() const;

  QWidget* navBar_ = nullptr;
  QWidget* buttons_ = nullptr;
  QWidget* logo_ = nullptr;
  QWidget* sound_ = nullptr;
  QWidget* video_ = nullptr;
  std::vector<TNavBarStyle> styles_;
  bool loading_ = false;
};
