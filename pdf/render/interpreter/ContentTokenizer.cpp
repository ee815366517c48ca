#include "pdf/render/interpreter/ContentTokenizer.h"

namespace {

bool IsWhite(char c) { return c == 0 || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool EndsWord(char c) { return IsWhite(c) || c == '(' || c == '/' || c == '<' || c == '[' || c == ']' || c == '%'; }

}  // namespace

std::string_view TContentTokenizer::Next() {
  const size_t n = text_.size();
  for (;;) {
    while (pos_ < n && IsWhite(text_[pos_])) ++pos_;
    if (pos_ >= n) return {};
    if (text_[pos_] != '%') break;
    while (pos_ < n && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
  }
  const size_t start = pos_;
  const char c = text_[pos_];
  if (c == '(') {
    int depth = 1;
    ++pos_;
    while (pos_ < n && depth > 0) {
      const char d = text_[pos_];
      if (d == '\\') {
        pos_ += 2;
        continue;
      }
      if (d == '(') ++depth;
      if (d == ')') --depth;
      ++pos_;
    }
    if (pos_ > n) pos_ = n;
  } else if (c == '<') {
    const size_t close = text_.find('>', pos_ + 1);
    pos_ = close == std::string_view::npos ? n : close + 1;
  } else if (c == '[' || c == ']' || c == '\'') {
    ++pos_;
  } else {
    ++pos_;
    while (pos_ < n && !EndsWord(text_[pos_])) ++pos_;
  }
  return text_.substr(start, pos_ - start);
}
