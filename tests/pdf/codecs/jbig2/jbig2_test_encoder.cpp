#include "jbig2_test_encoder.h"

#include <algorithm>
#include <stdexcept>

#include "pdf/codecs/jbig2/THuffmanDecoder.h"

namespace jbig2test {

namespace {

// The coder's probability estimation: Qe, next state after an MPS, after an LPS, and whether an LPS
// switches the MPS sense.
struct QeRow {
  uint16_t qe;
  uint8_t nmps, nlps, switchMps;
};
constexpr QeRow kQe[47] = {
    {0x5601, 1, 1, 1},   {0x3401, 2, 6, 0},   {0x1801, 3, 9, 0},   {0x0AC1, 4, 12, 0},  {0x0521, 5, 29, 0},
    {0x0221, 38, 33, 0}, {0x5601, 7, 6, 1},   {0x5401, 8, 14, 0},  {0x4801, 9, 14, 0},  {0x3801, 10, 14, 0},
    {0x3001, 11, 17, 0}, {0x2401, 12, 18, 0}, {0x1C01, 13, 20, 0}, {0x1601, 29, 21, 0}, {0x5601, 15, 14, 1},
    {0x5401, 16, 14, 0}, {0x5101, 17, 15, 0}, {0x4801, 18, 16, 0}, {0x3801, 19, 17, 0}, {0x3401, 20, 18, 0},
    {0x3001, 21, 19, 0}, {0x2801, 22, 19, 0}, {0x2401, 23, 20, 0}, {0x2201, 24, 21, 0}, {0x1C01, 25, 22, 0},
    {0x1801, 26, 23, 0}, {0x1601, 27, 24, 0}, {0x1401, 28, 25, 0}, {0x1201, 29, 26, 0}, {0x1101, 30, 27, 0},
    {0x0AC1, 31, 28, 0}, {0x09C1, 32, 29, 0}, {0x08A1, 33, 30, 0}, {0x0521, 34, 31, 0}, {0x0441, 35, 32, 0},
    {0x02A1, 36, 33, 0}, {0x0221, 37, 34, 0}, {0x0141, 38, 35, 0}, {0x0111, 39, 36, 0}, {0x0085, 40, 37, 0},
    {0x0049, 41, 38, 0}, {0x0025, 42, 39, 0}, {0x0015, 43, 40, 0}, {0x0009, 44, 41, 0}, {0x0005, 45, 42, 0},
    {0x0001, 45, 43, 0}, {0x5601, 46, 46, 0},
};

int FloorHalf(int v) { return v >= 0 ? v / 2 : -((-v + 1) / 2); }

int FloorDiv(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

}  // namespace

Bitmap Bitmap::FromRows(std::initializer_list<std::string> rows) {
  Bitmap b(rows.size() ? static_cast<int>(rows.begin()->size()) : 0, static_cast<int>(rows.size()));
  int y = 0;
  for (const std::string& row : rows) {
    if (static_cast<int>(row.size()) != b.width) throw std::invalid_argument("rows of different lengths");
    for (int x = 0; x < b.width; ++x) b.Set(x, y, row[static_cast<size_t>(x)] == '#');
    ++y;
  }
  return b;
}

void Bitmap::Or(const Bitmap& src, int x, int y) {
  for (int sy = 0; sy < src.height; ++sy)
    for (int sx = 0; sx < src.width; ++sx)
      if (src.At(sx, sy)) Set(x + sx, y + sy, 1);
}

void MQEncoder::Encode(Stats& stats, uint32_t context, int bit) {
  uint8_t& entry = stats.at(context);
  if (bit == (entry & 1))
    CodeMps(entry);
  else
    CodeLps(entry);
}

void MQEncoder::CodeMps(uint8_t& entry) {
  const QeRow& q = kQe[entry >> 1];
  a_ -= q.qe;
  if ((a_ & 0x8000) == 0) {
    if (a_ < q.qe)
      a_ = q.qe;
    else
      c_ += q.qe;
    entry = static_cast<uint8_t>((q.nmps << 1) | (entry & 1));
    Renormalise();
  } else {
    c_ += q.qe;
  }
}

void MQEncoder::CodeLps(uint8_t& entry) {
  const QeRow& q = kQe[entry >> 1];
  int mps = entry & 1;
  a_ -= q.qe;
  if (a_ < q.qe)
    c_ += q.qe;
  else
    a_ = q.qe;
  if (q.switchMps) mps = 1 - mps;
  entry = static_cast<uint8_t>((q.nlps << 1) | mps);
  Renormalise();
}

void MQEncoder::Renormalise() {
  do {
    a_ <<= 1;
    c_ <<= 1;
    if (--ct_ == 0) ByteOut();
  } while ((a_ & 0x8000) == 0);
}

void MQEncoder::ByteOut() {
  // The byte before the first one written is taken as 0, as INITENC leaves it.
  const int b = out_.empty() ? 0 : out_.back();
  if (b == 0xFF) {
    out_.push_back(static_cast<uint8_t>(c_ >> 20));
    c_ &= 0xFFFFF;
    ct_ = 7;
    return;
  }
  if (c_ >= 0x8000000) {
    if (out_.empty()) throw std::logic_error("carry before the first byte");
    ++out_.back();
    if (out_.back() == 0xFF) {
      c_ &= 0x7FFFFFF;
      out_.push_back(static_cast<uint8_t>(c_ >> 20));
      c_ &= 0xFFFFF;
      ct_ = 7;
      return;
    }
  }
  out_.push_back(static_cast<uint8_t>(c_ >> 19));
  c_ &= 0x7FFFF;
  ct_ = 8;
}

Bytes MQEncoder::Finish() {
  // SETBITS, then the two bytes that settle the code register, then the end marker.
  const uint32_t temp = c_ + a_;
  c_ |= 0xFFFF;
  if (c_ >= temp) c_ -= 0x8000;
  c_ <<= ct_;
  ByteOut();
  c_ <<= ct_;
  ByteOut();
  if (out_.empty() || out_.back() != 0xFF) out_.push_back(0xFF);
  out_.push_back(0xAC);
  return out_;
}

void EncodeInteger(MQEncoder& mq, Stats& table, std::optional<int32_t> value) {
  uint32_t prev = 1;
  auto bit = [&](int d) {
    mq.Encode(table, prev, d);
    prev = prev < 256 ? (prev << 1) | static_cast<uint32_t>(d) : (((prev << 1) | static_cast<uint32_t>(d)) & 511) | 256;
  };
  if (!value) {  // out-of-band: a negative zero
    for (int d : {1, 0, 0, 0}) bit(d);
    return;
  }
  const int64_t v = *value;
  const uint64_t magnitude = static_cast<uint64_t>(v < 0 ? -v : v);
  struct Range {
    int prefixOnes;
    int bits;
    uint64_t offset;
  };
  static constexpr Range kRanges[] = {{0, 2, 0}, {1, 4, 4}, {2, 6, 20}, {3, 8, 84}, {4, 12, 340}, {5, 32, 4436}};
  Range r = kRanges[5];
  for (const Range& candidate : kRanges)
    if (magnitude < candidate.offset + (uint64_t{1} << candidate.bits)) {
      r = candidate;
      break;
    }
  bit(v < 0 ? 1 : 0);
  for (int i = 0; i < r.prefixOnes; ++i) bit(1);
  if (r.prefixOnes < 5) bit(0);
  const uint64_t rest = magnitude - r.offset;
  for (int i = r.bits - 1; i >= 0; --i) bit(static_cast<int>((rest >> i) & 1));
}

void EncodeSymbolID(MQEncoder& mq, Stats& table, int codeLength, uint32_t id) {
  uint32_t prev = 1;
  for (int i = codeLength - 1; i >= 0; --i) {
    const int d = static_cast<int>((id >> i) & 1);
    mq.Encode(table, prev, d);
    prev = (prev << 1) | static_cast<uint32_t>(d);
  }
}

void EncodeRefinement(MQEncoder& mq, Stats& stats, int templateId, const int atX[2], const int atY[2],
                      const Bitmap& target, const Bitmap& reference, int dx, int dy) {
  for (int y = 0; y < target.height; ++y)
    for (int x = 0; x < target.width; ++x) {
      // The neighbourhood of the pixel in the bitmap being coded (pixels already coded) and of its
      // counterpart in the reference; any fixed order of the pixels makes a valid context.
      auto t = [&](int ox, int oy) { return static_cast<uint32_t>(target.At(x + ox, y + oy)); };
      auto r = [&](int ox, int oy) { return static_cast<uint32_t>(reference.At(x - dx + ox, y - dy + oy)); };
      std::vector<uint32_t> bits;
      if (templateId == 0)
        bits = {r(atX[1], atY[1]), r(1, 1),  r(0, 1),           r(-1, 1), r(1, 0),  r(0, 0), r(-1, 0),
                r(1, -1),          r(0, -1), t(atX[0], atY[0]), t(-1, 0), t(1, -1), t(0, -1)};
      else
        bits = {r(1, 1), r(0, 1), r(1, 0), r(0, 0), r(-1, 0), r(0, -1), t(-1, 0), t(1, -1), t(0, -1), t(-1, -1)};
      uint32_t context = 0;
      for (uint32_t b : bits) context = (context << 1) | b;
      mq.Encode(stats, context, target.At(x, y));
    }
}

void EncodeGenericTemplate0(MQEncoder& mq, Stats& stats, const Bitmap& bitmap) {
  EncodeGenericTemplate0(mq, stats, bitmap.width, bitmap.height, [&](int y, uint8_t* pixels) {
    std::copy_n(bitmap.pixels.begin() + static_cast<long>(y) * bitmap.width, bitmap.width, pixels);
  });
}

void EncodeGenericTemplate0(MQEncoder& mq, Stats& stats, int width, int height,
                            const std::function<void(int y, uint8_t* pixels)>& row) {
  // Rows padded by four columns each side, two rows above: every neighbour is a plain read.
  const int w = width, padded = w + 8;
  std::vector<uint8_t> rows(static_cast<size_t>(padded) * 3, 0);
  auto at = [&](int k) { return rows.data() + static_cast<size_t>(k % 3) * padded + 4; };
  std::vector<uint8_t> pixels(static_cast<size_t>(w));
  for (int y = 0; y < height; ++y) {
    uint8_t* line = at(y + 2);
    const uint8_t* up1 = at(y + 1);
    const uint8_t* up2 = at(y);
    std::fill(line - 4, line + w + 4, uint8_t{0});
    row(y, pixels.data());
    for (int x = 0; x < w; ++x) {
      const uint32_t context = static_cast<uint32_t>(up2[x - 1]) << 15 | up2[x] << 14 | up2[x + 1] << 13 |
                               up1[x - 2] << 12 | up1[x - 1] << 11 | up1[x] << 10 | up1[x + 1] << 9 | up1[x + 2] << 8 |
                               line[x - 4] << 7 | line[x - 3] << 6 | line[x - 2] << 5 | line[x - 1] << 4 |
                               up1[x + 3] << 3 | up1[x - 3] << 2 | up2[x + 2] << 1 | up2[x - 2];
      const int pixel = pixels[static_cast<size_t>(x)] ? 1 : 0;
      mq.Encode(stats, context, pixel);
      line[x] = static_cast<uint8_t>(pixel);
    }
  }
}

void EncodeGeneric(MQEncoder& mq, Stats& stats, int templateId, const int atX[4], const int atY[4],
                   const Bitmap& bitmap) {
  // Each template's fixed pixels as offsets from the coded one, in the order they enter the context;
  // the adaptive pixels follow.
  using Offsets = std::vector<std::pair<int, int>>;
  static const Offsets kFixed[4] = {
      {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}},
      {{-1, -2}, {0, -2}, {1, -2}, {2, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {2, -1}, {-3, 0}, {-2, 0}, {-1, 0}},
      {{-1, -2}, {0, -2}, {1, -2}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {-2, 0}, {-1, 0}},
      {{-3, -1}, {-2, -1}, {-1, -1}, {0, -1}, {1, -1}, {-4, 0}, {-3, 0}, {-2, 0}, {-1, 0}}};
  const Offsets& fixed = kFixed[templateId & 3];
  const int adaptive = (templateId & 3) == 0 ? 4 : 1;
  for (int y = 0; y < bitmap.height; ++y)
    for (int x = 0; x < bitmap.width; ++x) {
      uint32_t context = 0;
      for (const auto& [dx, dy] : fixed) context = context << 1 | static_cast<uint32_t>(bitmap.At(x + dx, y + dy));
      for (int k = 0; k < adaptive; ++k)
        context = context << 1 | static_cast<uint32_t>(bitmap.At(x + atX[k], y + atY[k]));
      mq.Encode(stats, context, bitmap.At(x, y));
    }
}

void BitWriter::Bits(uint32_t value, int count) {
  for (int i = count - 1; i >= 0; --i) {
    if (used_ == 0) bytes.push_back(0);
    if ((value >> i) & 1) bytes.back() = static_cast<uint8_t>(bytes.back() | (0x80 >> used_));
    used_ = (used_ + 1) & 7;
  }
}

void BitWriter::Align() { used_ = 0; }

void BitWriter::Append(const Bytes& data) {
  Align();
  bytes.insert(bytes.end(), data.begin(), data.end());
}

void BitWriter::Value(char table, std::optional<int32_t> value) {
  const THuffmanTable lines = THuffmanDecoder::StandardTable(table);
  for (const THuffmanLine& line : lines) {
    if (line.rangeLength == kHuffmanEnd) break;
    const int64_t low = line.rangeLow;
    if (!value) {
      if (line.rangeLength != kHuffmanOOB) continue;
      Bits(line.prefixCode, line.prefixLength);
      return;
    }
    const int64_t v = *value;
    if (line.rangeLength == kHuffmanOOB) continue;
    if (line.rangeLength == kHuffmanLower) {
      if (v >= low) continue;
      Bits(line.prefixCode, line.prefixLength);
      Bits(static_cast<uint32_t>(low - v), 32);
      return;
    }
    const bool upper = line.rangeLength == 32;
    if (v < low || (!upper && v >= low + (int64_t{1} << line.rangeLength))) continue;
    Bits(line.prefixCode, line.prefixLength);
    Bits(static_cast<uint32_t>(v - low), line.rangeLength);
    return;
  }
  throw std::invalid_argument(std::string("no line of table ") + table + " for the value");
}

Coder::Coder(bool huff, int symbolCodeLength, int refinementTemplate)
    : huffman(huff),
      iadh(512),
      iadw(512),
      iaex(512),
      iaai(512),
      iadt(512),
      iait(512),
      iafs(512),
      iads(512),
      iardx(512),
      iardy(512),
      iardw(512),
      iardh(512),
      iari(512),
      iaid(size_t{2} << symbolCodeLength),
      gr(size_t{1} << (refinementTemplate == 0 ? 13 : 10)) {}

void Coder::Integer(char table, Stats& stats, std::optional<int32_t> value) {
  if (huffman)
    bits.Value(table, value);
  else
    EncodeInteger(mq, stats, value);
}

void Coder::Refinement(int templateId, const int atX[2], const int atY[2], const Bitmap& target,
                       const Bitmap& reference, int dx, int dy) {
  if (!huffman) {
    EncodeRefinement(mq, gr, templateId, atX, atY, target, reference, dx, dy);
    return;
  }
  MQEncoder own;
  EncodeRefinement(own, gr, templateId, atX, atY, target, reference, dx, dy);
  const Bytes data = own.Finish();
  bits.Value('A', static_cast<int32_t>(data.size()));
  bits.Append(data);
}

void EncodeTextRegion(Coder& coder, const TextCoding& c, const std::vector<const Bitmap*>& symbols,
                      const std::vector<Instance>& instances) {
  const int strips = 1 << c.logStrips;
  // The first strip T starts one strip above 0: every strip's delta is then at least 1, as the
  // Huffman DT tables require.
  coder.Integer(c.tableDT, coder.iadt, 1);
  int stripT = -strips;
  int firstS = 0;
  size_t i = 0;
  while (i < instances.size()) {
    const int thisStrip = FloorDiv(instances[i].t, strips) * strips;
    coder.Integer(c.tableDT, coder.iadt, (thisStrip - stripT) / strips);
    stripT = thisStrip;
    int curS = 0;
    bool first = true;
    for (; i < instances.size() && FloorDiv(instances[i].t, strips) * strips == stripT; ++i) {
      const Instance& in = instances[i];
      if (first) {
        coder.Integer(c.tableFS, coder.iafs, in.s - firstS);
        firstS = in.s;
      } else {
        coder.Integer(c.tableDS, coder.iads, in.s - curS - c.dsOffset);
      }
      first = false;
      if (strips > 1) {
        if (coder.huffman)
          coder.bits.Bits(static_cast<uint32_t>(in.t - stripT), c.logStrips);
        else
          EncodeInteger(coder.mq, coder.iait, in.t - stripT);
      }
      if (!coder.huffman)
        EncodeSymbolID(coder.mq, coder.iaid, c.symbolCodeLength, in.id);
      else if (!c.idCodes.empty())
        coder.bits.Bits(c.idCodes.at(in.id).first, c.idCodes.at(in.id).second);
      else
        coder.bits.Bits(in.id, c.symbolCodeLength);
      const Bitmap& symbol = *symbols.at(in.id);
      int width = symbol.width;
      if (c.refine) {
        const int ri = in.refinement ? 1 : 0;
        if (coder.huffman)
          coder.bits.Bits(static_cast<uint32_t>(ri), 1);
        else
          EncodeInteger(coder.mq, coder.iari, ri);
      }
      if (in.refinement) {
        const Refinement& r = *in.refinement;
        if (!c.refine || r.target.width != symbol.width + r.rdw || r.target.height != symbol.height + r.rdh)
          throw std::invalid_argument("refinement target does not fit its symbol");
        coder.Integer(c.tableRDW, coder.iardw, r.rdw);
        coder.Integer(c.tableRDH, coder.iardh, r.rdh);
        coder.Integer(c.tableRDX, coder.iardx, r.rdx);
        coder.Integer(c.tableRDY, coder.iardy, r.rdy);
        coder.Refinement(c.refinementTemplate, c.refinementAtX, c.refinementAtY, r.target, symbol,
                         FloorHalf(r.rdw) + r.rdx, FloorHalf(r.rdh) + r.rdy);
        width = r.target.width;
      }
      curS = in.s + width - 1;
    }
    if (i < instances.size() || c.endLastStrip) coder.Integer(c.tableDS, coder.iads, std::nullopt);
  }
}

Bitmap DrawInstances(int width, int height, const std::vector<const Bitmap*>& symbols,
                     const std::vector<Instance>& instances) {
  Bitmap region(width, height);
  for (const Instance& in : instances)
    region.Or(in.refinement ? in.refinement->target : *symbols.at(in.id), in.s, in.t);
  return region;
}

void Put16(Bytes& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v >> 8));
  b.push_back(static_cast<uint8_t>(v));
}

void Put32(Bytes& b, uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
}

Bytes Segment(uint32_t number, int type, const std::vector<uint32_t>& referred, const Bytes& data) {
  if (number > 256 || referred.size() > 4) throw std::invalid_argument("only short segment headers");
  Bytes b;
  Put32(b, number);
  b.push_back(static_cast<uint8_t>(type));
  b.push_back(static_cast<uint8_t>(referred.size() << 5));
  for (uint32_t r : referred) b.push_back(static_cast<uint8_t>(r));
  b.push_back(1);  // page 1
  Put32(b, static_cast<uint32_t>(data.size()));
  b.insert(b.end(), data.begin(), data.end());
  return b;
}

Bytes PageInformation(uint32_t width, uint32_t height) {
  Bytes d;
  Put32(d, width);
  Put32(d, height);
  Put32(d, 0);
  Put32(d, 0);
  d.push_back(0);  // default pixel 0, combination OR
  Put16(d, 0);     // not striped
  return d;
}

int CodeLength(uint32_t count) {
  int n = 0;
  while ((uint64_t{1} << n) < count) ++n;
  return n;
}

}  // namespace jbig2test
