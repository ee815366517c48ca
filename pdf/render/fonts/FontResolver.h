#pragma once
// Installed fonts, found through fontconfig: the family list, the file of a family and style, and the
// bytes of that font. A face of a collection is handed out from its own table directory to the end of
// the file (the tables' offsets still count from the file's start), which is the form the TrueType
// reader expects of every font it is given.
#include <cstdint>
#include <optional>
#include <string>

class TVellixStringList;

// The installed font a rasterizer asks for: family, style and character set, as the document's font
// names them.
struct TFontRequest {
  std::string family = "Arial";
  bool bold = false;
  bool italic = false;
  // A Windows character set number (0 ANSI, 1 default, 2 symbol, 128 Shift-JIS ...).
  int32_t charset = 1;
  // fontconfig's width: 100 normal, 75 condensed (a narrow face is preferred among a family's faces).
  int32_t width = 100;
};

struct TInstalledFontFile {
  std::string path;
  // The face within a collection file (0 for a single font).
  int32_t faceIndex = 0;
  // The family of the font that was found (fontconfig's first name for it).
  std::string family;
};

// The family fonts fall back to when the one asked for cannot be read.
inline constexpr const char* kFallbackFontFamily = "Arial";
// The most bytes of one installed font that are read.
constexpr int64_t kMaxInstalledFontSize = 104857600;
constexpr int64_t kFontDataError = -1;
// The table tag of a collection header; table 0 is the whole font.
constexpr uint32_t kCollectionTag = 0x74746366;  // "ttcf"

// The installed font file fontconfig matches best for the family and style; none when fontconfig has no
// font at all.
std::optional<TInstalledFontFile> FindInstalledFont(const TFontRequest& request);

// Whether fontconfig knows the family, itself or through an alias it is configured with, rather than
// answering with its default for families it does not know; `found` gets the family it would use.
bool IsKnownFontFamily(const std::string& family, std::string* found = nullptr);

// The size of the font data: table 0 gives the bytes from the face's own table directory to the end of
// its file; kCollectionTag gives the whole file's size when it is a collection and an error otherwise.
int64_t InstalledFontDataSize(const TInstalledFontFile& font, uint32_t table);
// Those bytes; empty on error or when they pass kMaxInstalledFontSize.
std::string ReadInstalledFontData(const TInstalledFontFile& font);

// The families installed for a Windows character set, sorted case-insensitively; made on first request
// for that set and kept until the program ends.
const TVellixStringList& InstalledFontFamilies(int32_t charset);

// The font program that stands in for ZapfDingbats when a document brings none: the installed URW
// dingbats font (same glyph names and metrics); empty when it is not installed.
std::string BuiltinDingbatsFont();
// The same for Symbol: the installed URW standard symbol font, which fontconfig puts in its place.
std::string BuiltinSymbolFont();
