#include "pdf/render/fonts/VellixTrueTypeParser.h"

#include <algorithm>

#include "pdf/render/fonts/VellixByteReader.h"

namespace {

constexpr uint32_t kVersion1 = 0x00010000;
constexpr uint32_t kTagTrue = 0x74727565;  // "true"
constexpr uint32_t kTagTyp1 = 0x74797031;  // "typ1"
constexpr uint32_t kTagOTTO = 0x4F54544F;  // "OTTO"
constexpr uint32_t kPostFormat25 = 0x00025000;
constexpr uint16_t kDefaultUnitsPerEm = 2048;
constexpr int32_t kNoMetricsAdvance = 750;

double Fixed(uint32_t value) { return static_cast<int32_t>(value) / 65536.0; }
double F2Dot14(uint16_t value) { return static_cast<int16_t>(value) / 16384.0; }

std::string TagText(uint32_t tag) {
  std::string text(4, ' ');
  for (int i = 0; i < 4; ++i) text[static_cast<size_t>(i)] = static_cast<char>(tag >> (24 - 8 * i));
  return text;
}

// Running sums of coordinates wrap instead of overflowing: hostile deltas cannot make them undefined.
int32_t AddWrapped(int32_t value, int32_t delta) {
  return static_cast<int32_t>(static_cast<uint32_t>(value) + static_cast<uint32_t>(delta));
}

const TPDFTTglyfTable kEmptyGlyph;
const TPDFTTEncodingRecord kEmptyEncoding;
const std::string kEmptyName;

}  // namespace

void TPDFTrueTypeParser::Clear() {
  sfntVersion_ = 0;
  numTables_ = searchRange_ = entrySelector_ = rangeShift_ = 0;
  directory_.clear();
  maxpVersion_ = 0;
  maxpGlyphs_ = 0;
  head_ = TPDFTTHeadInfo();
  loca_.clear();
  glyphs_.clear();
  glyphSlots_.clear();
  totalPoints_ = 0;
  post_ = TPDFTTpostInfo();
  names_.clear();
  cmapVersion_ = 0;
  encodings_.clear();
  hhea_ = TPDFTThheaInfo();
  advances_.clear();
  problems_.clear();
}

void TPDFTrueTypeParser::Note(std::string_view problem) {
  if (problems_.find(problem) != std::string::npos) return;
  if (!problems_.empty()) problems_ += "; ";
  problems_ += problem;
}

void TPDFTrueTypeParser::LoadFromString(std::string_view data) {
  TVellixByteReader reader(data);
  LoadFromStream(reader);
}

void TPDFTrueTypeParser::LoadFromStream(TVellixByteReader& in) {
  Clear();
  if (in.Size() == 0) return;
  in.Seek(0);
  const uint32_t version = in.U32BE();
  if (version != kVersion1 && version != kTagTrue && version != kTagTyp1 && version != kTagOTTO) return;
  sfntVersion_ = Fixed(version);
  numTables_ = in.U16BE();
  searchRange_ = in.U16BE();
  entrySelector_ = in.U16BE();
  rangeShift_ = in.U16BE();
  const size_t count = std::min<size_t>(numTables_, in.Remaining() / 16);
  directory_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    TPDFTTDirectoryEntry entry;
    entry.tag = in.U32BE();
    entry.tagText = TagText(entry.tag);
    entry.checksum = in.U32BE();
    entry.offset = static_cast<int64_t>(in.U32BE()) - collectionOffset_;
    entry.length = in.U32BE();
    directory_.push_back(std::move(entry));
  }
  ReadHead(in);
  ReadMaxp(in);
  ReadLoca(in);
  ReadGlyf(in);
  ReadPost(in);
  ReadCmap(in);
  ReadHhea(in);
  ReadHmtx(in);
  if (in.Overrun()) Note("a table reaches past the end of the data");
}

int32_t TPDFTrueTypeParser::IndexOfTable(std::string_view tagText) const {
  for (size_t i = 0; i < directory_.size(); ++i)
    if (directory_[i].tagText == tagText) return static_cast<int32_t>(i);
  return -1;
}

const TPDFTTDirectoryEntry* TPDFTrueTypeParser::Table(std::string_view tagText) const {
  const int32_t index = IndexOfTable(tagText);
  return index >= 0 ? &directory_[static_cast<size_t>(index)] : nullptr;
}

bool TPDFTrueTypeParser::SeekTable(TVellixByteReader& in, std::string_view tagText) const {
  const TPDFTTDirectoryEntry* table = Table(tagText);
  if (!table) return false;
  // An offset before the data reads as one past its end: every read then gives zeros.
  in.Seek(table->offset >= 0 ? static_cast<size_t>(table->offset) : in.Size());
  return true;
}

int64_t TPDFTrueTypeParser::GetCFFOffset() const {
  const TPDFTTDirectoryEntry* table = Table("CFF ");
  return table ? table->offset : 0;
}

int32_t TPDFTrueTypeParser::Scaled(int32_t value) const {
  const int32_t unitsPerEm = head_.unitsPerEm ? head_.unitsPerEm : kDefaultUnitsPerEm;
  return static_cast<int32_t>(static_cast<int64_t>(value) * 1000 / unitsPerEm);
}

void TPDFTrueTypeParser::ReadHead(TVellixByteReader& in) {
  if (!SeekTable(in, "head")) return;
  head_.version = Fixed(in.U32BE());
  head_.fontRevision = Fixed(in.U32BE());
  in.Skip(8);  // checksum adjustment, magic number
  head_.flags = in.U16BE();
  head_.unitsPerEm = in.U16BE();
  // A font claiming zero units per em would divide every metric by zero.
  if (head_.unitsPerEm == 0) {
    head_.unitsPerEm = kDefaultUnitsPerEm;
    Note("zero units per em");
  }
  in.Skip(4);
  head_.created = in.U32BE();
  in.Skip(4);
  head_.modified = in.U32BE();
  head_.xMin = in.S16BE();
  head_.yMin = in.S16BE();
  head_.xMax = in.S16BE();
  head_.yMax = in.S16BE();
  head_.macStyle = in.U16BE();
  in.Skip(4);  // smallest readable size, direction hint
  head_.indexToLocFormat = in.S16BE();
  head_.glyphDataFormat = in.S16BE();
}

void TPDFTrueTypeParser::ReadMaxp(TVellixByteReader& in) {
  if (!SeekTable(in, "maxp")) return;
  maxpVersion_ = Fixed(in.U32BE());
  maxpGlyphs_ = in.U16BE();
}

void TPDFTrueTypeParser::ReadLoca(TVellixByteReader& in) {
  if (!SeekTable(in, "loca")) return;
  const size_t count = size_t{maxpGlyphs_} + 1;
  loca_.assign(count, 0);
  for (size_t i = 0; i < count; ++i) {
    if (head_.indexToLocFormat == 0)
      loca_[i] = uint32_t{in.U16BE()} * 2;
    else if (head_.indexToLocFormat == 1)
      loca_[i] = in.U32BE();
  }
}

void TPDFTrueTypeParser::ReadGlyf(TVellixByteReader& in) {
  const TPDFTTDirectoryEntry* table = Table("glyf");
  if (!table) return;
  glyphSlots_.assign(maxpGlyphs_, 0);
  glyphs_.clear();
  if (table->offset < 0 || static_cast<size_t>(table->offset) >= in.Size()) return;
  const size_t tableStart = static_cast<size_t>(table->offset);
  const size_t tableLength = std::min<size_t>(table->length, in.Size() - tableStart);
  // Subset fonts often keep every glyph number but the data of a few: only glyphs with data take a table.
  const size_t slots = std::min<size_t>(glyphSlots_.size(), loca_.empty() ? 0 : loca_.size() - 1);
  size_t withData = 0;
  for (size_t i = 0; i < slots; ++i) withData += std::min<size_t>(loca_[i + 1], tableLength) > loca_[i];
  glyphs_.reserve(withData);
  for (size_t i = 0; i < slots; ++i) {
    const size_t start = loca_[i];
    // A glyph is read only inside the 'glyf' table.
    const size_t end = std::min<size_t>(loca_[i + 1], tableLength);
    if (loca_[i + 1] > tableLength && loca_[i + 1] > start) Note("glyph offsets past the glyph table");
    if (end <= start) continue;
    TPDFTTglyfTable& glyph = glyphs_.emplace_back();
    glyphSlots_[i] = static_cast<uint32_t>(glyphs_.size());
    in.Seek(tableStart + start);
    const int16_t contours = in.S16BE();
    glyph.xMin = in.S16BE();
    glyph.yMin = in.S16BE();
    glyph.xMax = in.S16BE();
    glyph.yMax = in.S16BE();
    if (contours > 0) {
      glyph.numberOfContours = contours;
      ReadSimpleGlyph(in, tableStart + end, glyph);
    } else if (contours < 0) {
      ReadCompositeGlyph(in, tableStart + end, glyph);
    }
  }
}

void TPDFTrueTypeParser::ReadSimpleGlyph(TVellixByteReader& in, size_t end, TPDFTTglyfTable& glyph) {
  const auto available = [&] { return in.Position() < end ? end - in.Position() : 0; };
  if (static_cast<size_t>(glyph.numberOfContours) * 2 > available()) {
    glyph = TPDFTTglyfTable();
    Note("a glyph has more contours than data");
    return;
  }
  glyph.endPoints.resize(static_cast<size_t>(glyph.numberOfContours));
  for (uint16_t& point : glyph.endPoints) point = in.U16BE();
  in.Skip(in.U16BE());  // instructions
  const size_t count = size_t{glyph.endPoints.back()} + 1;
  if (totalPoints_ + count > kMaxTotalPoints) {
    glyph = TPDFTTglyfTable();
    Note("more glyph points than the limit");
    return;
  }
  totalPoints_ += count;
  glyph.flags.reserve(count);
  while (glyph.flags.size() < count) {
    const uint8_t flag = in.U8();
    size_t repeat = 1;
    if (flag & 0x08) repeat += in.U8();
    for (size_t r = 0; r < repeat && glyph.flags.size() < count; ++r) glyph.flags.push_back(flag);
  }
  glyph.points.resize(count);
  int32_t x = 0;
  for (size_t p = 0; p < count; ++p) {
    const uint8_t flag = glyph.flags[p];
    if (flag & 0x02) {
      const int32_t delta = in.U8();
      x = AddWrapped(x, flag & 0x10 ? delta : -delta);
    } else if (!(flag & 0x10)) {
      x = AddWrapped(x, in.S16BE());
    }
    glyph.points[p].x = x;
  }
  int32_t y = 0;
  for (size_t p = 0; p < count; ++p) {
    const uint8_t flag = glyph.flags[p];
    if (flag & 0x04) {
      const int32_t delta = in.U8();
      y = AddWrapped(y, flag & 0x20 ? delta : -delta);
    } else if (!(flag & 0x20)) {
      y = AddWrapped(y, in.S16BE());
    }
    glyph.points[p].y = y;
  }
}

void TPDFTrueTypeParser::ReadCompositeGlyph(TVellixByteReader& in, size_t end, TPDFTTglyfTable& glyph) {
  uint16_t flags = kTTMoreComponents;
  // Each component takes at least four bytes of the glyph, which bounds their number.
  while ((flags & kTTMoreComponents) && in.Position() + 4 <= end) {
    TPDFTTComponent component;
    flags = in.U16BE();
    component.flags = flags;
    component.glyphIndex = in.U16BE();
    if (flags & kTTArgsAreWords) {
      component.argument1 = in.S16BE();
      component.argument2 = in.S16BE();
    } else {
      component.argument1 = in.S8();
      component.argument2 = in.S8();
    }
    if (flags & kTTWeHaveAScale) {
      component.xScale = component.yScale = F2Dot14(in.U16BE());
    } else if (flags & kTTWeHaveAnXAndYScale) {
      component.xScale = F2Dot14(in.U16BE());
      component.yScale = F2Dot14(in.U16BE());
    } else if (flags & kTTWeHaveATwoByTwo) {
      component.xScale = F2Dot14(in.U16BE());
      component.scale01 = F2Dot14(in.U16BE());
      component.scale10 = F2Dot14(in.U16BE());
      component.yScale = F2Dot14(in.U16BE());
    }
    glyph.components.push_back(component);
  }
}

void TPDFTrueTypeParser::ReadPost(TVellixByteReader& in) {
  const TPDFTTDirectoryEntry* table = Table("post");
  if (!table) return;
  SeekTable(in, "post");
  const size_t tableEnd = table->offset < 0 ? 0 : static_cast<size_t>(table->offset) + table->length;
  const uint32_t format = in.U32BE();
  post_.format = Fixed(format);
  post_.italicAngle = Fixed(in.U32BE());
  post_.underlinePosition = in.S16BE();
  post_.underlineThickness = in.S16BE();
  post_.isFixedPitch = in.U32BE();
  in.Skip(16);  // memory usage fields
  names_.assign(maxpGlyphs_, std::string());
  if (format == kVersion1) {
    for (size_t i = 0; i < names_.size() && i < 258; ++i) names_[i] = kMacintoshGlyphNames[i];
  } else if (format == 0x00020000) {
    // The strings follow all the indexes the table declares, even those past the glyph count.
    std::vector<uint16_t> indexes(in.U16BE());
    for (uint16_t& index : indexes) index = in.U16BE();
    const size_t count = std::min(indexes.size(), names_.size());
    std::vector<std::string_view> strings;
    while (in.Position() < tableEnd && in.Remaining() > 0) strings.push_back(in.Bytes(in.U8()));
    for (size_t i = 0; i < count; ++i) {
      if (indexes[i] < 258)
        names_[i] = kMacintoshGlyphNames[indexes[i]];
      else if (size_t{indexes[i]} - 258 < strings.size())
        names_[i] = std::string(strings[indexes[i] - 258]);
    }
  } else if (format == kPostFormat25) {
    for (size_t i = 0; i < names_.size(); ++i) {
      const int64_t position = static_cast<int64_t>(i) + in.S8();
      if (position >= 1 && position <= 257) names_[i] = kMacintoshGlyphNames[position];
    }
  } else if (format == 0x00030000) {
    names_.clear();
  }
}

void TPDFTrueTypeParser::ReadCmap(TVellixByteReader& in) {
  const TPDFTTDirectoryEntry* table = Table("cmap");
  if (!table || table->offset < 0) return;
  const size_t start = static_cast<size_t>(table->offset);
  const size_t end = std::min<size_t>(in.Size(), start + table->length);
  in.Seek(start);
  cmapVersion_ = in.U16BE();
  // The records must lie inside the table.
  const size_t declared = in.U16BE();
  const size_t count = std::min<size_t>(declared, end > start + 4 ? (end - start - 4) / 8 : 0);
  if (count < declared) Note("the character maps claim more subtables than the table holds");
  encodings_.resize(count);
  for (TPDFTTEncodingRecord& record : encodings_) {
    record.platformID = in.U16BE();
    record.encodingID = in.U16BE();
    record.offset = in.U32BE();
  }
  for (TPDFTTEncodingRecord& record : encodings_) {
    in.Seek(start + record.offset);
    ReadCmapSubtable(in, in.Size(), record);
  }
}

void TPDFTrueTypeParser::ReadCmapSubtable(TVellixByteReader& in, size_t dataEnd, TPDFTTEncodingRecord& record) {
  const size_t subtableStart = in.Position();
  record.format = in.U16BE();
  if (record.format >= 8) {
    in.Skip(2);
    record.length = in.U32BE();
    in.Skip(4);
  } else {
    record.length = in.U16BE();
    in.Skip(2);
  }
  const size_t end = std::min(dataEnd, subtableStart + record.length);
  const auto add = [&](uint32_t code, uint32_t glyph) {
    record.codes.push_back(code);
    record.glyphs.push_back(static_cast<uint16_t>(glyph));
  };
  switch (record.format) {
    case 0:
      for (uint32_t code = 0; code < 256; ++code) add(code, in.U8());
      break;
    case 4: {
      const size_t segments = in.U16BE() / 2;
      in.Skip(6);
      std::vector<uint16_t> ends(segments), starts(segments), ranges(segments);
      std::vector<int16_t> deltas(segments);
      for (uint16_t& v : ends) v = in.U16BE();
      in.Skip(2);
      for (uint16_t& v : starts) v = in.U16BE();
      for (int16_t& v : deltas) v = in.S16BE();
      for (uint16_t& v : ranges) v = in.U16BE();
      std::vector<uint16_t> glyphArray(in.Position() < end ? (end - in.Position()) / 2 : 0);
      for (uint16_t& v : glyphArray) v = in.U16BE();
      for (size_t s = 0; s < segments; ++s) {
        if (ends[s] == 0xFFFF) continue;
        for (uint32_t code = starts[s]; code <= ends[s]; ++code) {
          // A hostile table can let segments cover all codes many times over.
          if (record.codes.size() >= kMaxCmapEntries16) return Note("a character map over its entry limit");
          uint32_t glyph = 0;
          if (ranges[s] == 0) {
            glyph = (code + static_cast<uint32_t>(deltas[s])) & 0xFFFF;
          } else {
            const int64_t index =
                ranges[s] / 2 + static_cast<int64_t>(code - starts[s]) - static_cast<int64_t>(segments - s);
            if (index >= 0 && static_cast<size_t>(index) < glyphArray.size()) {
              glyph = glyphArray[static_cast<size_t>(index)];
              if (glyph != 0) glyph = (glyph + static_cast<uint32_t>(deltas[s])) & 0xFFFF;
            }
          }
          add(code, glyph);
        }
      }
      break;
    }
    case 6: {
      const uint32_t first = in.U16BE();
      const uint32_t entries = in.U16BE();
      for (uint32_t i = 0; i < entries && in.Position() + 2 <= end; ++i) add(first + i, in.U16BE());
      break;
    }
    case 12: {
      const size_t declared = in.U32BE();
      const size_t groups = std::min<size_t>(declared, in.Position() < end ? (end - in.Position()) / 12 : 0);
      if (groups < declared) Note("a character map claims more groups than it holds");
      for (size_t g = 0; g < groups; ++g) {
        const uint32_t first = in.U32BE();
        const uint32_t last = in.U32BE();
        const uint32_t glyph = in.U32BE();
        if (first > last || last > 0x10FFFF) continue;
        for (uint32_t code = first; code <= last; ++code) {
          if (record.codes.size() >= kMaxCmapEntries32) return Note("a character map over its entry limit");
          const uint64_t target = uint64_t{glyph} + (code - first);
          if (target > 0xFFFF) break;
          add(code, static_cast<uint32_t>(target));
        }
      }
      break;
    }
    default:
      break;
  }
}

void TPDFTrueTypeParser::ReadHhea(TVellixByteReader& in) {
  if (!SeekTable(in, "hhea") || in.U32BE() != kVersion1) return;
  hhea_.ascender = Scaled(in.S16BE());
  hhea_.descender = Scaled(in.S16BE());
  hhea_.lineGap = Scaled(in.S16BE());
  hhea_.advanceWidthMax = Scaled(in.U16BE());
  hhea_.minLeftSideBearing = Scaled(in.S16BE());
  hhea_.minRightSideBearing = Scaled(in.S16BE());
  hhea_.xMaxExtent = Scaled(in.S16BE());
  hhea_.caretSlopeRise = in.S16BE();
  hhea_.caretSlopeRun = in.S16BE();
  hhea_.caretOffset = in.S16BE();
  in.Skip(10);  // reserved, metric data format
  hhea_.numberOfHMetrics = in.U16BE();
}

void TPDFTrueTypeParser::ReadHmtx(TVellixByteReader& in) {
  if (!SeekTable(in, "hmtx")) return;
  advances_.resize(hhea_.numberOfHMetrics);
  for (int32_t& advance : advances_) {
    advance = Scaled(in.U16BE());
    in.Skip(2);
  }
}

void TPDFTrueTypeParser::GetGlyph(int32_t index, TPDFTTglyfTable& glyph) const { glyph = Glyph(index); }

const TPDFTTglyfTable& TPDFTrueTypeParser::Glyph(int32_t index) const {
  const uint32_t slot = index >= 0 && index < GlyphCount() ? glyphSlots_[static_cast<size_t>(index)] : 0;
  return slot ? glyphs_[slot - 1] : kEmptyGlyph;
}

int32_t TPDFTrueTypeParser::FindEncoding(uint16_t platformID, uint16_t encodingID) const {
  for (size_t i = encodings_.size(); i-- > 0;)
    if (encodings_[i].platformID == platformID && encodings_[i].encodingID == encodingID)
      return static_cast<int32_t>(i);
  return -1;
}

void TPDFTrueTypeParser::GetEncoding(int32_t index, TPDFTTEncodingRecord& record) const { record = Encoding(index); }

const TPDFTTEncodingRecord& TPDFTrueTypeParser::Encoding(int32_t index) const {
  return index >= 0 && index < EncodingCount() ? encodings_[static_cast<size_t>(index)] : kEmptyEncoding;
}

const std::string& TPDFTrueTypeParser::GlyphName(int32_t index) const {
  return index >= 0 && index < GlyphNameCount() ? names_[static_cast<size_t>(index)] : kEmptyName;
}

int32_t TPDFTrueTypeParser::GlyphIndexByName(std::string_view name) const {
  for (size_t i = names_.size(); i-- > 0;)
    if (names_[i] == name) return static_cast<int32_t>(i);
  return -1;
}

int32_t TPDFTrueTypeParser::GetAdvance(int32_t glyph) const {
  if (advances_.empty()) return kNoMetricsAdvance;
  if (glyph < 0 || static_cast<size_t>(glyph) >= advances_.size()) return advances_.back();
  return advances_[static_cast<size_t>(glyph)];
}
