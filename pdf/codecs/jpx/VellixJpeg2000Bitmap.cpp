#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "pdf/codecs/jpx/Jp2CieLab.h"
#include "pdf/codecs/jpx/Jpeg2000Codec.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/errors.h"

namespace {

constexpr uint8_t kJp2Signature[8] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20};
constexpr uint8_t kCodestreamStart[4] = {0xFF, 0x4F, 0xFF, 0x51};
// Larger inputs are not read into memory.
constexpr int64_t kMaxInputBytes = int64_t{1} << 30;

// The byte of a pixel a component goes to (0 blue, 1 green, 2 red, 3 alpha); untyped components, and
// typed ones whose byte the pixel does not have, fill the pixel from its highest byte down.
int BytePosition(const jpx::Component& c, size_t index, jpx::ColourSpace space, int step) {
  int position = -1;
  switch (c.channelType) {
    case jpx::kRed:
      position = 2;
      break;
    case jpx::kGreen:
    case jpx::kChromaBlue:
      position = 1;
      break;
    case jpx::kBlue:
    case jpx::kChromaRed:
      position = 0;
      break;
    case jpx::kOpacity:
      position = 3;
      break;
    case jpx::kLuma:
      position = space == jpx::ColourSpace::sYCC ? 2 : 0;
      break;
    default:
      break;
  }
  if (position < 0 || position >= step) position = step - 1 - int(index);
  return position;
}

// A sample as a byte: signed samples are moved up by half their range, and precisions other than 8
// are scaled to 0..255, rounded to the nearest level.
struct SampleScale {
  int64_t offset;
  int64_t maximum;
  bool eightBit;

  explicit SampleScale(const jpx::Component& c)
      : offset(c.isSigned ? int64_t{1} << (c.precision - 1) : 0),
        maximum((int64_t{1} << c.precision) - 1),
        eightBit(c.precision == 8) {}

  uint8_t operator()(int32_t sample) const {
    const int64_t value = int64_t(sample) + offset;
    if (eightBit) return uint8_t(value & 0xFF);
    return uint8_t(std::clamp<int64_t>((value * 255 + maximum / 2) / maximum, 0, 255));
  }
};

// Which sample of a subsampled component covers each pixel along one direction: sample k lies on
// the reference grid at (first + k) x spacing, first being the image origin divided by the spacing
// and rounded up, and covers the spacing's pixels from there on. Pixels before the first sample (an
// origin off the spacing) take the first one.
std::vector<int> SampleIndices(int64_t origin, int spacing, int pixels, int samples) {
  std::vector<int> indices(size_t(pixels), 0);
  const int64_t first = (origin + spacing - 1) / spacing;
  for (int p = 0; p < pixels; ++p)
    indices[size_t(p)] = int(std::clamp<int64_t>((origin + p) / spacing - first, 0, samples - 1));
  return indices;
}

void PlaceComponent(platform::Bitmap& bitmap, const jpx::Component& c, int position, int step, int64_t x0, int64_t y0) {
  const SampleScale scale(c);
  const int width = bitmap.Width();
  const int height = bitmap.Height();
  if (c.dx == 1 && c.dy == 1) {
    const int rows = std::min(height, c.height);
    const int columns = std::min(width, c.width);
    for (int r = 0; r < rows; ++r) {
      uint8_t* line = bitmap.Scanline(r) + position;
      const int32_t* samples = c.samples.data() + size_t(r) * size_t(c.width);
      for (int x = 0; x < columns; ++x) line[size_t(x) * step] = scale(samples[x]);
    }
    return;
  }
  const std::vector<int> columns = SampleIndices(x0, c.dx, width, c.width);
  const std::vector<int> rows = SampleIndices(y0, c.dy, height, c.height);
  for (int y = 0; y < height; ++y) {
    uint8_t* line = bitmap.Scanline(y) + position;
    const int32_t* samples = c.samples.data() + size_t(rows[size_t(y)]) * size_t(c.width);
    for (int x = 0; x < width; ++x) line[size_t(x) * step] = scale(samples[columns[size_t(x)]]);
  }
}

uint8_t ToByte(double v) { return uint8_t(std::clamp(std::nearbyint(v), 0.0, 255.0)); }

void SyccToRgb(platform::Bitmap& bitmap, int step) {
  for (int r = 0; r < bitmap.Height(); ++r) {
    uint8_t* p = bitmap.Scanline(r);
    for (int x = 0; x < bitmap.Width(); ++x, p += step) {
      const double y = p[2], cb = p[1] - 128.0, cr = p[0] - 128.0;
      p[0] = ToByte(y + 1.772 * cb);
      p[1] = ToByte(y - 0.34414 * cb - 0.71414 * cr);
      p[2] = ToByte(y + 1.402 * cr);
    }
  }
}

// Three components without a colour box whose second and third are subsampled while
// the first is not are luma and chroma, as encoders write them.
bool LooksLikeYcc(const jpx::Picture& picture) {
  const auto& c = picture.components;
  return picture.colourSpace == jpx::ColourSpace::None && c.size() == 3 && c[0].dx == 1 && c[0].dy == 1 &&
         (c[1].dx > 1 || c[1].dy > 1) && c[1].dx == c[2].dx && c[1].dy == c[2].dy;
}

platform::Bitmap ToBitmap(const jpx::Picture& picture, const std::optional<jpx::CieLabParameters>& lab) {
  const size_t count = picture.components.size();
  if (lab && count >= 3) {
    // L*, a* and b* go to bytes 2, 1 and 0 (as red, green and blue will), an opacity channel to byte 3.
    const size_t used = count > 3 && picture.components[3].channelType == jpx::kOpacity ? 4 : 3;
    for (size_t i = 0; i < used; ++i) {
      const jpx::Component& c = picture.components[i];
      if (c.precision < 1 || c.precision > 31 || c.dx < 1 || c.dy < 1 ||
          c.samples.size() != size_t(c.width) * size_t(c.height))
        throw EJpeg2000Error(jpeg2000_text::kDecodingFailed);
    }
    platform::Bitmap bitmap(int(picture.Width()), int(picture.Height()),
                            used == 4 ? platform::PixelFormat::Argb32 : platform::PixelFormat::Bgr24);
    for (size_t i = 0; i < used; ++i)
      PlaceComponent(bitmap, picture.components[i], i == 3 ? 3 : 2 - int(i), int(used), picture.x0, picture.y0);
    const int precision[3] = {picture.components[0].precision, picture.components[1].precision,
                              picture.components[2].precision};
    jpx::CieLabToRgb(bitmap, int(used), *lab, precision);
    return bitmap;
  }
  // e-sYCC differs from sYCC only in the range its chroma may reach, which bytes cannot hold anyway.
  const jpx::ColourSpace space = LooksLikeYcc(picture) || picture.colourSpace == jpx::ColourSpace::eSYCC
                                     ? jpx::ColourSpace::sYCC
                                     : picture.colourSpace;
  // Colour pictures with extra components (more than an opacity channel) keep their three colours.
  const bool colour = space == jpx::ColourSpace::sRGB || space == jpx::ColourSpace::sYCC;
  size_t used = count == 3 || count == 4 ? count : colour && count > 4 ? 3 : 1;
  if (colour && count > 4 && picture.components[3].channelType == jpx::kOpacity) used = 4;
  const platform::PixelFormat format = used == 3   ? platform::PixelFormat::Bgr24
                                       : used == 4 ? platform::PixelFormat::Argb32
                                                   : platform::PixelFormat::Indexed8;
  for (size_t i = 0; i < used; ++i) {
    const jpx::Component& c = picture.components[i];
    if (c.precision < 1 || c.precision > 31 || c.dx < 1 || c.dy < 1 ||
        c.samples.size() != size_t(c.width) * size_t(c.height))
      throw EJpeg2000Error(jpeg2000_text::kDecodingFailed);
  }
  platform::Bitmap bitmap(int(picture.Width()), int(picture.Height()), format);
  const int step = int(used);
  for (size_t i = 0; i < used; ++i) {
    const jpx::Component& c = picture.components[i];
    PlaceComponent(bitmap, c, BytePosition(c, i, space, step), step, picture.x0, picture.y0);
  }
  if (space == jpx::ColourSpace::sYCC && used >= 3) SyccToRgb(bitmap, step);
  return bitmap;
}

}  // namespace

void TJpeg2000Bitmap::LoadFromStream(TVellixStream& Stream) {
  const std::string head = Stream.ReadBytes(8);
  Stream.Seek(-int64_t(head.size()), TSeekOrigin::Current);
  jpx::Container container;
  if (head.size() == 8 && std::memcmp(head.data(), kJp2Signature, 8) == 0)
    container = jpx::Container::Jp2;
  else if (head.size() == 8 && std::memcmp(head.data(), kCodestreamStart, 4) == 0)
    container = jpx::Container::Codestream;
  else
    throw EJpeg2000Error(jpeg2000_text::kUnknownType);

  const int64_t start = Stream.GetPosition();
  const int64_t size = Stream.GetSize() - start;
  if (size > kMaxInputBytes) throw EJpeg2000Error(jpeg2000_text::kDecodingFailed);
  const std::string bytes = Stream.ReadBytes(size);
  jpx::DecodeResult result = jpx::Decode(bytes, container);
  std::optional<jpx::CieLabParameters> lab;
  if (container == jpx::Container::Jp2 && result.picture && result.picture->colourSpace == jpx::ColourSpace::None)
    lab = jpx::ReadJp2CieLab(bytes);
  Stream.SetPosition(start + int64_t(result.bytesConsumed));
  if (!result.picture) throw EJpeg2000Error(jpeg2000_text::kDecodingFailed);
  platform::Bitmap decoded;
  try {
    decoded = ToBitmap(*result.picture, lab);
  } catch (const EJpeg2000Error&) {
    throw;
  } catch (const platform::ImageError&) {
    throw EJpeg2000Error(jpeg2000_text::kDecodingFailed);
  }
  static_cast<platform::Bitmap&>(*this) = std::move(decoded);
  cmyk_ = result.picture->colourSpace == jpx::ColourSpace::CMYK && Format() == platform::PixelFormat::Argb32;
}

float TJpeg2000Bitmap::SaveRate() const {
  if (lossless) return 0;
  const float components = Format() == platform::PixelFormat::Argb32 ? 4.0f : 3.0f;
  const float n = float(Width()) * float(Height()) * components;
  const float q = float(115 - std::min<int>(quality, 100));
  return n / (n * 100.0f / (q * q) + 550.0f + 142.0f * (components - 1.0f));
}

void TJpeg2000Bitmap::SaveToStream(TVellixStream& Stream) const {
  const bool hasAlpha = Format() == platform::PixelFormat::Argb32;
  platform::Bitmap converted;
  const platform::Bitmap* source = this;
  if (!hasAlpha && Format() != platform::PixelFormat::Bgr24 && !Empty()) {
    converted = ConvertTo(platform::PixelFormat::Bgr24);
    source = &converted;
  }
  const int step = hasAlpha ? 4 : 3;
  jpx::Picture picture;
  picture.x1 = Width();
  picture.y1 = Height();
  picture.colourSpace = jpx::ColourSpace::sRGB;
  const int types[4] = {jpx::kRed, jpx::kGreen, jpx::kBlue, jpx::kOpacity};
  const int bytes[4] = {2, 1, 0, 3};
  if (!Empty()) {
    picture.components.resize(size_t(step));
    for (int i = 0; i < step; ++i) {
      jpx::Component& c = picture.components[size_t(i)];
      c.width = Width();
      c.height = Height();
      c.channelType = types[i];
      c.samples.resize(size_t(Width()) * size_t(Height()));
      for (int y = 0; y < Height(); ++y) {
        const uint8_t* line = source->Scanline(y) + bytes[i];
        int32_t* out = c.samples.data() + size_t(y) * size_t(Width());
        for (int x = 0; x < Width(); ++x) out[x] = line[size_t(x) * step];
      }
    }
  }
  jpx::EncodeSettings settings;
  settings.rate = SaveRate();
  bool encodingFailed = false;
  const std::optional<std::string> file = jpx::EncodeJp2(picture, settings, &encodingFailed);
  if (!file) throw EJpeg2000Error(encodingFailed ? jpeg2000_text::kEncodingFailed : jpeg2000_text::kNoImageForSaving);
  if (!Stream.WriteBytes(*file)) throw platform::IOError("The JPEG 2000 picture could not be written");
}
