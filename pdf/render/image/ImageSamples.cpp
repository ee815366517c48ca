// Samples of 1 to 16 bits into the work bitmap: the Decode array, the colour space (Indexed lookups,
// CMYK, Lab, Separation and DeviceN through the colour manager) and the colour-key mask.
#include <algorithm>
#include <array>
#include <cmath>
#include <exception>
#include <vector>

#include "pdf/codecs/icc/TPDFIccTransform.h"
#include "pdf/core/facade/TPNGWriter.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/image/ImageReduction.h"
#include "pdf/render/image/VellixImageDecoder.h"
#include "platform/graphics/image_file.h"
#include "platform/numbers.h"

namespace {

uint8_t ToByte(double unit) {
  if (!(unit > 0)) return 0;
  if (unit >= 1) return 255;
  return static_cast<uint8_t>(platform::Round(unit * 255));
}

using imagereduction::SampleAt;

}  // namespace

bool TPDFImageDecoder::Covers(const TDrawnSize& size) const {
  return !reduced_ || (size.across <= DrawnSize.across && size.down <= DrawnSize.down);
}

bool TPDFImageDecoder::ReducesForDrawnSize() const {
  // Colours averaged apart from their mask's alpha would let the colour under transparent samples bleed
  // into the visible ones: a masked picture keeps its samples until it can be reduced with its mask
  // (ReduceWithSoftMask), and a mask keeps its own for that. Picture and mask of different sizes are
  // resampled to meet anyway: each is reduced on its own.
  if (IsMask || maskKind_ == mkSoft || maskKind_ == mkExplicit) return maskSizeDiffers_;
  return true;
}

int TPDFImageDecoder::DrawnFactorAcross() const {
  return ReducesForDrawnSize() ? imagereduction::FactorFor(width_, DrawnSize.across) : 1;
}
int TPDFImageDecoder::DrawnFactorDown() const {
  return ReducesForDrawnSize() ? imagereduction::FactorFor(height_, DrawnSize.down) : 1;
}

bool TPDFImageDecoder::FitSamplesToBitmap(std::string& data) {
  const int bpc = bitsPerComponent_;
  const int n = ComponentCount();
  // What ConvertSamples cannot convert fails there.
  if (n == 0 || (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)) return true;
  if (ReduceWithSoftMask(data)) return true;
  int factor = 1;
  for (;; factor *= 2) {
    if (factor > kMaxReduction)
      return Fail("the image of " + std::to_string(width_) + " x " + std::to_string(height_) +
                  " samples is too large to draw even reduced");
    try {
      platform::CheckImageSize((int64_t(width_) + factor - 1) / factor, (int64_t(height_) + factor - 1) / factor,
                               platform::PixelFormat::Bgr24);
      break;
    } catch (const std::exception&) {
    }
  }
  // Each new sample is the mean of the block of samples it stands for, so that neither a picture nor a
  // mask loses what the page can show of it; indices and colour-keyed samples cannot be averaged and
  // keep the block's first sample, so they are reduced only to fit.
  // A stencil's mean is its coverage, drawn as such only where it is reduced for its drawn size; only to
  // fit a bitmap it keeps one bit (the outputs that read its kept form need two colours).
  const int drawnX = DrawnFactorAcross(), drawnY = DrawnFactorDown();
  const bool forDrawnSize = drawnX > factor || drawnY > factor;
  const bool average = colorSpace_ != "Indexed" && maskKind_ != mkColorKey && (maskKind_ != mkStencil || forDrawnSize);
  int fx = factor, fy = factor;
  if (average) {
    fx = std::max(fx, drawnX);
    fy = std::max(fy, drawnY);
  }
  if (fx == 1 && fy == 1) return true;
  if (fx > factor || fy > factor) reduced_ = true;
  int bits = bpc;
  data = imagereduction::ReduceSamples(data, width_, height_, n, bits, fx, fy, average);
  width_ = (width_ + fx - 1) / fx;
  height_ = (height_ + fy - 1) / fy;
  bitsPerComponent_ = bits;
  return true;
}

bool TPDFImageDecoder::ConvertSamples(const std::string& data) {
  const int bpc = bitsPerComponent_;
  if (bpc != 1 && bpc != 2 && bpc != 4 && bpc != 8 && bpc != 16)
    return Fail("images of " + std::to_string(bpc) + " bits per component are not supported");
  const int n = ComponentCount();
  if (n == 0) return Fail("the colour space \"" + colorSpace_ + "\" cannot be shown");
  const bool stencil = maskKind_ == mkStencil;
  const bool indexed = !stencil && colorSpace_ == "Indexed";
  if (indexed && !iccProfile_.empty()) ApplyProfileToLookup();
  int baseComponents = 0;
  if (indexed) {
    if (baseName_ == "DeviceRGB" || baseName_ == "Lab") baseComponents = 3;
    if (baseName_ == "DeviceGray") baseComponents = 1;
    if (baseName_ == "DeviceCMYK") baseComponents = 4;
    if (baseName_ == "DeviceN" && deviceN_ && deviceN_->ColorantCount > 0 && deviceN_->ColorantCount <= 32)
      baseComponents = deviceN_->ColorantCount;
    if (baseComponents == 0) return Fail("indexed images over \"" + baseName_ + "\" cannot be shown");
    if (bpc == 16) return Fail("indexed images of 16 bits are not supported");
  }
  // A stencil is one bit a sample as the dictionary gives it; reduced, it holds eight-bit means of its bits.
  if (stencil && bpc != 1 && bpc != 8) return Fail("an image mask needs one bit a sample");

  const size_t w = size_t(width_), h = size_t(height_);
  const size_t rowLength = bpc == 16 ? 2 * w * size_t(n) : (w * size_t(n) * size_t(bpc) + 7) / 8;
  const uint32_t maxRaw = bpc == 16 ? 65535 : (1u << bpc) - 1;
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(data.data());
  auto rowAt = [&](size_t y, size_t& length) -> const uint8_t* {
    const size_t start = y * rowLength;
    length = start < data.size() ? std::min(rowLength, data.size() - start) : 0;
    return bytes + std::min(start, data.size());
  };

  // What each raw value means: the Decode array's range, or the colour space's default one.
  std::vector<double> lo(size_t(n), 0), hi(size_t(n), 1);
  if (indexed) hi[0] = maxRaw;
  if (colorSpace_ == "Lab") {
    hi[0] = 100;
    lo[1] = lab_ ? lab_->AMin : -100, hi[1] = lab_ ? lab_->AMax : 100;
    lo[2] = lab_ ? lab_->BMin : -100, hi[2] = lab_ ? lab_->BMax : 100;
  }
  const std::vector<double> spaceLo = lo, spaceHi = hi;
  const bool decodeGiven = decode_.size() >= 2 * size_t(n);
  if (decodeGiven)
    for (size_t k = 0; k < size_t(n); ++k) lo[k] = decode_[2 * k], hi[k] = decode_[2 * k + 1];

  decoded_ = true;
  try {
    // One-bit grey pictures and stencils stay one bit deep: white is a sample that decodes to 1, and
    // for a stencil a sample that paints.
    const bool flippedBit = decodeGiven && lo[0] > hi[0];
    const bool plainBit = !decodeGiven || ((lo[0] == 0 && hi[0] == 1) || (lo[0] == 1 && hi[0] == 0));
    const bool keyed = maskKind_ == mkColorKey;
    // The first `count` bytes of every row into the work bitmap, each through `map` (bytes past a short
    // row's end as 0); the samples then need no decoding of their own.
    auto copyRows = [&](platform::PixelFormat format, size_t count, auto map) {
      work_ = platform::Bitmap(width_, height_, format);
      count = std::min(count, work_.Stride());
      for (size_t y = 0; y < h; ++y) {
        size_t length = 0;
        const uint8_t* row = rowAt(y, length);
        uint8_t* out = work_.Scanline(int(y));
        for (size_t i = 0; i < count; ++i) out[i] = map(i < length ? row[i] : uint8_t(0));
      }
      decode_.clear();
      decodeText_ = "[ 0 1 ]";
      iccProfile_.clear();
      return true;
    };
    // The share of each reduced pixel that paints, as an alpha mask.
    if (stencil && bpc == 8)
      return copyRows(platform::PixelFormat::Indexed8, w, [&](uint8_t v) { return flippedBit ? v : uint8_t(255 - v); });
    if (bpc == 1 && plainBit && (stencil || (colorSpace_ == "DeviceGray" && !keyed))) {
      const bool complement = flippedBit != stencil;
      return copyRows(platform::PixelFormat::Mono1, rowLength, [&](uint8_t b) { return complement ? uint8_t(~b) : b; });
    }

    // Raw value -> byte of the default range (or index) for each component.
    const size_t tableSize = size_t(bpc == 16 ? 65536 : maxRaw + 1);
    std::vector<std::vector<uint8_t>> table(size_t(n), std::vector<uint8_t>(indexed ? 0 : tableSize));
    std::vector<int> indexTable(indexed ? tableSize : 0);
    for (size_t k = 0; k < size_t(n); ++k)
      for (size_t r = 0; r < tableSize; ++r) {
        const double d = lo[k] + double(r) * (hi[k] - lo[k]) / double(maxRaw);
        if (indexed) {
          const double rounded = std::floor(d + 0.5);
          indexTable[r] = hival_ < 0 ? -1 : int(std::clamp(rounded, 0.0, double(hival_)));
        } else {
          const double span = spaceHi[k] - spaceLo[k];
          table[k][r] = ToByte(span != 0 ? (d - spaceLo[k]) / span : 0);
        }
      }

    // A colour key hides the pixels whose raw samples all lie in their ranges.
    std::vector<double> keyLo, keyHi;
    if (keyed && colorKey_.size() >= 2 * size_t(n)) {
      mask_ = platform::Bitmap(width_, height_, platform::PixelFormat::Indexed8);
      mask_.Fill(0xFFFFFFFFu);
      for (size_t k = 0; k < size_t(n); ++k) {
        keyLo.push_back(colorKey_[2 * k]);
        keyHi.push_back(colorKey_[2 * k + 1]);
      }
    } else if (keyed) {
      maskKind_ = mkNone;  // too few numbers: nothing is hidden
    }

    work_ = platform::Bitmap(width_, height_, platform::PixelFormat::Bgr24);
    // A profile of the image's own space converts its colours; without a usable one the alternate
    // space's conversion below stands.
    std::shared_ptr<const TPDFIccTransform> icc;
    if (!indexed && !iccProfile_.empty() &&
        (colorSpace_ == "DeviceGray" || colorSpace_ == "DeviceRGB" || colorSpace_ == "DeviceCMYK"))
      icc = TPDFIccTransform::Shared(iccProfile_, n);
    std::vector<uint8_t> iccRow(icc ? w * size_t(n) : 0);
    TPDFSimpleColorManager& cm = Manager();
    // One colorant (Separation, or DeviceN of one name) goes through its tint transform once a value.
    TPDFSeparationColorSpace* separation = colorSpace_ == "Separation" ? separation_.get() : nullptr;
    TPDFDeviceNColorSpace* oneColorant = colorSpace_ == "DeviceN" && n == 1 ? deviceN_.get() : nullptr;
    std::array<uint32_t, 256> tintColors{};
    std::vector<bool> tintKnown(separation || oneColorant ? 256 : 0, false);
    if (lab_ && (colorSpace_ == "Lab" || (indexed && baseName_ == "Lab"))) lab_->ToColor(0, 0, 0, cm);
    TPDFDoubleArray tints;
    std::vector<uint32_t> raw(static_cast<size_t>(n), 0);
    auto putCmyk = [&](uint8_t* px, const uint8_t* c) {
      const double cmyk[4] = {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
      double rgb[3];
      cm.CMYKToRGB(cmyk, rgb);
      px[2] = ToByte(rgb[0]), px[1] = ToByte(rgb[1]), px[0] = ToByte(rgb[2]);
    };
    auto putTints = [&](uint8_t* px, const uint8_t* c, int count) {
      if (!deviceN_) return;
      tints.assign(size_t(count), 0);
      for (int k = 0; k < count; ++k) tints[size_t(k)] = c[k] / 255.0;
      deviceN_->SelectTints(tints);
      const TColor color = deviceN_->CurrentColor;
      px[2] = uint8_t(color), px[1] = uint8_t(color >> 8), px[0] = uint8_t(color >> 16);
    };
    auto putLab = [&](uint8_t* px, const uint8_t* c) {
      if (!lab_) return;
      const double lab[3] = {c[0] * 100.0 / 255.0, lab_->ScaleA(c[1], 255), lab_->ScaleB(c[2], 255)};
      double rgb[3];
      cm.LabToRGB(lab, rgb);
      px[2] = ToByte(rgb[0]), px[1] = ToByte(rgb[1]), px[0] = ToByte(rgb[2]);
    };
    const uint8_t* lookup = reinterpret_cast<const uint8_t*>(lookup_.data());
    uint8_t c[32];
    for (size_t y = 0; y < h; ++y) {
      size_t length = 0;
      const uint8_t* row = rowAt(y, length);
      uint8_t* px = work_.Scanline(int(y));
      uint8_t* maskRow = keyLo.empty() ? nullptr : mask_.Scanline(int(y));
      for (size_t x = 0; x < w; ++x, px += 3) {
        bool hidden = maskRow != nullptr;
        for (size_t k = 0; k < size_t(n); ++k) {
          raw[k] = SampleAt(row, length, x * size_t(n) + k, bpc);
          if (hidden && (double(raw[k]) < keyLo[k] || double(raw[k]) > keyHi[k])) hidden = false;
        }
        if (hidden) maskRow[x] = 0;
        if (indexed) {
          const int index = indexTable[raw[0]];
          const size_t at = size_t(index) * size_t(baseComponents);
          if (index < 0 || at + size_t(baseComponents) > lookup_.size()) continue;  // black
          const uint8_t* entry = lookup + at;
          if (baseName_ == "DeviceRGB") {
            px[2] = entry[0], px[1] = entry[1], px[0] = entry[2];
          } else if (baseName_ == "Lab") {
            putLab(px, entry);
          } else if (baseName_ == "DeviceGray") {
            px[0] = px[1] = px[2] = entry[0];
          } else if (baseName_ == "DeviceCMYK") {
            putCmyk(px, entry);
          } else {
            putTints(px, entry, baseComponents);
          }
          continue;
        }
        for (size_t k = 0; k < size_t(n); ++k) c[k] = table[k][raw[k]];
        if (icc) {
          std::copy(c, c + n, iccRow.begin() + std::ptrdiff_t(x * size_t(n)));
          continue;
        }
        if (n == 1 && (separation || oneColorant)) {
          if (!tintKnown[c[0]]) {
            if (separation) {
              separation->SelectTint(c[0] / 255.0);
              tintColors[c[0]] = separation->CurrentColor;
            } else {
              oneColorant->SelectTints(TPDFDoubleArray{c[0] / 255.0});
              tintColors[c[0]] = oneColorant->CurrentColor;
            }
            tintKnown[c[0]] = true;
          }
          const TColor color = tintColors[c[0]];
          px[2] = uint8_t(color), px[1] = uint8_t(color >> 8), px[0] = uint8_t(color >> 16);
        } else if (n == 1) {
          px[0] = px[1] = px[2] = c[0];
        } else if (colorSpace_ == "DeviceRGB") {
          px[2] = c[0], px[1] = c[1], px[0] = c[2];
        } else if (colorSpace_ == "Lab") {
          putLab(px, c);
        } else if (colorSpace_ == "DeviceCMYK") {
          putCmyk(px, c);
        } else {
          putTints(px, c, n);
        }
      }
      if (icc) icc->ToBgr(iccRow.data(), work_.Scanline(int(y)), w);
    }
    if (!keyLo.empty()) {
      maskKind_ = mkExplicit;
      maskDecodeText_.clear();
    }
    decode_.clear();
    decodeText_ = n == 1 ? "[ 0 1 ]" : "[ 0 1 0 1 0 1 ]";
    iccProfile_.clear();
    return true;
  } catch (const std::exception& e) {
    return Fail(std::string("the image samples could not be converted: ") + e.what());
  }
}

void TPDFImageDecoder::ApplyProfileToLookup() {
  int components = 0;
  if (baseName_ == "DeviceGray") components = 1;
  if (baseName_ == "DeviceRGB") components = 3;
  if (baseName_ == "DeviceCMYK") components = 4;
  std::shared_ptr<const TPDFIccTransform> icc = TPDFIccTransform::Shared(iccProfile_, components);
  iccProfile_.clear();
  if (!icc) return;
  // The palette's entries in the profile's space become sRGB entries.
  const size_t entries = lookup_.size() / size_t(components);
  std::string rgb(entries * 3, '\0');
  icc->ToRgb(reinterpret_cast<const uint8_t*>(lookup_.data()), reinterpret_cast<uint8_t*>(rgb.data()), entries);
  lookup_ = std::move(rgb);
  baseName_ = "DeviceRGB";
}

void TPDFImageDecoder::MakeDrawableForm() {
  if (IsMask || !decoded_ || work_.Empty()) return;
  if (maskKind_ == mkStencil && work_.Format() == platform::PixelFormat::Indexed8) {
    MakeCoverage();
    return;
  }
  if (maskKind_ == mkStencil) {
    kept_ = platform::EncodeImage(work_, platform::ImageFormat::Png);
    work_ = platform::Bitmap();
    return;
  }
  if (ImageListMode || maskKind_ != mkNone) return;
  if (work_.Format() == platform::PixelFormat::Mono1) {
    // One-bit pictures (fax pages, JBIG2 scans) stay one bit deep in their PNG form.
    kept_ = platform::EncodeImage(work_, platform::ImageFormat::Png);
    work_ = platform::Bitmap();
    return;
  }
  TPNGWriter writer(work_);
  writer.SetFastCompression(true);
  TVellixMemoryStream stream;
  if (!writer.SaveToStream(stream)) return;
  kept_ = stream.DataString();
  work_ = platform::Bitmap();
}
