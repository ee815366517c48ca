// Drawing a decoded image: the picture's drawable form (a masked picture becomes an RGBA PNG), the
// stencil's palette set to the fill colour on a copy for each draw, and the kept data the renderer reads.
#include <algorithm>
#include <exception>

#include "pdf/core/facade/TPNGReader.h"
#include "pdf/core/facade/TPNGWriter.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/resample.h"

namespace {

void PutBigEndian(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

uint32_t GetBigEndian(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}

// The CRC of the chunk whose data starts at `dataAt` and holds `length` bytes, written after it.
void FixChunkCrc(std::string& png, size_t dataAt, size_t length) {
  PutBigEndian(png, dataAt + length, PNGCRC32(std::string_view(png).substr(dataAt - 4, length + 4)));
}

bool StartsFlipped(const std::string& decodeText) { return decodeText.rfind("[ 1 0", 0) == 0; }

}  // namespace

bool TPDFImageDecoder::MakeKeptStream() {
  if (work_.Empty()) return false;
  if (!mask_.Empty() && (maskKind_ == mkSoft || maskKind_ == mkExplicit)) {
    // Picture and mask are brought to the larger width and the larger height before they merge.
    const int w = std::max(work_.Width(), mask_.Width());
    const int h = std::max(work_.Height(), mask_.Height());
    if (work_.Width() != w || work_.Height() != h)
      work_ =
          platform::Resample(work_, w, h, platform::Interpolation::Bilinear).ConvertTo(platform::PixelFormat::Bgr24);
    if (mask_.Width() != w || mask_.Height() != h)
      mask_ =
          platform::Resample(mask_, w, h, platform::Interpolation::Bilinear).ConvertTo(platform::PixelFormat::Bgr24);
    TPNGWriter writer(work_);
    writer.SetAlphaMask(&mask_, StartsFlipped(maskDecodeText_));
    TVellixMemoryStream stream;
    if (!writer.SaveToStream(stream)) return false;
    kept_ = stream.DataString();
    return true;
  }
  kept_ = platform::EncodeImage(work_, platform::ImageFormat::Bmp);
  return true;
}

bool SetStencilPalette(std::string& png, TColor color) {
  TPNGReader reader;
  reader.chunkScanOnly = 1;
  {
    TVellixMemoryStream stream(png);
    reader.LoadFromStream(stream);
  }
  if (reader.paletteEntries != 2 || reader.palettePosition <= 8) return false;
  const size_t plte = size_t(reader.palettePosition);
  if (plte + 10 > png.size()) return false;
  std::string patched = png;
  const bool firstBlack = patched[plte] == 0 && patched[plte + 1] == 0 && patched[plte + 2] == 0;
  const size_t entry = plte + (firstBlack ? 3 : 0);
  patched[entry] = char(color & 0xFF);
  patched[entry + 1] = char((color >> 8) & 0xFF);
  patched[entry + 2] = char((color >> 16) & 0xFF);
  FixChunkCrc(patched, plte, 6);

  std::string trns(14, '\0');
  PutBigEndian(trns, 0, 2);
  trns.replace(4, 4, "tRNS");
  trns[8] = char(firstBlack ? 0x00 : 0xFF);
  trns[9] = char(firstBlack ? 0xFF : 0x00);
  FixChunkCrc(trns, 8, 2);
  if (reader.transparencyPosition > 8) {
    const size_t at = size_t(reader.transparencyPosition);
    if (at + 12 > patched.size()) return false;
    const size_t oldLength = GetBigEndian(patched, at);
    if (at + 12 + oldLength > patched.size()) return false;
    patched.replace(at, 12 + oldLength, trns);
  } else {
    if (reader.firstDataPosition <= 8 || size_t(reader.firstDataPosition) > patched.size()) return false;
    patched.insert(size_t(reader.firstDataPosition), trns);
  }
  png = std::move(patched);
  return true;
}

bool TPDFImageDecoder::DrawToCanvas(TPDFPinxel& Canvas, const TPDFMatrix& Matrix, TColor FillColor) {
  if (!decoded_) return false;
  try {
    const TPDFPoint p1 = TransformPoint(Matrix, {0, 1});
    const TPDFPoint p2 = TransformPoint(Matrix, {1, 1});
    const TPDFPoint p3 = TransformPoint(Matrix, {0, 0});
    if (kept_.empty() && !MakeKeptStream()) return false;
    if (maskKind_ == mkStencil) {
      // The kept form stays as it is: each draw colours a copy.
      std::string painted = kept_;
      if (!SetStencilPalette(painted, FillColor)) {
        error_ = "the image mask has no two-colour palette";
        return false;
      }
      const bool drawn = Canvas.DrawImageStreamPoints(painted, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
      if (!drawn) error_ = Canvas.LastError();
      return drawn;
    }
    const bool drawn = Canvas.DrawImageStreamPoints(kept_, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    if (!drawn) error_ = Canvas.LastError();
    return drawn;
  } catch (const std::exception& e) {
    error_ = std::string("the image could not be drawn: ") + e.what();
    return false;
  }
}

int64_t TPDFImageDecoder::GetDataSize() const {
  // Everything the decoder holds, so that an image cache that adds these up sees what it keeps.
  return int64_t(kept_.size() + work_.DataSize() + mask_.DataSize());
}

void TPDFImageDecoder::GetDataString(std::string& Data) const {
  if (!kept_.empty()) {
    Data = kept_;
    return;
  }
  Data.clear();
  if (!work_.Empty()) Data = platform::EncodeImage(work_, platform::ImageFormat::Bmp);
}
