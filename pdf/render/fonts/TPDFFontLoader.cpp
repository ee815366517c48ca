// Loading one font dictionary into a record of the font collection: its glyph drawer (embedded
// program, Type 3 procedures or an installed substitute), widths, glyph names and the text of codes.
#include <algorithm>
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/fonts/FontSubstitution.h"
#include "pdf/render/fonts/StandardFontTables.h"
#include "pdf/render/fonts/TPDFType3Rasterizer.h"
#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/fonts/UnicodeAssignment.h"
#include "pdf/render/fonts/VellixByteReader.h"
#include "pdf/render/fonts/VellixTrueTypeRasterizer.h"
#include "pdf/render/fonts/VellixType1.h"
#include "platform/numbers.h"

struct TVellixFontCollection::Loading {
  int32_t objectNumber = 0;
  std::string fontName = "Arial";
  TGlyphNames glyphNames;
  std::array<double, 256> widths{};
  double missingWidth = 750;
  int32_t encodingId = kStandardEncoding;
  std::string encodingName;
  TPDFArray* differences = nullptr;
  bool differencesSetAside = false;
  int32_t flags = 0;
  int32_t standardIndex = 0;
  bool cidMode = false;
  // The font is ZapfDingbats, whose glyph names (a1 ... a206) stand for its symbols.
  bool dingbats = false;
  bool embeddedOneByte = false;
  std::unique_ptr<TEmbeddedCMap> encodingCMap;
  std::unique_ptr<TPDFFontRasterizer> rasterizer;
  TPDFDictionary* font = nullptr;
  TPDFDictionary* descriptor = nullptr;
  std::string subtype;
  double ascent = 0;
  double descent = 0;
  // Why an embedded program was not used, for the log.
  std::string problem;
};

namespace {

int32_t RoundInt(double v) {
  if (!std::isfinite(v)) return 0;
  v = std::clamp(v, -2147483648.0, 2147483647.0);
  return static_cast<int32_t>(std::nearbyint(v));
}

std::string Decimal(int64_t v) { return std::to_string(v); }

// What a font program really is, by its first bytes: a font's /Subtype and the key that holds the
// program do not always agree with it.
enum class TProgramKind { None, TrueType, OpenTypeCFF, CFF, Type1 };

TProgramKind SniffProgram(std::string_view data) {
  if (data.size() < 4) return TProgramKind::None;
  const std::string_view tag = data.substr(0, 4);
  if (tag == std::string_view("\x00\x01\x00\x00", 4) || tag == "true") return TProgramKind::TrueType;
  if (tag == "OTTO") return TProgramKind::OpenTypeCFF;
  if (data[0] == 1 && data[1] == 0 && static_cast<uint8_t>(data[2]) >= 4 && data[3] >= 1 && data[3] <= 4)
    return TProgramKind::CFF;
  if (data.substr(0, 2) == "%!" || (static_cast<uint8_t>(data[0]) == 0x80 && data[1] == 1)) return TProgramKind::Type1;
  return TProgramKind::None;
}

// ZapfDingbats by its name, also as a subset ("ABCDEF+ZapfDingbats") or under a foundry's name for
// it ("ZapfDingbatsITC", "Dingbats", URW's "D050000L").
bool NamesDingbats(std::string_view fontName) {
  std::string lower(fontName);
  for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return lower.find("dingbats") != std::string::npos || lower.find("d050000l") != std::string::npos;
}

}  // namespace

std::string TVellixFontCollection::ReadStream(TPDFObject* value) const {
  auto* reference = PDFCast<TPDFIndRef>(value);
  auto* stream = PDFCast<TPDFStream>(Resolve(value));
  if (!stream) return {};
  if (reference && OnDecrypt) OnDecrypt(stream, reference);
  std::string data;
  if (!stream->Decode(data)) data.clear();
  if (reference && OnEncrypt) OnEncrypt(stream, reference);
  return data;
}

void TVellixFontCollection::ReadDescriptorMetrics(Loading& load) {
  if (!load.descriptor) return;
  if (auto* ascent = PDFCast<TPDFNumeric>(Resolve(load.descriptor->GetValue("Ascent")))) {
    const int32_t rounded = RoundInt(ascent->GetValue());
    load.ascent = rounded > 1 ? rounded : ascent->GetValue() * 1000;
  }
  if (auto* descent = PDFCast<TPDFNumeric>(Resolve(load.descriptor->GetValue("Descent")))) {
    const int32_t rounded = RoundInt(descent->GetValue());
    load.descent = std::abs(rounded) > 1 ? rounded : descent->GetValue() * 1000;
  }
  if (auto* flags = PDFCast<TPDFNumeric>(Resolve(load.descriptor->GetValue("Flags"))))
    load.flags = RoundInt(flags->GetValue());
}

void TVellixFontCollection::LoadType1Family(Loading& load) {
  ReadDescriptorMetrics(load);
  TPDFObject* fontFile = load.descriptor->GetValue("FontFile");
  if (LoadFontPrograms() && PDFCast<TPDFStream>(Resolve(fontFile))) {
    auto decoder = std::make_unique<TPDFType1Decoder>();
    decoder->FindObjectHandler = OnFindObject;
    auto* reference = PDFCast<TPDFIndRef>(fontFile);
    auto* stream = PDFCast<TPDFStream>(Resolve(fontFile));
    if (reference && OnDecrypt) OnDecrypt(stream, reference);
    const bool split = decoder->LoadType1Stream(stream);
    if (reference && OnEncrypt) OnEncrypt(stream, reference);
    if (split && decoder->ParseCleartext()) {
      decoder->ParsePrivate();
      if (load.encodingName.empty() || (load.flags & 4)) decoder->GetEncoding(load.glyphNames);
      load.rasterizer = std::move(decoder);
    } else {
      load.problem = "its Type 1 program cannot be read";
    }
  }
  TPDFObject* fontFile3 = load.descriptor->GetValue("FontFile3");
  if (PDFCast<TPDFStream>(Resolve(fontFile3))) {
    const std::string data = ReadStream(fontFile3);
    auto decoder = std::make_unique<TPDFType1Decoder>();
    decoder->FindObjectHandler = OnFindObject;
    TVellixByteReader reader(data);
    if (!data.empty() && decoder->LoadCFF(reader) == 1 && !decoder->CharStrings().empty()) {
      if (load.encodingName.empty()) decoder->GetEncoding(load.glyphNames);
      load.rasterizer = std::move(decoder);
      load.problem.clear();
    } else {
      load.problem = "its CFF program cannot be read";
    }
  }
  if (!load.rasterizer && load.fontName.compare(0, 15, "HeiseiKakuGo-W5") == 0) {
    auto gothic = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
    gothic->Font().family = "MS UI Gothic";
    const std::string style = load.fontName.size() > 15 ? load.fontName.substr(15) : std::string();
    if (style.compare(0, 5, ",Bold") == 0) gothic->Font().bold = true;
    if (style.compare(0, 7, ",Italic") == 0) gothic->Font().italic = true;
    if (style.compare(0, 11, ",BoldItalic") == 0) gothic->Font().bold = gothic->Font().italic = true;
    load.rasterizer = std::move(gothic);
  }
}

bool TVellixFontCollection::LoadSymbolFont(Loading& load) {
  // Symbol and ZapfDingbats are drawn with the symbol fonts fontconfig stands in for them, in their
  // own encodings: a text font with StandardEncoding would show other characters, or none. Their
  // advances come from the same program.
  const bool dingbats = load.standardIndex == 14;
  const std::string program = dingbats ? BuiltinDingbatsFont() : BuiltinSymbolFont();
  TPDFTrueTypeParser parser;
  parser.LoadFromString(program);
  if (parser.GetCFFOffset() <= 0) return false;
  auto decoder = std::make_unique<TPDFType1Decoder>();
  TVellixByteReader reader(program);
  if (decoder->LoadCFF(reader) != 1 || decoder->CharStrings().empty()) return false;
  if (load.encodingName.empty()) {
    TGlyphNames builtin;
    decoder->GetEncoding(builtin);
    bool named = false;
    for (const std::string& name : builtin) named = named || (!name.empty() && name != ".notdef");
    // An OpenType symbol font may keep its encoding in its character map instead (code c at c).
    if (const int32_t map = parser.FindEncoding(3, 1); !named && map >= 0) {
      const TPDFTTEncodingRecord& record = parser.Encoding(map);
      const std::vector<std::string>& names = decoder->GlyphNames();
      for (size_t i = 0; i < record.codes.size() && i < record.glyphs.size(); ++i)
        if (record.codes[i] < 256 && record.glyphs[i] < names.size()) {
          builtin[record.codes[i]] = names[record.glyphs[i]];
          named = true;
        }
    }
    if (named) load.glyphNames = builtin;
  }
  for (size_t code = 0; code < 256; ++code) {
    const int32_t glyph = decoder->GlyphIndex(load.glyphNames[code]);
    if (glyph > 0) load.widths[code] = parser.GetAdvance(glyph);
  }
  if (LoadFontPrograms()) {
    if (dingbats) load.fontName = "ZemDingbats";
    load.rasterizer = std::move(decoder);
  }
  return true;
}

void TVellixFontCollection::LoadStandard14(Loading& load) {
  // Whole aliases only (see StandardFontIndexOfName).
  load.standardIndex = StandardFontIndexOfName(load.fontName);
  if (load.standardIndex < 1) return;
  const TStandardFontInfo& info = StandardFont(load.standardIndex);
  load.ascent = info.ascent;
  load.descent = info.descent;
  if ((load.standardIndex == 13 || load.standardIndex == 14) && LoadSymbolFont(load)) return;
  if (!LoadFontPrograms()) return;
  auto rasterizer = std::make_unique<TPDFTrueTypeRasterizer2>();
  if (load.standardIndex == 14) {
    load.fontName = "ZemDingbats";
    rasterizer->LoadProgram(BuiltinDingbatsFont());
    load.rasterizer = std::move(rasterizer);
    return;
  }
  // The stand-in is chosen by the name the document gives (a standard name or one of its aliases).
  MatchInstalledFont(load.fontName, load.flags, rasterizer->Font());
  load.fontName = info.substitute;
  rasterizer->LoadSystemFont();
  if (rasterizer->IsCFF()) {
    auto decoder = std::make_unique<TPDFType1Decoder>();
    TVellixByteReader reader(rasterizer->FontData());
    if (decoder->LoadCFF(reader) == 1) {
      load.rasterizer = std::move(decoder);
      return;
    }
  }
  load.rasterizer = std::move(rasterizer);
}

void TVellixFontCollection::LoadTrueTypeFamily(Loading& load, const char* programKey) {
  ReadDescriptorMetrics(load);
  if (!LoadFontPrograms()) return;
  const std::string data = ReadStream(load.descriptor->GetValue(programKey));
  if (data.empty()) {
    if (PDFCast<TPDFStream>(Resolve(load.descriptor->GetValue(programKey))))
      load.problem = "its TrueType program cannot be read";
    return;
  }
  auto rasterizer = std::make_unique<TPDFTrueTypeRasterizer2>();
  rasterizer->LoadProgram(data);
  const TPDFTrueTypeParser& parser = rasterizer->Parser();
  if (parser.GetCFFOffset() > 0 || SniffProgram(data) == TProgramKind::CFF) {
    // CFF outlines, bare or in an OpenType wrapper, whatever the font's subtype says.
    auto decoder = std::make_unique<TPDFType1Decoder>();
    TVellixByteReader reader(data);
    if (decoder->LoadCFF(reader) == 1) {
      load.rasterizer = std::move(decoder);
      return;
    }
    load.problem = "its OpenType program cannot be read";
    return;
  }
  if (parser.Directory().empty() || parser.GlyphCount() == 0) {
    load.problem = "its TrueType program cannot be read";
    return;
  }
  rasterizer->SetSymbolic(load.flags);
  // A font whose only character map is the Windows symbol one (codes 0xF020 ...) finds its glyphs by
  // code however its flags read: by name it would find none and draw empty boxes.
  if (!rasterizer->Symbolic() && parser.FindEncoding(3, 0) >= 0 && parser.FindEncoding(3, 1) < 0 &&
      parser.FindEncoding(1, 0) < 0)
    rasterizer->SetSymbolic(4);
  // A symbolic font finds by these names what its maps lack; any other by the names' codes.
  if (!rasterizer->Symbolic() || !load.encodingName.empty() || load.differences) {
    TGlyphNames names = load.glyphNames;
    if (load.differences) ApplyDifferences(names, load.differences);
    rasterizer->SetCodeNames(names);
  }
  if (rasterizer->Symbolic()) {
    load.cidMode = true;
    for (int32_t code = 0; code < 256; ++code) load.glyphNames[static_cast<size_t>(code)] = "CID:" + Decimal(code);
    load.differencesSetAside = load.differences != nullptr;
  }
  load.rasterizer = std::move(rasterizer);
}

void TVellixFontCollection::WidthsFromProgram(Loading& load) {
  if (auto* trueType = dynamic_cast<TPDFTrueTypeRasterizer2*>(load.rasterizer.get())) {
    const TPDFTrueTypeParser& parser = trueType->Parser();
    if (parser.GlyphCount() == 0) return;
    for (size_t code = 0; code < 256; ++code) {
      const std::string& name = load.glyphNames[code];
      if (name.empty() || name == ".notdef") continue;
      load.widths[code] = parser.GetAdvance(trueType->FindGlyph(name));
    }
  } else if (auto* program = dynamic_cast<TPDFType1Decoder*>(load.rasterizer.get())) {
    for (size_t code = 0; code < 256; ++code) {
      const std::string& name = load.glyphNames[code];
      if (name.empty() || name == ".notdef") continue;
      double advance = 0;
      if (program->GlyphAdvance(name, advance)) load.widths[code] = advance;
    }
  }
}

namespace {

// The CMaps whose codes and characters the built-in tables give directly.
bool HasBuiltinDecoding(const std::string& name) {
  return name.empty() || name == "Identity-H" || name == "Identity-V" || name == "90ms-RKSJ-H" ||
         name == "90msp-RKSJ-H";
}

// The Windows character set of a CID font's character collection: fontconfig finds a font of that
// language for it.
int32_t CharsetOfOrdering(const std::string& ordering) {
  if (ordering == "Japan1") return 128;
  if (ordering == "Korea1") return 129;
  if (ordering == "GB1") return 134;
  if (ordering == "CNS1") return 136;
  return 1;
}

}  // namespace

void TVellixFontCollection::LoadSubstitute(Loading& load) {
  if (load.subtype == "CIDFontType0" || load.subtype == "CIDFontType2") {
    // A CID font without its program is drawn by character from an installed font of its script;
    // its CIDs name glyphs of a font we do not have.
    auto characters = std::make_unique<TPDFSimpleTrueTypeRasterizer>();
    MatchInstalledFont(load.fontName, load.flags, characters->Font());
    std::string ordering;
    if (auto* info = PDFCast<TPDFDictionary>(Resolve(load.font->GetValue("CIDSystemInfo"))))
      if (auto* text = PDFCast<TPDFString>(Resolve(info->GetValue("Ordering")))) ordering = text->GetValue();
    const int32_t charset = CharsetOfOrdering(ordering);
    TFontRequest script;
    script.family = (load.flags & 2) ? "serif" : "sans-serif";
    script.charset = charset;
    if (charset != 1 && StandardFontIndexOfName(CleanFontNameForMatch(load.fontName)) != 0) {
      // A Latin name ("Helvetica") draws with its Latin stand-in; the face of the script has the rest.
      characters->SetFallback(script);
    } else if (charset != 1) {
      characters->Font() = script;
    }
    if (!load.problem.empty())
      Log("Font \"" + load.fontName + "\": " + load.problem + "; drawn with an installed font");
    load.rasterizer = std::move(characters);
    return;
  }
  auto rasterizer = std::make_unique<TPDFTrueTypeRasterizer2>();
  MatchInstalledFont(load.fontName, load.flags, rasterizer->Font());
  rasterizer->LoadSystemFont();
  if (!load.problem.empty())
    Log("Font \"" + load.fontName + "\": " + load.problem + "; drawn with the installed font \"" +
        rasterizer->Font().family + "\"");
  if (rasterizer->IsCFF()) {
    auto decoder = std::make_unique<TPDFType1Decoder>();
    TVellixByteReader reader(rasterizer->FontData());
    if (decoder->LoadCFF(reader) == 1) {
      load.rasterizer = std::move(decoder);
      // A stand-in with CFF outlines gives its advances as a TrueType one does.
      WidthsFromProgram(load);
      return;
    }
  }
  rasterizer->SetSymbolic(load.flags);
  if (rasterizer->Symbolic()) {
    load.cidMode = true;
    for (int32_t code = 0; code < 256; ++code) load.glyphNames[static_cast<size_t>(code)] = "CID:" + Decimal(code);
    load.differencesSetAside = load.differences != nullptr;
  } else {
    TGlyphWidths widths{};
    for (size_t i = 0; i < 256; ++i) widths[i] = RoundInt(load.widths[i]);
    rasterizer->GetWidths(load.glyphNames, widths);
    for (size_t i = 0; i < 256; ++i)
      if (widths[i] != RoundInt(load.widths[i])) load.widths[i] = widths[i];
  }
  load.rasterizer = std::move(rasterizer);
}

std::unique_ptr<TVellixStringList> TVellixFontCollection::ReadCIDWidths(const TPDFArray* W, int32_t DefaultWidth) {
  auto list = std::make_unique<TVellixStringList>();
  AddCIDWidth(*list, "Default", DefaultWidth);
  if (!W) return list;
  auto number = [](TPDFObject* object, double& value) {
    if (auto* reference = PDFCast<TPDFIndRef>(object)) object = reference->GetTarget();
    auto* numeric = PDFCast<TPDFNumeric>(object);
    if (numeric) value = numeric->GetValue();
    return numeric != nullptr;
  };
  int32_t i = 0;
  const int32_t count = W->GetCount();
  while (count - i >= 2 && static_cast<size_t>(list->GetCount()) < kMaxCIDWidthItems) {
    double first = 0;
    if (!number(W->GetItem(i), first) || first < 0) break;
    const int64_t c = RoundInt(first);
    TPDFObject* second = W->GetItem(i + 1);
    if (auto* reference = PDFCast<TPDFIndRef>(second)) second = reference->GetTarget();
    double last = 0;
    if (number(second, last)) {
      double w = 0;
      if (i + 2 >= count || !number(W->GetItem(i + 2), w)) break;
      // CIDs are 16-bit: a range beyond them cannot name a glyph.
      const int64_t to = std::min<int64_t>(RoundInt(last), 0xFFFF);
      for (int64_t cid = c; cid <= to && static_cast<size_t>(list->GetCount()) < kMaxCIDWidthItems; ++cid)
        AddCIDWidth(*list, "CID:" + Decimal(cid), RoundInt(w));
      i += 3;
    } else if (auto* widths = PDFCast<TPDFArray>(second)) {
      for (int32_t k = 0; k < widths->GetCount() && c + k <= 0xFFFF; ++k) {
        double w = 0;
        if (number(widths->GetItem(k), w)) AddCIDWidth(*list, "CID:" + Decimal(c + k), RoundInt(w));
      }
      i += 2;
    } else {
      break;
    }
  }
  return list;
}

void TVellixFontCollection::ReadVerticalMetrics(const TPDFArray* W2, TPDFFontCollectionData& record) {
  if (!W2) return;
  auto number = [](TPDFObject* object, double& value) {
    if (auto* reference = PDFCast<TPDFIndRef>(object)) object = reference->GetTarget();
    auto* numeric = PDFCast<TPDFNumeric>(object);
    if (numeric) value = numeric->GetValue();
    return numeric != nullptr && std::isfinite(value);
  };
  auto keep = [&record](int64_t cid, const TPDFFontCollectionData::TVerticalMetric& metric) {
    if (cid < 0 || cid > 0xFFFF || record.VerticalMetrics.size() >= kMaxCIDWidthItems) return false;
    record.VerticalMetrics.insert_or_assign(static_cast<uint32_t>(cid), metric);
    return true;
  };
  // Either "c [w1y vx vy w1y vx vy ...]" or "first last w1y vx vy".
  int32_t i = 0;
  const int32_t count = W2->GetCount();
  while (count - i >= 2) {
    double first = 0;
    if (!number(W2->GetItem(i), first) || first < 0 || first > 0xFFFF) break;
    const int64_t c = RoundInt(first);
    TPDFObject* second = W2->GetItem(i + 1);
    if (auto* reference = PDFCast<TPDFIndRef>(second)) second = reference->GetTarget();
    double last = 0;
    if (number(second, last)) {
      double v[3];
      if (i + 4 >= count || !number(W2->GetItem(i + 2), v[0]) || !number(W2->GetItem(i + 3), v[1]) ||
          !number(W2->GetItem(i + 4), v[2]))
        break;
      const int64_t to = std::min<int64_t>(RoundInt(last), 0xFFFF);
      for (int64_t cid = c; cid <= to; ++cid)
        if (!keep(cid, {v[0], v[1], v[2]})) break;
      i += 5;
    } else if (auto* metrics = PDFCast<TPDFArray>(second)) {
      for (int32_t k = 0; k + 2 < metrics->GetCount(); k += 3) {
        double v[3];
        if (!number(metrics->GetItem(k), v[0]) || !number(metrics->GetItem(k + 1), v[1]) ||
            !number(metrics->GetItem(k + 2), v[2]))
          break;
        if (!keep(c + k / 3, {v[0], v[1], v[2]})) break;
      }
      i += 2;
    } else {
      break;
    }
  }
}

std::unique_ptr<TEmbeddedCMap> TVellixFontCollection::ReadEncodingCMap(TPDFObject* encoding,
                                                                       const std::string& fontName) {
  // The stream and the streams it uses through /UseCMap, the font's own first; a chain that comes
  // back to a stream it passed, or grows too long, ends there.
  std::vector<TPDFStream*> chain;
  std::vector<std::string> texts;
  std::vector<std::string> names;
  int32_t dictionaryMode = -1;
  TPDFObject* current = encoding;
  while (current) {
    TPDFObject* target = Resolve(current);
    if (auto* name = PDFCast<TPDFName>(target)) {
      names.push_back(name->GetValue());
      break;
    }
    auto* stream = PDFCast<TPDFStream>(target);
    if (!stream) break;
    if (std::find(chain.begin(), chain.end(), stream) != chain.end() ||
        chain.size() >= static_cast<size_t>(TEmbeddedCMap::kMaxChain)) {
      Log("Font \"" + fontName + "\": its encoding CMap uses itself or too many others; the chain is cut");
      break;
    }
    chain.push_back(stream);
    texts.push_back(ReadStream(current));
    TPDFDictionary* dictionary = stream->GetDictionary();
    if (!dictionary) break;
    if (chain.size() == 1)
      if (auto* mode = PDFCast<TPDFNumeric>(Resolve(dictionary->GetValue("WMode"))))
        dictionaryMode = RoundInt(mode->GetValue());
    current = dictionary->GetValue("UseCMap");
  }
  auto cmap = std::make_unique<TEmbeddedCMap>();
  bool found = false;
  // The CMaps used come first: the font's own entries are read last and win.
  for (size_t i = texts.size(); i-- > 0;) {
    found = cmap->Parse(texts[i]) || found;
    if (!cmap->UsedName().empty()) names.push_back(cmap->UsedName());
  }
  for (const std::string& name : names) {
    if (cmap->UseNamed(name)) {
      found = true;
      break;
    }
    Log("Font \"" + fontName + "\": its encoding CMap uses the CMap \"" + name + "\", which is not known here");
  }
  if (dictionaryMode >= 0) cmap->DefaultWMode(dictionaryMode);
  if (!found || cmap->Codespace().empty()) return nullptr;
  return cmap;
}

std::unique_ptr<TVellixStringList> TVellixFontCollection::BuiltinCIDWidths() {
  auto list = std::make_unique<TVellixStringList>();
  AddCIDWidth(*list, "Default", 0);
  const std::string& blocks = HeiseiKakuGoW5Blocks();
  for (size_t at = 0; at + 513 <= blocks.size(); at += 513) {
    const uint32_t high = static_cast<uint8_t>(blocks[at]);
    for (uint32_t low = 0; low < 256; ++low) {
      const uint32_t w = (static_cast<uint32_t>(static_cast<uint8_t>(blocks[at + 1 + low * 2])) << 8) |
                         static_cast<uint8_t>(blocks[at + 2 + low * 2]);
      if (w != 0) AddCIDWidth(*list, "CID:" + Decimal(high * 256 + low), static_cast<int32_t>(w));
    }
  }
  return list;
}

void TVellixFontCollection::LoadFont(TPDFObject* FontObject) {
  if (records_.size() >= kMaxFonts) {
    Log("Font collection full: a font of the page is not loaded");
    return;
  }
  Loading load;
  if (auto* reference = PDFCast<TPDFIndRef>(FontObject)) load.objectNumber = reference->GetNumber();
  EncodingGlyphNames(kStandardEncoding, load.glyphNames);
  auto* font = PDFCast<TPDFDictionary>(Resolve(FontObject));
  if (!font) {
    auto record = std::make_unique<TPDFFontCollectionData>();
    record->ObjectNumber = load.objectNumber;
    record->GlyphNames = load.glyphNames;
    FinishTexts(load, *record);
    records_.push_back(std::move(record));
    return;
  }
  LoadSimpleOrCID(load, font);
}

void TVellixFontCollection::LoadSimpleOrCID(Loading& load, TPDFDictionary* font) {
  load.font = font;
  load.descriptor = PDFCast<TPDFDictionary>(Resolve(font->GetValue("FontDescriptor")));
  // A Type 3 font's glyph space is its own: a code its Widths leave out has no advance, as other
  // readers take it, not the three quarters of an em a text font's missing glyph gets.
  if (auto* subtype = PDFCast<TPDFName>(Resolve(font->GetValue("Subtype"))); subtype && subtype->GetValue() == "Type3")
    load.missingWidth = 0;
  if (load.descriptor) {
    if (auto* missing = PDFCast<TPDFNumeric>(Resolve(load.descriptor->GetValue("MissingWidth"))))
      load.missingWidth = missing->GetValue();
  }
  load.widths.fill(load.missingWidth);
  if (auto* baseFont = PDFCast<TPDFName>(Resolve(font->GetValue("BaseFont")))) load.fontName = baseFont->GetValue();
  load.dingbats = NamesDingbats(load.fontName);

  auto encodingOfName = [&load](const std::string& name) {
    load.encodingName = name;
    if (name == "StandardEncoding") load.encodingId = kStandardEncoding;
    if (name == "MacRomanEncoding") load.encodingId = kMacRomanEncoding;
    if (name == "WinAnsiEncoding") load.encodingId = kWinAnsiEncoding;
    if (name == "PDFDocEncoding") load.encodingId = kPDFDocEncoding;
    if (name == "MacExpertEncoding") load.encodingId = kMacExpertEncoding;
  };
  TPDFObject* encoding = Resolve(font->GetValue("Encoding"));
  if (auto* name = PDFCast<TPDFName>(encoding)) {
    encodingOfName(name->GetValue());
  } else if (auto* dictionary = PDFCast<TPDFDictionary>(encoding)) {
    if (auto* base = PDFCast<TPDFName>(Resolve(dictionary->GetValue("BaseEncoding")))) encodingOfName(base->GetValue());
    load.differences = PDFCast<TPDFArray>(Resolve(dictionary->GetValue("Differences")));
  } else if (PDFCast<TPDFStream>(encoding)) {
    TPDFCMap ignored;
    ParseToUnicode(ReadStream(font->GetValue("Encoding")), load.embeddedOneByte, ignored);
    load.encodingCMap = ReadEncodingCMap(font->GetValue("Encoding"), load.fontName);
  }
  EncodingGlyphNames(load.encodingId, load.glyphNames);

  if (auto* subtype = PDFCast<TPDFName>(Resolve(font->GetValue("Subtype")))) load.subtype = subtype->GetValue();
  const std::string& subtype = load.subtype;
  const bool type1Family = subtype == "Type1" || subtype == "MMType1" || subtype == "CIDFontType0";
  const bool trueTypeFamily = subtype == "TrueType" || subtype == "CIDFontType2";
  // The program decides how it is read: a Type 1 entry may carry a TrueType program and a TrueType
  // entry a CFF one.
  const char* programKey = nullptr;
  TProgramKind program = TProgramKind::None;
  if (load.descriptor && (type1Family || trueTypeFamily)) {
    for (const char* key : {"FontFile", "FontFile2", "FontFile3"}) {
      if (!PDFCast<TPDFStream>(Resolve(load.descriptor->GetValue(key)))) continue;
      programKey = key;
      program = SniffProgram(ReadStream(load.descriptor->GetValue(key)));
      break;
    }
  }
  const bool cffProgram = program == TProgramKind::CFF || program == TProgramKind::OpenTypeCFF;
  if (type1Family && load.descriptor && program == TProgramKind::TrueType) {
    LoadTrueTypeFamily(load, programKey);
  } else if (type1Family && load.descriptor) {
    LoadType1Family(load);
  } else if (type1Family && subtype != "CIDFontType0") {
    // A CID font without a descriptor is no standard font: its CIDs name no glyph of a Latin stand-in,
    // and the stand-in of its script draws it below.
    LoadStandard14(load);
  } else if (trueTypeFamily && load.descriptor && programKey &&
             ((std::string_view(programKey) == "FontFile3" && cffProgram) ||
              (std::string_view(programKey) == "FontFile" && program == TProgramKind::Type1))) {
    LoadType1Family(load);
  } else if (trueTypeFamily && load.descriptor) {
    LoadTrueTypeFamily(load, programKey && program != TProgramKind::Type1 ? programKey : "FontFile2");
  } else if (subtype == "Type3") {
    if (LoadFontPrograms()) {
      auto type3 = std::make_unique<TPDFType3Rasterizer>();
      type3->OnFindObject = OnFindObject;
      type3->OnDecrypt = OnDecrypt;
      type3->OnEncrypt = OnEncrypt;
      type3->Load(font);
      load.rasterizer = std::move(type3);
    }
  } else if (subtype == "Type0") {
    const size_t before = records_.size();
    auto* descendants = PDFCast<TPDFArray>(Resolve(font->GetValue("DescendantFonts")));
    // A Type0 font may name itself among its descendants; the depth guard ends such a loop.
    if (descendants && descendants->GetCount() == 1 && type0Depth_ < 2) {
      ++type0Depth_;
      LoadFont(descendants->GetItem(0));
      --type0Depth_;
    }
    if (records_.size() == before) {
      // Without its one descendant the font still needs a record of its own, or it would complete
      // (and rename) a record of another font.
      Log("Font \"" + load.fontName + "\": no usable descendant font");
      auto record = std::make_unique<TPDFFontCollectionData>();
      record->ObjectNumber = load.objectNumber;
      record->FontName = load.fontName;
      record->GlyphNames = load.glyphNames;
      records_.push_back(std::move(record));
    }
    TPDFFontCollectionData& record = *records_.back();
    record.IsComposite = true;
    record.CMapName = load.encodingName;
    record.Vertical = record.CMapName.size() > 2 && record.CMapName.compare(record.CMapName.size() - 2, 2, "-V") == 0;
    if (!load.encodingCMap && !HasBuiltinDecoding(load.encodingName)) {
      // A predefined CMap by name ("GBK-EUC-H", "UniJIS-UCS2-V", "V"): read like one the document brings.
      auto named = std::make_unique<TEmbeddedCMap>();
      if (named->UseNamed(load.encodingName)) load.encodingCMap = std::move(named);
    }
    if (load.encodingCMap) {
      record.Vertical = load.encodingCMap->Vertical();
      record.EncodingCMap = std::move(load.encodingCMap);
    }
    record.OneByteCodes = load.embeddedOneByte;
    load.cidMode = true;
    load.glyphNames = record.GlyphNames;
    FinishTexts(load, record);
    return;
  }

  if (LoadFontPrograms() && !load.rasterizer) LoadSubstitute(load);

  if (load.differences && !load.differencesSetAside) ApplyDifferences(load.glyphNames, load.differences);
  if (load.standardIndex >= 1 && load.standardIndex <= 13) {
    TGlyphWidths widths{};
    for (size_t i = 0; i < 256; ++i) widths[i] = RoundInt(load.widths[i]);
    StandardWidths(load.standardIndex, load.glyphNames, widths);
    for (size_t i = 0; i < 256; ++i) load.widths[i] = widths[i];
  }

  auto record = std::make_unique<TPDFFontCollectionData>();
  const bool cidFont = subtype == "CIDFontType0" || subtype == "CIDFontType2";
  if (cidFont) {
    load.cidMode = true;
    if (auto* info = PDFCast<TPDFDictionary>(Resolve(font->GetValue("CIDSystemInfo")))) {
      std::string text;
      if (auto* registry = PDFCast<TPDFString>(Resolve(info->GetValue("Registry")))) text += registry->GetValue();
      text += "-";
      if (auto* ordering = PDFCast<TPDFString>(Resolve(info->GetValue("Ordering")))) text += ordering->GetValue();
      text += "-";
      if (auto* supplement = PDFCast<TPDFNumeric>(Resolve(info->GetValue("Supplement"))))
        text += Decimal(RoundInt(supplement->GetValue()));
      record->CIDSystemInfo = text;
    }
    int32_t defaultWidth = 1000;
    if (auto* dw = PDFCast<TPDFNumeric>(Resolve(font->GetValue("DW")))) defaultWidth = RoundInt(dw->GetValue());
    if (subtype == "CIDFontType0" && load.fontName.compare(0, 15, "HeiseiKakuGo-W5") == 0) {
      record->CIDWidths = BuiltinCIDWidths();
      record->CIDWidths->Delete(0);
      record->CIDWidths->InsertObject(0, "Default", reinterpret_cast<void*>(static_cast<intptr_t>(defaultWidth)));
    } else {
      record->CIDWidths = ReadCIDWidths(PDFCast<TPDFArray>(Resolve(font->GetValue("W"))), defaultWidth);
    }
    if (subtype == "CIDFontType2") record->CIDToGIDMap = ReadStream(font->GetValue("CIDToGIDMap"));
    if (auto* dw2 = PDFCast<TPDFArray>(Resolve(font->GetValue("DW2")))) {
      double v[2];
      if (dw2->GetFiniteNumbers(2, v)) {
        record->VerticalOrigin = v[0];
        record->VerticalAdvance = v[1];
      }
    }
    ReadVerticalMetrics(PDFCast<TPDFArray>(Resolve(font->GetValue("W2"))), *record);
    for (int32_t code = 0; code < 256; ++code) load.glyphNames[static_cast<size_t>(code)] = "CID:" + Decimal(code);
  } else {
    auto* first = PDFCast<TPDFNumeric>(Resolve(font->GetValue("FirstChar")));
    auto* last = PDFCast<TPDFNumeric>(Resolve(font->GetValue("LastChar")));
    auto* widths = PDFCast<TPDFArray>(Resolve(font->GetValue("Widths")));
    if (first && last) {
      record->FirstChar = RoundInt(first->GetValue());
      record->LastChar = std::min(RoundInt(last->GetValue()), 255);
    }
    if (!widths && load.standardIndex == 0 && load.descriptor) {
      // Without /Widths the line would run on at the missing width: the program knows the advances.
      WidthsFromProgram(load);
    }
    if (first && last && widths) {
      for (int32_t i = 0; i < widths->GetCount(); ++i) {
        const int64_t code = static_cast<int64_t>(record->FirstChar) + i;
        if (code > record->LastChar) break;
        if (code < 0) continue;
        auto* w = PDFCast<TPDFNumeric>(Resolve(widths->GetItem(i)));
        load.widths[static_cast<size_t>(code)] = w ? w->GetValue() : 0;
      }
    }
  }
  NamesToChars(load.glyphNames, record->Chars);
  record->ObjectNumber = load.objectNumber;
  record->Widths = load.widths;
  record->FontName = load.fontName;
  record->Rasterizer = std::move(load.rasterizer);
  record->GlyphNames = load.glyphNames;
  record->Ascent = load.ascent;
  record->Descent = load.descent;
  TPDFFontCollectionData& kept = *record;
  records_.push_back(std::move(record));
  FinishTexts(load, kept);
}

void TVellixFontCollection::FinishTexts(Loading& load, TPDFFontCollectionData& record) {
  std::string toUnicode;
  if (load.font && PDFCast<TPDFStream>(Resolve(load.font->GetValue("ToUnicode"))))
    toUnicode = ReadStream(load.font->GetValue("ToUnicode"));
  TGlyphNames names = record.GlyphNames;
  if (load.cidMode && toUnicode.empty() && load.differencesSetAside) {
    EncodingGlyphNames(load.encodingId, names);
    ApplyDifferences(names, load.differences);
  }
  NamesToChars(names, record.WorkingTexts);
  NamesToUnicode(names, record.UnicodeText, load.dingbats);
  TProgramGlyphTexts program(record.Rasterizer.get());
  KeepReadableTexts(record, program);
  if (!toUnicode.empty()) {
    bool oneByte = false;
    ParseToUnicode(toUnicode, oneByte, record.ToUnicode);
    if (load.cidMode) {
      record.OneByteCodes = record.OneByteCodes || oneByte;
    } else {
      record.OneByteCodes = oneByte;
    }
    const TGlyphTexts byNameChars = record.WorkingTexts;
    const TGlyphUnicodeTexts byName = record.UnicodeText;
    ApplyToUnicodeChars(record.ToUnicode, record.WorkingTexts);
    ApplyToUnicodeText(record.ToUnicode, record.UnicodeText);
    // A code the CMap maps to a character no reader can read keeps what its glyph's name says.
    for (size_t code = 0; code < 256; ++code) {
      if (IsReadableText(record.UnicodeText[code])) continue;
      record.UnicodeText[code] = byName[code];
      record.WorkingTexts[code] = byNameChars[code];
    }
    record.Chars = record.WorkingTexts;
  }
  if (load.subtype == "Type3" && toUnicode.empty()) {
    // Type 3 glyph names are the keys of the glyph procedures, seldom character names: a code whose
    // name gives no text stands for itself, or the page's words in such fonts would vanish from its text.
    for (int32_t code = 32; code < 256; ++code) {
      const size_t at = static_cast<size_t>(code);
      if (!record.WorkingTexts[at].empty() || !record.UnicodeText[at].empty()) continue;
      if (record.GlyphNames[at].empty() || record.GlyphNames[at] == ".notdef") continue;
      // A name of a character no reader can read stays without text.
      if (!GlyphNameText(record.GlyphNames[at], false).empty()) continue;
      record.WorkingTexts[at] = std::string(1, static_cast<char>(code));
      record.UnicodeText[at] = std::u16string(1, static_cast<char16_t>(code));
    }
  }
  // A font none of whose codes has a text (no ToUnicode, no glyph name that names a character) shows
  // its codes as themselves; a code that is a control character there may still be known to the
  // font's program.
  bool allEmpty = true;
  for (size_t code = 0; code < 256; ++code)
    allEmpty = allEmpty && record.WorkingTexts[code].empty() && record.UnicodeText[code].empty();
  if (allEmpty) {
    for (int32_t code = 0; code < 256; ++code) {
      record.WorkingTexts[static_cast<size_t>(code)] = std::string(1, static_cast<char>(code));
      record.UnicodeText[static_cast<size_t>(code)] = std::u16string(1, static_cast<char16_t>(code));
    }
    if (!record.IsComposite) KeepReadableTexts(record, program);
  }
}

void TVellixFontCollection::KeepReadableTexts(TPDFFontCollectionData& record, TProgramGlyphTexts& program) {
  // A code whose name gives a character no reader can read or type (a private use or unassigned one)
  // takes what the font's program says its glyph is, or no text at all.
  for (size_t code = 0; code < 256; ++code) {
    std::u16string& text = record.UnicodeText[code];
    if (text.empty() || IsReadableText(text)) continue;
    text = program.OfGlyphName(record.GlyphNames[code]);
  }
}
