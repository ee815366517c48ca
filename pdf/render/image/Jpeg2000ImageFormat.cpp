#include "pdf/render/image/Jpeg2000ImageFormat.h"

#include <mutex>
#include <string>
#include <utility>

#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/color/VellixColorManagement.h"
#include "platform/graphics/image_formats.h"
#include "platform/numbers.h"

namespace {

// The image loader calls a plain function: the report of the living registration waits here.
std::mutex reportLock;
TJpeg2000ImageFormatRegistration::TReport report;

void ReportSkippedProfile(const TJpeg2000Bitmap& picture) {
  const std::lock_guard<std::mutex> hold(reportLock);
  if (report)
    report("JPEG 2000 picture: its ICC profile (" + std::to_string(picture.IccProfile().size()) +
           " bytes) cannot be used and is skipped; the picture shows its own values");
}

uint8_t ToByte(double unit) {
  if (!(unit > 0)) return 0;
  if (unit >= 1) return 255;
  return static_cast<uint8_t>(platform::Round(unit * 255));
}

// CMYK without a profile it can be shown through: converted as the PDF library converts DeviceCMYK
// samples. The picture keeps C, M, Y, K in bytes 3, 2, 1, 0.
platform::Bitmap CmykToRgb(const platform::Bitmap& cmyk) {
  TPDFSimpleColorManager manager;
  platform::Bitmap rgb(cmyk.Width(), cmyk.Height(), platform::PixelFormat::Bgr24);
  for (int y = 0; y < cmyk.Height(); ++y) {
    const uint8_t* in = cmyk.Scanline(y);
    uint8_t* out = rgb.Scanline(y);
    for (int x = 0; x < cmyk.Width(); ++x, in += 4, out += 3) {
      const double c[4] = {in[3] / 255.0, in[2] / 255.0, in[1] / 255.0, in[0] / 255.0};
      double v[3];
      manager.CMYKToRGB(c, v);
      out[0] = ToByte(v[2]), out[1] = ToByte(v[1]), out[2] = ToByte(v[0]);
    }
  }
  return rgb;
}

// Four components that do not say what they carry are shown as opj_decompress and the common readers
// show them: the first three as red, green and blue, the fourth as alpha.
void UntypedToRgba(platform::Bitmap& picture) {
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* p = picture.Scanline(y);
    for (int x = 0; x < picture.Width(); ++x, p += 4) {
      const uint8_t c0 = p[3], c1 = p[2], c2 = p[1], c3 = p[0];
      p[2] = c0, p[1] = c1, p[0] = c2, p[3] = c3;
    }
  }
}

platform::Bitmap DecodeJpeg2000(std::string_view bytes) {
  TVellixMemoryStream stream{std::string(bytes)};
  TJpeg2000Bitmap picture;
  picture.keepOpacity = true;
  picture.LoadFromStream(stream);
  // A picture file brings its own colours, as an image whose PDF dictionary names none.
  const bool profiled = !picture.IccProfile().empty();
  if (picture.IsCmyk()) {
    if (!picture.ApplyIccProfile()) {
      if (profiled) ReportSkippedProfile(picture);
      return CmykToRgb(picture);
    }
  } else {
    if (picture.UntypedFourComponents()) UntypedToRgba(picture);
    if (!picture.ApplyIccProfile() && profiled) ReportSkippedProfile(picture);
  }
  return std::move(static_cast<platform::Bitmap&>(picture));
}

}  // namespace

bool IsJpeg2000Data(std::string_view bytes) {
  static constexpr std::string_view kJp2Signature("\x00\x00\x00\x0C\x6A\x50\x20\x20", 8);
  static constexpr std::string_view kCodestream("\xFF\x4F\xFF\x51", 4);
  return bytes.substr(0, kJp2Signature.size()) == kJp2Signature || bytes.substr(0, kCodestream.size()) == kCodestream;
}

TJpeg2000ImageFormatRegistration::TJpeg2000ImageFormatRegistration(TReport onReport) {
  {
    const std::lock_guard<std::mutex> hold(reportLock);
    report = std::move(onReport);
  }
  platform::RegisteredImageFormat format;
  for (const char* extension : kJpeg2000FileExtensions) format.extensions.emplace_back(extension);
  format.description = kJpeg2000FileDescription;
  format.detect = IsJpeg2000Data;
  format.decode = DecodeJpeg2000;
  platform::RegisterImageFormat(format);
}

TJpeg2000ImageFormatRegistration::~TJpeg2000ImageFormatRegistration() {
  platform::UnregisterImageFormat(kJpeg2000FileDescription);
  const std::lock_guard<std::mutex> hold(reportLock);
  report = nullptr;
}
