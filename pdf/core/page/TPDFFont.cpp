#include "pdf/core/page/TPDFFont.h"

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/core/page/VellixStandardFontTables.h"

namespace {

struct StandardFontRow {
  const char* baseFont;
  int32_t bboxLeft, bboxBottom, bboxRight, bboxTop, ascent, descent;
};

// Font bounding box, ascent and descent of the standard fonts by index 1..14 (from their published
// metrics). ZapfDingbats shares the row of Symbol.
constexpr StandardFontRow kStandardFonts[14] = {
    {"Courier", -28, -250, 628, 805, 629, -157},
    {"Courier-Bold", -113, -250, 749, 801, 626, -142},
    {"Courier-BoldOblique", -56, -250, 868, 801, 626, -142},
    {"Courier-Oblique", -28, -250, 742, 805, 629, -157},
    {"Helvetica", -166, -225, 1000, 931, 718, -207},
    {"Helvetica-Bold", -170, -228, 1003, 962, 718, -207},
    {"Helvetica-BoldOblique", -174, -228, 1114, 962, 718, -207},
    {"Helvetica-Oblique", -170, -225, 1116, 931, 718, -207},
    {"Times-Roman", -168, -218, 1000, 898, 683, -217},
    {"Times-Bold", -168, -218, 1000, 935, 676, -205},
    {"Times-Italic", -169, -217, 1010, 883, 683, -205},
    {"Times-BoldItalic", -200, -218, 996, 921, 699, -205},
    {"Symbol", -180, -293, 1090, 1010, 699, -205},
    {"ZapfDingbats", -180, -293, 1090, 1010, 699, -205},
};

}  // namespace

std::string StandardFontName(int32_t index) {
  if (index < 1 || index > 14) return {};
  return kStandardFonts[index - 1].baseFont;
}

TPDFFont::TPDFFont(TPDFStructure* store, std::string resourceName)
    : store(store), resourceName(std::move(resourceName)) {}

void TPDFFont::SetupStandardFont(const std::string& baseFontName, int32_t index) {
  if (!store || index < 1 || index > 14) return;
  baseFont = baseFontName;
  dictionary = store->NewDictionary();
  dictionary->SetValue("Type", store->GetCommonName("Font"));
  dictionary->SetValue("Subtype", store->GetCommonName("Type1"));
  dictionary->SetValue("BaseFont", store->GetCommonName(baseFont));
  if (baseFont != "Symbol" && baseFont != "ZapfDingbats") {
    dictionary->SetValue("Encoding", store->GetCommonName("WinAnsiEncoding"));
    firstChar = 24;
    lastChar = 255;
    widths.assign(static_cast<size_t>(lastChar - firstChar + 1), 0);
    // Latin rows exist for indexes 1..12; an index of a symbolic font with a Latin name gets none.
    if (index <= 12) {
      const int16_t* row = kLatinGlyphWidths[index - 1];
      int32_t spaceWidth = 0;
      for (int g = 0; g < kLatinGlyphCount; ++g) {
        const int32_t code = kLatinGlyphs[g].winAnsi;
        if (code >= firstChar && code <= lastChar) widths[static_cast<size_t>(code - firstChar)] = row[g];
        if (code == 32) spaceWidth = row[g];
      }
      widths[static_cast<size_t>(160 - firstChar)] = spaceWidth;
    }
  } else {
    firstChar = 32;
    lastChar = 254;
    const int16_t* table = baseFont == "Symbol" ? kSymbolWidths : kZapfDingbatsWidths;
    widths.assign(table, table + 223);
  }
  const StandardFontRow& row = kStandardFonts[index - 1];
  bboxLeft = row.bboxLeft;
  bboxBottom = row.bboxBottom;
  bboxRight = row.bboxRight;
  bboxTop = row.bboxTop;
  ascent = row.ascent;
  descent = row.descent;
  if (store->OnNumberObject) {
    int32_t number = 0, generation = 0;
    store->OnNumberObject(*store, dictionary, number, generation);
    reference = store->NewIndRef(number, generation);
  }
  kind = 1;
}

int32_t TPDFFont::GetCharWidth(int32_t code) const {
  if (code < firstChar || code > lastChar) return 0;
  if (widths.size() != static_cast<size_t>(lastChar - firstChar + 1)) return 0;
  return widths[static_cast<size_t>(code - firstChar)];
}

std::string TPDFFont::EncodeText(std::string_view text) const {
  std::string out;
  out.reserve(text.size());
  for (unsigned char c : text)
    if (GetCharWidth(c) >= 1) out.push_back(static_cast<char>(c));
  return out;
}

void TPDFFont::SetNameEntry(const std::string& name) {
  if (dictionary && store) dictionary->SetValue("Name", store->NewName(name));
}
