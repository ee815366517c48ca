#pragma once
// What the font tests share: the repository's fontconfig file (so results do not depend on the fonts
// of the machine), the installed font files they read, and a writer of small TrueType fonts.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "test_env.h"

namespace fonttest {

// Points fontconfig at the repository's configuration; call before the first font look-up.
inline void UseTestFontConfig() {
  setenv("FONTCONFIG_FILE", TL_SOURCE_DIR "/tests/fixtures/fonts/fonts.conf", 1);
  setenv("XDG_CACHE_HOME", TL_BINARY_DIR "/tests", 1);
}

inline const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const char* kLiberationSerif = "/usr/share/fonts/truetype/liberation/LiberationSerif-Regular.ttf";
inline const char* kUrwAfmDir = "/usr/share/fonts/type1/urw-base35/";
inline const char* kCMapDir = "/usr/share/poppler/cMap/Adobe-Japan1/";

// The three parts of a Type 1 font file as a FontFile stream holds them: the cleartext through
// "eexec" and its line end, the binary part, and the trailer from its zeros on.
struct Type1Parts {
  std::string cleartext;
  std::string encrypted;
  std::string trailing;
};
inline Type1Parts SplitType1File(const std::string& data) {
  size_t l1 = data.find("eexec");
  if (l1 == std::string::npos) return {data, "", ""};
  l1 += 5;
  while (l1 < data.size() && (data[l1] == '\r' || data[l1] == '\n')) ++l1;
  size_t trailer = data.find(std::string(64, '0'), l1);
  if (trailer == std::string::npos) trailer = data.size();
  while (trailer > l1 && (data[trailer - 1] == '\r' || data[trailer - 1] == '\n')) --trailer;
  return {data.substr(0, l1), data.substr(l1, trailer - l1), data.substr(trailer)};
}

// Big-endian writers.
inline void U8(std::string& s, uint32_t v) { s.push_back(static_cast<char>(v & 0xFF)); }
inline void U16(std::string& s, uint32_t v) {
  U8(s, v >> 8);
  U8(s, v);
}
inline void U32(std::string& s, uint32_t v) {
  U16(s, v >> 16);
  U16(s, v);
}

struct Pt {
  int x;
  int y;
  bool on;
};

// A simple glyph: contours given by their end points; coordinates written as 16-bit deltas.
inline std::string SimpleGlyph(const std::vector<uint16_t>& endPoints, const std::vector<Pt>& points) {
  std::string g;
  U16(g, static_cast<uint32_t>(endPoints.size()));
  for (int i = 0; i < 4; ++i) U16(g, 0);  // bounding box (not read for drawing)
  for (uint16_t e : endPoints) U16(g, e);
  U16(g, 0);  // no instructions
  for (const Pt& p : points) U8(g, p.on ? 1 : 0);
  int last = 0;
  for (const Pt& p : points) {
    U16(g, static_cast<uint16_t>(p.x - last));
    last = p.x;
  }
  last = 0;
  for (const Pt& p : points) {
    U16(g, static_cast<uint16_t>(p.y - last));
    last = p.y;
  }
  return g;
}

struct Component {
  uint16_t glyph;
  int dx = 0;
  int dy = 0;
  uint16_t flags = 0x0002 | 0x0001;   // offsets as 16-bit x/y values
  std::vector<uint16_t> scales = {};  // F2Dot14 words as the flags require
};

inline std::string CompositeGlyph(const std::vector<Component>& components) {
  std::string g;
  U16(g, 0xFFFF);
  for (int i = 0; i < 4; ++i) U16(g, 0);
  for (size_t i = 0; i < components.size(); ++i) {
    const Component& c = components[i];
    U16(g, c.flags | (i + 1 < components.size() ? 0x0020 : 0));
    U16(g, c.glyph);
    U16(g, static_cast<uint16_t>(c.dx));
    U16(g, static_cast<uint16_t>(c.dy));
    for (uint16_t s : c.scales) U16(g, s);
  }
  return g;
}

struct CmapSubtable {
  uint16_t platform;
  uint16_t encoding;
  std::string data;
};

inline std::string CmapTable(const std::vector<CmapSubtable>& subtables) {
  std::string t;
  U16(t, 0);
  U16(t, static_cast<uint32_t>(subtables.size()));
  uint32_t offset = 4 + 8 * static_cast<uint32_t>(subtables.size());
  for (const auto& s : subtables) {
    U16(t, s.platform);
    U16(t, s.encoding);
    U32(t, offset);
    offset += static_cast<uint32_t>(s.data.size());
  }
  for (const auto& s : subtables) t += s.data;
  return t;
}

struct Segment {
  uint16_t start;
  uint16_t end;
  int16_t delta;
  uint16_t rangeOffset = 0;
};

// A format 4 subtable; the closing 0xFFFF segment is added.
inline std::string CmapFormat4(std::vector<Segment> segments, const std::vector<uint16_t>& glyphArray = {}) {
  segments.push_back({0xFFFF, 0xFFFF, 1, 0});
  const uint32_t n = static_cast<uint32_t>(segments.size());
  std::string body;
  U16(body, n * 2);
  U16(body, 0);
  U16(body, 0);
  U16(body, 0);
  for (const auto& s : segments) U16(body, s.end);
  U16(body, 0);
  for (const auto& s : segments) U16(body, s.start);
  for (const auto& s : segments) U16(body, static_cast<uint16_t>(s.delta));
  for (const auto& s : segments) U16(body, s.rangeOffset);
  for (uint16_t g : glyphArray) U16(body, g);
  std::string t;
  U16(t, 4);
  U16(t, static_cast<uint32_t>(body.size() + 6));
  U16(t, 0);
  return t + body;
}

// A font of the given glyphs; 'loca' in the long format. Extra tables replace or add to the defaults.
struct FontBuilder {
  uint16_t unitsPerEm = 1000;
  std::vector<std::string> glyphs;
  std::vector<uint16_t> advances;
  std::map<std::string, std::string> tables;

  std::string Build() const {
    std::map<std::string, std::string> t = tables;
    std::string glyf, loca;
    for (const std::string& g : glyphs) {
      U32(loca, static_cast<uint32_t>(glyf.size()));
      glyf += g;
      while (glyf.size() % 4) glyf.push_back('\0');
    }
    U32(loca, static_cast<uint32_t>(glyf.size()));
    std::string head;
    U32(head, 0x00010000);
    U32(head, 0x00010000);
    U32(head, 0);
    U32(head, 0x5F0F3CF5);
    U16(head, 0);
    U16(head, unitsPerEm);
    for (int i = 0; i < 4; ++i) U32(head, 0);
    for (int i = 0; i < 4; ++i) U16(head, 0);
    U16(head, 0);
    U16(head, 8);
    U16(head, 2);
    U16(head, 1);  // long 'loca'
    U16(head, 0);
    std::string maxp;
    U32(maxp, 0x00005000);
    U16(maxp, static_cast<uint32_t>(glyphs.size()));
    std::string hhea;
    U32(hhea, 0x00010000);
    for (int i = 0; i < 15; ++i) U16(hhea, 0);
    U16(hhea, static_cast<uint32_t>(advances.size()));
    std::string hmtx;
    for (uint16_t a : advances) {
      U16(hmtx, a);
      U16(hmtx, 0);
    }
    t.emplace("head", head);
    t.emplace("maxp", maxp);
    t.emplace("loca", loca);
    t.emplace("glyf", glyf);
    t.emplace("hhea", hhea);
    t.emplace("hmtx", hmtx);
    std::string font;
    U32(font, 0x00010000);
    U16(font, static_cast<uint32_t>(t.size()));
    U16(font, 0);
    U16(font, 0);
    U16(font, 0);
    uint32_t offset = 12 + 16 * static_cast<uint32_t>(t.size());
    std::string data;
    for (const auto& [tag, bytes] : t) {
      font += tag;
      U32(font, 0);
      U32(font, offset + static_cast<uint32_t>(data.size()));
      U32(font, static_cast<uint32_t>(bytes.size()));
      data += bytes;
      while (data.size() % 4) data.push_back('\0');
    }
    return font + data;
  }
};

}  // namespace fonttest
