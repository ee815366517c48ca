#pragma once
// JPEG 2000 pictures in and out of OpenJPEG: the decoded components with what the JP2 boxes say of
// them, and JP2 files made from 8-bit components.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace jpx {

// The enumerated colour space of the JP2 colour box ("colr"), where it is one of these.
enum class ColourSpace { None = 0, CMYK = 12, sRGB = 16, Greyscale = 17, sYCC = 18, eSYCC = 24 };

// Channel types: what a component carries, from the JP2 channel definition box.
inline constexpr int kUntyped = 0;  // no channel definition, or a channel none of the others name
inline constexpr int kRed = 1, kGreen = 2, kBlue = 3;
inline constexpr int kLuma = 4, kChromaBlue = 5, kChromaRed = 6;  // kLuma is also the grey channel
inline constexpr int kOpacity = 7;

struct Component {
  int dx = 1;  // subsampling against the image grid
  int dy = 1;
  int width = 0;
  int height = 0;
  int precision = 8;  // bits per sample
  bool isSigned = false;
  int channelType = kUntyped;
  std::vector<int32_t> samples;  // width x height, row by row
};

struct Picture {
  // The image area on the reference grid.
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  ColourSpace colourSpace = ColourSpace::None;
  std::vector<Component> components;

  int64_t Width() const { return x1 - x0; }
  int64_t Height() const { return y1 - y0; }
};

enum class Container { Jp2, Codestream };

struct DecodeResult {
  std::optional<Picture> picture;  // none when the codec produced no image
  size_t bytesConsumed = 0;        // how far into the bytes the codec read
};

// `reduce` drops that many of the finest resolution levels (0: full size). Pictures larger than the
// platform's image bounds, or with more samples than 1 GB holds, are refused before decoding.
DecodeResult Decode(std::string_view bytes, Container container, int reduce = 0);

struct EncodeSettings {
  // Compression ratio the encoder aims at; 0 means none (lossless with the reversible wavelet).
  float rate = 0;
  int resolutionLevels = 6;  // lowered as far as a small picture needs
};

// A JP2 file in the sRGB colour space from components of precision 8, one quality layer. The channel
// types of the components (kRed, kGreen, kBlue, kOpacity) go into the channel definition box. None when
// the codec fails; *encodingFailed then says whether it failed to encode (true) or to make its image.
std::optional<std::string> EncodeJp2(const Picture& picture, const EncodeSettings& settings, bool* encodingFailed);

// Resolution levels OpenJPEG accepts for a picture: at most `wanted`, and 2^(levels - 1) no larger than
// the shorter side.
int ResolutionLevelsFor(int64_t width, int64_t height, int wanted);

}  // namespace jpx
