#include "swf_builder.h"

#include <algorithm>
#include <utility>

namespace testswf {

namespace {

// SWF fields are packed most significant bit first and padded to whole bytes.
class BitWriter {
 public:
  void Put(uint32_t value, int bits) {
    for (int i = bits - 1; i >= 0; --i) {
      byte_ = static_cast<uint8_t>((byte_ << 1) | ((value >> i) & 1));
      if (++count_ == 8) Flush();
    }
  }
  void PutSigned(int32_t value, int bits) { Put(static_cast<uint32_t>(value) & ((1u << bits) - 1), bits); }
  std::string Bytes() {
    if (count_ > 0) {
      byte_ = static_cast<uint8_t>(byte_ << (8 - count_));
      Flush();
    }
    return out_;
  }

 private:
  void Flush() {
    out_.push_back(static_cast<char>(byte_));
    byte_ = 0;
    count_ = 0;
  }
  std::string out_;
  uint8_t byte_ = 0;
  int count_ = 0;
};

std::string U16(unsigned v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// A RECT in twips with 16 bits a field.
void Rect(BitWriter& w, int x0, int x1, int y0, int y1) {
  w.Put(16, 5);
  for (int v : {x0, x1, y0, y1}) w.PutSigned(v, 16);
}

std::string Tag(unsigned code, const std::string& data) {
  if (data.size() < 63) return U16((code << 6) | static_cast<unsigned>(data.size())) + data;
  return U16((code << 6) | 63) + U32(static_cast<uint32_t>(data.size())) + data;
}

// DefineShape (tag 2) of one rectangle filled with a colour, as character `id`.
std::string RectangleShape(unsigned id, Box Shape, uint8_t R, uint8_t G, uint8_t B) {
  const int x = Shape.x * 20, y = Shape.y * 20, w = Shape.w * 20, h = Shape.h * 20;
  BitWriter bounds;
  Rect(bounds, x, x + w, y, y + h);
  BitWriter records;
  records.Put(1, 4);  // fill index bits
  records.Put(0, 4);  // line index bits
  // A style change: the first fill style, a move to the top-left corner.
  records.Put(0b000101, 6);
  records.Put(16, 5);
  records.PutSigned(x, 16);
  records.PutSigned(y, 16);
  records.Put(1, 1);
  const std::pair<int, int> edges[] = {{w, 0}, {0, h}, {-w, 0}, {0, -h}};
  for (const auto& [dx, dy] : edges) {
    records.Put(0b11, 2);  // an edge, straight
    records.Put(16 - 2, 4);
    records.Put(1, 1);  // both deltas
    records.PutSigned(dx, 16);
    records.PutSigned(dy, 16);
  }
  records.Put(0, 6);  // end of the shape
  const std::string shape = U16(id) + bounds.Bytes() +
                            std::string{1, 0x00, static_cast<char>(R), static_cast<char>(G), static_cast<char>(B), 0} +
                            records.Bytes();
  return Tag(2, shape);
}

std::string Movie(int Width, int Height, int Frames, const std::string& tags) {
  const std::string body = Tag(69, std::string(4, '\0')) + Tag(9, std::string(3, '\xFF')) + tags + Tag(0, "");
  BitWriter stage;
  Rect(stage, 0, Width * 20, 0, Height * 20);
  const std::string rest = stage.Bytes() + U16(24 << 8) + U16(static_cast<unsigned>(Frames)) + body;
  return std::string("FWS\x0A", 4) + U32(static_cast<uint32_t>(8 + rest.size())) + rest;
}

}  // namespace

std::string RectangleMovie(int Width, int Height, Box Shape, uint8_t R, uint8_t G, uint8_t B) {
  return Movie(Width, Height, 1,
               RectangleShape(1, Shape, R, G, B) + Tag(26, std::string{0x02} + U16(1) + U16(1)) + Tag(1, ""));
}

std::string FramesMovie(int Width, int Height, const std::vector<Box>& Frames) {
  std::string tags;
  for (size_t k = 0; k < Frames.size(); ++k) {
    const unsigned id = static_cast<unsigned>(k + 1);
    // Each frame a colour of its own: red rising, blue falling.
    const uint8_t red = static_cast<uint8_t>(k * 255 / std::max<size_t>(1, Frames.size() - 1));
    tags += RectangleShape(id, Frames[k], red, 64, static_cast<uint8_t>(255 - red));
    if (k > 0) tags += Tag(28, U16(1));                                  // RemoveObject2 at depth 1
    tags += Tag(26, std::string{0x02} + U16(1) + U16(id)) + Tag(1, "");  // PlaceObject2, ShowFrame
  }
  return Movie(Width, Height, static_cast<int>(Frames.size()), tags);
}

}  // namespace testswf
