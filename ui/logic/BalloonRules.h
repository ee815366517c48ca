#pragma once
// The balloon's geometry without widgets: the parameter text handed to the popup, the free space
// around the anchor, the side the balloon opens to, the content layout and the window's place and
// outline.
#include <functional>
#include <map>
#include <string>
#include <vector>

enum class TToolTipFormMsgType { bmtInfo, bmtError, bmtWarning, bmtNone };
enum class TToolTipFormArrowPosition { bapTopLeft, bapTopRight, bapBottomLeft, bapBottomRight };
enum class TToolTipFormAnimationType {
  batNone,
  batBlend,
  batCenter,
  batSlideLeftToRight,
  batSlideRightToLeft,
  batSlideTopToBottom,
  batSlideBottomToTop,
  batWipeLeftToRight,
  batWipeRightToLeft,
  batWipeTopToBottom,
  batWipeBottomToTop
};

namespace balloon {

constexpr int kPointerHeight = 20;  // H
constexpr int kPointerWidth = 20;   // W
constexpr int kPointerOffset = 20;  // O
constexpr int kMargin = 10;
constexpr int kGap = 8;

struct Point {
  int x = 0, y = 0;
  bool operator==(const Point&) const = default;
};
struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};
struct Rect {
  int left = 0, top = 0, right = 0, bottom = 0;
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
};

// "INFO", "ERROR", "WARNING" or "" for bmtNone.
std::string IconName(TToolTipFormMsgType type);

// name='value' pairs joined with ";" (a quote inside a value is doubled), and back.
std::string BuildParams(const std::vector<std::pair<std::string, std::string>>& pairs);
std::map<std::string, std::string> ParseParams(const std::string& text);

// The space around the anchor (hw, hh: half the control's width and height). A side lying off the
// screen has no space (0), never a negative one.
struct FreeSpace {
  int left = 0, top = 0, right = 0, bottom = 0;
};
FreeSpace FreeSpaceAround(Point anchor, int hw, int hh, Size screen);

// The largest panel: the pair of spaces with the largest product (ties: left-top, left-bottom,
// right-top, right-bottom).
Size MaxPanelSize(const FreeSpace& space);

// With automatic placement: from `preferred` on, cycling top-left, top-right, bottom-left,
// bottom-right, the first side whose spaces hold the panel; else the side of the largest product
// (ties: top-left, bottom-left, top-right, bottom-right). Without it: `preferred`.
TToolTipFormArrowPosition ChoosePosition(bool autoPosition, TToolTipFormArrowPosition preferred, const FreeSpace& space,
                                         Size panel);
// The corner of the control's rectangle the balloon points at on that side.
Point AnchorCorner(TToolTipFormArrowPosition position, const Rect& control);

struct WindowShape {
  Size client;
  int panelTop = 0;
  Point position;              // the window's top-left on the screen
  Rect body;                   // the rounded body inside the window
  std::vector<Point> pointer;  // the three corners of the pointer
};
WindowShape ShapeWindow(TToolTipFormArrowPosition position, Point anchor, Size panel);

// The content inside the panel. `textHeight(width)` gives the wrapped text's height at a width.
struct ContentInput {
  Size icon;   // 0 x 0 without an icon
  Size title;  // 0 x 0 without a title
  int bestWidth = 0;
  Size maxPanel;
  Size checkBox;  // its height; its width follows the panel
  std::function<int(int)> textHeight;
};
struct ContentLayout {
  Rect icon, title, text, checkBox;
  Size panel;
  bool scrolls = false;  // icon, title and text sit in a scroll box filling the panel above the box
  Size scrollArea;
};
ContentLayout LayOutContent(const ContentInput& in);

}  // namespace balloon
