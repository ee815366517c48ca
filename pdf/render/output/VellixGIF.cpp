/*
 * Turns a bitmap into GIF bytes in two steps: SetBitmap reduces it to palette indices and keeps
 * them, and Encode builds the file in memory from that copy. SaveToStream writes the result, so
 * SetBitmap has to be called first.
 */
#include "pdf/render/output/VellixGIF.h"

#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/output/TColorQuantizer.h"
#include "pdf/render/output/TGIFEncoder.h"

namespace {

// GIF numbers are stored low byte first: 300 becomes 0x2C, 0x01.
void Word(std::string& out, int32_t value) {
  out += char(value & 0xFF);
  out += char((value >> 8) & 0xFF);
}

}  // namespace

void TPDFGIFWriter::SetBitmap(const platform::Bitmap& Bitmap) {
  // Cleared before the empty test, so that an empty picture does not leave the previous one to be
  // encoded.
  quantized_ = platform::Bitmap();
  palette_.clear();
  if (Bitmap.Empty()) return;
  TColorQuantizer quantizer(256, 8);
  quantized_ = quantizer.Quantize(Bitmap.ConvertTo(platform::PixelFormat::Bgr24));
  palette_ = quantized_.Palette();
  // The colour table is declared with 256 entries, so a shorter palette is filled up with black.
  palette_.resize(256, platform::MakeArgb(255, 0, 0, 0));
}

std::string TPDFGIFWriter::Encode() const {
  const int32_t width = quantized_.Width();
  const int32_t height = quantized_.Height();
  if (quantized_.Empty() || width > 0xFFFF || height > 0xFFFF) return {};
  std::string out = "GIF87a";
  Word(out, width);
  Word(out, height);
  out += char(0x70);  // no global colour table, 8 bits of colour resolution
  out += '\0';        // background colour index
  out += '\0';        // pixel aspect ratio
  out += char(0x2C);
  Word(out, 0);
  Word(out, 0);
  Word(out, width);
  Word(out, height);
  out += char(0x87);  // local colour table of 256 entries, not interlaced
  for (uint32_t entry : palette_) {
    out += char(platform::RedOf(entry));
    out += char(platform::GreenOf(entry));
    out += char(platform::BlueOf(entry));
  }
  std::vector<uint8_t> indices(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = quantized_.Scanline(y);
    // Copied row by row to give the encoder one block without gaps between rows.
    std::copy(row, row + width, indices.begin() + ptrdiff_t(size_t(y) * size_t(width)));
  }
  TGIFEncoder encoder;
  encoder.Compress(out, 8, 255, indices.data(), false, height, width);
  out += ';';
  return out;
}

bool TPDFGIFWriter::SaveToStream(TVellixStream& Stream) const {
  const std::string bytes = Encode();
  return !bytes.empty() && Stream.WriteBytes(bytes);
}
