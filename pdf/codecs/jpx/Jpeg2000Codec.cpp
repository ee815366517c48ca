#include "pdf/codecs/jpx/Jpeg2000Codec.h"

#include <openjpeg.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/graphics/bitmap.h"

namespace jpx {
namespace {

constexpr int64_t kMaxSampleBytes = int64_t{1} << 30;
// JPEG 2000 allows at most 16384 components.
constexpr uint32_t kMaxComponents = 16384;

// Reading from a byte string; `furthest` is how far any read reached.
struct ReadSource {
  std::string_view bytes;
  size_t position = 0;
  size_t furthest = 0;
};

OPJ_SIZE_T ReadBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* source = static_cast<ReadSource*>(user);
  const size_t left = source->bytes.size() - source->position;
  if (left == 0) return OPJ_SIZE_T(-1);
  const size_t n = std::min<size_t>(count, left);
  std::memcpy(buffer, source->bytes.data() + source->position, n);
  source->position += n;
  source->furthest = std::max(source->furthest, source->position);
  return n;
}

OPJ_OFF_T SkipBytes(OPJ_OFF_T count, void* user) {
  auto* source = static_cast<ReadSource*>(user);
  if (count < 0) {
    const size_t back = std::min<size_t>(size_t(-count), source->position);
    source->position -= back;
    return -OPJ_OFF_T(back);
  }
  const size_t n = std::min<size_t>(size_t(count), source->bytes.size() - source->position);
  source->position += n;
  return OPJ_OFF_T(n);
}

OPJ_BOOL SeekBytes(OPJ_OFF_T position, void* user) {
  auto* source = static_cast<ReadSource*>(user);
  if (position < 0 || uint64_t(position) > source->bytes.size()) return OPJ_FALSE;
  source->position = size_t(position);
  return OPJ_TRUE;
}

// Writing into a byte string.
struct WriteTarget {
  std::string bytes;
  size_t position = 0;
};

OPJ_SIZE_T WriteBytes(void* buffer, OPJ_SIZE_T count, void* user) {
  auto* target = static_cast<WriteTarget*>(user);
  if (target->position + count > target->bytes.size()) target->bytes.resize(target->position + count);
  std::memcpy(target->bytes.data() + target->position, buffer, count);
  target->position += count;
  return count;
}

OPJ_OFF_T SkipWritten(OPJ_OFF_T count, void* user) {
  auto* target = static_cast<WriteTarget*>(user);
  if (count < 0 && size_t(-count) > target->position) return -1;
  target->position = size_t(OPJ_OFF_T(target->position) + count);
  if (target->position > target->bytes.size()) target->bytes.resize(target->position);
  return count;
}

OPJ_BOOL SeekWritten(OPJ_OFF_T position, void* user) {
  auto* target = static_cast<WriteTarget*>(user);
  if (position < 0) return OPJ_FALSE;
  target->position = size_t(position);
  if (target->position > target->bytes.size()) target->bytes.resize(target->position);
  return OPJ_TRUE;
}

struct CodecFree {
  void operator()(opj_codec_t* codec) const { opj_destroy_codec(codec); }
};
struct StreamFree {
  void operator()(opj_stream_t* stream) const { opj_stream_destroy(stream); }
};
struct ImageFree {
  void operator()(opj_image_t* image) const { opj_image_destroy(image); }
};
using CodecPtr = std::unique_ptr<opj_codec_t, CodecFree>;
using StreamPtr = std::unique_ptr<opj_stream_t, StreamFree>;
using ImagePtr = std::unique_ptr<opj_image_t, ImageFree>;

// The header's sizes, checked before OpenJPEG reserves memory for the samples.
bool SizesAcceptable(const opj_image_t& image) {
  if (image.numcomps == 0 || image.numcomps > kMaxComponents || image.x1 <= image.x0 || image.y1 <= image.y0)
    return false;
  try {
    platform::CheckImageSize(int64_t(image.x1) - image.x0, int64_t(image.y1) - image.y0, platform::PixelFormat::Argb32);
  } catch (const platform::ImageError&) {
    return false;
  }
  int64_t bytes = 0;
  for (uint32_t i = 0; i < image.numcomps; ++i) {
    const opj_image_comp_t& c = image.comps[i];
    if (c.dx == 0 || c.dy == 0) return false;
    const int64_t w = (int64_t(image.x1) + c.dx - 1) / c.dx - (int64_t(image.x0) + c.dx - 1) / c.dx;
    const int64_t h = (int64_t(image.y1) + c.dy - 1) / c.dy - (int64_t(image.y0) + c.dy - 1) / c.dy;
    bytes += w * h * 4;
    if (bytes > kMaxSampleBytes) return false;
  }
  return true;
}

ColourSpace ColourSpaceOf(OPJ_COLOR_SPACE space) {
  switch (space) {
    case OPJ_CLRSPC_SRGB:
      return ColourSpace::sRGB;
    case OPJ_CLRSPC_GRAY:
      return ColourSpace::Greyscale;
    case OPJ_CLRSPC_SYCC:
      return ColourSpace::sYCC;
    case OPJ_CLRSPC_EYCC:
      return ColourSpace::eSYCC;
    case OPJ_CLRSPC_CMYK:
      return ColourSpace::CMYK;
    default:
      return ColourSpace::None;
  }
}

// OpenJPEG applies the channel definition box itself: it puts the colour channels in the order of the
// colours they belong to and marks opacity channels. So a marked channel means the box was there, and
// the colour channels are then the first, second and third colour in turn.
void SetChannelTypes(const opj_image_t& image, Picture& picture) {
  bool defined = false;
  for (uint32_t i = 0; i < image.numcomps; ++i) defined = defined || image.comps[i].alpha != 0;
  if (!defined) return;
  int colour = 0;
  for (uint32_t i = 0; i < image.numcomps; ++i) {
    Component& c = picture.components[i];
    if (image.comps[i].alpha == 1) {
      c.channelType = kOpacity;
      continue;
    }
    if (image.comps[i].alpha != 0) continue;  // premultiplied opacity: no type of ours
    ++colour;
    switch (picture.colourSpace) {
      case ColourSpace::sRGB:
        c.channelType = colour <= 3 ? colour : kUntyped;
        break;
      case ColourSpace::Greyscale:
        c.channelType = colour == 1 ? kLuma : kUntyped;
        break;
      case ColourSpace::sYCC:
      case ColourSpace::eSYCC:
        c.channelType = colour <= 3 ? kLuma + colour - 1 : kUntyped;
        break;
      case ColourSpace::CMYK:
      case ColourSpace::None:
        break;
    }
  }
}

}  // namespace

DecodeResult Decode(std::string_view bytes, Container container, int reduce) {
  DecodeResult result;
  ReadSource source{bytes};
  StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE));
  CodecPtr codec(opj_create_decompress(container == Container::Jp2 ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K));
  if (!stream || !codec) return result;
  opj_stream_set_read_function(stream.get(), ReadBytes);
  opj_stream_set_skip_function(stream.get(), SkipBytes);
  opj_stream_set_seek_function(stream.get(), SeekBytes);
  opj_stream_set_user_data(stream.get(), &source, nullptr);
  opj_stream_set_user_data_length(stream.get(), bytes.size());

  opj_dparameters_t parameters;
  opj_set_default_decoder_parameters(&parameters);
  parameters.cp_reduce = OPJ_UINT32(std::max(reduce, 0));
  opj_image_t* raw = nullptr;
  bool decoded = opj_setup_decoder(codec.get(), &parameters) && opj_read_header(stream.get(), codec.get(), &raw);
  ImagePtr image(raw);
  decoded = decoded && image && SizesAcceptable(*image) && opj_decode(codec.get(), stream.get(), image.get()) &&
            opj_end_decompress(codec.get(), stream.get());
  result.bytesConsumed = source.furthest;
  if (!decoded || image->numcomps == 0) return result;
  // The codec's tile buffers and each component's samples go as soon as they are not needed, so that
  // the picture is not held twice while it is copied.
  codec.reset();
  stream.reset();

  Picture picture;
  picture.x0 = image->x0;
  picture.y0 = image->y0;
  picture.x1 = image->x1;
  picture.y1 = image->y1;
  picture.colourSpace = ColourSpaceOf(image->color_space);
  picture.components.resize(image->numcomps);
  for (uint32_t i = 0; i < image->numcomps; ++i) {
    const opj_image_comp_t& from = image->comps[i];
    if (!from.data || from.w == 0 || from.h == 0) return result;
    Component& to = picture.components[i];
    to.dx = int(from.dx);
    to.dy = int(from.dy);
    to.width = int(from.w);
    to.height = int(from.h);
    to.precision = int(from.prec);
    to.isSigned = from.sgnd != 0;
    to.samples.assign(from.data, from.data + size_t(from.w) * from.h);
    opj_image_data_free(from.data);
    image->comps[i].data = nullptr;
  }
  SetChannelTypes(*image, picture);
  result.picture = std::move(picture);
  return result;
}

int ResolutionLevelsFor(int64_t width, int64_t height, int wanted) {
  int levels = 1;
  const int64_t side = std::min(width, height);
  while (levels < wanted && (int64_t{1} << levels) <= side) ++levels;
  return levels;
}

std::optional<std::string> EncodeJp2(const Picture& picture, const EncodeSettings& settings, bool* encodingFailed) {
  *encodingFailed = false;
  const size_t count = picture.components.size();
  const int64_t width = picture.Width();
  const int64_t height = picture.Height();
  std::vector<opj_image_cmptparm_t> parameters(count);
  for (size_t i = 0; i < count; ++i) {
    opj_image_cmptparm_t& p = parameters[i];
    std::memset(&p, 0, sizeof p);
    p.dx = 1;
    p.dy = 1;
    p.w = OPJ_UINT32(width);
    p.h = OPJ_UINT32(height);
    p.prec = 8;
    p.sgnd = 0;
  }
  ImagePtr image(count == 0 || width <= 0 || height <= 0
                     ? nullptr
                     : opj_image_create(OPJ_UINT32(count), parameters.data(), OPJ_CLRSPC_SRGB));
  if (!image) return std::nullopt;
  image->x0 = 0;
  image->y0 = 0;
  image->x1 = OPJ_UINT32(width);
  image->y1 = OPJ_UINT32(height);
  for (size_t i = 0; i < count; ++i) {
    const Component& from = picture.components[i];
    if (from.samples.size() != size_t(width * height)) return std::nullopt;
    std::copy(from.samples.begin(), from.samples.end(), image->comps[i].data);
    image->comps[i].alpha = from.channelType == kOpacity ? 1 : 0;
  }

  *encodingFailed = true;
  opj_cparameters_t coding;
  opj_set_default_encoder_parameters(&coding);
  coding.cp_disto_alloc = 1;
  coding.tcp_numlayers = 1;
  coding.tcp_rates[0] = settings.rate;
  coding.numresolution = ResolutionLevelsFor(width, height, settings.resolutionLevels);
  CodecPtr codec(opj_create_compress(OPJ_CODEC_JP2));
  WriteTarget target;
  StreamPtr stream(opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_FALSE));
  if (!codec || !stream || !opj_setup_encoder(codec.get(), &coding, image.get())) return std::nullopt;
  opj_stream_set_write_function(stream.get(), WriteBytes);
  opj_stream_set_skip_function(stream.get(), SkipWritten);
  opj_stream_set_seek_function(stream.get(), SeekWritten);
  opj_stream_set_user_data(stream.get(), &target, nullptr);
  if (!opj_start_compress(codec.get(), image.get(), stream.get()) || !opj_encode(codec.get(), stream.get()) ||
      !opj_end_compress(codec.get(), stream.get()))
    return std::nullopt;
  stream.reset();
  *encodingFailed = false;
  return std::move(target.bytes);
}

}  // namespace jpx
