#include "pdf/render/fonts/VellixTrueTypeRasterizer.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <list>
#include <map>
#include <mutex>

#include "pdf/render/fonts/TrueTypeOutline.h"
#include "platform/numbers.h"

namespace {

constexpr uint16_t kPlatformUnicode = 0;
constexpr uint16_t kPlatformMacintosh = 1;
constexpr uint16_t kPlatformWindows = 3;
constexpr uint16_t kWindowsSymbol = 0;
constexpr uint16_t kWindowsUnicode = 1;
constexpr uint16_t kMacRoman = 0;
constexpr uint32_t kMaxCharacterCode = 0x10FFFF;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The last entry of the subtable whose code has `low` as its low byte; -1 when none.
int32_t LastGlyphWithLowByte(const TPDFTrueTypeParser& parser, uint16_t platform, uint16_t encoding, uint32_t low) {
  const TPDFTTEncodingRecord& record = parser.Encoding(parser.FindEncoding(platform, encoding));
  for (size_t i = record.codes.size(); i-- > 0;)
    if ((record.codes[i] & 0xFF) == low) return record.glyphs[i];
  return -1;
}

// The first entry of the subtable at `index` with that code; -1 when none.
int32_t GlyphOfCodeAt(const TPDFTrueTypeParser& parser, int32_t index, uint32_t code) {
  if (index < 0) return -1;
  const TPDFTTEncodingRecord& record = parser.Encoding(index);
  for (size_t i = 0; i < record.codes.size(); ++i)
    if (record.codes[i] == code) return record.glyphs[i];
  return -1;
}

// The first entry of the subtable with that code; -1 when none.
int32_t GlyphOfCode(const TPDFTrueTypeParser& parser, uint16_t platform, uint16_t encoding, uint32_t code) {
  return GlyphOfCodeAt(parser, parser.FindEncoding(platform, encoding), code);
}

// The map of Unicode characters: the Windows one, else the last of the Unicode platform's; -1 when none.
int32_t UnicodeMap(const TPDFTrueTypeParser& parser) {
  const int32_t windows = parser.FindEncoding(kPlatformWindows, kWindowsUnicode);
  if (windows >= 0) return windows;
  for (int32_t i = parser.EncodingCount(); i-- > 0;)
    if (parser.Encoding(i).platformID == kPlatformUnicode) return i;
  return -1;
}

// The glyph of the code taken as it stands through the font's other maps, those of the Unicode platform
// first; 0 when none has it.
int32_t GlyphOfCodeInAnyMap(const TPDFTrueTypeParser& parser, uint32_t code) {
  for (const bool unicodePlatform : {true, false})
    for (int32_t i = 0; i < parser.EncodingCount(); ++i)
      if ((parser.Encoding(i).platformID == kPlatformUnicode) == unicodePlatform)
        if (const int32_t glyph = GlyphOfCodeAt(parser, i, code); glyph > 0) return glyph;
  return 0;
}

TPDFMatrix OutlineMatrix(const TPDFTrueTypeParser& parser) {
  const double scale = 1000.0 / parser.GetHeadInfo().unitsPerEm;
  return ScalingMatrix(scale, scale);
}

void Replay(TPDFGenericCanvas* canvas, const TPDFGenericShape& shape, const TPDFMatrix& matrix, double x, double y) {
  if (!canvas) return;
  TPDFMatrix placed;
  MatrixMultiply(placed, TranslationMatrix(x, y), matrix);
  ReplayShape(*canvas, shape, placed);
}

}  // namespace

bool GlyphNameNumber(std::string_view name, uint32_t& number) {
  if (name.size() <= 4) return false;
  const char* first = name.data() + 4;
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number);
  return error == std::errc() && end != first && (*first >= '0' && *first <= '9');
}

std::string LoadInstalledFont(TFontRequest& request, TPDFTrueTypeParser& parser) {
  auto file = FindInstalledFont(request);
  int64_t collectionSize = file ? InstalledFontDataSize(*file, kCollectionTag) : kFontDataError;
  int64_t fontSize = file ? InstalledFontDataSize(*file, 0) : kFontDataError;
  if (!file || fontSize < 0 || fontSize > kMaxInstalledFontSize) {
    request.family = kFallbackFontFamily;
    file = FindInstalledFont(request);
    fontSize = file ? InstalledFontDataSize(*file, 0) : kFontDataError;
    collectionSize = 0;
  }
  std::string data;
  if (file && fontSize > 0 && fontSize < kMaxInstalledFontSize) {
    parser.SetCollectionOffset(collectionSize > 0 ? collectionSize - fontSize : 0);
    data = ReadInstalledFontData(*file);
  }
  parser.LoadFromString(data);
  // fontconfig may match a font file of a kind we do not read (a Type 1 font): use the fallback.
  if (parser.SfntVersion() == 0 && request.family != kFallbackFontFamily) {
    request.family = kFallbackFontFamily;
    return LoadInstalledFont(request, parser);
  }
  return data;
}

void TPDFTrueTypeRasterizer2::LoadProgram(std::string_view data) {
  auto parser = std::make_shared<TPDFTrueTypeParser>();
  parser->LoadFromString(data);
  parser_ = std::move(parser);
  shapes_.clear();
  cachedCommands_ = 0;
}

void TPDFTrueTypeRasterizer2::LoadSystemFont() {
  shapes_.clear();
  cachedCommands_ = 0;
  parser_ = SharedInstalledFont(font_);
  cff_ = false;
  std::string().swap(fontData_);
  if (parser_->GetCFFOffset() <= 0) return;
  // CFF outlines are drawn from the font's bytes: read once more, the parsed tables stay shared.
  if (const auto file = FindInstalledFont(font_)) fontData_ = ReadInstalledFontData(*file);
  cff_ = !fontData_.empty();
}

void TPDFTrueTypeRasterizer2::GetWidths(const TGlyphNames& names, TGlyphWidths& widths) const {
  for (size_t code = 0; code < names.size(); ++code) {
    const int32_t glyph = parser_->GlyphIndexByName(names[code]);
    if (glyph >= 0) widths[code] = parser_->GetAdvance(glyph);
  }
}

int32_t TPDFTrueTypeRasterizer2::FindGlyph(std::string_view name) const {
  int32_t glyph = 0;
  uint32_t number = 0;
  const bool hasNumber = GlyphNameNumber(name, number);
  if (StartsWith(name, "GID:") && hasNumber && number <= 0xFFFF) glyph = static_cast<int32_t>(number);
  // Only a name that carries a number selects a glyph by its code's low byte.
  if (symbolic_ && hasNumber) {
    const int32_t windows = LastGlyphWithLowByte(*parser_, kPlatformWindows, kWindowsSymbol, number);
    if (windows >= 0) glyph = windows;
    if (glyph == 0) glyph = std::max(0, LastGlyphWithLowByte(*parser_, kPlatformMacintosh, kMacRoman, number));
    if (glyph == 0) glyph = std::max(0, LastGlyphWithLowByte(*parser_, kPlatformWindows, kWindowsUnicode, number));
    // A subset may keep nothing but a map of the Unicode platform (or another one) that holds its codes.
    if (glyph == 0) glyph = GlyphOfCodeInAnyMap(*parser_, number);
    if (glyph == 0 && codeNames_ && number < codeNames_->size() && parser_->GlyphNameCount() > 0)
      glyph = std::max(0, parser_->GlyphIndexByName((*codeNames_)[number]));
  }
  if (glyph == 0) {
    // A name the glyph list does not know has value 0, which must not select the glyph of code 0.
    // "uniXXXX" and "uXXXX" names spell the character themselves.
    const uint32_t unicode = GlyphNameCharacter(name);
    if (unicode != 0 && unicode <= 0xFFFF) glyph = std::max(0, GlyphOfCodeAt(*parser_, UnicodeMap(*parser_), unicode));
  }
  if (glyph == 0) {
    // The Macintosh map by the name's MacRomanEncoding code: a full one, or whatever it holds when the
    // font has no Windows Unicode map (subset fonts often keep only a trimmed one, format 4 or 6).
    const TPDFTTEncodingRecord& mac = parser_->Encoding(parser_->FindEncoding(kPlatformMacintosh, kMacRoman));
    if (mac.codes.size() == 256 || UnicodeMap(*parser_) < 0) {
      const int32_t latin = LatinGlyphIndex(name);
      const int32_t code = latin > 0 ? LatinGlyphCode(latin, kMacRomanEncoding) : -1;
      if (code >= 0 && code <= 255) glyph = std::max(0, GlyphOfCode(*parser_, kPlatformMacintosh, kMacRoman, code));
    }
  }
  if (glyph == 0 && parser_->GlyphNameCount() > 0) {
    const int32_t named = parser_->GlyphIndexByName(name);
    if (named >= 0) glyph = named;
  }
  if (glyph == 0 && !symbolic_) glyph = GlyphOfDocumentCode(name);
  // "g42" names a glyph by its index (subset fonts of some producers have no other names).
  if (glyph == 0) {
    const int32_t index = GlyphNameIndexNumber(name);
    if (index > 0 && index < parser_->GlyphCount()) glyph = index;
  }
  return glyph;
}

int32_t TPDFTrueTypeRasterizer2::GlyphOfDocumentCode(std::string_view name) const {
  // Subset programs often map the document's codes rather than characters, in whichever map their
  // maker wrote: the Windows symbol one at 0xF000 plus the code, the Macintosh one, the Unicode one, or
  // one of the Unicode platform. The code is the first the document's encoding gives this name.
  if (!codeNames_) return 0;
  const auto named = std::find(codeNames_->begin(), codeNames_->end(), name);
  if (named == codeNames_->end()) return 0;
  const auto code = static_cast<uint32_t>(named - codeNames_->begin());
  const struct {
    uint16_t platform;
    uint16_t encoding;
    uint32_t code;
  } tries[] = {{kPlatformWindows, kWindowsUnicode, code},
               {kPlatformWindows, kWindowsUnicode, 0xF000 | code},
               {kPlatformWindows, kWindowsSymbol, 0xF000 | code},
               {kPlatformWindows, kWindowsSymbol, code},
               {kPlatformMacintosh, kMacRoman, code}};
  for (const auto& t : tries)
    if (const int32_t glyph = GlyphOfCode(*parser_, t.platform, t.encoding, t.code); glyph > 0) return glyph;
  return GlyphOfCodeInAnyMap(*parser_, code);
}

bool TPDFTrueTypeRasterizer2::DrawGlyph(TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix, std::string_view GlyphName,
                                        double X, double Y) {
  if (parser_->GlyphCount() == 0) return false;
  auto found = shapes_.find(GlyphName);
  if (found != shapes_.end()) {
    Replay(Canvas, *found->second, Matrix, X, Y);
    return true;
  }
  auto shape = std::make_unique<TPDFGenericShape>();
  RecordGlyph(*parser_, FindGlyph(GlyphName), OutlineMatrix(*parser_), *shape);
  Replay(Canvas, *shape, Matrix, X, Y);
  // A hostile font could make the kept outlines grow without end; past the limit they are not kept.
  if (cachedCommands_ + static_cast<size_t>(shape->Count()) <= kMaxCachedCommands) {
    cachedCommands_ += static_cast<size_t>(shape->Count());
    shapes_.emplace(std::string(GlyphName), std::move(shape));
  }
  return true;
}

int32_t TPDFSimpleTrueTypeRasterizer::OutlineFontSize(int32_t pixelsPerInch) {
  if (pixelsPerInch < 1) return 750;
  return static_cast<int32_t>(platform::Round(72000.0 / pixelsPerInch));
}

std::shared_ptr<const TPDFTrueTypeParser> SharedInstalledFont(TFontRequest& request) {
  struct Kept {
    std::string family;
    std::weak_ptr<const TPDFTrueTypeParser> parser;
  };
  static std::mutex mutex;
  // Every font read that some rasterizer still draws with, by file; the last few read stay read.
  static std::map<std::string, Kept> known;
  static std::list<std::shared_ptr<const TPDFTrueTypeParser>> recent;  // the most recently used first
  std::string key;
  if (const auto file = FindInstalledFont(request)) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file->path, error);
    const auto time = error ? std::filesystem::file_time_type() : std::filesystem::last_write_time(file->path, error);
    if (!error)
      key = file->path + '\n' + std::to_string(file->faceIndex) + '\n' + std::to_string(size) + '\n' +
            std::to_string(time.time_since_epoch().count());
  }
  auto keepRecent = [](const std::shared_ptr<const TPDFTrueTypeParser>& parser) {
    recent.remove(parser);
    recent.push_front(parser);
    while (recent.size() > kMaxSharedInstalledFonts) recent.pop_back();
  };
  if (!key.empty()) {
    std::lock_guard lock(mutex);
    if (const auto found = known.find(key); found != known.end()) {
      if (auto parser = found->second.parser.lock()) {
        keepRecent(parser);
        request.family = found->second.family;
        return parser;
      }
    }
  }
  // Read outside the lock: another thread may read the same font meanwhile, and one copy is kept.
  auto parser = std::make_shared<TPDFTrueTypeParser>();
  LoadInstalledFont(request, *parser);
  if (!key.empty()) {
    std::lock_guard lock(mutex);
    std::erase_if(known, [](const auto& entry) { return entry.second.parser.expired(); });
    known[key] = {request.family, parser};
    keepRecent(parser);
  }
  return parser;
}

void TPDFSimpleTrueTypeRasterizer::EnsureLoaded() {
  if (loaded_) return;
  loaded_ = true;
  parser_ = SharedInstalledFont(font_);
}

int32_t TPDFSimpleTrueTypeRasterizer::GlyphOfCharacter(uint32_t code) {
  if (code == 0 || code > kMaxCharacterCode) return 0;
  EnsureLoaded();
  const TPDFTrueTypeParser& parser = *parser_;
  int32_t glyph = GlyphOfCode(parser, kPlatformWindows, kWindowsUnicode, code);
  // Symbol fonts place their characters at 0xF000 plus the code.
  if (glyph <= 0 && code <= 0xFF) glyph = GlyphOfCode(parser, kPlatformWindows, kWindowsSymbol, 0xF000 | code);
  if (glyph <= 0) glyph = GlyphOfCode(parser, kPlatformWindows, kWindowsSymbol, code);
  return std::max(0, glyph);
}

bool TPDFSimpleTrueTypeRasterizer::DrawGlyph(TPDFGenericCanvas* Canvas, const TPDFMatrix& Matrix,
                                             std::string_view GlyphName, double X, double Y) {
  uint32_t code = 0;
  if ((StartsWith(GlyphName, "CID:") || StartsWith(GlyphName, "GID:")) && !GlyphNameNumber(GlyphName, code)) code = 0;
  // A number no character has is not passed on.
  if (code > kMaxCharacterCode) code = 0;
  if (code == 0) return false;
  int32_t glyph = GlyphOfCharacter(code);
  // Outlines are read from TrueType glyph tables: a stand-in with CFF outlines leaves its characters
  // to the fallback when there is one.
  if (haveFallback_ && parser_->GetCFFOffset() > 0) glyph = 0;
  if (glyph > 0) {
    TPDFGenericShape shape;
    RecordGlyph(*parser_, glyph, OutlineMatrix(*parser_), shape);
    Replay(Canvas, shape, Matrix, X, Y);
  } else if (haveFallback_) {
    if (!fallbackParser_) fallbackParser_ = SharedInstalledFont(fallback_);
    const int32_t other = std::max(0, GlyphOfCode(*fallbackParser_, kPlatformWindows, kWindowsUnicode, code));
    if (other > 0) {
      TPDFGenericShape shape;
      RecordGlyph(*fallbackParser_, other, OutlineMatrix(*fallbackParser_), shape);
      Replay(Canvas, shape, Matrix, X, Y);
    }
  }
  return true;
}
