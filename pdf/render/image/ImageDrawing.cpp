// Drawing a decoded image: the picture's drawable form (a masked picture becomes an RGBA PNG), the
// stencil's palette set to the fill colour on a copy for each draw, and the kept data the renderer reads.
#include <algorithm>
#include <bit>
#include <cmath>
#include <exception>
#include <optional>
#include <tuple>
#include <vector>

#include "pdf/core/facade/TPNGReader.h"
#include "pdf/core/facade/TPNGWriter.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/graphics/TPDFPinxel.h"
#include "pdf/render/image/ImageReduction.h"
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

// Whether an encoded picture holds one bit a pixel (a PNG of one-bit grey or palette, a one-bit BMP),
// read from its header alone.
bool OneBitForm(std::string_view encoded) {
  if (encoded.size() > 26 && encoded.substr(0, 8) == "\x89PNG\r\n\x1a\n" && encoded.substr(12, 4) == "IHDR")
    return encoded[24] == 1 && (encoded[25] == 0 || encoded[25] == 3);
  if (encoded.size() > 30 && encoded.substr(0, 2) == "BM") return encoded[28] == 1 && encoded[29] == 0;
  return false;
}

}  // namespace

// One-bit pictures and stencils are drawn from their bits as coverage: a full page scan widened to
// 32-bit colour took hundreds of megabytes and was shrunk without filtering.
struct TKeptPicture {
  CairoSurface surface;
  int64_t bytes = 0;
};

struct TOneBitPicture {
  // The rows in Cairo's A1 layout, bit 1 the ink, or for a stencil reduced to its drawn size the A8
  // coverage; `surface` draws from this memory.
  platform::Bitmap bits;
  CairoSurface surface;
  TColor ink = 0;
  TColor paper = 0;
};

namespace {

TColor ToColor(uint32_t argb) {
  return RGBColor(platform::RedOf(argb), platform::GreenOf(argb), platform::BlueOf(argb));
}

// The kept form as one-bit coverage, or null when it is not a two-colour picture of one bit a pixel.
// For a stencil the ink is the palette's non-black entry (the one the fill colour paints).
std::shared_ptr<TOneBitPicture> MakeOneBitPicture(const std::string& kept, bool stencil) {
  if (!OneBitForm(kept)) return nullptr;
  auto picture = std::make_shared<TOneBitPicture>();
  try {
    picture->bits = platform::DecodeImage(kept);
  } catch (const std::exception&) {
    return nullptr;
  }
  platform::Bitmap& bits = picture->bits;
  if (bits.Format() != platform::PixelFormat::Mono1 || bits.Palette().size() != 2 || bits.Empty()) return nullptr;
  const uint32_t first = bits.Palette()[0], second = bits.Palette()[1];
  bool invert = false;
  if (stencil) {
    invert = (first & 0xFFFFFFu) != 0;
  } else {
    if (platform::AlphaOf(first) != 255 || platform::AlphaOf(second) != 255) return nullptr;
    picture->paper = ToColor(first);
    picture->ink = ToColor(second);
  }
  const int width = bits.Width(), height = bits.Height();
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A1, width);
  if (stride <= 0 || size_t(stride) != bits.Stride()) return nullptr;
  // Our rows keep the first pixel in the top bit; Cairo's A1 keeps it in the lowest bit of a word on a
  // little-endian machine.
  uint8_t table[256];
  for (int v = 0; v < 256; ++v) {
    int b = v;
    if constexpr (std::endian::native == std::endian::little) {
      b = 0;
      for (int i = 0; i < 8; ++i)
        if (v & (1 << i)) b |= 0x80 >> i;
    }
    table[v] = uint8_t(invert ? ~b : b);
  }
  uint8_t* data = bits.Data();
  for (size_t i = 0, n = bits.DataSize(); i < n; ++i) data[i] = table[data[i]];
  picture->surface.reset(cairo_image_surface_create_for_data(data, CAIRO_FORMAT_A1, width, height, stride));
  if (cairo_surface_status(picture->surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  return picture;
}

}  // namespace

void TPDFImageDecoder::MakeCoverage() {
  oneBitTried_ = true;
  // Drawing takes the coverage as it is; the kept form is made when an output asks for it.
  auto picture = std::make_shared<TOneBitPicture>();
  picture->bits = std::move(work_);
  work_ = platform::Bitmap();
  platform::Bitmap& bits = picture->bits;
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, bits.Width());
  if (stride > 0 && size_t(stride) == bits.Stride())
    picture->surface.reset(
        cairo_image_surface_create_for_data(bits.Data(), CAIRO_FORMAT_A8, bits.Width(), bits.Height(), stride));
  if (!picture->surface || cairo_surface_status(picture->surface.get()) != CAIRO_STATUS_SUCCESS) {
    kept_ = platform::EncodeImage(bits, platform::ImageFormat::Png);
    return;
  }
  oneBit_ = std::move(picture);
}

bool TPDFImageDecoder::ReduceWithSoftMask(std::string& data) {
  if (oversized_ || maskKind_ != mkSoft || !matte_.empty() || bitsPerComponent_ != 8 || colorSpace_ == "Indexed")
    return false;
  if (mask_.Format() != platform::PixelFormat::Bgr24 || mask_.Width() != width_ || mask_.Height() != height_)
    return false;
  const int fx = imagereduction::FactorFor(width_, DrawnSize.across);
  const int fy = imagereduction::FactorFor(height_, DrawnSize.down);
  const int n = ComponentCount();
  const size_t w = size_t(width_), h = size_t(height_), inRow = w * size_t(n);
  if ((fx < 2 && fy < 2) || n <= 0 || data.size() < inRow * h) return false;
  const size_t rw = (w + size_t(fx) - 1) / size_t(fx), rh = (h + size_t(fy) - 1) / size_t(fy);
  const bool flipped = StartsFlipped(maskDecodeText_);
  // Each block's colour is the mean of its samples weighted by their alpha, so that what the mask hides
  // does not bleed into what it shows; its alpha is the plain mean.
  platform::Bitmap alpha(int(rw), int(rh), platform::PixelFormat::Bgr24);
  std::string out(rw * rh * size_t(n), '\0');
  std::vector<uint64_t> weighted(rw * size_t(n)), plain(rw * size_t(n)), alphaSum(rw), count(rw);
  const auto* bytes = reinterpret_cast<const uint8_t*>(data.data());
  for (size_t ry = 0; ry < rh; ++ry) {
    std::fill(weighted.begin(), weighted.end(), 0);
    std::fill(plain.begin(), plain.end(), 0);
    std::fill(alphaSum.begin(), alphaSum.end(), 0);
    std::fill(count.begin(), count.end(), 0);
    for (size_t y = ry * size_t(fy); y < std::min(h, (ry + 1) * size_t(fy)); ++y) {
      const uint8_t* row = bytes + y * inRow;
      const uint8_t* m = mask_.Scanline(int(y));
      for (size_t x = 0; x < w; ++x) {
        const uint32_t a = flipped ? 255u - m[3 * x] : m[3 * x];
        const size_t bx = x / size_t(fx);
        alphaSum[bx] += a;
        ++count[bx];
        for (size_t k = 0; k < size_t(n); ++k) {
          weighted[bx * size_t(n) + k] += uint64_t(row[x * size_t(n) + k]) * a;
          plain[bx * size_t(n) + k] += row[x * size_t(n) + k];
        }
      }
    }
    uint8_t* target = reinterpret_cast<uint8_t*>(out.data()) + ry * rw * size_t(n);
    uint8_t* alphaRow = alpha.Scanline(int(ry));
    for (size_t bx = 0; bx < rw; ++bx) {
      for (size_t k = 0; k < size_t(n); ++k)
        target[bx * size_t(n) + k] =
            uint8_t(alphaSum[bx] ? (weighted[bx * size_t(n) + k] + alphaSum[bx] / 2) / alphaSum[bx]
                                 : (plain[bx * size_t(n) + k] + count[bx] / 2) / count[bx]);
      const uint8_t a = uint8_t((alphaSum[bx] + count[bx] / 2) / count[bx]);
      alphaRow[3 * bx] = alphaRow[3 * bx + 1] = alphaRow[3 * bx + 2] = flipped ? uint8_t(255 - a) : a;
    }
  }
  data = std::move(out);
  mask_ = std::move(alpha);
  width_ = int(rw);
  height_ = int(rh);
  reduced_ = true;
  return true;
}

bool TPDFImageDecoder::Masked() const { return !mask_.Empty() && (maskKind_ == mkSoft || maskKind_ == mkExplicit); }

std::pair<int, int> TPDFImageDecoder::MergedSize(int pictureWidth, int pictureHeight, int maskWidth, int maskHeight,
                                                 const TDrawnSize& drawn) {
  double w = std::max(pictureWidth, maskWidth), h = std::max(pictureHeight, maskHeight);
  // No more samples than a picture reduced for its drawn size keeps, and never fewer than the smaller
  // of the two has.
  const auto needed = [](double side, double pixels, int smaller) {
    const int factor = imagereduction::FactorFor(int(side), pixels);
    return std::max(std::ceil(side / factor), double(smaller));
  };
  w = needed(w, drawn.across, std::min(pictureWidth, maskWidth));
  h = needed(h, drawn.down, std::min(pictureHeight, maskHeight));
  if (w * h > kMaxMergedPixels) {
    const double f = std::sqrt(kMaxMergedPixels / (w * h));
    w = std::max(1.0, std::floor(w * f));
    h = std::max(1.0, std::floor(h * f));
  }
  return {int(w), int(h)};
}

void TPDFImageDecoder::FitMaskToPicture() {
  if (maskFitted_) return;
  maskFitted_ = true;
  // Picture and mask of different sizes meet at the size the drawing needs (a small picture with a huge
  // mask is not blown up to the mask's size).
  int w = work_.Width(), h = work_.Height();
  if (mask_.Width() != w || mask_.Height() != h) {
    std::tie(w, h) = MergedSize(work_.Width(), work_.Height(), mask_.Width(), mask_.Height(), DrawnSize);
    if (w < std::max(work_.Width(), mask_.Width()) || h < std::max(work_.Height(), mask_.Height())) reduced_ = true;
  }
  // Samples spread over more pixels keep their edges, as a picture drawn large shows its samples;
  // reduced, they are averaged.
  const auto resampled = [w, h](const platform::Bitmap& from) {
    const bool enlarged = from.Width() <= w && from.Height() <= h;
    return platform::Resample(from, w, h,
                              enlarged ? platform::Interpolation::Nearest : platform::Interpolation::Bilinear)
        .ConvertTo(platform::PixelFormat::Bgr24);
  };
  if (work_.Width() != w || work_.Height() != h) work_ = resampled(work_);
  if (mask_.Width() != w || mask_.Height() != h) mask_ = resampled(mask_);
  if (maskKind_ == mkSoft && !matte_.empty()) RemoveMatte();
}

std::string TPDFImageDecoder::MergedPng() const {
  TPNGWriter writer(work_);
  writer.SetFastCompression(true);
  writer.SetAlphaMask(&mask_, StartsFlipped(maskDecodeText_));
  TVellixMemoryStream stream;
  if (!writer.SaveToStream(stream)) return {};
  return stream.DataString();
}

const std::string& TPDFImageDecoder::KeptStream() const {
  // A masked picture is drawn without an encoded form: it is made when an output asks for it.
  if (kept_.empty() && maskFitted_ && Masked() && !work_.Empty()) kept_ = MergedPng();
  // So is a reduced stencil's coverage.
  if (kept_.empty() && oneBit_ && oneBit_->bits.Format() == platform::PixelFormat::Indexed8)
    kept_ = platform::EncodeImage(oneBit_->bits, platform::ImageFormat::Png);
  return kept_;
}

bool TPDFImageDecoder::MakeKeptStream() {
  if (work_.Empty()) return false;
  if (Masked()) {
    FitMaskToPicture();
    kept_ = MergedPng();
    return !kept_.empty();
  }
  kept_ = platform::EncodeImage(work_, platform::ImageFormat::Bmp);
  return true;
}

void TPDFImageDecoder::RemoveMatte() {
  // The Matte colour as the picture's samples became: grey, RGB or CMYK (other spaces keep their colours).
  double rgb[3];
  if (colorSpace_ == "DeviceGray" && matte_.size() == 1) {
    rgb[0] = rgb[1] = rgb[2] = matte_[0];
  } else if (colorSpace_ == "DeviceRGB" && matte_.size() == 3) {
    std::copy(matte_.begin(), matte_.end(), rgb);
  } else if (colorSpace_ == "DeviceCMYK" && matte_.size() == 4) {
    Manager().CMYKToRGB(matte_.data(), rgb);
  } else {
    return;
  }
  if (work_.Format() != platform::PixelFormat::Bgr24) work_ = work_.ConvertTo(platform::PixelFormat::Bgr24);
  const platform::Bitmap alpha =
      mask_.Format() == platform::PixelFormat::Bgr24 ? mask_ : mask_.ConvertTo(platform::PixelFormat::Bgr24);
  const bool flipped = StartsFlipped(maskDecodeText_);
  int m[3];
  for (int c = 0; c < 3; ++c) m[c] = int(std::lround(std::clamp(rgb[c], 0.0, 1.0) * 255));
  for (int y = 0; y < work_.Height(); ++y) {
    uint8_t* px = work_.Scanline(y);
    const uint8_t* a = alpha.Scanline(y);
    for (int x = 0; x < work_.Width(); ++x, px += 3) {
      const int coverage = flipped ? 255 - a[3 * x] : a[3 * x];
      if (coverage == 0 || coverage == 255) continue;
      // c = m + (c' - m) / a; pixels are blue, green, red.
      for (int c = 0; c < 3; ++c) {
        const int matte = m[2 - c];
        px[c] = uint8_t(std::clamp(matte + (int(px[c]) - matte) * 255 / coverage, 0, 255));
      }
    }
  }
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
  // A decoded picture's error can only be an earlier draw's: each draw (on another page, at another
  // size) says for itself whether it failed.
  error_.clear();
  try {
    const TPDFPoint p1 = TransformPoint(Matrix, {0, 1});
    const TPDFPoint p2 = TransformPoint(Matrix, {1, 1});
    const TPDFPoint p3 = TransformPoint(Matrix, {0, 0});
    if (kept_.empty() && !picture_ && !work_.Empty() && Masked()) {
      // A masked picture is drawn from its picture and mask merged straight into a surface (kept when
      // small), not through an encoded form.
      FitMaskToPicture();
      auto kept = std::make_shared<TKeptPicture>();
      kept->surface = MaskedPictureSurface(work_, mask_, StartsFlipped(maskDecodeText_));
      if (!kept->surface) {
        error_ = "the masked picture could not be made";
        return false;
      }
      kept->bytes = int64_t(work_.Width()) * work_.Height() * 4;
      const bool drawn = Canvas.DrawPictureSurfaceOnto(kept->surface.get(), p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
      if (!drawn) error_ = Canvas.LastError();
      if (size_t(kept->bytes) <= kMaxKeptPictureBytes) picture_ = std::move(kept);
      return drawn;
    }
    if (kept_.empty() && !picture_ && !oneBit_ && !MakeKeptStream()) return false;
    if (!oneBitTried_ && (maskKind_ == mkStencil || maskKind_ == mkNone)) {
      oneBitTried_ = true;
      oneBit_ = MakeOneBitPicture(kept_, maskKind_ == mkStencil);
    }
    if (oneBit_) {
      const bool stencil = maskKind_ == mkStencil;
      const bool drawn =
          Canvas.DrawOneBitOnto(oneBit_->surface.get(), stencil ? std::nullopt : std::optional<TColor>(oneBit_->paper),
                                stencil ? FillColor : oneBit_->ink, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
      if (!drawn) error_ = Canvas.LastError();
      return drawn;
    }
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
    if (!picture_) {
      platform::Bitmap picture;
      try {
        picture = platform::DecodeImage(kept_);
      } catch (const std::exception& e) {
        error_ = std::string("picture could not be decoded: ") + e.what();
        return false;
      }
      // A small picture drawn again (the decoder may be kept for the whole document) is neither decoded
      // from its kept form nor converted for Cairo again; a large one is, rather than held twice.
      auto kept = std::make_shared<TKeptPicture>();
      if (!picture.Empty() && picture.DataSize() <= kMaxKeptPictureBytes) kept->surface = PictureSurface(picture);
      if (!kept->surface) {
        const bool drawn = Canvas.DrawGraphic(picture, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
        if (!drawn) error_ = Canvas.LastError();
        return drawn;
      }
      kept->bytes = int64_t(picture.Width()) * picture.Height() * 4;
      picture_ = std::move(kept);
    }
    const bool drawn = Canvas.DrawPictureSurfaceOnto(picture_->surface.get(), p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
    if (!drawn) error_ = Canvas.LastError();
    return drawn;
  } catch (const std::exception& e) {
    error_ = std::string("the image could not be drawn: ") + e.what();
    return false;
  }
}

int64_t TPDFImageDecoder::GetDataSize() const {
  // Everything the decoder holds, so that an image cache that adds these up sees what it keeps.
  return int64_t(kept_.size() + work_.DataSize() + mask_.DataSize() + (picture_ ? size_t(picture_->bytes) : 0) +
                 (oneBit_ ? oneBit_->bits.DataSize() : 0));
}

void TPDFImageDecoder::GetDataString(std::string& Data) const {
  if (!KeptStream().empty()) {
    Data = kept_;
    return;
  }
  Data.clear();
  if (!work_.Empty()) Data = platform::EncodeImage(work_, platform::ImageFormat::Bmp);
}
