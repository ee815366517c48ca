#pragma once
// Reads a TrueType or OpenType font held in memory: the table directory and the tables that glyph
// drawing and width look-up need. Everything is parsed in one pass when the data is loaded; the
// queries read the parsed arrays. The data may be hostile: every count and offset taken from it is
// bounded, and nothing raises.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/render/fonts/TrueTypeTables.h"

class TVellixByteReader;

class TPDFTrueTypeParser {
 public:
  // Most points kept over all simple glyphs of one font; glyphs past it stay empty.
  static constexpr size_t kMaxTotalPoints = size_t{8} << 20;
  // Most entries of one cmap subtable (a format 4 or 6 table can hold no more distinct codes).
  static constexpr size_t kMaxCmapEntries16 = 65536;
  // Most entries of one format 12 subtable: every Unicode code point once.
  static constexpr size_t kMaxCmapEntries32 = 0x110000;

  TPDFTrueTypeParser() = default;

  // Subtracted from every table offset of the directory; set before loading a font of a collection.
  void SetCollectionOffset(int64_t offset) { collectionOffset_ = offset; }
  int64_t CollectionOffset() const { return collectionOffset_; }

  void LoadFromString(std::string_view data);
  void LoadFromStream(TVellixByteReader& stream);

  double SfntVersion() const { return sfntVersion_; }
  const std::vector<TPDFTTDirectoryEntry>& Directory() const { return directory_; }
  int32_t IndexOfTable(std::string_view tagText) const;
  // The offset of the 'CFF ' table; 0 when there is none.
  int64_t GetCFFOffset() const;
  const TPDFTTHeadInfo& GetHeadInfo() const { return head_; }
  const TPDFTThheaInfo& GetHheaInfo() const { return hhea_; }
  const TPDFTTpostInfo& GetPostInfo() const { return post_; }
  uint16_t MaxpGlyphCount() const { return maxpGlyphs_; }

  int32_t GlyphCount() const { return static_cast<int32_t>(glyphSlots_.size()); }
  // A copy of the glyph's record; outside the glyphs an empty glyph.
  void GetGlyph(int32_t index, TPDFTTglyfTable& glyph) const;
  // The glyph's record without a copy; outside the glyphs an empty glyph.
  const TPDFTTglyfTable& Glyph(int32_t index) const;
  const std::vector<uint32_t>& GlyphOffsets() const { return loca_; }

  // The last cmap subtable with that platform and encoding; -1 when none.
  int32_t FindEncoding(uint16_t platformID, uint16_t encodingID) const;
  void GetEncoding(int32_t index, TPDFTTEncodingRecord& record) const;
  const TPDFTTEncodingRecord& Encoding(int32_t index) const;
  int32_t EncodingCount() const { return static_cast<int32_t>(encodings_.size()); }

  int32_t GlyphNameCount() const { return static_cast<int32_t>(names_.size()); }
  const std::string& GlyphName(int32_t index) const;
  // The last glyph whose name equals the name (case-sensitive); -1 when none.
  int32_t GlyphIndexByName(std::string_view name) const;
  // The 'hmtx' advance in 1/1000 em; a glyph past the metrics gets the last one; 750 without metrics.
  int32_t GetAdvance(int32_t glyph) const;

  // What the last load found damaged or had to cut short, for the caller's log ("" for a sound font).
  const std::string& Problems() const { return problems_; }

 private:
  void Clear();
  const TPDFTTDirectoryEntry* Table(std::string_view tagText) const;
  // Positions the reader at the table; false when it is absent.
  bool SeekTable(TVellixByteReader& in, std::string_view tagText) const;
  void ReadHead(TVellixByteReader& in);
  void ReadMaxp(TVellixByteReader& in);
  void ReadLoca(TVellixByteReader& in);
  void ReadGlyf(TVellixByteReader& in);
  void ReadSimpleGlyph(TVellixByteReader& in, size_t end, TPDFTTglyfTable& glyph);
  void ReadCompositeGlyph(TVellixByteReader& in, size_t end, TPDFTTglyfTable& glyph);
  void ReadPost(TVellixByteReader& in);
  void ReadCmap(TVellixByteReader& in);
  void ReadCmapSubtable(TVellixByteReader& in, size_t tableEnd, TPDFTTEncodingRecord& record);
  void ReadHhea(TVellixByteReader& in);
  void ReadHmtx(TVellixByteReader& in);
  int32_t Scaled(int32_t value) const;
  void Note(std::string_view problem);

  int64_t collectionOffset_ = 0;
  double sfntVersion_ = 0;
  uint16_t numTables_ = 0, searchRange_ = 0, entrySelector_ = 0, rangeShift_ = 0;
  std::vector<TPDFTTDirectoryEntry> directory_;
  double maxpVersion_ = 0;
  uint16_t maxpGlyphs_ = 0;
  TPDFTTHeadInfo head_;
  std::vector<uint32_t> loca_;
  // The glyphs that have data; glyphSlots_ holds each glyph number's place in it plus one (0: none).
  std::vector<TPDFTTglyfTable> glyphs_;
  std::vector<uint32_t> glyphSlots_;
  size_t totalPoints_ = 0;
  TPDFTTpostInfo post_;
  std::vector<std::string> names_;
  uint16_t cmapVersion_ = 0;
  std::vector<TPDFTTEncodingRecord> encodings_;
  TPDFTThheaInfo hhea_;
  std::vector<int32_t> advances_;
  std::string problems_;
};
