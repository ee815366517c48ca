#pragma once
// The characters a page text may hold. Readers type letters, not presentation forms: a ligature
// glyph's text ("ﬁ", U+FB01) is spelled out as its letters, so "office" finds "oﬃce". Control
// characters carry no text and some break the texts built from page texts (a form feed separates
// pages in the book's search text), so none survives apart from the line breaks.
#include <string>
#include <string_view>

// The letters a compatibility character stands for, or an empty view when it stands for itself.
std::u16string_view CompatibilityLetters(char16_t c);

// Spells out compatibility characters and drops control characters (U+0000..U+001F apart from
// CR, LF and NUL, which the caller turns into a space, and U+007F..U+009F); a tab or a vertical tab
// becomes a space.
void CleanPageText(std::u16string& text);

// The same for a text whose characters each carry one value (a run of the text funnel): an expanded
// character shares its value among its letters, a dropped one takes its value with it.
template <typename Values>
void CleanPageText(std::u16string& text, Values& values) {
  std::u16string out;
  Values kept;
  out.reserve(text.size());
  kept.reserve(values.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const auto value = i < values.size() ? values[i] : typename Values::value_type{};
    const std::u16string_view letters = CompatibilityLetters(c);
    if (!letters.empty()) {
      for (const char16_t letter : letters) {
        out.push_back(letter);
        kept.push_back(value / static_cast<double>(letters.size()));
      }
    } else if (c == u'\t' || c == u'\v') {
      out.push_back(u' ');
      kept.push_back(value);
    } else if ((c < 0x20 && c != u'\r' && c != u'\n' && c != 0) || (c >= 0x7F && c <= 0x9F)) {
      continue;
    } else {
      out.push_back(c);
      kept.push_back(value);
    }
  }
  text = std::move(out);
  values = std::move(kept);
}
