#pragma once
// The button-margin dialog without Qt: the six margins of the viewer's four button groups and where
// the preview puts the four group pictures for them.
#include <array>
#include <cstdint>
#include <string>

class TQBButtons;

struct TButtonMargins {
  int32_t lt_x = 0, lt_y = 0, rt_x = 0, lb_x = 0, lb_y = 0, rb_x = 0;
};
TButtonMargins LoadButtonMargins(const TQBButtons& Buttons);
void StoreButtonMargins(const TButtonMargins& Margins, TQBButtons& Buttons);

struct TPoint2 {
  int x = 0, y = 0;
  bool operator==(const TPoint2&) const = default;
};
// Left-top, right-top, left-bottom, right-bottom picture positions inside a panel.
std::array<TPoint2, 4> MarginPicturePositions(const TButtonMargins& M, int PanelWidth, int PanelHeight,
                                              int PictureWidth, int PictureHeight);
// The value of a margin edit's text while typing: a text that is no number counts as 0.
int32_t MarginOfText(const std::string& Text);
// The value on OK: false when the text is no number in 0..9999 (the dialog then stays open).
bool ParseMargin(const std::string& Text, int32_t& Value);
