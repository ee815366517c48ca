#pragma once
// The one lexer of content streams: the interpreter, the inline-image reader and the text extractor
// all read their tokens from it. Each token comes typed, a number with its value, so that operands
// are classified once, where they are read, and never parsed again from their text.
#include <cstddef>
#include <cstdint>
#include <string_view>

enum class TContentTokenKind : uint8_t {
  End,            // no more content
  Number,         // an integer or real; `number` holds its value
  Name,           // "/Name", with its slash
  LiteralString,  // "(...)" with its parentheses, escapes as written
  HexString,      // "<...>" with its brackets
  ArrayOpen,      // "["
  ArrayClose,     // "]"
  Dictionary,     // a whole "<< ... >>" with what it holds, nested dictionaries and strings included
  Keyword,        // an operator, true, false, null, or a word no other kind takes
};

struct TContentToken {
  TContentTokenKind kind = TContentTokenKind::End;
  std::string_view text;  // the token as written in the content
  double number = 0;      // the value of a Number; 0 for every other kind

  bool IsEnd() const { return kind == TContentTokenKind::End; }
  bool IsString() const { return kind == TContentTokenKind::LiteralString || kind == TContentTokenKind::HexString; }
  bool IsKeyword(std::string_view word) const { return kind == TContentTokenKind::Keyword && text == word; }
};

class TContentLexer {
 public:
  // Dictionaries nested deeper than this end at the limit: the rest is read as separate tokens.
  static constexpr int kMaxDictionaryDepth = 64;

  explicit TContentLexer(std::string_view text, size_t offset = 0);
  // The next token; kind End at the end. Comments ("%" to the end of the line) are skipped.
  TContentToken Next();
  // The 0-based offset of the next character to read.
  size_t Offset() const { return pos_; }
  // Goes on reading at the 0-based offset (clamped to the end).
  void SeekOffset(size_t offset);
  std::string_view Text() const { return text_; }

 private:
  void SkipWhiteAndComments();
  size_t EndOfLiteralString(size_t from) const;
  size_t EndOfDictionary(size_t from) const;
  size_t EndOfWord(size_t from) const;

  std::string_view text_;
  size_t pos_ = 0;
};
