#include "ui/logic/NavBarRules.h"

#include <algorithm>

#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/logic/BookLanguages.h"

namespace {
constexpr size_t kMaxStyles = 1000;

bool PlainName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("\\/:") == std::string::npos;
}

int SpinValue(double value, int low, int high) { return int(std::clamp<int64_t>(platform::Round(value), low, high)); }
}  // namespace

TNavBarInfo ReadNavBarInfo(const std::string& StyleName) {
  TNavBarInfo info;
  if (!PlainName(StyleName)) return info;
  const std::string file = GetResNavBarPath(true) + StyleName + "\\info.ini";
  info.top = IniReadString(file, "info", "top", info.top);
  info.bottom = IniReadString(file, "info", "bottom", info.bottom);
  info.scale9grid = IniReadString(file, "info", "scale9grid", info.scale9grid);
  info.height = IniReadInteger(file, "info", "height", info.height);
  info.anchors_top = IniReadString(file, "info", "anchors_top", info.anchors_top);
  info.anchors_bottom = IniReadString(file, "info", "anchors_bottom", info.anchors_bottom);
  info.backgroundrepeat = ReadBooleanText(IniReadString(file, "info", "backgroundrepeat", "false"), false);
  return info;
}

std::vector<TNavBarStyle> NavBarStyles() {
  std::vector<TNavBarStyle> out;
  const std::string root = GetResNavBarPath(true);
  for (const platform::FolderEntry& entry : platform::ListFolder(platform::ToNativePath(root))) {
    if (out.size() >= kMaxStyles) break;
    if (!entry.isFolder || entry.name == ".svn") continue;
    const std::string thumb = root + entry.name + "\\thumb.bmp";
    if (!platform::FileExists(platform::ToNativePath(thumb)))
      throw platform::IOError("Cannot open file \"" + thumb + "\". No such file or directory");
    out.push_back({entry.name, thumb});
  }
  return out;
}

void WriteNavBarSettings(const TNavBarControls& C, TQBProject& Project) {
  TQBNavBar& bar = Project.navbar();
  bar.usetop = C.CbxNavTop;
  bar.usebottom = C.CbxNavBottom;
  bar.color = C.CeNavBgColor & 0xFFFFFFu;
  bar.usefile = C.rbNavBgFile;
  bar.name = C.CbxNavBarFile;
  bar.alpha = 100 - std::clamp(C.TbNavBgAlpha, 0, 100);
  const TNavBarInfo info = ReadNavBarInfo(C.CbxNavBarFile);
  bar.topfile = info.top;
  bar.bottomfile = info.bottom;
  bar.scale9grid = info.scale9grid;
  bar.height = bar.usefile ? info.height : SpinValue(C.edtNavBarHeight, 0, 999);
  bar.anchors_top = info.anchors_top;
  bar.anchors_bottom = info.anchors_bottom;
  bar.left = SpinValue(C.edtNavBarLeft, 0, 999);
  bar.right = SpinValue(C.edtNavBarRight, 0, 999);
  bar.backgroundrepeat = info.backgroundrepeat;
}

void LoadNavBarControls(const TQBProject& Project, TNavBarControls& C, const std::vector<TNavBarStyle>& Styles) {
  const TQBNavBar& bar = Project.navbar();
  C.CbxNavTop = bar.usetop;
  C.CbxNavBottom = bar.usebottom;
  C.rbNavBgFile = bar.usefile;
  C.rbNavBgColor = !bar.usefile;
  C.edtNavBarHeight = std::clamp(bar.height, 0, 999);
  for (const TNavBarStyle& style : Styles)
    if (platform::SameText(style.name, bar.name)) {
      C.CbxNavBarFile = style.name;
      break;
    }
  C.edtNavBarLeft = std::clamp(bar.left, 0, 999);
  C.edtNavBarRight = std::clamp(bar.right, 0, 999);
  C.CeNavBgColor = bar.color & 0xFFFFFFu;
  C.TbNavBgAlpha = std::clamp(100 - bar.alpha, 0, 100);
}
