// The page renderer against pdftoppm: bitmap sizes for boxes, rotations and resolutions, pixels of
// vector pages, and hostile content that must fail cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "pdf/render/interpreter/VellixRenderer.h"
#include "pdf_builder.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

// page: the page dictionary's entries besides /Type, /Parent and /Contents.
std::string OnePagePdf(const std::string& page, const std::string& content) {
  return testpdf::PdfBuilder()
      .AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + page + " >>", testpdf::StreamBody(content)})
      .Build();
}

struct Ppm {
  int width = 0, height = 0;
  std::string rgb;
};

// A binary PPM, with the comment lines Ghostscript writes into the header.
Ppm ReadPpm(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  Ppm ppm;
  int fields[4] = {0, 0, 0, 0};
  std::string word;
  for (int i = 0; i < 4 && in >> word;) {
    if (word.front() == '#') {
      std::getline(in, word);
      continue;
    }
    fields[i] = i == 0 ? 0 : std::atoi(word.c_str());  // the first word is the magic "P6"
    ++i;
  }
  in.get();
  ppm.width = fields[1];
  ppm.height = fields[2];
  if (ppm.width <= 0 || ppm.height <= 0) return Ppm{};
  ppm.rgb.resize(size_t(ppm.width) * size_t(ppm.height) * 3);
  in.read(ppm.rgb.data(), std::streamsize(ppm.rgb.size()));
  return ppm;
}

Ppm Pdftoppm(const std::string& pdf, double dpi) {
  const auto dir = std::filesystem::temp_directory_path() / ("tl_r1_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "in.pdf", std::ios::binary) << pdf;
  std::ostringstream cmd;
  cmd << "pdftoppm -cropbox -r " << dpi << " -singlefile " << (dir / "in.pdf") << " " << (dir / "out")
      << " 2>/dev/null";
  Ppm ppm;
  if (std::system(cmd.str().c_str()) == 0) ppm = ReadPpm(dir / "out.ppm");
  std::filesystem::remove_all(dir);
  return ppm;
}

struct Rendered {
  TPDFFontCollection fonts;
  rendertest::Objects objects;
  TVellixRenderer renderer{fonts};
};

void Render(Rendered& r, const std::string& page, const std::string& content, double dpi) {
  r.objects.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  r.objects.Stream("<< >>", content, 4);
  r.renderer.page =
      PDFCast<TPDFDictionary>(r.objects.Add(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R " + page + " >>"));
  r.renderer.resolution = dpi;
  r.renderer.RenderPage();
}

double Psnr(const platform::Bitmap& ours, const Ppm& theirs) {
  double sum = 0;
  for (int y = 0; y < theirs.height; ++y)
    for (int x = 0; x < theirs.width; ++x) {
      const uint32_t p = ours.GetPixel(x, y);
      const size_t at = (size_t(y) * size_t(theirs.width) + size_t(x)) * 3;
      const int rgb[3] = {int((p >> 16) & 255), int((p >> 8) & 255), int(p & 255)};
      for (int k = 0; k < 3; ++k) {
        const double d = rgb[k] - static_cast<uint8_t>(theirs.rgb[at + size_t(k)]);
        sum += d * d;
      }
    }
  const double mse = sum / (3.0 * theirs.width * theirs.height);
  return mse == 0 ? 99 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct SizeCase {
  const char* page;
  double dpi;
};

TEST(Renderer, BitmapSizesEqualPdftoppms) {
  const SizeCase cases[] = {
      {"/MediaBox [0 0 612 792]", 72},
      {"/MediaBox [0 0 612 792]", 97},
      {"/MediaBox [0 0 612 792]", 200},
      {"/MediaBox [612 792 0 0] /Rotate 90", 97},
      {"/MediaBox [0 0 595 842] /Rotate 180", 200},
      {"/MediaBox [0 0 595 842] /Rotate -450", 97},
      {"/MediaBox [0 0 612 792] /Rotate 270", 72},
      {"/MediaBox [0 0 612 792] /CropBox [10.5 20 300.25 401]", 97},
      {"/MediaBox [0 0 612 792] /CropBox [10.5 20 300.25 401] /Rotate 90", 200},
  };
  for (const SizeCase& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " at " + std::to_string(c.dpi));
    Rendered r;
    Render(r, c.page, "", c.dpi);
    EXPECT_EQ(r.renderer.errorText, "");
    const Ppm ppm = Pdftoppm(OnePagePdf(c.page, ""), c.dpi);
    ASSERT_GT(ppm.width, 0);
    EXPECT_EQ(r.renderer.bitmap.Width(), ppm.width);
    EXPECT_EQ(r.renderer.bitmap.Height(), ppm.height);
  }
}

TEST(Renderer, VectorPagesMatchPdftoppm) {
  const std::string pages[] = {
      // paths, painting, clipping, state, colours; a comment and two joined lines
      "q 0 0 1 rg 20 20 100 60 re f Q 1 0 0 RG 6 w 20 100 m 150 180 l 180 100 130 60 90 140 c S "
      "% 0 1 0 rg 0 0 200 200 re f\n"
      "q 40 40 80 80 re W n 0.2 g 0 0 200 200 re f Q 0.5 0.2 0 0.1 k 150 10 40 40 re f "
      "0 1 0 RG 2 w [6 3] 0 d 10 190 m 190 190 l S",
      // rotation and a crop box with a transformed, even-odd filled star
      "1 0 0 1 100 100 cm 0.9 0.4 0.1 rg 0 60 m 35 -48 l -57 19 l 57 19 l -35 -48 l h f* "
      "0 0 0 RG 1 j 4 w -80 -80 m -20 -80 l -50 -30 l s",
  };
  const std::string boxes[] = {"/MediaBox [0 0 200 200]",
                               "/MediaBox [0 0 200 200] /CropBox [10 10 190 180] /Rotate 90"};
  for (const std::string& box : boxes)
    for (const std::string& content : pages) {
      SCOPED_TRACE(box + " | " + content);
      Rendered r;
      Render(r, box, content, 150);
      EXPECT_EQ(r.renderer.errorText, "");
      const Ppm ppm = Pdftoppm(OnePagePdf(box, content), 150);
      ASSERT_EQ(r.renderer.bitmap.Width(), ppm.width);
      ASSERT_EQ(r.renderer.bitmap.Height(), ppm.height);
      // Edges alone cost these small, dense pages some decibels: pdftoppm widens rectangular
      // clips to whole pixels where the canvas clips with partial coverage.
      EXPECT_GE(Psnr(r.renderer.bitmap, ppm), 30.0);
    }
}

// EPS output of the same vector pages, rendered by Ghostscript, against pdftoppm.
TEST(Renderer, EpsOutputMatchesPdftoppm) {
  const std::string content =
      "q 0 0 1 rg 20 20 100 60 re f Q 1 0 0 RG 6 w 20 100 m 150 180 l 180 100 130 60 90 140 c S "
      "q 40 40 80 80 re W n 0.2 g 0 0 200 200 re f Q 0 1 0 RG 2 w 1 0 0 1 100 100 cm 0.9 0.4 0.1 rg "
      "0 60 m 35 -48 l -57 19 l 57 19 l -35 -48 l h f* 0 0 0 RG 4 w -80 -80 m -20 -80 l -50 -30 l s";
  const std::string box = "/MediaBox [0 0 200 200]";
  Rendered r;
  r.renderer.outputKind = rkEPS;
  Render(r, box, content, 150);
  EXPECT_EQ(r.renderer.errorText, "");
  EXPECT_EQ(r.renderer.outputWidth, 201);
  ASSERT_TRUE(r.renderer.eps);
  const auto dir = std::filesystem::temp_directory_path() / ("tl_r1_eps_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  std::ofstream(dir / "page.eps", std::ios::binary) << r.renderer.eps->Text();
  const std::string cmd =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -dEPSCrop -dGraphicsAlphaBits=4 -r150 -sDEVICE=ppmraw -sOutputFile=" +
      (dir / "eps.ppm").string() + " " + (dir / "page.eps").string() + " 2>/dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const Ppm eps = ReadPpm(dir / "eps.ppm");
  std::filesystem::remove_all(dir);
  const Ppm ref = Pdftoppm(OnePagePdf(box, content), 150);
  ASSERT_EQ(eps.width, ref.width);
  ASSERT_EQ(eps.height, ref.height);
  double sum = 0;
  for (size_t i = 0; i < ref.rgb.size(); ++i) {
    const double d = double(static_cast<uint8_t>(eps.rgb[i])) - double(static_cast<uint8_t>(ref.rgb[i]));
    sum += d * d;
  }
  // Two different rasterizers smooth the edges differently; a wrong shape, colour or clip costs far more.
  EXPECT_GE(10 * std::log10(255.0 * 255.0 * double(ref.rgb.size()) / std::max(sum, 1.0)), 27.0);
}

TEST(Renderer, HostileContentFailsCleanly) {
  struct Case {
    std::string content;
    const char* errorStart;
  };
  const Case cases[] = {
      {[] {
         std::string deep;
         for (int i = 0; i < 100000; ++i) deep += "q ";
         return deep;
       }(),
       "Rendering exception: graphics states nested too deeply\r\nToken position "},
      {"Q Q Q 1e400 1e400 1e400 1e400 re f (unclosed", ""},
      {"[ 1 2 3 ", ""},
  };
  for (const Case& c : cases) {
    Rendered r;
    Render(r, "/MediaBox [0 0 50 50]", c.content, 72);
    EXPECT_EQ(r.renderer.errorText.substr(0, std::string(c.errorStart).size()), c.errorStart);
    EXPECT_EQ(r.renderer.bitmap.Width(), 50);
  }
}

TEST(Renderer, OutputKindsWithoutABitmap) {
  const struct {
    uint8_t kind;
    int32_t width;
    std::string error;
    bool metafile = false;
  } cases[] = {
      {rkText, 613, ""},
      {rkEPS, 613, ""},
      // Metafiles are the turned page at the resolution, rounded.
      {rkWMF, 2200, "", true},
      {rkEMF, 2200, "", true},
      {rkStream, 10, "this output kind is not available"},
  };
  for (const auto& c : cases) {
    Rendered r;
    r.renderer.outputKind = c.kind;
    Render(r, "/MediaBox [0 0 612 792] /Rotate 90", "0 0 1 rg 0 0 10 10 re f (a) Tj (b) Tj", 200);
    EXPECT_EQ(r.renderer.outputWidth, c.width) << int(c.kind);
    EXPECT_EQ(r.renderer.errorText, c.error) << int(c.kind);
    EXPECT_TRUE(r.renderer.bitmap.Empty());
    EXPECT_EQ(r.renderer.metafile.empty(), !c.metafile) << int(c.kind);
  }
}

TEST(Renderer, HugePageBoxIsRefused) {
  Rendered r;
  Render(r, "/MediaBox [0 0 1000000000 1000000000]", "", 200);
  EXPECT_EQ(r.renderer.errorText, "page too large to render at this resolution");
  EXPECT_TRUE(r.renderer.bitmap.Empty());
}

}  // namespace
