#include "page_render_fixtures.h"

#include <lcms2.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>

#include "corpus_files.h"
#include "one_page_pdf.h"
#include "pdf/core/objects/VellixFlate.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/jpeg_codec.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

bool Quiet(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// The first password a manifest entry gives ("user=x; owner=y"), empty for none.
std::string FirstPassword(const std::string& column) {
  if (column.empty() || column == "-") return {};
  std::string first = column.substr(0, column.find(';'));
  const size_t equals = first.find('=');
  return equals == std::string::npos ? std::string() : first.substr(equals + 1);
}

}  // namespace

bool WriteCorpusDocument(const fs::path& corpus, const fs::path& out, std::vector<std::string>& skipped) {
  std::ifstream manifest(corpus / "MANIFEST.tsv");
  std::string line, pages;
  std::getline(manifest, line);  // the header
  while (std::getline(manifest, line)) {
    std::vector<std::string> columns;
    std::stringstream fields(line);
    for (std::string column; std::getline(fields, column, '\t');) columns.push_back(column);
    if (columns.size() < 5 || fs::path(columns[0]).extension() != ".pdf") continue;
    const fs::path file = corpus / columns[0];
    const std::string password = FirstPassword(columns[4]);
    const std::string mutoolPassword = password.empty() ? "" : " -p " + Quote(password);
    const std::string qpdfPassword = password.empty() ? "" : " --password=" + Quote(password);
    // qpdf reads a damaged file with warnings (exit code 3) and rewrites it sound.
    const int counted = CountPages(file, password);
    if (counted < 1 || !Quiet("mutool draw -q -r 18 -o /dev/null" + mutoolPassword + " " + Quote(file))) {
      skipped.push_back(columns[0]);
      continue;
    }
    pages += " " + Quote(file) + qpdfPassword + " 1-z";
  }
  if (pages.empty()) return false;
  const std::string command = "qpdf --empty --warning-exit-0 --pages" + pages + " -- " + Quote(out);
  return Quiet(command) && fs::exists(out);
}

OneBitPage StrokedTextScan(int width, int height) {
  OneBitPage page{width, height, {}};
  const size_t stride = page.Stride();
  page.bits.assign(stride * size_t(height), 0);
  std::mt19937 random(11);
  auto set = [&](int x, int y) { page.bits[size_t(y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8)); };
  // Strokes with ragged edges (a pixel or two from row to row), as a scanner sees printed letters.
  auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, height); ++y) {
      const int left = x0 + int(random() % 3) - 1, right = x1 + int(random() % 3) - 1;
      for (int x = std::max(left, 0); x < std::min(right, width); ++x) set(x, y);
    }
  };
  const int margin = width / 12, lineStep = std::max(8, height / 56), glyphHeight = lineStep * 11 / 20;
  const int stroke = std::max(1, glyphHeight / 8);
  for (int top = height / 14; top + lineStep < height - height / 14; top += lineStep) {
    for (int x = margin; x < width - margin;) {
      const int letters = 2 + int(random() % 8);
      for (int l = 0; l < letters && x < width - margin; ++l) {
        const int w = glyphHeight * (3 + int(random() % 4)) / 10;
        const int ascent = random() % 4 == 0 ? glyphHeight / 3 : 0;
        const int y0 = top + glyphHeight / 3 - ascent, y1 = top + glyphHeight + glyphHeight / 3;
        const unsigned shape = 1u + unsigned(random() % 31);
        if (shape & 1) fill(x, y0, x + stroke, y1);                                              // left stem
        if (shape & 2) fill(x + w - stroke, y0 + ascent, x + w, y1);                             // right stem
        if (shape & 4) fill(x, y0 + ascent, x + w, y0 + ascent + stroke);                        // top bar
        if (shape & 8) fill(x, (y0 + ascent + y1) / 2, x + w, (y0 + ascent + y1) / 2 + stroke);  // middle
        if (shape & 16) fill(x, y1 - stroke, x + w, y1);                                         // bottom bar
        x += w + stroke * 2;
      }
      x += glyphHeight / 2;
    }
  }
  // Specks of dust, one in about ten thousand pixels.
  for (size_t n = size_t(width) * size_t(height) / 10000; n > 0; --n)
    set(int(random() % unsigned(width)), int(random() % unsigned(height)));
  return page;
}

OneBitPage DottedWordsScan(int width, int height) {
  OneBitPage page{width, height, {}};
  const size_t stride = page.Stride();
  page.bits.assign(stride * size_t(height), 0);
  std::mt19937 random(7);
  for (int line = 150; line + 40 < height - 150; line += 70)
    for (int x = 150; x < width - 150;) {
      const int word = 40 + int(random() % 160);
      for (int y = line; y < line + 40; ++y)
        for (int i = x; i < std::min(x + word, width - 150); ++i)
          if (random() % 4 != 0) page.bits[size_t(y) * stride + size_t(i) / 8] |= uint8_t(0x80 >> (i % 8));
      x += word + 30;
    }
  return page;
}

bool WriteScanMaskPage(const fs::path& out, const OneBitPage& page, const std::string& coding, const fs::path& folder) {
  std::string filter, data;
  if (coding == "Flate") {
    // Rows of 1 for black: the Decode array makes 1 the samples that paint.
    filter = "/Filter /FlateDecode /Decode [1 0]";
    data = FlateCompressStr(std::string_view(reinterpret_cast<const char*>(page.bits.data()), page.bits.size()));
  } else if (coding == "CCITT") {
    const std::vector<uint8_t> g4 = Group4Coded(page, folder);
    filter = "/Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns " + std::to_string(page.width) + " /Rows " +
             std::to_string(page.height) + " >>";
    data.assign(g4.begin(), g4.end());
  } else if (coding == "JBIG2") {
    const std::vector<uint8_t> stream = Jbig2PageStream(page.width, page.height, Jbig2ArithmeticRegion(page));
    filter = "/Filter /JBIG2Decode";
    data.assign(stream.begin(), stream.end());
  }
  if (data.empty()) return false;
  const std::string image = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
                            std::to_string(page.height) + " /ImageMask true /BitsPerComponent 1 " + filter + " >>";
  return WriteOnePagePdf(out, "<< /XObject << /Im0 5 0 R >> >>", "q 612 0 0 792 0 0 cm 0 g /Im0 Do Q\n",
                         {{image, data, true}});
}

bool WriteProfiledPhotoPage(const fs::path& out) {
  const int width = 1366, height = 2048;
  platform::Bitmap photo(width, height, platform::PixelFormat::Bgr24);
  std::string alpha(size_t(width) * size_t(height), '\0');
  std::mt19937 random(3);
  for (int y = 0; y < height; ++y) {
    uint8_t* px = photo.Scanline(y);
    for (int x = 0; x < width; ++x, px += 3) {
      // Broad colour gradients with some texture and grain, as a photograph has.
      const double u = double(x) / width, v = double(y) / height;
      const double texture = 18 * std::sin(x * 0.05 + 3 * std::sin(y * 0.013)) * std::cos(y * 0.031);
      const int grain = int(random() % 9) - 4;
      px[2] = uint8_t(std::clamp(60 + 150 * u + texture + grain, 0.0, 255.0));
      px[1] = uint8_t(std::clamp(90 + 100 * v - 40 * u + texture + grain, 0.0, 255.0));
      px[0] = uint8_t(std::clamp(200 - 120 * v + 0.5 * texture + grain, 0.0, 255.0));
      const int edge = std::min({x, y, width - 1 - x, height - 1 - y});
      alpha[size_t(y) * size_t(width) + size_t(x)] = char(std::min(255, edge * 255 / 240));
    }
  }
  const std::string jpeg = platform::EncodeJpeg(photo, 85);
  // An RGB profile of wide-gamut primaries and a 2.2 gamma, so that its transform does real work.
  const cmsCIExyY white = {0.3127, 0.3290, 1.0};
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.21, 0.71, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* gamma = cmsBuildGamma(nullptr, 2.2);
  cmsToneCurve* curves[3] = {gamma, gamma, gamma};
  cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
  cmsFreeToneCurve(gamma);
  cmsUInt32Number size = 0;
  std::string icc;
  if (profile && cmsSaveProfileToMem(profile, nullptr, &size) && size > 0) {
    icc.resize(size);
    if (!cmsSaveProfileToMem(profile, icc.data(), &size)) icc.clear();
  }
  if (profile) cmsCloseProfile(profile);
  if (jpeg.empty() || icc.empty()) return false;
  const std::string sizeText = " /Width " + std::to_string(width) + " /Height " + std::to_string(height);
  return WriteOnePagePdf(out, "<< /XObject << /Im0 5 0 R >> >>", "q 612 0 0 792 0 0 cm /Im0 Do Q\n",
                         {{"<< /Type /XObject /Subtype /Image" + sizeText +
                               " /ColorSpace [/ICCBased 6 0 R] /BitsPerComponent 8 /SMask 7 0 R /Filter /DCTDecode >>",
                           jpeg, true},
                          {"<< /N 3 /Alternate /DeviceRGB /Filter /FlateDecode >>", FlateCompressStr(icc), true},
                          {"<< /Type /XObject /Subtype /Image" + sizeText +
                               " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
                           FlateCompressStr(alpha), true}});
}

bool WriteWideSoftMaskPage(const fs::path& out) {
  const int width = 34862, height = 4332;
  // A soft shadow: dense in the middle, fading towards the ends and the lower edge, with a faint ripple.
  std::string alpha(size_t(width) * size_t(height), '\0');
  for (int y = 0; y < height; ++y) {
    char* row = alpha.data() + size_t(y) * size_t(width);
    const double down = 1 - double(y) / height;
    for (int x = 0; x < width; ++x) {
      const double across = 1 - std::abs(2.0 * x / width - 1);
      const double ripple = 0.08 * std::sin(x * 0.002) * std::sin(y * 0.01);
      row[x] = char(int(std::clamp(255 * (across * down + ripple), 0.0, 255.0)));
    }
  }
  const std::string mask = FlateCompressStr(alpha);
  alpha = std::string();
  if (mask.empty()) return false;
  const std::string sizeText = " /Width " + std::to_string(width) + " /Height " + std::to_string(height);
  return WriteOnePagePdf(
      out, "<< /XObject << /Im0 5 0 R >> >>",
      "0.95 0.9 0.8 rg 0 0 612 792 re f q 600 0 0 74.6 6 700 cm /Im0 Do Q q 600 0 0 74.6 6 200 cm /Im0 Do Q\n",
      {{"<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace [/Indexed /DeviceRGB 1 <203060C04020>] "
        "/BitsPerComponent 8 /SMask 6 0 R >>",
        std::string("\0\1\1\0", 4), true},
       {"<< /Type /XObject /Subtype /Image" + sizeText +
            " /ColorSpace /DeviceGray /BitsPerComponent 8 /Filter /FlateDecode >>",
        mask, true}});
}

}  // namespace bench
