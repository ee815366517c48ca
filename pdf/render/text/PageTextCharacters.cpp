/*
 * Replaces ligatures and similar characters in a page's text with plain letters and filters
 * control characters, using one switch table that the header's value-carrying overload also
 * consults, so both expand the same set.
 */
#include "pdf/render/text/PageTextCharacters.h"

// The views point at string literals, so they stay valid after the return; an empty one is the
// only sign of "no mapping".
std::u16string_view CompatibilityLetters(char16_t c) {
  switch (c) {
    // Latin ligatures of the Alphabetic Presentation Forms block.
    case 0xFB00:
      return u"ff";
    case 0xFB01:
      return u"fi";
    case 0xFB02:
      return u"fl";
    case 0xFB03:
      return u"ffi";
    case 0xFB04:
      return u"ffl";
    // Shares the result below, so the long s becomes a plain s here as it does for U+017F.
    case 0xFB05:  // long s t
    case 0xFB06:
      return u"st";
    // Armenian ligatures of the same block.
    case 0xFB13:
      return u"\u0574\u0576";
    case 0xFB14:
      return u"\u0574\u0565";
    case 0xFB15:
      return u"\u0574\u056B";
    case 0xFB16:
      return u"\u057E\u0576";
    case 0xFB17:
      return u"\u0574\u056D";
    // Latin digraphs kept as one character for old encodings.
    case 0x0132:
      return u"IJ";
    case 0x0133:
      return u"ij";
    case 0x013F:
      return u"L\u00B7";
    case 0x0140:
      return u"l\u00B7";
    case 0x0149:
      return u"\u02BCn";
    case 0x01C4:
      return u"D\u017D";
    case 0x01C5:
      return u"D\u017E";
    case 0x01C6:
      return u"d\u017E";
    case 0x01C7:
      return u"LJ";
    case 0x01C8:
      return u"Lj";
    case 0x01C9:
      return u"lj";
    case 0x01CA:
      return u"NJ";
    case 0x01CB:
      return u"Nj";
    case 0x01CC:
      return u"nj";
    case 0x01F1:
      return u"DZ";
    case 0x01F2:
      return u"Dz";
    case 0x01F3:
      return u"dz";
    case 0x017F:  // long s
      return u"s";
    default:
      return {};
  }
}

void CleanPageText(std::u16string& text) {
  std::u16string out;
  // Only a starting size: U+FB03 alone turns one unit into three, and the string then grows.
  out.reserve(text.size());
  for (const char16_t c : text) {
    const std::u16string_view letters = CompatibilityLetters(c);
    if (!letters.empty())
      out += letters;
    else if (c == u'\t' || c == u'\v')
      out.push_back(u' ');
    else if (!((c < 0x20 && c != u'\r' && c != u'\n' && c != 0) || (c >= 0x7F && c <= 0x9F)))
      out.push_back(c);
  }
  // Assigned after the loop, because changing the string while iterating over it could invalidate
  // the iterators.
  text = std::move(out);
}
