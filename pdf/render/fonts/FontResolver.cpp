#include "pdf/render/fonts/FontResolver.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include "pdf/core/objects/TVellixStringList.h"

namespace {

std::mutex gFontconfigMutex;

struct PatternDeleter {
  void operator()(FcPattern* p) const { FcPatternDestroy(p); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;

// The language fontconfig knows a Windows character set by; empty for the Western and default sets.
const char* CharsetLanguage(int32_t charset) {
  switch (charset) {
    case 128:
      return "ja";
    case 129:
      return "ko";
    case 134:
      return "zh-cn";
    case 136:
      return "zh-tw";
    case 161:
      return "el";
    case 162:
      return "tr";
    case 177:
      return "he";
    case 178:
      return "ar";
    case 186:
      return "lt";
    case 204:
      return "ru";
    case 222:
      return "th";
    case 238:
      return "pl";
    default:
      return "";
  }
}

uint32_t ReadU32(std::ifstream& in, uint64_t offset, bool& ok) {
  unsigned char b[4] = {};
  in.seekg(static_cast<std::streamoff>(offset));
  in.read(reinterpret_cast<char*>(b), 4);
  ok = ok && in.gcount() == 4;
  return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
}

struct FontFileLayout {
  int64_t fileSize = kFontDataError;
  bool collection = false;
  // Where the face's table directory starts.
  int64_t faceOffset = 0;
};

FontFileLayout Layout(const TInstalledFontFile& font) {
  FontFileLayout layout;
  std::error_code error;
  const auto size = std::filesystem::file_size(font.path, error);
  if (error) return layout;
  std::ifstream in(font.path, std::ios::binary);
  if (!in) return layout;
  bool ok = true;
  if (size >= 12 && ReadU32(in, 0, ok) == kCollectionTag) {
    const uint32_t count = ReadU32(in, 8, ok);
    if (font.faceIndex < 0 || static_cast<uint32_t>(font.faceIndex) >= count) return layout;
    const uint32_t offset = ReadU32(in, 12 + 4 * static_cast<uint64_t>(font.faceIndex), ok);
    if (!ok || offset >= size) return layout;
    layout.collection = true;
    layout.faceOffset = offset;
  }
  layout.fileSize = static_cast<int64_t>(size);
  return layout;
}

// Family names compare as fontconfig compares them: without spaces, in any case.
bool SameFamilyName(std::string_view a, std::string_view b) {
  const auto bare = [](std::string_view name) {
    std::string text;
    for (const char c : name)
      if (c != ' ') text += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    return text;
  };
  return bare(a) == bare(b);
}

}  // namespace

std::optional<TInstalledFontFile> FindInstalledFont(const TFontRequest& request) {
  std::lock_guard lock(gFontconfigMutex);
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(request.family.c_str()));
  FcPatternAddInteger(pattern.get(), FC_WEIGHT, request.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pattern.get(), FC_SLANT, request.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  if (request.width != 100) FcPatternAddInteger(pattern.get(), FC_WIDTH, request.width);
  if (const char* language = CharsetLanguage(request.charset); *language)
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return std::nullopt;
  FcChar8* file = nullptr;
  if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || !file) return std::nullopt;
  int index = 0;
  FcPatternGetInteger(match.get(), FC_INDEX, 0, &index);
  FcChar8* family = nullptr;
  FcPatternGetString(match.get(), FC_FAMILY, 0, &family);
  // The high bits name a named instance of a variable font; the face is the low 16 bits.
  return TInstalledFontFile{reinterpret_cast<const char*>(file), index & 0xFFFF,
                            family ? reinterpret_cast<const char*>(family) : ""};
}

bool IsKnownFontFamily(const std::string& family, std::string* found) {
  if (family.empty()) return false;
  std::lock_guard lock(gFontconfigMutex);
  PatternPtr pattern(FcPatternCreate());
  FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcConfigSubstitute(nullptr, pattern.get(), FcMatchPattern);
  FcDefaultSubstitute(pattern.get());
  FcResult result = FcResultNoMatch;
  PatternPtr match(FcFontMatch(nullptr, pattern.get(), &result));
  if (!match) return false;
  FcChar8* matched = nullptr;
  if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matched) != FcResultMatch || !matched) return false;
  // The configuration puts a family's aliases right after it and the generic families after those: the
  // font found is one of the family's own when its family comes before the first generic one.
  FcChar8* asked = nullptr;
  for (int i = 0; FcPatternGetString(pattern.get(), FC_FAMILY, i, &asked) == FcResultMatch; ++i) {
    for (const char* generic : {"sans-serif", "serif", "monospace"})
      if (FcStrCmpIgnoreCase(asked, reinterpret_cast<const FcChar8*>(generic)) == 0) return false;
    if (SameFamilyName(reinterpret_cast<const char*>(asked), reinterpret_cast<const char*>(matched))) {
      if (found) *found = reinterpret_cast<const char*>(matched);
      return true;
    }
  }
  return false;
}

int64_t InstalledFontDataSize(const TInstalledFontFile& font, uint32_t table) {
  const FontFileLayout layout = Layout(font);
  if (layout.fileSize < 0) return kFontDataError;
  if (table == kCollectionTag) return layout.collection ? layout.fileSize : kFontDataError;
  if (table == 0) return layout.fileSize - layout.faceOffset;
  return kFontDataError;
}

std::string ReadInstalledFontData(const TInstalledFontFile& font) {
  const FontFileLayout layout = Layout(font);
  if (layout.fileSize < 0) return {};
  const int64_t size = layout.fileSize - layout.faceOffset;
  if (size <= 0 || size > kMaxInstalledFontSize) return {};
  std::ifstream in(font.path, std::ios::binary);
  std::string data(static_cast<size_t>(size), '\0');
  in.seekg(layout.faceOffset);
  in.read(data.data(), size);
  if (in.gcount() != size) return {};
  return data;
}

const TVellixStringList& InstalledFontFamilies(int32_t charset) {
  static std::mutex cacheMutex;
  static std::map<int32_t, std::unique_ptr<TVellixStringList>> cache;
  std::lock_guard cacheLock(cacheMutex);
  auto& slot = cache[charset];
  if (slot) return *slot;
  slot = std::make_unique<TVellixStringList>();
  std::lock_guard lock(gFontconfigMutex);
  PatternPtr pattern(FcPatternCreate());
  if (const char* language = CharsetLanguage(charset); *language)
    FcPatternAddString(pattern.get(), FC_LANG, reinterpret_cast<const FcChar8*>(language));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* fonts = FcFontList(nullptr, pattern.get(), objects);
  FcObjectSetDestroy(objects);
  if (!fonts) return *slot;
  std::vector<std::string> names;
  for (int i = 0; i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family)
      names.emplace_back(reinterpret_cast<const char*>(family));
  }
  FcFontSetDestroy(fonts);
  // fontconfig lists a family once per style that names it first; the list holds each family once.
  TVellixStringList sorted;
  for (const std::string& name : names) sorted.Add(name);
  sorted.Sort();
  for (int32_t i = 0; i < sorted.GetCount(); ++i)
    if (slot->GetCount() == 0 || slot->CompareStrings(slot->Get(slot->GetCount() - 1), sorted.Get(i)) != 0)
      slot->Add(sorted.Get(i));
  return *slot;
}

namespace {

// The bytes of exactly this installed family; empty when fontconfig would give another in its place.
std::string InstalledFamilyData(const char* family) {
  TFontRequest request;
  request.family = family;
  const auto font = FindInstalledFont(request);
  if (!font || font->family != request.family) return {};
  return ReadInstalledFontData(*font);
}

}  // namespace

std::string BuiltinDingbatsFont() { return InstalledFamilyData("D050000L"); }

std::string BuiltinSymbolFont() { return InstalledFamilyData("Standard Symbols PS"); }
