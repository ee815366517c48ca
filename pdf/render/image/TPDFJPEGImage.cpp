/*
 * Keeps a JPEG file's bytes and its decoded bitmap side by side and makes whichever is missing
 * when it is asked for. Loading stores the bytes and reads just the header; pixels are decoded
 * when a bitmap is requested or document mode is switched on, and four-component samples then pass
 * through the colour manager. Saving encodes the bitmap if there are no bytes yet. Copies share
 * one data object, which is replaced and not edited once it is in place, so a change to one
 * picture leaves the others as they were.
 */
#include "pdf/render/image/TPDFJPEGImage.h"

#include <cmath>
#include <cstring>

#include "pdf/core/facade/VellixJPEG.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/color/VellixColorManagement.h"
#include "platform/graphics/jpeg_codec.h"

namespace {

uint8_t ToByte(double v) {
  const double scaled = std::nearbyint(v * 255);
  return static_cast<uint8_t>(scaled <= 0 ? 0 : scaled >= 255 ? 255 : scaled);
}

// Four-component samples (bytes C, M, Y, K of each Argb32 pixel) through the colour manager into Bgr24.
platform::Bitmap CmykToRgb(const platform::Bitmap& samples, bool documentMode, TPDFColorManager& manager) {
  platform::Bitmap out(samples.Width(), samples.Height(), platform::PixelFormat::Bgr24);
  uint32_t lastKey = 0;
  uint8_t last[3] = {255, 255, 255};
  // A pixel of four zero bytes has key 0, the initial lastKey, so this flag is what forces the
  // first conversion.
  bool haveLast = false;
  for (int y = 0; y < samples.Height(); ++y) {
    const uint8_t* in = samples.Scanline(y);
    uint8_t* px = out.Scanline(y);
    for (int x = 0; x < samples.Width(); ++x, in += 4, px += 3) {
      uint32_t key;
      std::memcpy(&key, in, 4);
      // Areas of one colour are common; the conversion runs once for each run of equal pixels.
      if (!haveLast || key != lastKey) {
        double cmyk[4];
        // A stored byte of 51 is 0.2 ink in document mode and 0.8 outside it.
        for (int k = 0; k < 4; ++k) cmyk[k] = documentMode ? in[k] / 255.0 : 1 - in[k] / 255.0;
        double rgb[3];
        manager.CMYKToRGB(cmyk, rgb);
        last[0] = ToByte(rgb[2]);
        last[1] = ToByte(rgb[1]);
        last[2] = ToByte(rgb[0]);
        lastKey = key;
        haveLast = true;
      }
      px[0] = last[0];
      px[1] = last[1];
      px[2] = last[2];
    }
  }
  return out;
}

}  // namespace

TPDFJPEGImage::TPDFJPEGImage()
    : data_(std::make_shared<TJPEGData>()), ownManager_(std::make_unique<TPDFSimpleColorManager>()) {}

TPDFJPEGImage::~TPDFJPEGImage() = default;

// The own manager is freed here, so the given one must outlive every later decode. A bitmap
// already decoded keeps its colours.
void TPDFJPEGImage::SetColorManager(TPDFSimpleColorManager* manager) {
  if (!manager) return;
  ownManager_.reset();
  sharedManager_ = manager;
}

TPDFColorManager& TPDFJPEGImage::Manager() {
  if (sharedManager_) return *sharedManager_;
  return *ownManager_;
}

// Document mode, quality and colour manager stay those of the target.
void TPDFJPEGImage::Assign(const TPDFJPEGImage& source) {
  if (&source == this) return;
  data_ = source.data_;
  progressive_ = source.progressive_;
  bitmap_ = source.bitmap_ ? std::make_unique<platform::Bitmap>(*source.bitmap_) : nullptr;
}

void TPDFJPEGImage::Assign(const platform::Bitmap& source) {
  data_ = std::make_shared<TJPEGData>();
  progressive_ = false;
  bitmap_ = std::make_unique<platform::Bitmap>(source);
}

void TPDFJPEGImage::AssignTo(platform::Bitmap& dest) {
  if (!bitmap_) Decode();
  dest = bitmap_ ? *bitmap_ : platform::Bitmap();
}

void TPDFJPEGImage::SetBytes(std::string bytes) {
  auto data = std::make_shared<TJPEGData>();
  bitmap_.reset();
  progressive_ = false;
  if (!bytes.empty()) {
    // The header has to be read before the bytes are moved away below; if it throws, data_ still
    // holds the previous object.
    const platform::JpegHeader header = platform::ReadJpegHeader(bytes);
    data->width = header.size.width;
    data->height = header.size.height;
    data->grey = header.grey;
    progressive_ = header.progressive;
    data->bytes = std::move(bytes);
  }
  data_ = std::move(data);
}

void TPDFJPEGImage::LoadFromStream(TVellixStream& stream) {
  const int64_t size = stream.GetSize() - stream.GetPosition();
  if (size > kMaxFileBytes) throw platform::ImageError("JPEG file too large");
  if (size <= 0) {
    SetBytes({});
    return;
  }
  SetBytes(stream.ReadBytes(size));
}

void TPDFJPEGImage::ReadData(TVellixStream& stream) {
  uint8_t count[4] = {};
  if (stream.Read(count, 4) != 4) throw platform::ImageError("JPEG data without its length");
  // Widening before the shift keeps a high top byte positive: FF FF FF FF gives 4294967295, which
  // the limit below refuses, and not -1.
  const int64_t size = int64_t(count[0]) | int64_t(count[1]) << 8 | int64_t(count[2]) << 16 | int64_t(count[3]) << 24;
  // Checked before reading, so a damaged count cannot ask for more than the stream still holds.
  if (size > kMaxFileBytes || size > stream.GetSize() - stream.GetPosition())
    throw platform::ImageError("JPEG data length out of range");
  SetBytes(size > 0 ? stream.ReadBytes(size) : std::string());
}

// A picture without bytes or bitmap still writes a count of 0, which ReadData turns back into an
// empty picture.
void TPDFJPEGImage::WriteData(TVellixStream& stream) {
  if (data_->bytes.empty() && bitmap_) Encode();
  const uint32_t size = static_cast<uint32_t>(data_->bytes.size());
  const uint8_t count[4] = {uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)};
  stream.Write(count, 4);
  if (size > 0) stream.WriteBytes(data_->bytes);
}

void TPDFJPEGImage::SaveToStream(TVellixStream& stream) {
  if (data_->bytes.empty() && bitmap_) Encode();
  if (!data_->bytes.empty()) stream.WriteBytes(data_->bytes);
}

void TPDFJPEGImage::Encode() {
  auto data = std::make_shared<TJPEGData>();
  if (bitmap_ && !bitmap_->Empty()) {
    TPDFJPEGEncoder encoder;
    encoder.Assign(*bitmap_);
    encoder.CompressionQuality = CompressionQuality;
    TVellixMemoryStream out;
    encoder.SaveToStream(out);
    data->bytes = out.TakeData();
    data->width = bitmap_->Width();
    data->height = bitmap_->Height();
  }
  data_ = std::move(data);
}

void TPDFJPEGImage::Decode() {
  if (data_->bytes.empty()) return;
  platform::Bitmap samples = platform::DecodeJpegSamples(data_->bytes);
  // Argb32 marks four-component samples here; other formats are kept as decoded.
  if (samples.Format() == platform::PixelFormat::Argb32)
    bitmap_ = std::make_unique<platform::Bitmap>(CmykToRgb(samples, documentMode_, Manager()));
  else
    bitmap_ = std::make_unique<platform::Bitmap>(std::move(samples));
}

void TPDFJPEGImage::DecodeForDocument() {
  if (documentMode_) return;
  bitmap_.reset();
  // Must be set before Decode, which picks the ink direction from it; nothing in the class
  // switches it off again.
  documentMode_ = true;
  Decode();
}

int TPDFJPEGImage::GetWidth() const { return bitmap_ ? bitmap_->Width() : data_->width; }

int TPDFJPEGImage::GetHeight() const { return bitmap_ ? bitmap_->Height() : data_->height; }

bool TPDFJPEGImage::GetEmpty() const {
  if (!data_->bytes.empty()) return false;
  return !bitmap_ || bitmap_->Empty();
}

// Two separately created empty pictures differ, while a copy of a bitmap-only picture equals its
// source until either one encodes and gets its own data object.
bool TPDFJPEGImage::Equals(const TPDFJPEGImage& other) const {
  if (!data_->bytes.empty() && !other.data_->bytes.empty()) return data_->bytes == other.data_->bytes;
  return data_ == other.data_;
}
