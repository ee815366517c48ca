#pragma once
// The records of a parsed TrueType or OpenType font.
#include <cstdint>
#include <string>
#include <vector>

struct TPDFTTDirectoryEntry {
  uint32_t tag = 0;
  std::string tagText;
  uint32_t checksum = 0;
  // From the start of the parsed data (the collection offset already subtracted).
  int64_t offset = 0;
  uint32_t length = 0;
};

struct TPDFTTPoint {
  int32_t x = 0;
  int32_t y = 0;
};

// Component flags of a composite glyph.
enum : uint16_t {
  kTTArgsAreWords = 0x0001,
  kTTArgsAreXYValues = 0x0002,
  kTTWeHaveAScale = 0x0008,
  kTTMoreComponents = 0x0020,
  kTTWeHaveAnXAndYScale = 0x0040,
  kTTWeHaveATwoByTwo = 0x0080,
  kTTScaledComponentOffset = 0x0800,
  kTTUnscaledComponentOffset = 0x1000,
};

struct TPDFTTComponent {
  uint16_t flags = 0;
  uint16_t glyphIndex = 0;
  int32_t argument1 = 0;
  int32_t argument2 = 0;
  double xScale = 1.0;
  double yScale = 1.0;
  double scale01 = 0.0;
  double scale10 = 0.0;
};

struct TPDFTTglyfTable {
  // At least 1 for a simple glyph; 0 for a composite or empty glyph.
  int32_t numberOfContours = 0;
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  std::vector<uint16_t> endPoints;
  std::vector<TPDFTTPoint> points;
  // One per point; bit 0 marks an on-curve point.
  std::vector<uint8_t> flags;
  std::vector<TPDFTTComponent> components;
};

struct TPDFTTEncodingRecord {
  uint16_t platformID = 0;
  uint16_t encodingID = 0;
  uint32_t offset = 0;
  uint16_t format = 0;
  uint32_t length = 0;
  // Parallel arrays: character code and its glyph.
  std::vector<uint32_t> codes;
  std::vector<uint16_t> glyphs;
};

struct TPDFTTHeadInfo {
  double version = 0;
  double fontRevision = 0;
  uint16_t flags = 0;
  uint16_t unitsPerEm = 2048;
  uint32_t created = 0;
  uint32_t modified = 0;
  int16_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
  uint16_t macStyle = 0;
  int16_t indexToLocFormat = 0;
  int16_t glyphDataFormat = 0;
};

// 'hhea' values; the first seven in 1/1000 em.
struct TPDFTThheaInfo {
  int32_t ascender = 0, descender = 0, lineGap = 0, advanceWidthMax = 0;
  int32_t minLeftSideBearing = 0, minRightSideBearing = 0, xMaxExtent = 0;
  int16_t caretSlopeRise = 0, caretSlopeRun = 0, caretOffset = 0;
  uint16_t numberOfHMetrics = 0;
};

struct TPDFTTpostInfo {
  double format = 0;
  double italicAngle = 0;
  int16_t underlinePosition = 0;
  int16_t underlineThickness = 0;
  uint32_t isFixedPitch = 0;
};

// The 258 standard Macintosh glyph names of the 'post' table, in their fixed order.
extern const char* const kMacintoshGlyphNames[258];
