#pragma once
// The "Main Settings", "Magazine" and zoom controls of the advanced settings without Qt. The controls'
// values travel in plain structs (named after the controls; colours as Windows colour values,
// 0x00BBGGRR; spin edits as doubles); the loaders fill them from the models, the writers put them
// back. The Qt panels copy the structs to and from their widgets and forward their change events.
#include <cstdint>
#include <string>

class TMBook;
class TQBProject;

struct TMainSettingControls {
  // Title.
  std::string EdtTitle;
  uint32_t CeTitle = 0;
  std::string CbxTitleSize;
  std::string CbTitleFont;
  std::string EdtTitleURL;
  bool BtnTitleBold = false, BtnTitleItalic = false, BtnTitleUnderline = false;
  // Page numbers.
  bool CbxPagination = false;
  uint32_t CePageNum = 0;
  std::string CbxPageNumSize;
  std::string CbxPageNumFont;
  bool BtnPageNumBold = false, BtnPageNumItalic = false, BtnPageNumUnderLine = false;
  // Book.
  double EdtMarginLeft = 0, EdtMarginRight = 0, EdtMarginTop = 0, EdtMarginBottom = 0;
  std::string EdtGA;
  bool CbxRight2Left = false, CbxHardCover = false, CbxHardPage = false, CbxCanClose = false, CbxCenterCover = false;
  bool CbxPassword = false;
  std::string EdtPassword;
  double EdtPWStartPage = 0;
  std::string EdtDragArea, EdtDragRange;
  double EdtSlideDelay = 0;
  bool CbxSlideRepeat = false, Cbxslidestart = false;
  bool CbxShowArrow = false;
  double EdtPageThickness = 0, EdtSpine = 0;
  uint32_t CESpineColor = 0;
  double EdtFlipSpeed = 0, EdtMaxLoaded = 0;
  bool CbxCornerHint = false;
  bool CbxReflection = false;
  int TbReflectionAlpha = 0;  // 0 to 100
  bool CbxReflectionFade = false;
  double EdtRefOffset = 0;
  bool CbxMiniMode = false;
  double EdtMiniWd = 0, EdtMiniHt = 0;
  bool CbxFullscreenOpened = false;  // "Fullscreen mode when opened"
  // Background.
  bool rbBgFile = false;  // rbBgColor is its opposite
  std::string EdtBgFile;
  std::string CbxBgFillType;  // "Tile", "Stretch", "Center" or none
  int tbBgAlpha = 0;
  int tbBgAlphaMax = 10;
  std::string lbBgAlpha;
  uint32_t CeBgColor1 = 0, CeBgColor2 = 0;
  bool CbxBgUseGradient = false;
  std::string CbxBgGradientType;  // "linear-h", "linear-v" or "radial"
};

// Which controls are enabled: the colour ones, the file ones, the page-number group.
struct TMainSettingEnabled {
  bool colorControls = false;
  bool fileControls = false;
  bool pagination = false;
  bool operator==(const TMainSettingEnabled&) const = default;
};
TMainSettingEnabled MainSettingEnabledStates(const TMainSettingControls& c);

// OnMainSettingChange's writing: every control into the look model, in the order of the panels, then
// the background. Sender is the name of the control that fired ("" for none). Raises
// platform::ConvertError, with nothing written, when a size text is no whole number, and the image
// error when a centred background picture cannot be read. The alpha label's text is set in c when
// the sender is tbBgAlpha.
void WriteMainSettings(TMainSettingControls& c, const std::string& Sender, TQBProject& Project);

// The loaders.
void LoadTitleControls(const TQBProject& Project, TMainSettingControls& c);
// Puts the program folder in front of a background file name that has none (in the model too).
void LoadBackgroundControls(TQBProject& Project, TMainSettingControls& c);
void LoadMainSettingControls(const TQBProject& Project, TMainSettingControls& c);
void StoreAutoPlayControls(const TMainSettingControls& c, TQBProject& Project);
void LoadReflectionControls(const TQBProject& Project, TMainSettingControls& c);
void LoadPaginationControls(const TQBProject& Project, TMainSettingControls& c);

// The alpha track bar: its label text and the alpha it stands for.
std::string BgAlphaLabel(int position);
double BgAlphaOfPosition(int position, int maximum);
int BgAlphaPosition(double alpha, int maximum);

// The gradient box's text for a stored gradient type, and back.
std::string GradientBoxText(const std::string& gradientType);
std::string GradientTypeOfBox(const std::string& boxText);

struct TZoomControls {
  bool CbxZoomInStart = false;
  double EdtZoom = 0;
  bool RbZoomAuto = false;  // RbZoomDrag is its opposite
  bool CbxWheelZoom = false;
  std::string EdtZoomStep = "0.5, 1, 3, 5";
  double EdtZoomMin = 0;
  bool CbxDZoom = false;
  bool RbAutoFix = false;  // RbMinStep is its opposite
};
void WriteZoomSettings(const TZoomControls& z, TMBook& Book, TQBProject& Project);
void LoadZoomControls(const TMBook& Book, const TQBProject& Project, TZoomControls& z);
// The zoom-step box takes Backspace, ",", "." and the digits; any other key beeps.
bool ZoomStepKeyAllowed(char32_t character);
