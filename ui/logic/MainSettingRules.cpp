#include "ui/logic/MainSettingRules.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "model/GDIUtils.h"
#include "model/LibraryFiles.h"
#include "model/MBook.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

int32_t Rounded(double value) {
  const int64_t n = platform::Round(value);
  return static_cast<int32_t>(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

int32_t SizeOfText(const std::string& text) {
  int value = 0;
  if (!TryParseInt(text, value)) throw platform::ConvertError("'" + text + "' is not a valid integer value");
  return value;
}

// The picture's size for a centred background: pixels of an image, the stage of a movie, else none.
platform::ImageSize CentredSize(const std::string& file) {
  if (platform::SameText(platform::ExtractFileExt(file), ".swf") || IsSVGFile(file)) {
    int width = 0, height = 0;
    GetElementFileSize(file, width, height);
    return {width, height};
  }
  if (IsImageFile(file, false)) return GetImageSize(file);
  return {0, 0};
}

void WriteBackground(TMainSettingControls& c, const std::string& sender, TQBBackground& bg) {
  bg.usefile = c.rbBgFile;
  if (c.rbBgFile) {
    std::string filename = bg.filename, filenamesrc = bg.filenamesrc;
    if (!platform::Trim(c.EdtBgFile).empty()) {
      filename = c.EdtBgFile;
      if (sender == "EdtBgFile") filenamesrc = c.EdtBgFile;
    }
    // The stored fill type keeps its own letter case when the box shows the same type.
    const std::string filltype = platform::SameText(bg.filltype, c.CbxBgFillType) ? bg.filltype : c.CbxBgFillType;
    double alpha = bg.alpha;
    if (sender == "tbBgAlpha") {
      c.lbBgAlpha = BgAlphaLabel(c.tbBgAlpha);
      alpha = BgAlphaOfPosition(c.tbBgAlpha, c.tbBgAlphaMax);
    }
    const std::string kind = platform::AsciiLowerCase(filltype);
    // Measured before anything is stored, so an unreadable picture leaves the background as it was.
    const platform::ImageSize size = kind == "center" ? CentredSize(filename) : platform::ImageSize{0, 0};
    bg.filename = filename;
    bg.filenamesrc = filenamesrc;
    bg.filltype = filltype;
    bg.alpha = alpha;
    if (kind == "center") {
      bg.width = size.width;
      bg.height = size.height;
      bg.anchors = "(pw-w)/2, (ph-h)/2";
      bg.backgroundrepeat = false;
      bg.scale9grid.clear();
    } else if (kind == "tile") {
      bg.anchors = "0,0,pw,ph";
      bg.width = 0;
      bg.height = 0;
      bg.backgroundrepeat = true;
      bg.scale9grid.clear();
    } else {
      bg.anchors = "0,0,pw,ph";
      bg.width = 0;
      bg.height = 0;
      bg.backgroundrepeat = false;
    }
    return;
  }
  bg.color = ColorToFlashRGB(c.CeBgColor1);
  bg.color2 = ColorToFlashRGB(c.CeBgColor2);
  bg.usegradient = c.CbxBgUseGradient;
  bg.gradienttype = GradientTypeOfBox(c.CbxBgGradientType);
  bg.anchors = "0,0,pw,ph";
  bg.width = 0;
  bg.height = 0;
  bg.backgroundrepeat = false;
  bg.scale9grid.clear();
}

}  // namespace

TMainSettingEnabled MainSettingEnabledStates(const TMainSettingControls& c) {
  return {!c.rbBgFile, c.rbBgFile, c.CbxPagination};
}

void WriteMainSettings(TMainSettingControls& c, const std::string& Sender, TQBProject& Project) {
  // Both size texts are checked first: a text that is no number leaves the whole model unchanged.
  const int32_t titleSize = SizeOfText(c.CbxTitleSize);
  const int32_t pageNumSize = SizeOfText(c.CbxPageNumSize);
  // A centred background's picture is measured before the rest is written, for the same reason.
  TQBBackground background(nullptr);
  background.Assign(Project.background());
  WriteBackground(c, Sender, background);

  TQBText& title = Project.title();
  title.value = c.EdtTitle;
  title.color = ColorToFlashRGB(c.CeTitle);
  title.size = titleSize;
  title.font = c.CbTitleFont;
  title.url = c.EdtTitleURL;
  title.bold = c.BtnTitleBold;
  title.italic = c.BtnTitleItalic;
  title.underline = c.BtnTitleUnderline;
  TQBPagination& pagination = Project.pagination();
  pagination.usepagination = c.CbxPagination;
  pagination.color = ColorToFlashRGB(c.CePageNum);
  pagination.size = pageNumSize;
  pagination.font = c.CbxPageNumFont;
  pagination.bold = c.BtnPageNumBold;
  pagination.italic = c.BtnPageNumItalic;
  pagination.underline = c.BtnPageNumUnderLine;
  Project.marginleft = Rounded(c.EdtMarginLeft);
  Project.marginright = Rounded(c.EdtMarginRight);
  Project.margintop = Rounded(c.EdtMarginTop);
  Project.marginbottom = Rounded(c.EdtMarginBottom);
  Project.gaaccount = c.EdtGA;
  Project.right2left = c.CbxRight2Left;
  Project.hardcover = c.CbxHardCover;
  Project.hardpage = c.CbxHardPage;
  Project.canclose = c.CbxCanClose;
  Project.centercovor = c.CbxCenterCover;
  Project.usepassword = c.CbxPassword;
  Project.password = c.EdtPassword;
  Project.pwstart = Rounded(c.EdtPWStartPage);
  Project.dragarea = c.EdtDragArea;
  Project.dragrange = c.EdtDragRange;
  Project.slidedelay = c.EdtSlideDelay;
  Project.sliderepeat = c.CbxSlideRepeat;
  Project.slidestart = c.Cbxslidestart;
  Project.handcursor = !c.CbxShowArrow;
  Project.pagethickness = c.EdtPageThickness;
  Project.spinecurvature = c.EdtSpine;
  Project.spinecolor = ColorToFlashRGB(c.CESpineColor);
  Project.dragspeed = c.EdtFlipSpeed;
  Project.maxloaded = Rounded(c.EdtMaxLoaded);
  Project.cornerhint = c.CbxCornerHint;
  Project.reflection = c.CbxReflection;
  Project.reflectionalpha = 1 - c.TbReflectionAlpha / 100.0;
  Project.reflectionfade = c.CbxReflectionFade;
  Project.reflectionoffset = Rounded(c.EdtRefOffset);
  Project.minimode = c.CbxMiniMode;
  Project.miniwidth = Rounded(c.EdtMiniWd);
  Project.miniheight = Rounded(c.EdtMiniHt);
  Project.fullscreenopened = c.CbxFullscreenOpened;
  Project.background().Assign(background);
}

std::string BgAlphaLabel(int position) { return std::to_string(position * 10) + "%"; }

double BgAlphaOfPosition(int position, int maximum) {
  if (position == 0 || maximum <= 0) return 1;
  // Rounded to one decimal.
  return 1 - static_cast<double>(platform::Round(static_cast<double>(position) / maximum * 10)) / 10;
}

int BgAlphaPosition(double alpha, int maximum) { return static_cast<int>(platform::Round((1 - alpha) * maximum)); }

std::string GradientBoxText(const std::string& gradientType) {
  if (gradientType == "linear-horziontal") return "linear-h";
  if (gradientType == "linear-vertical") return "linear-v";
  return "radial";
}

std::string GradientTypeOfBox(const std::string& boxText) {
  if (boxText == "linear-h") return "linear-horziontal";
  if (boxText == "linear-v") return "linear-vertical";
  return "radial";
}

void LoadTitleControls(const TQBProject& Project, TMainSettingControls& c) {
  const TQBText& title = Project.title();
  c.EdtTitle = title.value;
  c.CeTitle = FlashRGBToColor(title.color);
  c.CbxTitleSize = std::to_string(title.size);
  c.CbTitleFont = title.font;
  c.EdtTitleURL = title.url;
  c.BtnTitleBold = title.bold;
  c.BtnTitleItalic = title.italic;
  c.BtnTitleUnderline = title.underline;
}

void LoadBackgroundControls(TQBProject& Project, TMainSettingControls& c) {
  TQBBackground& bg = Project.background();
  c.rbBgFile = bg.usefile;
  if (!platform::Trim(bg.filename).empty() && !HasDrive(bg.filename)) bg.filename = BaseFolder + bg.filename;
  c.EdtBgFile = bg.filename;
  c.CbxBgFillType.clear();
  for (const char* item : {"Tile", "Stretch", "Center"})
    if (platform::SameText(item, bg.filltype)) c.CbxBgFillType = item;
  c.tbBgAlpha = BgAlphaPosition(bg.alpha, c.tbBgAlphaMax);
  c.lbBgAlpha = BgAlphaLabel(c.tbBgAlpha);
  c.CeBgColor1 = FlashRGBToColor(bg.color);
  c.CeBgColor2 = FlashRGBToColor(bg.color2);
  c.CbxBgUseGradient = bg.usegradient;
  c.CbxBgGradientType = GradientBoxText(bg.gradienttype);
}

void LoadMainSettingControls(const TQBProject& Project, TMainSettingControls& c) {
  c.EdtMarginLeft = Project.marginleft;
  c.EdtMarginRight = Project.marginright;
  c.EdtMarginTop = Project.margintop;
  c.EdtMarginBottom = Project.marginbottom;
  c.EdtGA = Project.gaaccount;
  c.CbxRight2Left = Project.right2left;
  c.CbxHardCover = Project.hardcover;
  c.CbxHardPage = Project.hardpage;
  c.CbxCanClose = Project.canclose;
  c.CbxCenterCover = Project.centercovor;
  c.EdtDragArea = Project.dragarea;
  c.EdtDragRange = Project.dragrange;
  c.EdtFlipSpeed = Project.dragspeed;
  c.EdtMaxLoaded = Project.maxloaded;
  c.CbxCornerHint = Project.cornerhint;
  c.EdtSlideDelay = Project.slidedelay;
  c.Cbxslidestart = Project.slidestart;
  c.CbxSlideRepeat = Project.sliderepeat;
  c.CbxShowArrow = !Project.handcursor;
  c.CbxPassword = Project.usepassword;
  c.EdtPassword = Project.password;
  c.EdtPWStartPage = Project.pwstart;
  c.EdtSpine = Project.spinecurvature;
  c.CESpineColor = FlashRGBToColor(Project.spinecolor);
  c.EdtPageThickness = Project.pagethickness;
  c.CbxMiniMode = Project.minimode;
  c.EdtMiniWd = Project.miniwidth;
  c.EdtMiniHt = Project.miniheight;
  c.CbxFullscreenOpened = Project.fullscreenopened;
}

void StoreAutoPlayControls(const TMainSettingControls& c, TQBProject& Project) {
  Project.slidedelay = c.EdtSlideDelay;
  Project.slidestart = c.Cbxslidestart;
  Project.sliderepeat = c.CbxSlideRepeat;
}

void LoadReflectionControls(const TQBProject& Project, TMainSettingControls& c) {
  c.CbxReflection = Project.reflection;
  c.TbReflectionAlpha = static_cast<int>(platform::Round((1 - Project.reflectionalpha) * 100));
  c.CbxReflectionFade = Project.reflectionfade;
  c.EdtRefOffset = Project.reflectionoffset;
}

void LoadPaginationControls(const TQBProject& Project, TMainSettingControls& c) {
  const TQBPagination& pagination = Project.pagination();
  c.CbxPagination = pagination.usepagination;
  c.CePageNum = FlashRGBToColor(pagination.color);
  c.CbxPageNumSize = std::to_string(pagination.size);
  c.CbxPageNumFont = pagination.font;
  c.BtnPageNumBold = pagination.bold;
  c.BtnPageNumItalic = pagination.italic;
  c.BtnPageNumUnderLine = pagination.underline;
}

void WriteZoomSettings(const TZoomControls& z, TMBook& Book, TQBProject& Project) {
  Book.zoomliquidscaling = !z.CbxZoomInStart;
  Book.zoominit = z.CbxZoomInStart ? z.EdtZoom : 0.5;
  Book.autoMove = z.RbZoomAuto;
  Book.zoomwheel = z.CbxWheelZoom;
  Project.zoomsnap = z.EdtZoomStep;
  Project.zoomminscale = z.EdtZoomMin;
  Project.zoomdoubleclick = z.CbxDZoom;
  Project.useminfixzoom = z.RbAutoFix;
}

void LoadZoomControls(const TMBook& Book, const TQBProject& Project, TZoomControls& z) {
  z.CbxZoomInStart = !Book.zoomliquidscaling;
  z.EdtZoom = Book.zoominit;
  z.RbZoomAuto = Book.autoMove;
  z.CbxWheelZoom = Book.zoomwheel;
  z.EdtZoomStep = Project.zoomsnap;
  z.EdtZoomMin = Project.zoomminscale;
  z.CbxDZoom = Project.zoomdoubleclick;
  z.RbAutoFix = Project.useminfixzoom;
}

bool ZoomStepKeyAllowed(char32_t character) {
  return character == U'\b' || character == U',' || character == U'.' || (character >= U'0' && character <= U'9');
}
