#pragma once
// The JPEG 2000 picture class of the PDF library: a bitmap that loads JP2 files and bare codestreams
// (the JPXDecode images) and saves itself as a JP2 file.
//
// Loaded pictures become 24-bit (three components), 32-bit (four) or 8-bit grey (any other number; the
// first component alone). Each component goes to the byte of a pixel its channel type names; untyped
// components fill a pixel from its highest byte down, so four untyped components (CMYK) land as
// K, Y, M, C in bytes 0 to 3. sYCC and e-sYCC pictures, and bare codestreams of luma and subsampled
// chroma, are turned into RGB, and so are CIE L*a*b* pictures (through Little CMS); samples of other
// precisions are scaled to bytes and rounded. Pictures have the size of the image area on the
// reference grid; subsampled components are brought to it by repeating their samples. Palettes and
// channel definitions of a JP2 file are applied by the codec; an ICC profile in the colour box that
// rules (the first one this reader can use) is kept (IccProfile) for ApplyIccProfile.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "platform/graphics/bitmap.h"

class TVellixStream;

class EJpeg2000Error : public platform::ImageError {
 public:
  using platform::ImageError::ImageError;
};

namespace jpeg2000_text {
inline constexpr const char* kUnknownType = "Unknown JPEG 2000 file type";
inline constexpr const char* kDecodingFailed = "JPEG 2000 image decoding failed";
inline constexpr const char* kNoImageForSaving = "Failed to create JPEG 2000 image struct for saving";
inline constexpr const char* kEncodingFailed = "JPEG 2000 image encoding failed";
}  // namespace jpeg2000_text

// What a file chooser offers for these pictures.
inline constexpr const char* kJpeg2000FileExtensions[] = {"jp2", "j2k", "jpc"};
inline constexpr const char* kJpeg2000FileDescription = "JPEG 2000 Image";

class TJpeg2000Bitmap : public platform::Bitmap {
 public:
  TJpeg2000Bitmap() = default;

  // Saving: lossless writes without a rate limit; quality (0..100) sets the rate otherwise.
  bool lossless = false;
  uint8_t quality = 80;
  // Loading: a grey picture with an opacity channel (two components, the channel definition naming
  // the second one opacity) becomes 32-bit with its grey in blue, green and red and its opacity in
  // alpha, as picture files are shown; otherwise it is the 8-bit grey of its first component.
  bool keepOpacity = false;

  // Reads a picture from the stream's position; afterwards the stream stands just after the bytes the
  // codec read. Raises EJpeg2000Error ("Unknown JPEG 2000 file type" leaves the stream where it was;
  // "JPEG 2000 image decoding failed"); a failed load leaves the bitmap as it was.
  void LoadFromStream(TVellixStream& Stream);
  // Writes the picture as a JP2 file at the stream's position. A bitmap of another format is saved as
  // its 24-bit copy. Raises EJpeg2000Error, or platform::IOError when the stream takes fewer bytes.
  void SaveToStream(TVellixStream& Stream) const;

  // The compression ratio a save aims at: 0 (none) when lossless.
  float SaveRate() const;

  // The loaded file said its four components are C, M, Y and K: by its colour space, or by the
  // CMYK ICC profile in its colour box.
  bool IsCmyk() const { return cmyk_; }
  // The loaded picture has four components none of which says what it carries (no channel
  // definition): they stand in bytes 3, 2, 1 and 0 of a pixel, component 0 in byte 3.
  bool UntypedFourComponents() const { return untypedFour_; }
  // The ICC profile of the loaded JP2 file's colour box; empty when it names its colours otherwise.
  const std::string& IccProfile() const { return iccProfile_; }
  // Turns the pixels into sRGB through IccProfile(), as the PDF library shows a picture that brings its
  // own colours: grey and CMYK pictures become 24-bit, an alpha channel stays. False, with the pixels
  // unchanged, when there is no profile, it does not describe the picture's colours, or it describes
  // none at all (IccProfileDescribesColours: colorants that cannot be inverted, no white point).
  bool ApplyIccProfile();

 private:
  bool cmyk_ = false;
  bool greyWithOpacity_ = false;
  bool untypedFour_ = false;
  std::string iccProfile_;
};
