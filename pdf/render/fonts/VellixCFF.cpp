// Compact Font Format data for TPDFType1Decoder: the header, the INDEXes, the Top, Font and Private
// DICTs (rewritten as PDF dictionaries and parsed by the decoder's object store), the charset, the
// encoding and, for CID-keyed fonts, FDSelect and the Font DICTs' subroutines.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/fonts/CFFStandardData.h"
#include "pdf/render/fonts/VellixByteReader.h"
#include "pdf/render/fonts/VellixFontConst.h"
#include "pdf/render/fonts/VellixTrueTypeParser.h"
#include "pdf/render/fonts/VellixType1.h"

namespace {

constexpr int32_t kFirstCustomSID = 391;
constexpr size_t kMaxFontDicts = 256;
constexpr size_t kMaxFontDictSubrBytes = size_t{64} << 20;
// A Private DICT holds a few dozen operands; a larger size is damage.
constexpr size_t kMaxPrivateDictSize = 65536;

enum TOperandUse { kString, kNumber, kArray, kPrivate };

struct TDictOperator {
  int32_t op;  // 0 to 21, or 1200 + the byte after escape 12
  const char* key;
  TOperandUse use;
};

constexpr TDictOperator kTopOperators[] = {
    {0, "version", kString},
    {1, "Notice", kString},
    {2, "FullName", kString},
    {3, "FamilyName", kString},
    {4, "Weight", kString},
    {5, "FontBBox", kArray},
    {1200, "Copyright", kString},
    {1201, "isFixedPitch", kNumber},
    {1202, "italicAngle", kNumber},
    {1203, "UnderlinePosition", kNumber},
    {1204, "UnderlineThickness", kNumber},
    {1205, "PaintType", kNumber},
    {1206, "CharstringType", kNumber},
    {1207, "FontMatrix", kArray},
    {1208, "StrokeWidth", kNumber},
    {1220, "SyntheticBase", kNumber},
    {1221, "PostScript", kString},
    {1222, "BaseFontName", kString},
    {1223, "BaseFontBlend", kArray},
    {1230, "ROS", kArray},
    {1231, "CIDFontVersion", kNumber},
    {1232, "CIDFontRevision", kNumber},
    {1233, "CIDFontType", kNumber},
    {1234, "CIDCount", kNumber},
    {1235, "UIDBase", kNumber},
    {1236, "FDArray", kNumber},
    {1237, "FDSelect", kNumber},
    {1238, "FontName", kString},
    {13, "UniqueID", kNumber},
    {14, "XUID", kArray},
    {15, "charset", kNumber},
    {16, "Encoding", kNumber},
    {17, "CharStrings", kNumber},
    {18, "Private", kPrivate},
};

constexpr TDictOperator kPrivateOperators[] = {
    {6, "BlueValues", kArray},
    {7, "OtherBlues", kArray},
    {8, "FamilyBlues", kArray},
    {9, "FamilyOtherBlues", kArray},
    {10, "StdHW", kNumber},
    {11, "StdVW", kNumber},
    {1209, "BlueScale", kNumber},
    {1210, "BlueShift", kNumber},
    {1211, "BlueFuzz", kNumber},
    {1212, "StemSnapH", kArray},
    {1213, "StemSnapV", kArray},
    {1214, "ForceBold", kNumber},
    {1217, "LanguageGroup", kNumber},
    {1218, "ExpansionFactor", kNumber},
    {1219, "initialRandomSeed", kNumber},
    {19, "Subrs", kNumber},
    {20, "defaultWidthX", kNumber},
    {21, "nominalWidthX", kNumber},
};

// A real operand: its nibbles as text, then written without an exponent, because the PDF number syntax
// the store parses has none (1E-3 would otherwise read as 1).
std::string RealOperand(TVellixByteReader& in) {
  std::string text;
  for (;;) {
    if (in.Remaining() == 0) break;
    const uint8_t b = in.U8();
    bool end = false;
    for (int nibble : {b >> 4, b & 15}) {
      if (nibble <= 9)
        text.push_back(static_cast<char>('0' + nibble));
      else if (nibble == 10)
        text.push_back('.');
      else if (nibble == 11)
        text += "E";
      else if (nibble == 12)
        text += "E-";
      else if (nibble == 14)
        text.push_back('-');
      else if (nibble == 15) {
        end = true;
        break;
      }
    }
    if (end) break;
  }
  double value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  if (parsed.ec != std::errc() || !std::isfinite(value)) value = 0;
  if (std::fabs(value) > 1e15) value = std::copysign(1e15, value);
  if (std::fabs(value) < 1e-12) value = 0;
  char buffer[64];
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return written.ec == std::errc() ? std::string(buffer, written.ptr) : std::string("0");
}

std::string LiteralString(std::string_view bytes) {
  std::string out = "(";
  for (char c : bytes) {
    if (c == '(' || c == ')' || c == '\\') out.push_back('\\');
    out.push_back(c);
  }
  out.push_back(')');
  return out;
}

int32_t ToInteger(const std::string& text) {
  int32_t value = 0;
  const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
  return parsed.ec == std::errc() ? value : -1;
}

std::vector<std::string> ReadCFFIndex(TVellixByteReader& in) {
  std::vector<std::string> items;
  const uint16_t count = in.U16BE();
  if (count == 0) return items;
  const uint8_t offSize = in.U8();
  std::vector<uint32_t> offsets(static_cast<size_t>(count) + 1, 0);
  if (offSize >= 1 && offSize <= 4) {
    for (uint32_t& offset : offsets) {
      for (uint8_t k = 0; k < offSize; ++k) offset = (offset << 8) | in.U8();
    }
  }
  items.reserve(count);
  // Elements are read one after the other, so together they never take more bytes than the data holds.
  for (size_t i = 0; i < count; ++i) {
    const uint32_t length = offsets[i + 1] > offsets[i] ? offsets[i + 1] - offsets[i] : 0;
    items.emplace_back(in.Bytes(length));
  }
  return items;
}

}  // namespace

std::string CFFString(int32_t SID, const std::vector<std::string>& Strings) {
  const auto standard = CFFStandardStrings();
  if (SID >= 0 && SID < static_cast<int32_t>(standard.size())) return standard[static_cast<size_t>(SID)];
  const int64_t index = static_cast<int64_t>(SID) - kFirstCustomSID;
  if (index >= 0 && index < static_cast<int64_t>(Strings.size())) return Strings[static_cast<size_t>(index)];
  return {};
}

std::string CFFDictToText(std::string_view Data, int32_t Kind, const std::vector<std::string>& Strings) {
  TVellixByteReader in(Data);
  std::vector<std::string> operands;
  std::string text = "<< ";
  while (in.Remaining() > 0) {
    const uint8_t b0 = in.U8();
    if (b0 == 28) {
      operands.push_back(std::to_string(in.S16BE()));
    } else if (b0 == 29) {
      operands.push_back(std::to_string(static_cast<int32_t>(in.U32BE())));
    } else if (b0 == 30) {
      operands.push_back(RealOperand(in));
    } else if (b0 >= 32 && b0 <= 246) {
      operands.push_back(std::to_string(static_cast<int32_t>(b0) - 139));
    } else if (b0 >= 247 && b0 <= 250) {
      operands.push_back(std::to_string((static_cast<int32_t>(b0) - 247) * 256 + in.U8() + 108));
    } else if (b0 >= 251 && b0 <= 254) {
      operands.push_back(std::to_string(-(static_cast<int32_t>(b0) - 251) * 256 - in.U8() - 108));
    } else if (b0 <= 21) {
      const int32_t op = b0 == 12 ? 1200 + in.U8() : b0;
      const TDictOperator* found = nullptr;
      if (Kind == 0) {
        for (const TDictOperator& o : kTopOperators)
          if (o.op == op) found = &o;
      } else {
        for (const TDictOperator& o : kPrivateOperators)
          if (o.op == op) found = &o;
      }
      if (found && (found->use == kArray || !operands.empty())) {
        std::string entry = "/" + std::string(found->key) + " ";
        if (found->use == kString) {
          entry += LiteralString(CFFString(ToInteger(operands.back()), Strings));
        } else if (found->use == kNumber) {
          entry += operands.back();
        } else if (found->use == kPrivate) {
          entry += "[ " + operands.back() + " " + (operands.size() >= 2 ? operands[operands.size() - 2] : "0") + " ]";
        } else {
          std::string joined;
          for (const std::string& operand : operands) joined += (joined.empty() ? "" : " ") + operand;
          entry += op == 1230 || op == 1223 ? "[" + joined + "]" : "[ " + joined + " ]";
        }
        text += entry + " ";
      }
      // An operator takes all its operands: what is left would otherwise join the next entry.
      operands.clear();
    }
    // 22 to 27, 31 and 255 are reserved and skipped.
    if (operands.size() > 65536) operands.clear();
  }
  return text + ">>";
}

struct TPDFType1Decoder::CFFLoad {
  explicit CFFLoad(TVellixByteReader& reader) : in(reader) {}
  TVellixByteReader& in;
  size_t start = 0;
  std::vector<std::string> strings;
  std::vector<std::string> charStrings;

  void SeekTo(uint64_t offset) { in.Seek(offset > SIZE_MAX - start ? SIZE_MAX : start + static_cast<size_t>(offset)); }
};

int32_t TPDFType1Decoder::LoadCFFStream(TPDFStream* Stream) {
  if (!Stream) return 0;
  const std::string data = Stream->Decode();
  TVellixByteReader reader(data);
  return LoadCFF(reader);
}

int32_t TPDFType1Decoder::LoadCFF(TVellixByteReader& Stream) {
  store_->SetNumberFormat("0.00000000", kCFFDecimals);
  CFFLoad load(Stream);
  TVellixByteReader& in = Stream;
  load.start = in.Position();
  std::string_view magic = in.Bytes(4);
  if (magic == "OTTO") {
    in.Seek(load.start);
    TVellixByteReader font(in.Bytes(in.Remaining()));
    TPDFTrueTypeParser parser;
    parser.LoadFromStream(font);
    const int64_t offset = parser.GetCFFOffset();
    in.Seek(offset > 0 ? load.start + static_cast<size_t>(offset) : load.start);
    load.start = in.Position();
    magic = in.Bytes(4);
    if (magic == "OTTO") return 0;
  }
  const uint8_t headerSize = magic.size() >= 3 ? static_cast<uint8_t>(magic[2]) : 0;
  if (headerSize > 4) in.Skip(headerSize - 4u);

  const std::vector<std::string> names = ReadCFFIndex(in);
  const std::vector<std::string> topDicts = ReadCFFIndex(in);
  load.strings = ReadCFFIndex(in);
  globalSubrs_ = ReadCFFIndex(in);
  (void)names;
  // A PDF's CFF data holds one font. Later Top DICTs could each point at the same large structures
  // again, so only the first is read.
  if (!topDicts.empty()) ReadCFFTopDict(load, topDicts.front());
  return 1;
}

void TPDFType1Decoder::ReadCFFTopDict(CFFLoad& load, std::string_view topDict) {
  auto* top = PDFCast<TPDFDictionary>(store_->ParseObject(CFFDictToText(topDict, 0, load.strings)));
  if (!top) return;
  auto number = [](TPDFDictionary* d, std::string_view key) { return PDFCast<TPDFNumeric>(d->GetValue(key)); };
  auto offsetOf = [](TPDFNumeric* n) -> uint32_t {
    const double v = n ? n->GetValue() : 0;
    return v > 0 && v < 4294967296.0 ? static_cast<uint32_t>(v) : 0;
  };
  cidKeyed_ = top->GetValue("ROS") != nullptr;
  if (auto* matrix = PDFCast<TPDFArray>(top->GetValue("FontMatrix"))) {
    if (auto* first = PDFCast<TPDFNumeric>(matrix->GetItem(0))) {
      glyphScale_ = first->GetValue() * 1000;
      if (glyphScale_ == 0 || !std::isfinite(glyphScale_)) glyphScale_ = 1.0;
    }
  }
  ReadTopFontMatrix(top);
  if (TPDFNumeric* charStrings = number(top, "CharStrings")) {
    load.SeekTo(offsetOf(charStrings));
    load.charStrings = ReadCFFIndex(load.in);
  }
  if (!load.charStrings.empty()) {
    const uint32_t charset = offsetOf(number(top, "charset"));
    if (charset < 3)
      SetPredefinedCharset(load, static_cast<int32_t>(charset));
    else
      ReadCFFCharset(load, charset);
    const uint32_t encoding = offsetOf(number(top, "Encoding"));
    if (encoding < 2)
      SetStandardCFFEncoding(static_cast<int32_t>(encoding));
    else
      ReadCFFEncoding(load, encoding);
  }
  fontKind_ = 2;
  if (cidKeyed_) {
    if (TPDFNumeric* fdSelect = number(top, "FDSelect")) ReadFDSelect(load, offsetOf(fdSelect));
    if (TPDFNumeric* fdArray = number(top, "FDArray")) {
      load.SeekTo(offsetOf(fdArray));
      const std::vector<std::string> fontDicts = ReadCFFIndex(load.in);
      // Charstrings select a Font DICT by one byte, so no more can be reached. Font DICTs may share one
      // subroutine INDEX; the copies together stay within a budget.
      const size_t reachable = std::min<size_t>(fontDicts.size(), kMaxFontDicts);
      fontDictSubrs_.assign(reachable, {});
      fontDictWidths_.assign(reachable, {});
      size_t budget = kMaxFontDictSubrBytes;
      for (size_t i = 0; i < reachable; ++i) {
        auto* fd = PDFCast<TPDFDictionary>(store_->ParseObject(CFFDictToText(fontDicts[i], 0, load.strings)));
        if (!fd) continue;
        ReadFontDictMatrix(i, fd);
        uint32_t privateOffset = 0;
        TPDFDictionary* priv = ReadPrivateDict(load, fd, privateOffset);
        if (priv) fontDictWidths_[i] = ReadWidthDefaults(priv);
        if (TPDFNumeric* subrs = priv ? number(priv, "Subrs") : nullptr) {
          load.SeekTo(static_cast<uint64_t>(privateOffset) + offsetOf(subrs));
          std::vector<std::string> list = ReadCFFIndex(load.in);
          size_t bytes = 0;
          for (const std::string& subr : list) bytes += subr.size() + 1;
          if (bytes > budget) break;
          budget -= bytes;
          fontDictSubrs_[i] = std::move(list);
        }
      }
    }
  }
  uint32_t privateOffset = 0;
  TPDFDictionary* priv = ReadPrivateDict(load, top, privateOffset);
  if (priv) topWidths_ = ReadWidthDefaults(priv);
  if (TPDFNumeric* subrs = priv ? number(priv, "Subrs") : nullptr) {
    load.SeekTo(static_cast<uint64_t>(privateOffset) + offsetOf(subrs));
    localSubrs_ = ReadCFFIndex(load.in);
  }
}

TPDFType1Decoder::WidthDefaults TPDFType1Decoder::ReadWidthDefaults(TPDFDictionary* privateDict) {
  WidthDefaults widths;
  auto value = [privateDict](std::string_view key, double& out) {
    if (auto* n = PDFCast<TPDFNumeric>(privateDict->GetValue(key)); n && std::isfinite(n->GetValue()))
      out = n->GetValue();
  };
  value("defaultWidthX", widths.defaultWidth);
  value("nominalWidthX", widths.nominalWidth);
  return widths;
}

TPDFDictionary* TPDFType1Decoder::ReadPrivateDict(CFFLoad& load, TPDFDictionary* dictionary, uint32_t& privateOffset) {
  auto* entry = PDFCast<TPDFArray>(dictionary->GetValue("Private"));
  if (!entry || entry->GetCount() != 2) return nullptr;
  auto* offset = PDFCast<TPDFNumeric>(entry->GetItem(0));
  auto* size = PDFCast<TPDFNumeric>(entry->GetItem(1));
  if (!offset || !size || size->GetValue() <= 0 || offset->GetValue() < 0 || offset->GetValue() >= 4294967296.0)
    return nullptr;
  privateOffset = static_cast<uint32_t>(offset->GetValue());
  load.SeekTo(privateOffset);
  const double wanted =
      std::min({size->GetValue(), static_cast<double>(load.in.Remaining()), static_cast<double>(kMaxPrivateDictSize)});
  const std::string_view bytes = load.in.Bytes(static_cast<size_t>(wanted));
  return PDFCast<TPDFDictionary>(store_->ParseObject(CFFDictToText(bytes, 1, load.strings)));
}

void TPDFType1Decoder::SetPredefinedCharset(CFFLoad& load, int32_t number) {
  ClearGlyphs();
  const size_t count = load.charStrings.size();
  if (number == 0) {
    for (size_t i = 0; i < count; ++i)
      AddGlyph(i == 0 ? std::string(".notdef") : CFFString(static_cast<int32_t>(i), load.strings),
               i == 0 ? std::string() : load.charStrings[i]);
    return;
  }
  // The Expert charsets name their glyphs by their own tables; glyphs past a table stay unnamed.
  const auto table = number == 1 ? CFFExpertCharset() : CFFExpertSubsetCharset();
  for (size_t i = 0; i < count; ++i) AddGlyph(i < table.size() ? table[i] : "", load.charStrings[i]);
}

void TPDFType1Decoder::ReadCFFCharset(CFFLoad& load, uint32_t offset) {
  ClearGlyphs();
  const size_t count = load.charStrings.size();
  std::vector<uint32_t> sids(count, 0);
  load.SeekTo(offset);
  TVellixByteReader& in = load.in;
  const uint8_t format = in.U8();
  size_t glyph = 1;
  if (format == 0) {
    for (; glyph < count; ++glyph) sids[glyph] = in.U16BE();
  } else if (format == 1 || format == 2) {
    while (glyph < count) {
      const uint32_t first = in.U16BE();
      const uint32_t left = format == 1 ? in.U8() : in.U16BE();
      for (uint32_t k = 0; k <= left && glyph < count; ++k) sids[glyph++] = first + k;
    }
  }
  for (size_t i = 0; i < count; ++i) {
    // CID-keyed fonts name their glyphs by CID, which the charset gives.
    AddGlyph(cidKeyed_ ? "CID:" + std::to_string(sids[i]) : CFFString(static_cast<int32_t>(sids[i]), load.strings),
             load.charStrings[i]);
  }
}

void TPDFType1Decoder::SetStandardCFFEncoding(int32_t number) {
  if (number == 0) EncodingGlyphNames(kStandardEncoding, encoding_);
}

void TPDFType1Decoder::ReadCFFEncoding(CFFLoad& load, uint32_t offset) {
  encoding_.fill(".notdef");
  load.SeekTo(offset);
  TVellixByteReader& in = load.in;
  const uint8_t format = in.U8();
  auto assign = [&](uint32_t code, size_t glyph) {
    if (code <= 255 && glyph < glyphNames_.size()) encoding_[code] = glyphNames_[glyph];
  };
  if ((format & 0x7F) == 0) {
    const uint8_t count = in.U8();
    for (size_t glyph = 1; glyph <= count; ++glyph) assign(in.U8(), glyph);
  } else if ((format & 0x7F) == 1) {
    const uint8_t ranges = in.U8();
    size_t glyph = 1;
    for (uint8_t r = 0; r < ranges; ++r) {
      const uint32_t first = in.U8();
      const uint32_t left = in.U8();
      for (uint32_t k = 0; k <= left; ++k) assign(first + k, glyph++);
    }
  } else {
    return;
  }
  // Supplements give further codes to glyphs by their names' SIDs.
  if (format & 0x80) {
    const uint8_t count = in.U8();
    for (uint8_t k = 0; k < count; ++k) {
      const uint8_t code = in.U8();
      const std::string name = CFFString(in.U16BE(), load.strings);
      if (!name.empty()) encoding_[code] = name;
    }
  }
}

void TPDFType1Decoder::ReadFDSelect(CFFLoad& load, uint32_t offset) {
  const size_t count = load.charStrings.size();
  fdSelect_.assign(count, 0);
  load.SeekTo(offset);
  TVellixByteReader& in = load.in;
  const uint8_t format = in.U8();
  if (format == 0) {
    for (size_t glyph = 0; glyph < count; ++glyph) fdSelect_[glyph] = in.U8();
  } else if (format == 3) {
    const uint16_t ranges = in.U16BE();
    size_t first = in.U16BE();
    for (uint16_t r = 0; r < ranges; ++r) {
      const uint8_t fd = in.U8();
      const size_t next = in.U16BE();
      // Ranges ascend; one that goes back ends the table rather than assigning glyphs again.
      if (next < first) break;
      for (size_t glyph = first; glyph < next && glyph < count; ++glyph) fdSelect_[glyph] = fd;
      first = next;
    }
  }
}
