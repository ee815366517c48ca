/*
 * Calculates a balloon's size, side and outline in plain integers, without keeping any state. The
 * results build on each other: FreeSpaceAround measures the sides, MaxPanelSize gives the limit
 * that LayOutContent works within, ChoosePosition picks a side for the panel size found, and
 * ShapeWindow turns side, anchor and panel into the window. Separately from that, BuildParams and
 * ParseParams carry named values through a single text.
 */
#include "ui/logic/BalloonRules.h"

#include <algorithm>

namespace balloon {

std::string IconName(TToolTipFormMsgType type) {
  switch (type) {
    case TToolTipFormMsgType::bmtInfo:
      return "INFO";
    case TToolTipFormMsgType::bmtError:
      return "ERROR";
    case TToolTipFormMsgType::bmtWarning:
      return "WARNING";
    case TToolTipFormMsgType::bmtNone:
      break;
  }
  return "";
}

// The pairs Title = it's and A = b become Title='it''s';A='b'. Only values are escaped, so a name
// must not contain "=".
std::string BuildParams(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    if (!out.empty()) out += ';';
    out += name + "='";
    for (char c : value) {
      out += c;
      if (c == '\'') out += '\'';
    }
    out += '\'';
  }
  return out;
}

// Reads what BuildParams writes. A semicolon inside quotes belongs to the value, a repeated name
// keeps its last value, and a value that does not start with a quote is read as empty. A missing
// closing quote lets the value run to the end of the text.
std::map<std::string, std::string> ParseParams(const std::string& text) {
  std::map<std::string, std::string> out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t eq = text.find('=', i);
    // A remainder without "=" ends the reading; the pairs found so far are kept.
    if (eq == std::string::npos) break;
    const std::string name = text.substr(i, eq - i);
    i = eq + 1;
    std::string value;
    if (i < text.size() && text[i] == '\'') {
      ++i;
      while (i < text.size()) {
        if (text[i] == '\'') {
          // Two quotes in a row stand for one; a single quote closes the value.
          if (i + 1 < text.size() && text[i + 1] == '\'') {
            value += '\'';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        value += text[i++];
      }
    }
    out[name] = value;
    // The search starts behind the closing quote, so it cannot stop at a semicolon of the value.
    const size_t semi = text.find(';', i);
    if (semi == std::string::npos) break;
    i = semi + 1;
  }
  return out;
}

// The anchor counts as the middle of the control. For anchor (500, 300), hw 50, hh 10 and a 1920 x
// 1080 screen, left is 500 + 20 - 50 - 10 = 460, top 260, right 1380 and bottom 740.
// kPointerOffset is added sideways because the window reaches that far past the anchor on the
// pointer's side.
FreeSpace FreeSpaceAround(Point a, int hw, int hh, Size screen) {
  FreeSpace s;
  s.left = a.x + kPointerOffset - hw - kMargin;
  s.top = a.y - hh - kPointerHeight - kMargin;
  s.right = screen.width + kPointerOffset - a.x - hw - kMargin;
  s.bottom = screen.height - (a.y + hh + kPointerHeight + kMargin);
  // Two negative spaces would make a positive product and pick a side off the screen.
  s.left = std::max(0, s.left);
  s.top = std::max(0, s.top);
  s.right = std::max(0, s.right);
  s.bottom = std::max(0, s.bottom);
  return s;
}

namespace {
// Multiplies in 64 bits, so the area of two large lengths cannot overflow an int.
int64_t Product(int a, int b) { return static_cast<int64_t>(a) * b; }
}  // namespace

Size MaxPanelSize(const FreeSpace& s) {
  const std::pair<int64_t, Size> choices[] = {{Product(s.left, s.top), {s.left, s.top}},
                                              {Product(s.left, s.bottom), {s.left, s.bottom}},
                                              {Product(s.right, s.top), {s.right, s.top}},
                                              {Product(s.right, s.bottom), {s.right, s.bottom}}};
  const auto* best = &choices[0];
  for (const auto& c : choices) {
    // Being strict, the comparison keeps the earlier entry on a tie, so the order of the array is
    // part of the rule.
    if (c.first > best->first) best = &c;
  }
  return best->second;
}

TToolTipFormArrowPosition ChoosePosition(bool autoPosition, TToolTipFormArrowPosition preferred, const FreeSpace& s,
                                         Size panel) {
  using P = TToolTipFormArrowPosition;
  if (!autoPosition) return preferred;
  auto fits = [&](P p) {
    const int w = (p == P::bapTopLeft || p == P::bapBottomLeft) ? s.left : s.right;
    const int h = (p == P::bapTopLeft || p == P::bapTopRight) ? s.top : s.bottom;
    return panel.width <= w && panel.height <= h;
  };
  for (int i = 0; i < 4; ++i) {
    // Relies on the four enum values being 0 to 3 in declared order: from bottom-left (2) the
    // sides tried are 2, 3, 0, 1.
    const P p = static_cast<P>((static_cast<int>(preferred) + i) % 4);
    if (fits(p)) return p;
  }
  // Listed in another order than the enum, so on equal areas bottom-left comes before top-right.
  const std::pair<int64_t, P> choices[] = {{Product(s.left, s.top), P::bapTopLeft},
                                           {Product(s.left, s.bottom), P::bapBottomLeft},
                                           {Product(s.right, s.top), P::bapTopRight},
                                           {Product(s.right, s.bottom), P::bapBottomRight}};
  const auto* best = &choices[0];
  for (const auto& c : choices) {
    if (c.first > best->first) best = &c;
  }
  return best->second;
}

Point AnchorCorner(TToolTipFormArrowPosition p, const Rect& r) {
  switch (p) {
    case TToolTipFormArrowPosition::bapTopLeft:
      return {r.left, r.top};
    case TToolTipFormArrowPosition::bapTopRight:
      return {r.right, r.top};
    case TToolTipFormArrowPosition::bapBottomLeft:
      return {r.left, r.bottom};
    case TToolTipFormArrowPosition::bapBottomRight:
      return {r.right, r.bottom};
  }
  return {r.left, r.top};
}

// Places the window so that the pointer's tip lies on the anchor. With a 200 x 100 panel, anchor
// (500, 300) and bottom-right, the client is 201 x 123 at (480, 298); the tip at (20, 2) inside it
// is (500, 300) on the screen. For top-left the client is 201 x 119 at (319, 181) with the tip at
// (181, 119), the same point again.
WindowShape ShapeWindow(TToolTipFormArrowPosition p, Point a, Size panel) {
  using P = TToolTipFormArrowPosition;
  const int H = kPointerHeight, W = kPointerWidth, O = kPointerOffset;
  const bool top = p == P::bapTopLeft || p == P::bapTopRight;
  WindowShape shape;
  // At least 41 wide, so the pointer with its offset stays inside even for a tiny panel.
  shape.client.width = std::max(panel.width + 1, O + W + 1);
  if (top) {
    shape.panelTop = 0;
    shape.client.height = panel.height + H - 1;
  } else {
    shape.panelTop = H + 2;
    shape.client.height = shape.panelTop + panel.height + 1;
  }
  shape.client.height = std::max(shape.client.height, H + 2);
  const int w = shape.client.width, h = shape.client.height;
  switch (p) {
    case P::bapTopLeft:
      shape.position = {a.x + O - w, a.y - h};
      break;
    case P::bapTopRight:
      shape.position = {a.x - O, a.y - h};
      break;
    case P::bapBottomLeft:
      shape.position = {a.x + O - w, a.y - 2};
      break;
    case P::bapBottomRight:
      shape.position = {a.x - O, a.y - 2};
      break;
  }
  if (top) {
    // The body reaches two pixels below the pointer's base, so the two shapes overlap.
    shape.body = {0, 0, w, h - H + 2};
    shape.pointer = p == P::bapTopLeft ? std::vector<Point>{{w - W - O, h - H}, {w - O, h}, {w - O, h - H}}
                                       : std::vector<Point>{{O, h - H}, {O, h}, {O + W, h - H}};
  } else {
    shape.body = {0, H + 2, w, h};
    shape.pointer = p == P::bapBottomRight ? std::vector<Point>{{O, 2}, {O, H + 2}, {O + W, H + 2}}
                                           : std::vector<Point>{{w - O, 2}, {w - O, H + 2}, {w - O - W, H + 2}};
  }
  return shape;
}

// Tries the preferred width first, trades width against height to stay within maxPanel, and falls
// back to scrolling. Each change of width measures the text again through textHeight, which must
// therefore be set.
ContentLayout LayOutContent(const ContentInput& in) {
  ContentLayout out;
  int iconBottom = 0, titleBottom = 0, titleRight = 0;
  if (in.icon.width > 0) {
    out.icon = {kMargin, kMargin, kMargin + in.icon.width, kMargin + in.icon.height};
    iconBottom = out.icon.bottom;
  }
  if (in.title.width > 0) {
    const int left = in.icon.width > 0 ? out.icon.right + kGap : kMargin;
    out.title = {left, 12, left + in.title.width, 12 + in.title.height};
    titleBottom = out.title.bottom;
    titleRight = out.title.right;
  }
  int textTop = kMargin;
  // The text starts below the lower of icon and title: an icon 32 high ends at 42, a title 16 high
  // at 28, so the text begins at 50.
  if (iconBottom || titleBottom) textTop = std::max(iconBottom, titleBottom) + kGap;
  int textW = std::max(10, in.bestWidth - 2 * kMargin);
  auto panelFor = [&](int width) { return Size{kMargin + width + kMargin, textTop + in.textHeight(width) + kMargin}; };
  Size panel = panelFor(textW);
  const Size max = in.maxPanel;
  // Too tall: take the full width allowed, then give it back in steps of 10 for as long as the
  // height still fits and the text is wider than bestWidth.
  if (panel.height > max.height) {
    textW = std::max(10, max.width - 2 * kMargin);
    panel = panelFor(textW);
    while (panel.height < max.height && textW > in.bestWidth && textW > 10) {
      const Size narrower = panelFor(textW - 10);
      if (narrower.height > max.height) break;
      textW -= 10;
      panel = narrower;
    }
  }
  // Too wide: narrowing wraps the text into more lines, so it stops once the height limit is
  // reached.
  while (panel.width > max.width && panel.height < max.height && textW > 10) {
    textW -= 10;
    panel = panelFor(textW);
  }
  // The title keeps its measured width; the panel grows to hold it and the text uses the gain.
  if (titleRight > 0 && panel.width < titleRight + kMargin) {
    panel.width = titleRight + kMargin;
    textW = panel.width - 2 * kMargin;
  }
  const int textH = in.textHeight(textW);
  out.text = {kMargin, textTop, kMargin + textW, textTop + textH};
  if (panel.width > max.width || panel.height > max.height) {
    out.scrolls = true;
    // A scrolling panel takes 20 more pixels of width as far as the limit allows.
    panel.width = std::min(panel.width + 20, std::max(max.width, 0));
    panel.height = std::min(panel.height, std::max(max.height, 0));
    // At the limit the text gives up the 20 pixels instead: in a panel 300 wide, text from 10 to
    // 290 ends at 270 and is measured again, since it wraps differently.
    if (panel.width == max.width && out.text.right + kMargin + 20 > panel.width) {
      out.text.right = std::max(out.text.left + 10, out.text.right - 20);
      out.text.bottom = out.text.top + in.textHeight(out.text.Width());
    }
    out.scrollArea = {panel.width, panel.height};
  }
  // The check box stays outside the scrolling part. With the text ending at 120 and a box 17 high,
  // it runs from 130 to 147 and the panel becomes 157 high.
  const int boxTop = (out.scrolls ? panel.height : out.text.bottom) + kMargin;
  out.checkBox = {kMargin, boxTop, panel.width, boxTop + in.checkBox.height};
  panel.height = out.checkBox.bottom + kMargin;
  out.panel = panel;
  return out;
}

}  // namespace balloon
