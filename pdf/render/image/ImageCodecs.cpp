// The codec steps of the image decoder. Each codec's picture is turned back into samples (8 bits a
// component for JPEG and JPEG 2000, 1 bit for fax and JBIG2, 0 meaning black), so that the Decode
// array, the colour space and the masks apply to every image in one way.
#include <algorithm>
#include <exception>
#include <vector>

#include "pdf/codecs/ccitt/VellixCCITT.h"
#include "pdf/codecs/jbig2/VellixJBIG2.h"
#include "pdf/codecs/jpx/Jp2Boxes.h"
#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/image/EmbeddedIccProfiles.h"
#include "pdf/render/image/ImageReduction.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "platform/graphics/jpeg_codec.h"

int TPDFImageDecoder::ComponentCount() const {
  if (maskKind_ == mkStencil) return 1;
  if (colorSpace_ == "DeviceGray" || colorSpace_ == "Separation" || colorSpace_ == "Indexed") return 1;
  if (colorSpace_ == "DeviceRGB" || colorSpace_ == "Lab") return 3;
  if (colorSpace_ == "DeviceCMYK") return 4;
  if (colorSpace_ == "DeviceN" && deviceN_ && deviceN_->ColorantCount > 0 && deviceN_->ColorantCount <= 32)
    return deviceN_->ColorantCount;
  return 0;
}

bool TPDFImageDecoder::FitColorSpace(int components) {
  if (ComponentCount() == components) return true;
  if (maskKind_ == mkStencil) return Fail("an image mask needs pictures of one component");
  // The codec's own picture wins over a device space that does not fit it (a JPEG 2000 file that
  // applied its own palette, a space missing from the dictionary).
  if (colorSpace_ == "Separation" || colorSpace_ == "Lab" || colorSpace_ == "DeviceN")
    return Fail("the picture's components do not fit its colour space");
  if (components == 1)
    colorSpace_ = "DeviceGray";
  else if (components == 3)
    colorSpace_ = "DeviceRGB";
  else if (components == 4)
    colorSpace_ = "DeviceCMYK";
  else
    return Fail("pictures of this many components cannot be shown");
  return true;
}

bool TPDFImageDecoder::DecodeJPEG(std::string& data) {
  if (data.size() >= 3 && data[0] == '\x0A' && data[1] == '\xFF' && data[2] == '\xD8') data.erase(0, 1);
  if (ImageListMode) {
    kept_ = std::move(data);
    data.clear();
    dataKind_ = 1;
    decoded_ = true;
    return true;
  }
  platform::Bitmap samples;
  try {
    // The size to decode at: reduced to fit a bitmap when the picture is beyond its bounds, and to about
    // the drawn size when it is drawn far smaller. The DCT's scales give the smallest size covering it.
    int needW = width_, needH = height_;
    if (oversized_) {
      for (int factor = 2; factor <= kMaxReduction; factor *= 2) {
        const int rw = (width_ + factor - 1) / factor, rh = (height_ + factor - 1) / factor;
        try {
          platform::CheckImageSize(rw, rh, platform::PixelFormat::Bgr24);
        } catch (const std::exception&) {
          continue;
        }
        needW = rw;
        needH = rh;
        break;
      }
    }
    const int fx = DrawnFactorAcross(), fy = DrawnFactorDown();
    if (fx > 1 || fy > 1) {
      needW = std::min(needW, (width_ + fx - 1) / fx);
      needH = std::min(needH, (height_ + fy - 1) / fy);
    }
    if (needW != width_ || needH != height_) {
      const platform::ImageSize target{needW, needH};
      samples = platform::DecodeJpegSamples(data, [target](platform::ImageSize) { return target; });
      if (oversized_) {
        // Brought to the size that fits below.
        width_ = needW;
        height_ = needH;
      } else {
        // Reduced for the drawn size: the samples are taken at the size the DCT gave.
        width_ = samples.Width();
        height_ = samples.Height();
        reduced_ = true;
      }
    } else {
      samples = platform::DecodeJpegSamples(data);
    }
  } catch (const std::exception& e) {
    return Fail(std::string("JPEG: ") + e.what());
  }
  const int components = samples.Format() == platform::PixelFormat::Indexed8 ? 1
                         : samples.Format() == platform::PixelFormat::Bgr24  ? 3
                                                                             : 4;
  // The picture's own profile describes its colours only when the dictionary names no space.
  if (colorSpace_.empty() && maskKind_ != mkStencil) iccProfile_ = JpegIccProfile(data);
  if (!FitColorSpace(components)) return false;
  // The dictionary's size holds: a picture of another size is scaled to it.
  const int sw = samples.Width(), sh = samples.Height();
  bitsPerComponent_ = 8;
  std::string out(size_t(width_) * size_t(height_) * size_t(components), '\0');
  char* p = out.data();
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = samples.Scanline(int(int64_t(y) * sh / height_));
    for (int x = 0; x < width_; ++x) {
      const int sx = int(int64_t(x) * sw / width_);
      if (components == 1) {
        *p++ = char(row[sx]);
      } else if (components == 3) {
        *p++ = char(row[3 * sx + 2]);
        *p++ = char(row[3 * sx + 1]);
        *p++ = char(row[3 * sx]);
      } else {
        for (int k = 0; k < 4; ++k) *p++ = char(row[4 * sx + k]);
      }
    }
  }
  data = std::move(out);
  return true;
}

bool TPDFImageDecoder::DecodeJPX(std::string& data) {
  // An Indexed image's samples are the indices themselves, so the file's own palette (which OpenJPEG
  // would apply) is passed by.
  if (colorSpace_ == "Indexed" && data.size() > 12 && data.compare(4, 4, "jP  ") == 0) {
    std::string codestream = jpx::Jp2Codestream(data);
    if (!codestream.empty()) data = std::move(codestream);
  }
  // A colour space in the dictionary overrides the colours the file itself declares.
  const bool ownColours = colorSpace_.empty() && maskKind_ != mkStencil;
  TJpeg2000Bitmap picture;
  try {
    TVellixMemoryStream stream(std::move(data));
    picture.LoadFromStream(stream);
  } catch (const std::exception& e) {
    return Fail(std::string("JPEG 2000: ") + e.what());
  }
  data.clear();
  // Four-component pictures are CMYK when the dictionary says so, or the file when the dictionary is
  // silent; otherwise RGB with alpha.
  const bool cmyk = picture.Format() == platform::PixelFormat::Argb32 &&
                    (colorSpace_ == "DeviceCMYK" || (ownColours && picture.IsCmyk()));
  const int components =
      picture.Format() == platform::PixelFormat::Indexed8 || picture.Format() == platform::PixelFormat::Mono1 ? 1
      : cmyk                                                                                                  ? 4
                                                                                                              : 3;
  if (!FitColorSpace(components)) return false;
  if (ownColours && !picture.IccProfile().empty()) iccProfile_ = picture.IccProfile();
  // A JPEG 2000 picture's samples are used as they are: PDF ignores Decode for them.
  if (maskKind_ != mkStencil) {
    decode_.clear();
    decodeText_.clear();
  }
  // The JPEG 2000 picture scales samples of fewer bits to 8; indices of an Indexed space go back to
  // their own depth (the dictionary's).
  const int indexBits = colorSpace_ == "Indexed" ? bitsPerComponent_ : 8;
  const int indexMax = indexBits >= 1 && indexBits < 8 ? (1 << indexBits) - 1 : 255;
  width_ = picture.Width();
  height_ = picture.Height();
  bitsPerComponent_ = 8;
  const bool untyped = components == 3 && picture.UntypedFourComponents();
  std::string out(size_t(width_) * size_t(height_) * size_t(components), '\0');
  char* p = out.data();
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = picture.Scanline(y);
    for (int x = 0; x < width_; ++x) {
      if (components == 1) {
        const int v = picture.Format() == platform::PixelFormat::Mono1 ? (picture.GetIndex(x, y) ? 255 : 0) : row[x];
        *p++ = char(indexMax == 255 ? v : (v * indexMax + 127) / 255);
      } else if (cmyk) {
        for (int k = 3; k >= 0; --k) *p++ = char(row[4 * x + k]);  // stored K, Y, M, C
      } else if (untyped) {
        // Components 0 to 2 are the colours; they stand in bytes 3 to 1 (the fourth is extra).
        *p++ = char(row[4 * x + 3]);
        *p++ = char(row[4 * x + 2]);
        *p++ = char(row[4 * x + 1]);
      } else {
        const int step = picture.Format() == platform::PixelFormat::Argb32 ? 4 : 3;
        *p++ = char(row[step * x + 2]);
        *p++ = char(row[step * x + 1]);
        *p++ = char(row[step * x]);
      }
    }
  }
  data = std::move(out);
  return true;
}

bool TPDFImageDecoder::DecodeCCITT(std::string& data, const TPDFDictionary* parms) {
  auto resolve = [this](TPDFObject* o) { return Resolve(o); };
  const int k = ImageParmInt(parms, "K", 0, resolve);
  const bool byteAlign = ImageParmBool(parms, "EncodedByteAlign", resolve);
  const bool blackIs1 = ImageParmBool(parms, "BlackIs1", resolve);
  if (!FitColorSpace(1)) return false;
  TVLXCCITTDecoder fax(width_, height_, 1, byteAlign, false);
  const int fx = DrawnFactorAcross(), fy = DrawnFactorDown();
  if (fx > 1 || fy > 1) {
    // Drawn far below its size: each row goes into the block means as it is decoded, and the picture
    // is never held at full size. The fax gives 1 for black; a sample is 1 for white unless BlackIs1.
    imagereduction::TBitRowReducer reducer(width_, height_, fx, fy);
    fax.DecodeRows(k, data, [&reducer](int row, const uint8_t* bits) { reducer.AddRow(row, bits); });
    data = reducer.Finish(!blackIs1);
    width_ = reducer.Width();
    height_ = reducer.Height();
    bitsPerComponent_ = 8;
    reduced_ = true;
    return true;
  }
  TCCITTByteArray rows;
  if (k < 0)
    fax.DecodeGroup4(rows, data);
  else if (k == 0)
    fax.DecodeGroup3OneD(rows, data);
  else
    fax.DecodeGroup3TwoD(rows, data);
  // The fax gives 1 for black; as samples black is 0 unless BlackIs1.
  std::string out(rows.begin(), rows.end());
  if (!blackIs1)
    for (char& c : out) c = char(~uint8_t(c));
  bitsPerComponent_ = 1;
  data = std::move(out);
  return true;
}

bool TPDFImageDecoder::DecodeJBIG2(std::string& data, TPDFObject* globals) {
  std::vector<uint8_t> globalBytes;
  if (auto* stream = PDFCast<TPDFStream>(Resolve(globals))) {
    const std::string bytes = stream->Decode();
    globalBytes.assign(bytes.begin(), bytes.end());
  }
  TVLXJBIG2Decoder jbig2;
  if (!jbig2.Decode(std::vector<uint8_t>(data.begin(), data.end()), globalBytes))
    return Fail("JBIG2 data could not be decoded");
  if (!FitColorSpace(1)) return false;
  width_ = jbig2.width();
  height_ = jbig2.height();
  platform::CheckImageSize(width_, height_, platform::PixelFormat::Bgr24);
  const int fx = DrawnFactorAcross(), fy = DrawnFactorDown();
  if (fx > 1 || fy > 1) {
    // Black pixels (1) are 0 as samples: the means are of the white ones.
    imagereduction::TBitRowReducer reducer(width_, height_, fx, fy);
    for (int y = 0; y < height_; ++y) reducer.AddRow(y, jbig2.PackedRow(y));
    data = reducer.Finish(true);
    width_ = reducer.Width();
    height_ = reducer.Height();
    bitsPerComponent_ = 8;
    reduced_ = true;
    return true;
  }
  const size_t rowBytes = (size_t(width_) + 7) / 8;
  std::string out(rowBytes * size_t(height_), '\0');
  for (int y = 0; y < height_; ++y) {
    const uint8_t* row = jbig2.PackedRow(y);
    if (!row) continue;
    // Black pixels (1) are 0 as samples.
    char* dest = out.data() + rowBytes * size_t(y);
    for (size_t i = 0; i < rowBytes && i < jbig2.Stride(); ++i) dest[i] = char(~row[i]);
  }
  bitsPerComponent_ = 1;
  data = std::move(out);
  return true;
}
