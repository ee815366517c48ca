#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "pdf/codecs/icc/IccProfileCheck.h"
#include "pdf/codecs/icc/TPDFIccTransform.h"
#include "pdf/codecs/jpx/Jp2Boxes.h"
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
// typed ones whose byte the pixel does not have, fill the pixel from its highest byte down. In a 32-bit
// pixel that has an opacity channel, untyped colours (which a profile names) fill the bytes below it:
// `colours` is the number of components that are not opacity, `colour` how many of them come before.
int BytePosition(const jpx::Component& c, size_t index, jpx::ColourSpace space, int step, int colours, int colour) {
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
  if (position < 0 || position >= step)
    position = c.channelType == jpx::kUntyped && step == 4 ? colours - 1 - colour : step - 1 - int(index);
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

  // Samples beyond the precision's range (which a damaged or lossy codestream may give) are held at
  // its ends, as opj_decompress writes them.
  uint8_t operator()(int32_t sample) const {
    const int64_t value = std::clamp<int64_t>(int64_t(sample) + offset, 0, maximum);
    if (eightBit) return uint8_t(value);
    return uint8_t((value * 255 + maximum / 2) / maximum);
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

// Each component comes to the image grid (the reference grid between the image origin and its far
// corner), subsampled ones by repeating their samples, as opj_decompress -upsample and mutool show them.
void PlaceComponent(platform::Bitmap& bitmap, const jpx::Component& c, int position, int step,
                    const jpx::Picture& picture) {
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
  const std::vector<int> columns = SampleIndices(picture.x0, c.dx, width, c.width);
  const std::vector<int> rows = SampleIndices(picture.y0, c.dy, height, c.height);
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

void CheckComponents(const jpx::Picture& picture, size_t used) {
  for (size_t i = 0; i < used; ++i) {
    const jpx::Component& c = picture.components[i];
    if (c.precision < 1 || c.precision > 31 || c.dx < 1 || c.dy < 1 ||
        c.samples.size() != size_t(c.width) * size_t(c.height))
      throw EJpeg2000Error(jpeg2000_text::kDecodingFailed);
  }
}

platform::Bitmap NewBitmap(const jpx::Picture& picture, platform::PixelFormat format) {
  return platform::Bitmap(int(picture.Width()), int(picture.Height()), format);
}

// A grey component and an opacity channel (the channel definition says which is which).
bool IsGreyWithOpacity(const jpx::Picture& picture) {
  const auto& c = picture.components;
  return c.size() == 2 && c[0].channelType != jpx::kOpacity && c[1].channelType == jpx::kOpacity;
}

platform::Bitmap ToBitmap(const jpx::Picture& picture, const std::optional<jpx::CieLabParameters>& lab,
                          bool keepOpacity) {
  const size_t count = picture.components.size();
  if (lab && count >= 3) {
    // L*, a* and b* go to bytes 2, 1 and 0 (as red, green and blue will), an opacity channel to byte 3.
    const size_t used = count > 3 && picture.components[3].channelType == jpx::kOpacity ? 4 : 3;
    CheckComponents(picture, used);
    platform::Bitmap bitmap =
        NewBitmap(picture, used == 4 ? platform::PixelFormat::Argb32 : platform::PixelFormat::Bgr24);
    for (size_t i = 0; i < used; ++i)
      PlaceComponent(bitmap, picture.components[i], i == 3 ? 3 : 2 - int(i), int(used), picture);
    const int precision[3] = {picture.components[0].precision, picture.components[1].precision,
                              picture.components[2].precision};
    jpx::CieLabToRgb(bitmap, int(used), *lab, precision);
    return bitmap;
  }
  if (keepOpacity && IsGreyWithOpacity(picture)) {
    // The grey goes to blue, green and red alike, the opacity to alpha.
    CheckComponents(picture, 2);
    platform::Bitmap bitmap = NewBitmap(picture, platform::PixelFormat::Argb32);
    PlaceComponent(bitmap, picture.components[0], 0, 4, picture);
    PlaceComponent(bitmap, picture.components[1], 3, 4, picture);
    for (int y = 0; y < bitmap.Height(); ++y) {
      uint8_t* p = bitmap.Scanline(y);
      for (int x = 0; x < bitmap.Width(); ++x, p += 4) p[1] = p[2] = p[0];
    }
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
  CheckComponents(picture, used);
  platform::Bitmap bitmap = NewBitmap(picture, format);
  const int step = int(used);
  const int colours = int(std::count_if(picture.components.begin(), picture.components.begin() + ptrdiff_t(used),
                                        [](const jpx::Component& c) { return c.channelType != jpx::kOpacity; }));
  for (size_t i = 0, colour = 0; i < used; ++i) {
    const jpx::Component& c = picture.components[i];
    PlaceComponent(bitmap, c, BytePosition(c, i, space, step, colours, int(colour)), step, picture);
    if (c.channelType != jpx::kOpacity) ++colour;
  }
  if (space == jpx::ColourSpace::sYCC && used >= 3) SyccToRgb(bitmap, step);
  return bitmap;
}

// A picture whose colours a profile or CIE L*a*b* names has no enumerated colour space, and its colour
// channels no types of one.
void ForgetColourSpace(jpx::Picture& picture) {
  picture.colourSpace = jpx::ColourSpace::None;
  for (jpx::Component& c : picture.components)
    if (c.channelType != jpx::kOpacity) c.channelType = jpx::kUntyped;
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
  std::string profile;
  if (container == jpx::Container::Jp2 && result.picture) {
    lab = jpx::ReadJp2CieLab(bytes);
    if (!lab) profile = jpx::Jp2IccProfile(bytes);
    // OpenJPEG passes by profiles of method 3 and may take its colour space from a later colour box:
    // the box that rules names the colours.
    if (lab || !profile.empty()) ForgetColourSpace(*result.picture);
  }
  Stream.SetPosition(start + int64_t(result.bytesConsumed));
  if (!result.picture) throw EJpeg2000Error(jpeg2000_text::kDecodingFailed);
  platform::Bitmap decoded;
  try {
    decoded = ToBitmap(*result.picture, lab, keepOpacity);
  } catch (const EJpeg2000Error&) {
    throw;
  } catch (const platform::ImageError&) {
    throw EJpeg2000Error(jpeg2000_text::kDecodingFailed);
  }
  static_cast<platform::Bitmap&>(*this) = std::move(decoded);
  const auto& components = result.picture->components;
  greyWithOpacity_ = Format() == platform::PixelFormat::Argb32 && IsGreyWithOpacity(*result.picture);
  untypedFour_ = !lab && Format() == platform::PixelFormat::Argb32 && components.size() >= 4 &&
                 std::all_of(components.begin(), components.begin() + 4,
                             [](const jpx::Component& c) { return c.channelType == jpx::kUntyped; });
  // A profile's data colour space stands at bytes 16 to 19 of its header.
  const bool cmykProfile = profile.size() >= 128 && profile.compare(16, 4, "CMYK") == 0;
  cmyk_ = Format() == platform::PixelFormat::Argb32 &&
          (result.picture->colourSpace == jpx::ColourSpace::CMYK || (cmykProfile && untypedFour_));
  iccProfile_ = std::move(profile);
}

bool TJpeg2000Bitmap::ApplyIccProfile() {
  if (iccProfile_.empty() || Empty()) return false;
  const platform::PixelFormat format = Format();
  const bool argb = format == platform::PixelFormat::Argb32;
  const bool grey = format == platform::PixelFormat::Indexed8 || greyWithOpacity_;
  if (!argb && !grey && format != platform::PixelFormat::Bgr24) return false;
  const int components = grey ? 1 : cmyk_ ? 4 : 3;
  if (!IccProfileDescribesColours(iccProfile_)) return false;
  const std::shared_ptr<const TPDFIccTransform> icc = TPDFIccTransform::Shared(iccProfile_, components);
  if (!icc) return false;
  // CMYK keeps no alpha; an RGB picture's alpha byte stays where it is.
  const bool keepAlpha = argb && !cmyk_;
  platform::Bitmap out(Width(), Height(), keepAlpha ? platform::PixelFormat::Argb32 : platform::PixelFormat::Bgr24);
  const size_t w = size_t(Width());
  std::vector<uint8_t> samples(w * size_t(components)), bgr(w * 3);
  for (int y = 0; y < Height(); ++y) {
    const uint8_t* in = Scanline(y);
    for (size_t x = 0; x < w; ++x) {
      if (grey) {
        samples[x] = in[argb ? 4 * x : x];
      } else if (cmyk_) {
        for (int k = 0; k < 4; ++k) samples[4 * x + size_t(k)] = in[4 * x + size_t(3 - k)];  // stored K, Y, M, C
      } else {
        const size_t step = argb ? 4 : 3;
        samples[3 * x] = in[step * x + 2];
        samples[3 * x + 1] = in[step * x + 1];
        samples[3 * x + 2] = in[step * x];
      }
    }
    icc->ToBgr(samples.data(), bgr.data(), w);
    uint8_t* q = out.Scanline(y);
    for (size_t x = 0; x < w; ++x) {
      const size_t step = keepAlpha ? 4 : 3;
      q[step * x] = bgr[3 * x];
      q[step * x + 1] = bgr[3 * x + 1];
      q[step * x + 2] = bgr[3 * x + 2];
      if (keepAlpha) q[4 * x + 3] = in[4 * x + 3];
    }
  }
  static_cast<platform::Bitmap&>(*this) = std::move(out);
  cmyk_ = false;
  greyWithOpacity_ = false;
  iccProfile_.clear();
  return true;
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
