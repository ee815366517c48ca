// Reading inline images out of a content stream, and handing them to the image decoder.
#include "pdf/render/image/VellixInlineImage.h"

#include <algorithm>
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixParser.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/color/ColorSpaceObjects.h"
#include "pdf/render/content/ContentLexer.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "platform/numbers.h"

namespace {

// A Flate image whose end is not where its inflated size says is given up after this many tries:
// each try inflates the data once more.
constexpr int kMaxFlateTrials = 64;
// Expected sizes above this are not believed; the data is then found by its end marker alone.
constexpr uint64_t kMaxExpectedSize = uint64_t(1) << 30;
// A try that inflates this much has found an image at least as large as any we draw.
constexpr uint64_t kMaxTrialInflate = uint64_t(64) << 20;

std::string Expand(std::string_view token) {
  static const std::pair<std::string_view, std::string_view> kShort[] = {
      {"/G", "/DeviceGray"},       {"/RGB", "/DeviceRGB"},      {"/CMYK", "/DeviceCMYK"}, {"/I", "/Indexed"},
      {"/AHx", "/ASCIIHexDecode"}, {"/A85", "/ASCII85Decode"},  {"/LZW", "/LZWDecode"},   {"/Fl", "/FlateDecode"},
      {"/RL", "/RunLengthDecode"}, {"/CCF", "/CCITTFaxDecode"}, {"/DCT", "/DCTDecode"},
  };
  for (const auto& [from, to] : kShort)
    if (token == from) return std::string(to);
  return std::string(token);
}

int32_t ToInteger(std::string_view token) {
  if (token.empty() || token.size() > 11) return 0;
  size_t i = token[0] == '-' || token[0] == '+' ? 1 : 0;
  if (i == token.size()) return 0;
  int64_t v = 0;
  for (; i < token.size(); ++i) {
    if (token[i] < '0' || token[i] > '9') return 0;
    v = v * 10 + (token[i] - '0');
  }
  if (token[0] == '-') v = -v;
  return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<int32_t>(v);
}

// The value of a key: one token (expanded when asked), or an array joined as "[ a b ]".
std::string ReadValue(TContentLexer& tokens, bool expand) {
  const TContentToken first = tokens.Next();
  if (first.kind != TContentTokenKind::ArrayOpen) return expand ? Expand(first.text) : std::string(first.text);
  std::string text = "[ ";
  for (TContentToken t = tokens.Next(); !t.IsEnd(); t = tokens.Next()) {
    text += expand ? Expand(t.text) : std::string(t.text);
    text += ' ';
    if (t.kind == TContentTokenKind::ArrayClose) break;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

TPDFObject* Resolve(TPDFObject* object, const TPDFFindObjectEvent& find) {
  for (int i = 0; i < 8; ++i) {
    auto* ref = PDFCast<TPDFIndRef>(object);
    if (!ref) return object;
    object = find ? find(ref) : ref->GetTarget();
  }
  return nullptr;
}

std::string HexText(std::string_view bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string text = "<";
  for (unsigned char b : bytes) {
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text + ">";
}

// An Indexed space of the resources as array text. The table is written in hexadecimal so that no
// later rewriting of names can touch its bytes.
std::string IndexedText(TPDFArray* array, const TPDFFindObjectEvent& find, bool& ok) {
  ok = false;
  if (array->GetCount() < 4) return {};
  auto* base = PDFCast<TPDFName>(Resolve(array->GetItem(1), find));
  if (!base) return {};
  auto* hivalNumber = PDFCast<TPDFNumeric>(Resolve(array->GetItem(2), find));
  int hival = 255;
  if (hivalNumber && std::isfinite(hivalNumber->GetValue()))
    hival = static_cast<int>(platform::Round(std::clamp(hivalNumber->GetValue(), -1.0, 255.0)));
  std::string lookup;
  TPDFObject* table = Resolve(array->GetItem(3), find);
  if (auto* text = PDFCast<TPDFString>(table))
    lookup = text->GetValue();
  else if (auto* stream = PDFCast<TPDFStream>(table))
    lookup = stream->Decode();
  const std::string baseName = Expand("/" + base->GetValue()).substr(1);
  const size_t entries = size_t(std::max(hival, 0) + 1);
  if (baseName == "DeviceRGB" && lookup.size() < entries * 3) lookup.resize(entries * 3, '\0');
  if (baseName == "DeviceCMYK" && lookup.size() < entries * 4) lookup.resize(entries * 4, '\0');
  ok = true;
  return "[ /Indexed /" + baseName + " " + std::to_string(hival) + " " + HexText(lookup) + " ]";
}

// A colour space given by name: a device space, or the space of that name in the resources.
std::string ResolveColorSpaceName(const std::string& name, TPDFDictionary* resources, const TPDFFindObjectEvent& find) {
  for (std::string_view device : {"/DeviceGray", "/DeviceRGB", "/DeviceCMYK", "/Indexed"})
    if (name == device) return name.substr(1);
  if (!resources) return name;
  auto* spaces = PDFCast<TPDFDictionary>(Resolve(resources->GetValue("ColorSpace"), find));
  if (!spaces) return "/DeviceRGB";
  TPDFObject* space = PlainColorSpace(Resolve(spaces->GetValue(std::string_view(name).substr(1)), find));
  if (auto* plain = PDFCast<TPDFName>(space))
    for (std::string_view device : {"DeviceGray", "DeviceRGB", "DeviceCMYK"})
      if (plain->GetValue() == device) return plain->GetValue();
  auto* array = PDFCast<TPDFArray>(space);
  if (!array || array->GetCount() < 2) return "/DeviceRGB";
  auto* family = PDFCast<TPDFName>(Resolve(array->GetItem(0), find));
  if (!family) return "/DeviceRGB";
  const std::string& f = family->GetValue();
  if (f == "CalRGB" || f == "DeviceRGB" || f == "RGB") return "DeviceRGB";
  if (f == "DeviceGray" || f == "DeviceCMYK") return f;
  if (f == "Indexed" || f == "I") {
    bool ok = false;
    std::string text = IndexedText(array, find, ok);
    if (ok) return text;
  }
  // Other families (ICCBased, CalGray, Lab, Separation, DeviceN, and Indexed over one of them) keep
  // their resource name: the caller hands the decoder the space itself.
  return name;
}

// How many bytes the samples take when no filter is used.
uint64_t ExpectedSize(const TPDFInlineImage& image) {
  const std::string& cs = image.ColorSpace;
  const uint64_t components = cs == "RGB" || cs == "DeviceRGB" ? 3 : cs == "CMYK" || cs == "DeviceCMYK" ? 4 : 1;
  const uint64_t width = uint64_t(std::max(image.Width, 0));
  const uint64_t height = uint64_t(std::max(image.Height, 0));
  const uint64_t bits = uint64_t(std::clamp(image.BitsPerComponent, 0, 32));
  const uint64_t row = (width * components * bits + 7) / 8;
  return std::min(row * height, kMaxExpectedSize);
}

constexpr size_t kNone = std::string_view::npos;

// Whether what follows an "EI" at `at` reads as content: the end, or white space and then a few
// printable bytes up to the next white space (an operator or an operand), as image data seldom is.
bool ContentFollows(std::string_view c, size_t at) {
  size_t i = at + 2;
  if (i >= c.size()) return true;
  if (!IsPDFWhiteSpace(c[i])) return false;
  while (i < c.size() && IsPDFWhiteSpace(c[i])) ++i;
  for (size_t n = 0; i < c.size() && n < 16 && !IsPDFWhiteSpace(c[i]); ++i, ++n) {
    const auto b = static_cast<uint8_t>(c[i]);
    if (b < 0x21 || b > 0x7E) return false;
  }
  return true;
}

// The "EI" that ends data running from `from`: the first standing between white space and followed by
// content; failing that, the first followed by white space (or the end of the content).
size_t FindEndMarker(std::string_view c, size_t from) {
  for (size_t at = c.find("EI", from); at != kNone; at = c.find("EI", at + 1))
    if (at > from && IsPDFWhiteSpace(c[at - 1]) && ContentFollows(c, at)) return at;
  for (size_t at = c.find("EI", from); at != kNone; at = c.find("EI", at + 1))
    if (at + 2 >= c.size() || IsPDFWhiteSpace(c[at + 2])) return at;
  return kNone;
}

// Reads tokens from `from` until "EI"; the position after it, or kNone.
size_t TokensToEndMarker(std::string_view c, size_t from) {
  TContentLexer tokens(c, from);
  for (TContentToken t = tokens.Next(); !t.IsEnd(); t = tokens.Next())
    if (t.IsKeyword("EI")) return tokens.Offset();
  return kNone;
}

bool IsRestartOrBare(uint8_t marker) { return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01; }

// Walks the JPEG marker segments from just after the SOI marker; the index just after EOI, or kNone.
size_t JpegEnd(std::string_view c, size_t p) {
  const size_t n = c.size();
  auto byte = [&c](size_t i) { return static_cast<uint8_t>(c[i]); };
  while (p + 1 < n) {
    if (byte(p) != 0xFF) return kNone;
    while (p + 1 < n && byte(p + 1) == 0xFF) ++p;  // fill bytes
    if (p + 1 >= n) return kNone;
    const uint8_t marker = byte(p + 1);
    p += 2;
    if (marker == 0xD9) return p;
    if (IsRestartOrBare(marker)) continue;
    if (p + 1 >= n) return kNone;
    const size_t length = size_t(byte(p)) << 8 | byte(p + 1);
    if (length < 2) return kNone;
    p += length;
    if (marker == 0xDA) {
      // Entropy-coded data runs to the next marker that is neither a stuffed zero nor a restart.
      while (p + 1 < n) {
        const uint8_t next = byte(p + 1);
        if (byte(p) == 0xFF && next != 0x00 && next != 0xFF && !(next >= 0xD0 && next <= 0xD7)) break;
        ++p;
      }
    }
  }
  return kNone;
}

// The mark that ends the data of a filter applied first that has one: "~>" for ASCII85 (its data may
// hold "EI" anywhere; hex data cannot).
std::string_view EndOfDataMark(const std::string& filter) {
  const std::string_view f = filter;
  const std::string_view first = f.rfind("[ ", 0) == 0 ? f.substr(2, f.find(' ', 2) - 2) : f;
  return first == "/ASCII85Decode" ? "~>" : "";
}

struct TDataEnd {
  size_t last = kNone;   // index just after the last data byte
  size_t after = kNone;  // index just after "EI"
};

TDataEnd FindData(std::string_view c, size_t idEnd, const TPDFInlineImage& image) {
  const size_t first = idEnd + 1;
  TDataEnd end;
  if (first > c.size()) return end;
  auto general = [&] {
    const size_t at = FindEndMarker(c, idEnd);
    if (at != kNone) end = {at, at + 2};
  };
  const std::string& filter = image.Filter;
  if (filter == "/DCTDecode") {
    if (first + 1 < c.size() && uint8_t(c[first]) == 0xFF && uint8_t(c[first + 1]) == 0xD8) {
      const size_t jpegEnd = JpegEnd(c, first + 2);
      if (jpegEnd != kNone) {
        const size_t after = TokensToEndMarker(c, jpegEnd);
        if (after != kNone) return {jpegEnd, after};
        return end;
      }
    }
    general();
  } else if (const std::string_view ends = EndOfDataMark(filter); !ends.empty()) {
    const size_t mark = c.find(ends, first);
    if (mark == kNone) {
      general();
    } else {
      const size_t last = mark + ends.size();
      const size_t after = TokensToEndMarker(c, last);
      if (after != kNone) end = {last, after};
    }
  } else if (filter == "/FlateDecode") {
    const uint64_t expected = ExpectedSize(image);
    int trials = 0;
    for (size_t at = FindEndMarker(c, first); at != kNone && trials < kMaxFlateTrials;
         at = FindEndMarker(c, at + 1), ++trials) {
      // Inflating stops at what the test needs, and never holds more than kMaxTrialInflate.
      const size_t limit = size_t(std::min<uint64_t>(expected + 4, kMaxTrialInflate));
      const size_t inflated = FlateDecompressStr(c.substr(first, at + 2 - first), limit).size();
      if (int64_t(expected) - int64_t(inflated) < 4 || inflated >= kMaxTrialInflate) return {at, at + 2};
    }
  } else if (filter.empty()) {
    const uint64_t expected = ExpectedSize(image);
    const size_t from = size_t(std::min<uint64_t>(idEnd + expected, c.size()));
    const size_t at = c.find("EI", from);
    if (at != kNone) end = {at, at + 2};
  } else {
    general();
  }
  return end;
}

}  // namespace

size_t SkipInlineImageData(std::string_view Content, size_t Position) {
  const size_t at = FindEndMarker(Content, Position > 0 ? Position - 1 : 0);
  return at == kNone ? Content.size() + 1 : at + 3;
}

size_t InlineImageEnd(std::string_view Content, size_t Position, TPDFDictionary* Resources) {
  TPDFInlineImage image;
  size_t after = Position;
  return ParseInlineImage(Content, after, image, {}, Resources) ? after : SkipInlineImageData(Content, Position);
}

bool ParseInlineImage(std::string_view Content, size_t& Position, TPDFInlineImage& Inline,
                      const TPDFFindObjectEvent& OnFindObject, TPDFDictionary* Resources) {
  Inline = TPDFInlineImage();
  TContentLexer tokens(Content, Position > 0 ? Position - 1 : 0);
  TContentToken token;
  for (token = tokens.Next(); !token.IsEnd() && !token.IsKeyword("ID"); token = tokens.Next()) {
    const std::string_view key = token.text;
    if (key == "/W" || key == "/Width") {
      Inline.Width = ToInteger(tokens.Next().text);
    } else if (key == "/H" || key == "/Height") {
      Inline.Height = ToInteger(tokens.Next().text);
    } else if (key == "/BPC" || key == "/BitsPerComponent") {
      Inline.BitsPerComponent = ToInteger(tokens.Next().text);
    } else if (key == "/IM" || key == "/ImageMask") {
      Inline.ImageMask = tokens.Next().IsKeyword("true");
      if (Inline.ImageMask) Inline.ColorSpace = "/DeviceGray";
    } else if (key == "/CS" || key == "/ColorSpace") {
      Inline.ColorSpace = ReadValue(tokens, true);
      if (!Inline.ColorSpace.empty() && Inline.ColorSpace[0] == '/')
        Inline.ColorSpace = ResolveColorSpaceName(Inline.ColorSpace, Resources, OnFindObject);
    } else if (key == "/D" || key == "/Decode") {
      Inline.Decode = ReadValue(tokens, false);
    } else if (key == "/DP" || key == "/DecodeParms") {
      Inline.DecodeParms = ReadValue(tokens, false);
      if (Inline.DecodeParms.empty() || Inline.DecodeParms[0] != '[')
        Inline.DecodeParms = "[ " + Inline.DecodeParms + " ]";
    } else if (key == "/F" || key == "/Filter") {
      Inline.Filter = ReadValue(tokens, true);
    }
  }
  Position = tokens.Offset() + 1;
  if (!token.IsKeyword("ID")) return false;
  const size_t idEnd = tokens.Offset();
  const TDataEnd end = FindData(Content, idEnd, Inline);
  if (end.after == kNone) return false;
  const size_t first = idEnd + 1;
  Inline.DataStart = static_cast<int32_t>(first + 1);
  Inline.DataEnd = static_cast<int32_t>(end.last);
  Inline.Data = std::string(Content.substr(first, end.last - first));
  Position = end.after + 1;
  return true;
}

namespace {

std::string LongColorName(const std::string& name) {
  if (name == "G") return "DeviceGray";
  if (name == "RGB") return "DeviceRGB";
  if (name == "CMYK") return "DeviceCMYK";
  if (name == "I") return "Indexed";
  return name;
}

std::string LongFilterName(const std::string& name) {
  const std::string expanded = Expand("/" + name).substr(1);
  return expanded == "JPEGDecode" ? "DCTDecode" : expanded;
}

// Names given by their short forms are written out; an array's top-level names (a filter list, or a
// colour space's family and base) are, the bytes of strings never.
TPDFObject* LongNames(TPDFStructure& store, TPDFObject* object, std::string (*longName)(const std::string&)) {
  if (auto* name = PDFCast<TPDFName>(object)) return store.NewName(longName(name->GetValue()));
  if (auto* array = PDFCast<TPDFArray>(object))
    for (int32_t i = 0; i < array->GetCount(); ++i)
      if (auto* item = PDFCast<TPDFName>(array->GetItem(i)))
        array->SetItem(i, store.NewName(longName(item->GetValue())));
  return object;
}

}  // namespace

void TPDFImageDecoder::LoadInlineImage(const TPDFInlineImage& Inline, TPDFStructure* Store) {
  store_ = Store;
  try {
    // The texts are parsed in a store of their own; references in them resolve in the content's store.
    TPDFStructure scratch;
    if (Store)
      scratch.OnResolveReference = [Store](TPDFStructure&, int32_t number, int32_t generation) -> TPDFObject* {
        return Store->OnResolveReference ? Store->OnResolveReference(*Store, number, generation) : nullptr;
      };
    auto parse = [&scratch](const std::string& text) -> TPDFObject* {
      if (text.empty()) return nullptr;
      TPDFObject* object = scratch.ParseObject(text);
      return PDFCast<TPDFNull>(object) ? nullptr : object;
    };
    TImageParams params;
    params.width = Inline.Width;
    params.height = Inline.Height;
    params.bitsPerComponent = Inline.BitsPerComponent;
    params.imageMask = Inline.ImageMask;
    if (Inline.ColorSpaceObject) {
      params.colorSpace = Inline.ColorSpaceObject;
    } else if (!Inline.ColorSpace.empty() && Inline.ColorSpace[0] == '[') {
      params.colorSpace = LongNames(scratch, parse(Inline.ColorSpace), LongColorName);
    } else {
      const std::string& cs = Inline.ColorSpace;
      params.colorSpaceName = LongColorName(!cs.empty() && cs[0] == '/' ? cs.substr(1) : cs);
    }
    params.filter = LongNames(scratch, parse(Inline.Filter), LongFilterName);
    params.decodeParms = parse(Inline.DecodeParms);
    params.decode = parse(Inline.Decode);
    LoadFromParams(params, Inline.Data);
  } catch (const std::exception& e) {
    Fail(std::string("the inline image could not be read: ") + e.what());
  }
}
