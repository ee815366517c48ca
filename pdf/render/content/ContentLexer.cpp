#include "pdf/render/content/ContentLexer.h"

#include <algorithm>
#include <array>

#include "pdf/core/objects/VellixParser.h"
#include "pdf/core/objects/VellixRoutines.h"

namespace {

// Every byte of a content stream passes through these tests: one table look-up instead of two calls.
enum : uint8_t { kWhite = 1, kDelimiter = 2 };

std::array<uint8_t, 256> MakeClasses() {
  std::array<uint8_t, 256> classes{};
  for (int c = 0; c < 256; ++c) {
    if (IsPDFWhiteSpace(static_cast<char>(c))) classes[static_cast<size_t>(c)] |= kWhite;
    if (IsPDFDelimiter(static_cast<char>(c))) classes[static_cast<size_t>(c)] |= kDelimiter;
  }
  return classes;
}

const std::array<uint8_t, 256> kClasses = MakeClasses();

bool IsWhite(char c) { return (kClasses[static_cast<unsigned char>(c)] & kWhite) != 0; }
bool EndsWord(char c) { return kClasses[static_cast<unsigned char>(c)] != 0; }

}  // namespace

TContentLexer::TContentLexer(std::string_view text, size_t offset) : text_(text), pos_(std::min(offset, text.size())) {}

void TContentLexer::SeekOffset(size_t offset) { pos_ = std::min(offset, text_.size()); }

void TContentLexer::SkipWhiteAndComments() {
  const size_t n = text_.size();
  for (;;) {
    while (pos_ < n && IsWhite(text_[pos_])) ++pos_;
    if (pos_ >= n || text_[pos_] != '%') return;
    // A comment runs to the end of its line; a parenthesis in it opens no string.
    while (pos_ < n && text_[pos_] != '\n' && text_[pos_] != '\r') ++pos_;
  }
}

// `from` is the opening parenthesis; the offset after the one that closes it, or the end.
size_t TContentLexer::EndOfLiteralString(size_t from) const {
  const size_t n = text_.size();
  int depth = 0;
  for (size_t i = from; i < n;) {
    const char c = text_[i++];
    if (c == '\\') {
      if (i < n) ++i;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')' && --depth == 0) {
      return i;
    }
  }
  return n;
}

// `from` is the first "<" of "<<"; the offset after the matching ">>", or the end.
size_t TContentLexer::EndOfDictionary(size_t from) const {
  const size_t n = text_.size();
  int depth = 0;
  size_t i = from;
  while (i < n) {
    const char c = text_[i];
    if (c == '(') {
      i = EndOfLiteralString(i);
    } else if (c == '%') {
      while (i < n && text_[i] != '\n' && text_[i] != '\r') ++i;
    } else if (c == '<' && i + 1 < n && text_[i + 1] == '<') {
      if (++depth > kMaxDictionaryDepth) return i;
      i += 2;
    } else if (c == '<') {
      const size_t close = text_.find('>', i + 1);
      i = close == std::string_view::npos ? n : close + 1;
    } else if (c == '>' && i + 1 < n && text_[i + 1] == '>') {
      i += 2;
      if (--depth == 0) return i;
    } else {
      ++i;
    }
  }
  return n;
}

size_t TContentLexer::EndOfWord(size_t from) const {
  const size_t n = text_.size();
  size_t i = from + 1;
  while (i < n && !EndsWord(text_[i])) ++i;
  return i;
}

TContentToken TContentLexer::Next() {
  SkipWhiteAndComments();
  TContentToken token;
  const size_t n = text_.size();
  if (pos_ >= n) return token;
  const size_t start = pos_;
  const char c = text_[pos_];
  switch (c) {
    case '(':
      token.kind = TContentTokenKind::LiteralString;
      pos_ = EndOfLiteralString(pos_);
      break;
    case '<':
      if (pos_ + 1 < n && text_[pos_ + 1] == '<') {
        token.kind = TContentTokenKind::Dictionary;
        pos_ = EndOfDictionary(pos_);
      } else {
        token.kind = TContentTokenKind::HexString;
        const size_t close = text_.find('>', pos_ + 1);
        pos_ = close == std::string_view::npos ? n : close + 1;
      }
      break;
    case '[':
      token.kind = TContentTokenKind::ArrayOpen;
      ++pos_;
      break;
    case ']':
      token.kind = TContentTokenKind::ArrayClose;
      ++pos_;
      break;
    case '/':
      token.kind = TContentTokenKind::Name;
      pos_ = EndOfWord(pos_);
      break;
    case ')':
    case '>':
    case '{':
    case '}':
      // A stray delimiter stands alone, so that it cannot swallow the operator after it.
      token.kind = TContentTokenKind::Keyword;
      pos_ += c == '>' && pos_ + 1 < n && text_[pos_ + 1] == '>' ? 2 : 1;
      break;
    default: {
      pos_ = EndOfWord(pos_);
      const std::string_view word = text_.substr(start, pos_ - start);
      const bool numeric = (c >= '0' && c <= '9') || c == '-' || c == '.';
      if (numeric && ReadPDFNumber(word, token.number)) {
        token.kind = TContentTokenKind::Number;
      } else {
        token.kind = TContentTokenKind::Keyword;
      }
    }
  }
  token.text = text_.substr(start, pos_ - start);
  return token;
}
