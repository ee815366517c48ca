#pragma once
// A small JBIG2 encoder for the decoder's tests: the MQ arithmetic coder, the integer and symbol-ID
// coding procedures, a bit writer over the standard Huffman tables, generic refinement coding and the
// text region coding procedure. Enough to write symbol dictionaries whose symbols are refinements or
// aggregates of others, and text regions that refine their instances, from bitmaps a test chooses.
// Only what the tests need: top-left reference corner, not transposed, OR combination.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

namespace jbig2test {

using Bytes = std::vector<uint8_t>;

// One byte a pixel, 1 = black; reads outside give 0, writes outside are dropped.
struct Bitmap {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;

  Bitmap() = default;
  Bitmap(int w, int h) : width(w), height(h), pixels(static_cast<size_t>(w) * static_cast<size_t>(h), 0) {}
  // Rows of '#' (black) and '.' (white), all of one length.
  static Bitmap FromRows(std::initializer_list<std::string> rows);
  int At(int x, int y) const {
    return x < 0 || y < 0 || x >= width || y >= height ? 0 : pixels[static_cast<size_t>(y) * width + x];
  }
  void Set(int x, int y, int v) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = v ? 1 : 0;
  }
  // Draws src with its top-left pixel at (x, y), OR-combined.
  void Or(const Bitmap& src, int x, int y);
  bool operator==(const Bitmap& o) const = default;
};

// A context table of the coder: (probability state index << 1) | MPS for each context.
using Stats = std::vector<uint8_t>;

// The MQ coder's encoding procedures (INITENC, ENCODE, RENORME, BYTEOUT, FLUSH); the data ends with
// the 0xFF 0xAC marker.
class MQEncoder {
 public:
  MQEncoder() = default;
  void Encode(Stats& stats, uint32_t context, int bit);
  Bytes Finish();

 private:
  void CodeLps(uint8_t& entry);
  void CodeMps(uint8_t& entry);
  void Renormalise();
  void ByteOut();
  uint32_t a_ = 0x8000;
  uint32_t c_ = 0;
  int ct_ = 12;
  Bytes out_;
};

// The integer coding procedure (one 512-entry table a procedure); nullopt codes out-of-band.
void EncodeInteger(MQEncoder& mq, Stats& table, std::optional<int32_t> value);
// The symbol-ID procedure with a table of 2^(codeLength + 1) entries.
void EncodeSymbolID(MQEncoder& mq, Stats& table, int codeLength, uint32_t id);
// Codes target as the generic refinement of reference placed at (dx, dy), typical prediction off.
void EncodeRefinement(MQEncoder& mq, Stats& stats, int templateId, const int atX[2], const int atY[2],
                      const Bitmap& target, const Bitmap& reference, int dx, int dy);

// Codes bitmap as a generic region with template 0 and its usual adaptive pixels (3, -1), (-3, -1),
// (2, -2), (-2, -2), typical prediction off; stats has 65536 entries.
void EncodeGenericTemplate0(MQEncoder& mq, Stats& stats, const Bitmap& bitmap);
// The same for a width x height picture whose row y `row` gives as one byte a pixel (large pictures
// need not be held whole).
void EncodeGenericTemplate0(MQEncoder& mq, Stats& stats, int width, int height,
                            const std::function<void(int y, uint8_t* pixels)>& row);

// Codes bitmap as a generic region with any template (0 to 3) and adaptive pixels (four for template
// 0, one for the others), typical prediction off; stats has 65536 entries.
void EncodeGeneric(MQEncoder& mq, Stats& stats, int templateId, const int atX[4], const int atY[4],
                   const Bitmap& bitmap);

// Bits most significant first; a value of a standard table (A to O) goes as its line's prefix and
// range bits.
class BitWriter {
 public:
  void Bits(uint32_t value, int count);
  void Align();
  void Append(const Bytes& bytes);  // aligns first
  void Value(char table, std::optional<int32_t> value);
  Bytes bytes;

 private:
  int used_ = 0;  // bits taken in the last byte, 0 when aligned
};

// Every integer context of a symbol dictionary or text region and its refinement contexts, with the
// coder that writes them (arithmetic) or the bit writer (Huffman).
struct Coder {
  explicit Coder(bool huffman, int symbolCodeLength, int refinementTemplate);
  bool huffman;
  BitWriter bits;
  MQEncoder mq;
  Stats iadh, iadw, iaex, iaai, iadt, iait, iafs, iads, iardx, iardy, iardw, iardh, iari, iaid, gr;
  // A value from table (Huffman) or with the integer procedure of stats (arithmetic).
  void Integer(char table, Stats& stats, std::optional<int32_t> value);
  // Refinement data: inline with the arithmetic coder, or with Huffman its size (table A) and then
  // its own byte-aligned arithmetic data.
  void Refinement(int templateId, const int atX[2], const int atY[2], const Bitmap& target, const Bitmap& reference,
                  int dx, int dy);
};

// A refined instance: the symbol grows by (rdw, rdh) into target and is offset by (rdx, rdy).
struct Refinement {
  int rdw = 0, rdh = 0, rdx = 0, rdy = 0;
  Bitmap target;
};

// An instance with its top-left pixel at (s, t).
struct Instance {
  uint32_t id = 0;
  int s = 0;
  int t = 0;
  std::optional<Refinement> refinement;
};

struct TextCoding {
  bool refine = false;
  int refinementTemplate = 0;
  int refinementAtX[2] = {-1, -1};
  int refinementAtY[2] = {-1, -1};
  int logStrips = 0;
  int dsOffset = 0;
  int symbolCodeLength = 0;
  char tableFS = 'F', tableDS = 'H', tableDT = 'K';
  char tableRDW = 'O', tableRDH = 'O', tableRDX = 'O', tableRDY = 'O', tableRSize = 'A';
  // Huffman symbol IDs: the code and its length for each ID; empty: symbolCodeLength-bit numbers.
  std::vector<std::pair<uint32_t, int>> idCodes;
  // The last strip ends with its out-of-band delta, as the standard has it (some encoders leave it out).
  bool endLastStrip = true;
};

// Writes the instances (in strip order: strip T = t rounded down to the strip size, non-decreasing,
// and by s within a strip) as the text region decoding procedure reads them.
void EncodeTextRegion(Coder& coder, const TextCoding& coding, const std::vector<const Bitmap*>& symbols,
                      const std::vector<Instance>& instances);

// The bitmap those instances make in a width x height region.
Bitmap DrawInstances(int width, int height, const std::vector<const Bitmap*>& symbols,
                     const std::vector<Instance>& instances);

// Segment framing: a header with short-form referred-to numbers and a one-byte page association.
Bytes Segment(uint32_t number, int type, const std::vector<uint32_t>& referred, const Bytes& data);
Bytes PageInformation(uint32_t width, uint32_t height);
void Put16(Bytes& b, uint32_t v);
void Put32(Bytes& b, uint32_t v);

// The smallest n with 2^n >= count.
int CodeLength(uint32_t count);

}  // namespace jbig2test
