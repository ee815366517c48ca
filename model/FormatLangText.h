#pragma once
// Fills the placeholders of a text that comes from a UI language file. The texts are data, so they
// are never handed to printf: "%s" takes a text argument, "%d" an integer, "%%" gives "%". When the
// placeholders do not match the arguments in number and kind, or the pattern holds any other "%"
// form, the pattern is returned as it stands and a line goes to the log.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <type_traits>

class TLangArg {
 public:
  TLangArg(std::string_view text) : isText_(true), text_(text) {}
  TLangArg(const char* text) : isText_(true), text_(text ? text : "") {}
  TLangArg(const std::string& text) : isText_(true), text_(text) {}
  template <class I,
            std::enable_if_t<std::is_integral_v<I> && !std::is_same_v<I, bool> && !std::is_same_v<I, char>, int> = 0>
  TLangArg(I number) : isText_(false), text_(std::to_string(number)) {}

  bool IsText() const { return isText_; }
  const std::string& Text() const { return text_; }

 private:
  bool isText_;
  std::string text_;
};

std::string FormatLangTextArgs(std::string_view pattern, std::initializer_list<TLangArg> args);

template <class... A>
std::string FormatLangText(std::string_view pattern, const A&... args) {
  return FormatLangTextArgs(pattern, {TLangArg(args)...});
}
