#pragma once
// The navigation bar group without Qt: the installed bar styles (res\navbar\<style>\ with thumb.bmp
// and info.ini), the control state of the group and how it is written into and read from the look
// model.
#include <string>
#include <vector>

class TQBProject;

// Section "info" of a style's info.ini, with the defaults for missing keys.
struct TNavBarInfo {
  std::string top = "top.jpg";
  std::string bottom = "bottom.jpg";
  std::string scale9grid = "15,1,85,34";
  int height = 35;
  std::string anchors_top = "0,0,pw";
  std::string anchors_bottom = "0, ph-h, pw, 0";
  bool backgroundrepeat = false;
};
// An empty or unknown style gives the defaults.
TNavBarInfo ReadNavBarInfo(const std::string& StyleName);

// The style folders (not ".", "..", ".svn") in listing order. Raises platform::IOError naming the
// file when a folder lacks its "thumb.bmp".
struct TNavBarStyle {
  std::string name;
  std::string thumb;  // full stored path of thumb.bmp
};
std::vector<TNavBarStyle> NavBarStyles();

struct TNavBarControls {
  bool CbxNavTop = true;
  bool CbxNavBottom = true;
  bool rbNavBgColor = false;
  bool rbNavBgFile = true;
  uint32_t CeNavBgColor = 0x333333;  // 0xRRGGBB
  std::string CbxNavBarFile;         // the selected style; empty when none
  double edtNavBarLeft = 0;
  double edtNavBarRight = 0;
  double edtNavBarHeight = 45;
  int TbNavBgAlpha = 0;  // 0..100
  // What the group shows besides the model.
  bool HeightEnabled() const { return rbNavBgColor; }
  std::string AlphaLabel() const { return std::to_string(TbNavBgAlpha) + "%"; }
};

void WriteNavBarSettings(const TNavBarControls& C, TQBProject& Project);
void LoadNavBarControls(const TQBProject& Project, TNavBarControls& C, const std::vector<TNavBarStyle>& Styles);
