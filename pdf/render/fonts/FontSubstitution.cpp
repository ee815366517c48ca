#include "pdf/render/fonts/FontSubstitution.h"

#include "pdf/core/objects/TVellixStringList.h"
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
}  // namespace

void TVellixFontCollection::MatchInstalledFont(std::string_view FontName, int32_t Flags, TFontRequest& Font) {
  std::string name = CleanFontNameForMatch(FontName);
  const int32_t standard = StandardFontIndexOfName(name);
  if (standard) name = StandardFont(standard).substitute;
  bool bold = false;
  bool italic = false;
  if (CutSuffix(name, ",Bold")) bold = true;
  if (CutSuffix(name, ",Italic")) italic = true;
  if (CutSuffix(name, ",BoldItalic")) bold = italic = true;
  const TVellixStringList& families = InstalledFontFamilies(1);
  for (int32_t i = 0; i < families.GetCount(); ++i) {
    const std::string& family = families.Get(i);
    if (family == name || platform::ReplaceAll(family, " ", "") == name) {
      Font.family = family;
      Font.bold = bold;
      Font.italic = italic;
      return;
    }
    if (family + "Italic" == name) {
      Font.family = family;
      Font.bold = bold;
      Font.italic = true;
      return;
    }
  }
  if (standard) {
    // The Windows names of the standard fonts' substitutes are no installed families here; fontconfig
    // maps them to metric-compatible fonts, so they are asked for by name, in the style of the name
    // (a Courier must not become a proportional Arial for want of flags).
    Font.family = name == "CourierNew" ? "Courier New" : name == "TimesNewRoman" ? "Times New Roman" : name;
    Font.bold = bold;
    Font.italic = italic;
    return;
  }
  Font.family = "Arial";
  if (Flags & 1) Font.family = "Courier";
  if (Flags & 2) Font.family = "Times New Roman";
  Font.bold = false;
  Font.italic = (Flags & 64) != 0;
}
