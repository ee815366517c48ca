#pragma once
// Splits a content stream into tokens: literal strings with their parentheses, hex strings and
// dictionary brackets up to the first ">", single "[", "]" and "'", and words up to the next delimiter.
// Comments ("%" to the end of the line) are skipped.
#include <algorithm>
#include <cstddef>
#include <string_view>

class TContentTokenizer {
 public:
  explicit TContentTokenizer(std::string_view text) : text_(text) {}
  // The next token; empty at the end.
  std::string_view Next();
  // Skips the data of an inline image up to and including its "EI".
  void SkipInlineImage();
  // Goes on reading at the 1-based position.
  void Seek(size_t position) { pos_ = position > 0 ? std::min(position - 1, text_.size()) : 0; }
  // The 1-based position of the next character to read.
  size_t Position() const { return pos_ + 1; }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};
