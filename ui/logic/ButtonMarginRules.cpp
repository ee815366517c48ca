#include "ui/logic/ButtonMarginRules.h"

#include <charconv>

#include "model/QBProjects.h"
#include "platform/text.h"

TButtonMargins LoadButtonMargins(const TQBButtons& B) {
  return {B.margin_lt_x, B.margin_lt_y, B.margin_rt_x, B.margin_lb_x, B.margin_lb_y, B.margin_rb_x};
}

void StoreButtonMargins(const TButtonMargins& M, TQBButtons& B) {
  B.margin_lt_x = M.lt_x;
  B.margin_lt_y = M.lt_y;
  B.margin_rt_x = M.rt_x;
  B.margin_lb_x = M.lb_x;
  B.margin_lb_y = M.lb_y;
  B.margin_rb_x = M.rb_x;
}

std::array<TPoint2, 4> MarginPicturePositions(const TButtonMargins& M, int W, int H, int w, int h) {
  return {{{M.lt_x, M.lt_y}, {W - w - M.rt_x, M.lt_y}, {M.lb_x, H - h - M.lb_y}, {W - w - M.rb_x, H - h - M.lb_y}}};
}

bool ParseMargin(const std::string& Text, int32_t& Value) {
  const std::string t = platform::Trim(Text);
  int32_t v = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size() || v < 0 || v > 9999) return false;
  Value = v;
  return true;
}

int32_t MarginOfText(const std::string& Text) {
  int32_t v = 0;
  return ParseMargin(Text, v) ? v : 0;
}
