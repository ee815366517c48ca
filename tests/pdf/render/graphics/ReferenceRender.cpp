#include "ReferenceRender.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "judges.h"
#include "pdf_builder.h"
#include "platform/graphics/png_codec.h"
#include "test_env.h"

namespace reference {

std::string BuildPdf(const PdfPage& page) {
  const std::string size = std::to_string(page.size);
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size + " " + size + "] /Resources << " + page.resources +
                 " >> /Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody("1 0 0 -1 0 " + size + " cm\n" + page.content + "\n"));
  int number = 5;
  for (const std::string& body : page.objects) pdf.Add(number++, body);
  return pdf.Build();
}

platform::Bitmap RenderWithPdftoppm(const PdfPage& page, bool antiAlias) {
  testenv::TempDir dir;
  const auto pdf = dir / "page.pdf";
  testenv::WriteFile(pdf, BuildPdf(page));
  std::vector<std::string> argv{"pdftoppm", "-r", "72", "-png", "-singlefile"};
  if (!antiAlias) argv.insert(argv.end(), {"-aa", "no", "-aaVector", "no"});
  argv.insert(argv.end(), {pdf.string(), (dir / "out").string()});
  const testenv::JudgeResult result = testenv::RunJudge(argv);
  if (result.exitCode != 0) {
    ADD_FAILURE() << "pdftoppm failed: " << result.Output();
    return {};
  }
  return platform::DecodePng(testenv::ReadFile(dir / "out.png")).ConvertTo(platform::PixelFormat::Bgr24);
}

platform::Bitmap RenderWithMutool(const PdfPage& page, bool antiAlias) {
  testenv::TempDir dir;
  const auto pdf = dir / "page.pdf";
  testenv::WriteFile(pdf, BuildPdf(page));
  const auto png = dir / "out.png";
  const testenv::JudgeResult result = testenv::RunJudge(
      {"mutool", "draw", "-q", "-r", "72", "-A", antiAlias ? "8" : "0", "-o", png.string(), pdf.string()});
  if (result.exitCode != 0) {
    ADD_FAILURE() << "mutool failed: " << result.Output();
    return {};
  }
  return platform::DecodePng(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24);
}

std::string ImageXObject(const platform::Bitmap& picture, const std::string& extraEntries) {
  std::string hex;
  char digits[8];
  for (int y = 0; y < picture.Height(); ++y) {
    for (int x = 0; x < picture.Width(); ++x) {
      const uint32_t c = picture.GetPixel(x, y);
      std::snprintf(digits, sizeof digits, "%02X%02X%02X", platform::RedOf(c), platform::GreenOf(c),
                    platform::BlueOf(c));
      hex += digits;
    }
    hex += '\n';
  }
  hex += '>';
  return testpdf::StreamBody(hex, "/Type /XObject /Subtype /Image /Width " + std::to_string(picture.Width()) +
                                      " /Height " + std::to_string(picture.Height()) +
                                      " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /ASCIIHexDecode " +
                                      extraEntries);
}

namespace {

bool Within(uint32_t a, uint32_t b, int tolerance) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > tolerance) return false;
  return true;
}

}  // namespace

InsideComparison CompareInside(const platform::Bitmap& ours, const platform::Bitmap& reference, int tolerance) {
  InsideComparison result;
  for (int y = 1; y + 1 < reference.Height(); ++y) {
    for (int x = 1; x + 1 < reference.Width(); ++x) {
      const uint32_t want = reference.GetPixel(x, y);
      bool uniform = true;
      for (int dy = -1; dy <= 1 && uniform; ++dy)
        for (int dx = -1; dx <= 1 && uniform; ++dx) uniform = reference.GetPixel(x + dx, y + dy) == want;
      if (!uniform) continue;
      ++result.inside;
      const uint32_t got = ours.GetPixel(x, y);
      if (!Within(got, want, tolerance)) {
        if (result.differing++ == 0) {
          char text[96];
          std::snprintf(text, sizeof text, "at %d,%d ours %06X pdftoppm %06X", x, y, got & 0xFFFFFFu, want & 0xFFFFFFu);
          result.firstDifference = text;
        }
      }
    }
  }
  return result;
}

double Psnr(const platform::Bitmap& ours, const platform::Bitmap& reference) {
  double sum = 0;
  int64_t count = 0;
  for (int y = 0; y < reference.Height(); ++y) {
    for (int x = 0; x < reference.Width(); ++x) {
      const uint32_t a = ours.GetPixel(x, y);
      const uint32_t b = reference.GetPixel(x, y);
      for (int shift : {0, 8, 16}) {
        const double d = double((a >> shift) & 0xFF) - double((b >> shift) & 0xFF);
        sum += d * d;
      }
      count += 3;
    }
  }
  if (count == 0 || sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 / (sum / double(count)));
}

}  // namespace reference
