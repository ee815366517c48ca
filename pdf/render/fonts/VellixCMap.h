#pragma once
// Built-in CMaps of composite fonts that come without a ToUnicode stream: "Identity-H" and "Identity-V"
// pass codes through; "90msp-RKSJ-H" and "90ms-RKSJ-H" map Shift-JIS codes to Adobe-Japan1 CIDs, and
// four tables map the CIDs of Adobe-Japan1, -GB1, -CNS1 and -Korea1 to Unicode (the other predefined
// CMaps of those collections are read as TEmbeddedCMap). The tables are compiled in as zlib streams of a small binary
// form (see tools/gen_builtin_cmaps.py) and inflated once, on first use.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TVellixByteReader;

// The character codes of one string, in order.
using TVellixCodeList = std::vector<uint32_t>;

// The entries of one code length and one value width.
class TVellixCMapSection {
 public:
  // Reads one section; a header that breaks a bound, or data that ends early, leaves it empty.
  void LoadFromStream(TVellixByteReader& stream);
  bool Contains(uint32_t key) const;
  // The value of the first equal key as UTF-16 text; empty when the key is absent.
  std::u16string GetUnicode(uint32_t key) const;
  // The value of the first equal key as a number (1 byte, or 2 bytes big-endian; other widths give 0).
  uint32_t GetValue(uint32_t key) const;

  int32_t CodeLength() const { return codeLength_; }
  int32_t ValueWidth() const { return valueWidth_; }
  int32_t Count() const { return static_cast<int32_t>(keys_.size()); }

 private:
  int32_t Find(uint32_t key) const;

  std::vector<uint32_t> keys_;
  std::vector<uint8_t> values_;
  bool sorted_ = true;
  int32_t codeLength_ = 0;
  int32_t valueWidth_ = 0;
};

class TVellixCMap {
 public:
  void LoadFromStream(TVellixByteReader& stream);
  void LoadFromString(std::string_view data);
  void Clear() { sections_.clear(); }
  bool Contains(int32_t codeLength, uint32_t key) const;
  std::u16string GetUnicode(int32_t codeLength, uint32_t key) const;
  // Sections of that code length only, or any section when codeLength is 0.
  uint32_t GetValue(int32_t codeLength, uint32_t key) const;
  const std::vector<std::unique_ptr<TVellixCMapSection>>& Sections() const { return sections_; }

 private:
  std::vector<std::unique_ptr<TVellixCMapSection>> sections_;
};

// Inflates and loads a built-in map (11101 to 11106); an unknown number gives an empty map.
std::unique_ptr<TVellixCMap> LoadBuiltinCMap(int32_t resourceId);
// The built-in map of that number, loaded on first use and kept for the rest of the run.
const TVellixCMap& BuiltinCMap(int32_t resourceId);

// The built-in CID to Unicode map of a character collection ("Adobe-GB1-5" ...): 11101, 11104, 11105
// or 11106 for Adobe-Japan1, -GB1, -CNS1 and -Korea1; 0 for any other.
int32_t CollectionUnicodeTable(std::string_view cidSystemInfo);
// The Unicode text of one code of a composite font; empty when no built-in table knows it.
std::u16string CMapCodeToUnicode(std::string_view cmapName, std::string_view cidSystemInfo, uint32_t code);
// Splits a string into codes by a built-in CMap; false (codes unchanged) for any other CMap name.
bool CMapDecodeCodes(std::string_view cmapName, std::string_view cidSystemInfo, std::string_view bytes,
                     TVellixCodeList& codes);
