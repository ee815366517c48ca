#include "pdf/render/fonts/FontSubstitution.h"

#include <vector>

#include "pdf/core/objects/TVellixStringList.h"
#include "pdf/render/fonts/FontResolver.h"
#include "pdf/render/fonts/StandardFontTables.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "platform/text.h"

int32_t StandardFontIndexOfName(std::string_view name) {
  if (name.empty()) return 0;
  int32_t found = 0;
  for (int32_t index = 1; index <= kStandardFontCount; ++index) {
    // Whole aliases only: "Arial" must not match the end of "Narrow-Arial", nor "Roman" "Times-Roman".
    std::string_view aliases = StandardFont(index).aliases;
    while (!aliases.empty()) {
      const size_t star = aliases.find('*');
      const std::string_view alias = aliases.substr(0, star);
      if (alias == name) {
        found = index;
        break;
      }
      if (star == std::string_view::npos) break;
      aliases.remove_prefix(star + 1);
    }
  }
  return found;
}

std::string CleanFontNameForMatch(std::string_view source) {
  std::string name(source);
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, "MT") == 0) name.resize(name.size() - 2);
  if (const size_t mt = name.find("MT-"); mt != std::string::npos) name.erase(mt, 3);
  if (name.size() > 7 && name[6] == '+') {
    bool prefix = true;
    for (size_t i = 0; i < 6; ++i) prefix = prefix && name[i] >= 'A' && name[i] <= 'Z';
    if (prefix) name.erase(0, 7);
  }
  if (const size_t plus = name.find('+'); plus != std::string::npos) name.resize(plus);
  name = platform::ReplaceAll(name, "-BoldItalic", ",BoldItalic");
  name = platform::ReplaceAll(name, "-BoldOblique", ",BoldItalic");
  name = platform::ReplaceAll(name, "-Bold", ",Bold");
  name = platform::ReplaceAll(name, "-Italic", ",Italic");
  name = platform::ReplaceAll(name, "-Oblique", ",Italic");
  name = platform::ReplaceAll(name, ",Bold,Bold", ",Bold");
  return name;
}

namespace {

bool CutSuffix(std::string& name, std::string_view suffix) {
  if (name.size() < suffix.size() || name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  name.resize(name.size() - suffix.size());
  return true;
}

bool SameWord(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (platform::AsciiLower(a[i]) != platform::AsciiLower(b[i])) return false;
  return true;
}

// What the words of a PostScript name say of the face beside its family.
struct NameStyle {
  bool bold = false;
  bool italic = false;
  int32_t width = 100;  // fontconfig's scale
  std::string widthWord;
};

// Reads one word of a name's style part ("Bold", "Italic", "Narrow", "Regular" ...); false for a word
// that says nothing of the style, which is then part of the family.
bool ReadStyleWord(std::string_view word, NameStyle& style) {
  static constexpr const char* kBold[] = {"Bold", "Bd",       "Black",     "Heavy",    "Semibold",
                                          "Demi", "DemiBold", "ExtraBold", "UltraBold"};
  static constexpr const char* kItalic[] = {"Italic", "Oblique", "It", "Ital", "Inclined", "Slanted"};
  static constexpr const char* kPlain[] = {"Regular", "Roman", "Book", "Normal", "Plain", "Medium",
                                           "Light",   "Thin",  "MT",   "PS",     "PSMT",  "Std"};
  static constexpr struct {
    const char* word;
    int32_t width;
  } kWidths[] = {{"Narrow", 75},        {"Condensed", 75},      {"Cond", 75},       {"Cn", 75},
                 {"SemiCondensed", 87}, {"ExtraCondensed", 63}, {"Compressed", 63}, {"Expanded", 125},
                 {"Extended", 125},     {"Wide", 125}};
  for (const char* w : kBold)
    if (SameWord(word, w)) {
      style.bold = true;
      return true;
    }
  for (const char* w : kItalic)
    if (SameWord(word, w)) {
      style.italic = true;
      return true;
    }
  for (const char* w : kPlain)
    if (SameWord(word, w)) return true;
  for (const auto& w : kWidths)
    if (SameWord(word, w.word)) {
      style.width = w.width;
      style.widthWord = w.word;
      return true;
    }
  return false;
}

bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLowerOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

// The words of a name written in camel case, separators dropped: "TimesNewRomanPS" gives Times, New,
// Roman, PS; "BoldItalicMT" Bold, Italic, MT.
std::vector<std::string> CamelWords(std::string_view text) {
  std::vector<std::string> words;
  std::string word;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ',' || c == '-' || c == '_' || c == ' ') {
      if (!word.empty()) words.push_back(std::move(word));
      word.clear();
      continue;
    }
    if (IsUpper(c) && !word.empty() && IsLowerOrDigit(word.back())) {
      words.push_back(std::move(word));
      word.clear();
    }
    word += c;
  }
  if (!word.empty()) words.push_back(std::move(word));
  return words;
}

std::string Joined(const std::vector<std::string>& words, size_t count) {
  std::string text;
  for (size_t i = 0; i < count && i < words.size(); ++i) text += (i ? " " : "") + words[i];
  return text;
}

// The name without a subset prefix ("ABCDEF+") and without anything from a "+" on.
std::string WithoutSubsetPrefix(std::string_view source) {
  std::string name(source);
  if (name.size() > 7 && name[6] == '+') {
    bool prefix = true;
    for (size_t i = 0; i < 6; ++i) prefix = prefix && IsUpper(name[i]);
    if (prefix) name.erase(0, 7);
  }
  if (const size_t plus = name.find('+'); plus != std::string::npos) name.resize(plus);
  return name;
}

bool IsInstalledFamily(const std::string& family) {
  std::string found;
  return IsKnownFontFamily(family, &found) && found == family;
}

// An installed family that equals the name but for spaces; empty when none does.
std::string InstalledFamilyNamed(const std::string& name) {
  const std::string bare = platform::ReplaceAll(name, " ", "");
  const TVellixStringList& families = InstalledFontFamilies(1);
  for (int32_t i = 0; i < families.GetCount(); ++i)
    if (SameWord(platform::ReplaceAll(families.Get(i), " ", ""), bare)) return families.Get(i);
  return {};
}

}  // namespace

void TVellixFontCollection::MatchInstalledFont(std::string_view FontName, int32_t Flags, TFontRequest& Font) {
  constexpr int32_t kFixedPitch = 1, kSerif = 2, kItalic = 64, kForceBold = 1 << 18;
  Font.width = 100;
  const std::string raw = WithoutSubsetPrefix(FontName);
  int32_t standard = StandardFontIndexOfName(CleanFontNameForMatch(FontName));
  if (!standard) standard = StandardFontIndexOfName(raw);
  if (standard >= 1 && standard <= 12) {
    // The standard names and their aliases ("Arial", "TimesNewRomanPS-ItalicMT") are drawn with the URW
    // faces made for them where those are installed, as mutool and pdftoppm draw them.
    const char* face = standard <= 4 ? "Nimbus Mono PS" : standard <= 8 ? "Nimbus Sans" : "Nimbus Roman";
    if (IsInstalledFamily(face)) {
      std::string substitute = StandardFont(standard).substitute;
      Font.bold = Font.italic = false;
      if (CutSuffix(substitute, ",Bold")) Font.bold = true;
      if (CutSuffix(substitute, ",Italic")) Font.italic = true;
      if (CutSuffix(substitute, ",BoldItalic")) Font.bold = Font.italic = true;
      Font.family = face;
      return;
    }
  }

  // Any other name is split into family, width, weight and slant ("TimesNewRomanPS-ItalicMT" is Times New
  // Roman, italic; "ArialNarrow-Bold" Arial, narrow and bold) before fontconfig is asked for the family.
  const size_t split = raw.find_first_of("-,");
  NameStyle named;
  if (split != std::string::npos)
    for (const std::string& word : CamelWords(std::string_view(raw).substr(split + 1))) ReadStyleWord(word, named);
  const std::vector<std::string> words = CamelWords(std::string_view(raw).substr(0, split));
  // Words at the end of the family part may be style words too; the family is the longest front part
  // fontconfig knows ("ArialBlack" is a family of its own, "ArialBold" is Arial).
  std::string family;
  NameStyle peeled;
  NameStyle trying;
  for (size_t count = words.size(); count > 0; --count) {
    const std::string spaced = Joined(words, count);
    std::string installed = InstalledFamilyNamed(spaced);
    if (!installed.empty() || IsKnownFontFamily(spaced)) {
      family = installed.empty() ? spaced : installed;
      peeled = trying;
      break;
    }
    // "MT" and "PS" end Windows names without saying anything; other words must say something of the style.
    if (count == 1 || !ReadStyleWord(words[count - 1], trying)) break;
  }
  NameStyle style = named;
  style.bold = style.bold || peeled.bold;
  style.italic = style.italic || peeled.italic;
  if (style.width == 100) {
    style.width = peeled.width;
    style.widthWord = peeled.widthWord;
  }
  // The descriptor's flags add what the name leaves open.
  Font.bold = style.bold || (Flags & kForceBold) != 0;
  Font.italic = style.italic || (Flags & kItalic) != 0;
  if (family.empty()) {
    Font.family = "Arial";
    if (Flags & kFixedPitch) Font.family = "Courier";
    if (Flags & kSerif) Font.family = "Times New Roman";
  } else {
    Font.family = family;
  }
  if (style.width < 100) {
    // A narrow face is a family of its own for most fonts ("Arial Narrow", "Liberation Sans Narrow").
    std::string found;
    for (const std::string& word : {style.widthWord, std::string("Narrow"), std::string("Condensed")}) {
      if (word.empty()) continue;
      const std::string narrow = Font.family + " " + word;
      if (IsKnownFontFamily(narrow, &found)) {
        Font.family = narrow;
        return;
      }
    }
    Font.width = style.width;
  }
}
