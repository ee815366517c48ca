// WMF and EMF output of pages through the document facade (formats 2 and 3, the renderer's metafile
// kinds), judged by outside readers: libwmf draws the WMF (wmf2gd: libwmf's own raster player; its
// wmf2svg writes pictures it cannot place and no clips), libemf2svg converts the EMF to SVG
// (emf2svg-conv) and rsvg-convert draws that. Each picture must match our bitmap of the same page.
// What libemf2svg does not show (clip paths, the even-odd rule) is checked in the EMF's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/pdf/render/interpreter/CorpusPages.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

uint32_t Le32(const std::string& s, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(s[at + size_t(i)]);
  return v;
}

platform::Bitmap Crop(const platform::Bitmap& picture, int width, int height) {
  platform::Bitmap out(width, height, platform::PixelFormat::Bgr24);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) out.SetPixel(x, y, picture.GetPixel(x, y));
  return out;
}

struct EmfRecord {
  uint32_t type;
  std::string data;  // after type and size
};

// The records of an EMF; empty when a size runs past the end.
std::vector<EmfRecord> EmfRecords(const std::string& emf) {
  std::vector<EmfRecord> records;
  for (size_t at = 0; at + 8 <= emf.size();) {
    const uint32_t type = Le32(emf, at), size = Le32(emf, at + 4);
    if (size < 8 || size % 4 || at + size > emf.size()) return {};
    records.push_back({type, emf.substr(at + 8, size - 8)});
    at += size;
  }
  return records;
}

class MetafileOutput : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"wmf2gd", "emf2svg-conv", "rsvg-convert"})
      ASSERT_TRUE(testenv::HaveJudge(tool)) << tool << " is missing: run scripts/setup";
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }

  // The page as our bitmap and as the metafile of `format` drawn by the outside readers, both Bgr24.
  struct Pictures {
    platform::Bitmap ours, metafile;
    std::string bytes;
  };
  Pictures Render(const fs::path& pdf, const std::string& password, int page, int dpi, int format) {
    Pictures p;
    TVellix facade;
    facade.SetLoadPassword(password);
    EXPECT_EQ(facade.OpenDocumentFile(pdf.string()), 1);
    const fs::path png = dir_ / "page.png", meta = dir_ / (format == 2 ? "page.wmf" : "page.emf");
    const fs::path svg = dir_ / "page.svg", drawn = dir_ / "drawn.png", flat = dir_ / "flat.png";
    EXPECT_EQ(facade.RasterizePageToFile(dpi, page, 5, png.string()), 1) << facade.LastErrorText();
    EXPECT_EQ(facade.RasterizePageToFile(dpi, page, format, meta.string()), 1) << facade.LastErrorText();
    if (!fs::exists(png) || !fs::exists(meta)) return p;
    p.ours = platform::DecodePng(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24);
    p.bytes = testenv::ReadFile(meta);
    const std::string w = std::to_string(p.ours.Width()), h = std::to_string(p.ours.Height());
    if (format == 2) {
      const testenv::JudgeResult drawnByLibwmf =
          testenv::RunJudge({"wmf2gd", "-t", "png", "--maxwidth=" + w, "--maxheight=" + h, "--maxsize", "-o",
                             drawn.string(), meta.string()});
      EXPECT_EQ(drawnByLibwmf.exitCode, 0) << drawnByLibwmf.Output();
    } else {
      const testenv::JudgeResult converted =
          testenv::RunJudge({"emf2svg-conv", "-i", meta.string(), "-o", svg.string()});
      EXPECT_EQ(converted.exitCode, 0) << converted.Output();
      const testenv::JudgeResult rendered = testenv::RunJudge({"rsvg-convert", "-o", drawn.string(), svg.string()});
      EXPECT_EQ(rendered.exitCode, 0) << rendered.Output();
    }
    if (!fs::exists(drawn)) return p;
    // Both readers leave what nothing covers transparent: on white, as a page is.
    const testenv::JudgeResult flattened = testenv::RunJudge(
        {"convert", drawn.string(), "-background", "white", "-flatten", "-alpha", "off", "PNG24:" + flat.string()});
    EXPECT_EQ(flattened.exitCode, 0) << flattened.Output();
    if (fs::exists(flat))
      p.metafile = platform::DecodePng(testenv::ReadFile(flat)).ConvertTo(platform::PixelFormat::Bgr24);
    if (const char* dump = std::getenv("TL_METAFILE_DUMP")) {
      // The metafile and both pictures, for a person looking into a difference.
      const std::string stem = pdf.stem().string() + "-" + std::to_string(page) + (format == 2 ? "-wmf" : "-emf");
      const fs::path to(dump);
      fs::copy_file(meta, to / (stem + meta.extension().string()), fs::copy_options::overwrite_existing);
      fs::copy_file(flat, to / (stem + ".png"), fs::copy_options::overwrite_existing);
      fs::copy_file(png, to / (stem + "-ours.png"), fs::copy_options::overwrite_existing);
    }
    return p;
  }

  void ExpectClose(const Pictures& p, double minimum, const std::string& what) {
    ASSERT_FALSE(p.ours.Empty());
    ASSERT_FALSE(p.metafile.Empty());
    // The bitmap rounds the page up to whole pixels, the metafile to the nearest.
    // libemf2svg makes the picture one pixel smaller (it takes the inclusive bounds as the size).
    ASSERT_LE(std::abs(p.metafile.Width() - p.ours.Width()), 2);
    ASSERT_LE(std::abs(p.metafile.Height() - p.ours.Height()), 2);
    const int w = std::min(p.metafile.Width(), p.ours.Width()), h = std::min(p.metafile.Height(), p.ours.Height());
    const double psnr = reference::Psnr(Crop(p.metafile, w, h), Crop(p.ours, w, h));
    std::printf("%5.1f dB  %s\n", psnr, what.c_str());
    EXPECT_GE(psnr, minimum) << what;
  }

  testenv::TempDir dir_;
};

// Four blocks of colour, 8 x 8 samples, so that smoothing by a reader touches only their edges.
std::string ImageBody() {
  std::string samples;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x)
      samples += y < 4 ? (x < 4 ? std::string("\xFF\x00\x00", 3) : std::string("\x00\xFF\x00", 3))
                       : (x < 4 ? std::string("\x00\x00\xFF", 3) : std::string("\xFF\xFF\x00", 3));
  return "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Length " +
         std::to_string(samples.size()) + " >>\nstream\n" + samples + "\nendstream";
}

std::string PagePdf(const std::string& content, const std::string& extraResources = {},
                    const std::vector<std::string>& extraObjects = {}) {
  testpdf::PdfBuilder builder;
  builder.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.Add(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 320 320] /Resources << /Font << /F1 5 0 R >> /XObject << "
              "/Im0 6 0 R >> " +
                  extraResources + " >> /Contents 4 0 R >>");
  builder.Add(4, testpdf::StreamBody(content));
  builder.Add(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  builder.Add(6, ImageBody());
  for (size_t i = 0; i < extraObjects.size(); ++i) builder.Add(7 + int(i), extraObjects[i]);
  return builder.Build();
}

// Fills, strokes with caps, joins and dashes, an upright and a turned picture, text in a standard font.
const char* const kDrawing =
    "0.9 0.2 0.1 rg 20 20 120 80 re f\n"
    "0 0 0.8 RG 8 w 1 J 1 j 20 250 m 80 300 l 140 250 l S\n"
    "0.5 0 0.5 RG 0 J 0 j 4 w [12 6] 0 d 160 250 m 300 250 l 300 200 l S [] 0 d\n"
    "0 0.5 0 rg 0 0 0 RG 2 w 160 20 m 300 20 l 230 100 l h B\n"
    "q 80 0 0 60 40 150 cm /Im0 Do Q\n"
    "q 0 40 -40 0 300 140 cm /Im0 Do Q\n"
    "BT /F1 28 Tf 0 g 150 110 Td (Metafile) Tj ET\n";

// A clip and the even-odd rule.
const char* const kClipAndRule =
    "q 60 200 m 100 200 l 100 240 l 60 240 l h W n 0.2 0.6 0.9 rg 40 180 100 100 re f Q\n"
    "0 0.5 0 rg 200 150 m 240 30 l 140 110 l 260 110 l 160 30 l h f*\n";

TEST_F(MetafileOutput, DrawingMatchesOurBitmapInBothReaders) {
  const fs::path pdf = dir_ / "drawing.pdf";
  testenv::WriteFile(pdf, PagePdf(kDrawing));
  // Both readers smooth the pictures, and libwmf's raster player fills without anti-aliasing and
  // draws pens its own way: the margins allow for that, not for a misplaced or missing shape.
  for (int dpi : {72, 144}) {
    ExpectClose(Render(pdf, "", 1, dpi, 2), 18.0, "drawing WMF at " + std::to_string(dpi) + " dpi");
    ExpectClose(Render(pdf, "", 1, dpi, 3), 20.0, "drawing EMF at " + std::to_string(dpi) + " dpi");
  }
}

TEST_F(MetafileOutput, ClipsAndTheEvenOddRule) {
  const fs::path pdf = dir_ / "clip.pdf";
  testenv::WriteFile(pdf, PagePdf(kClipAndRule));
  ExpectClose(Render(pdf, "", 1, 72, 2), 25.0, "clip and even-odd WMF");
  // The EMF clips with the path and fills the star by the even-odd rule (ALTERNATE), inside a saved
  // context that is restored.
  const Pictures emf = Render(pdf, "", 1, 72, 3);
  const std::vector<EmfRecord> records = EmfRecords(emf.bytes);
  ASSERT_FALSE(records.empty());
  EXPECT_EQ(records.front().type, 1u);
  EXPECT_EQ(Le32(records.front().data, 32), 0x464D4520u);  // " EMF"
  EXPECT_EQ(Le32(records.front().data, 40), emf.bytes.size());
  EXPECT_EQ(Le32(records.front().data, 44), records.size());
  EXPECT_EQ(records.back().type, 14u);
  std::vector<uint32_t> kinds;
  int fillMode = 0;
  bool evenOddFill = false;
  for (const EmfRecord& r : records) {
    if (r.type == 19) fillMode = int(Le32(r.data, 0));
    if (r.type == 62 && fillMode == 1) evenOddFill = true;
    if (r.type == 33 || r.type == 34 || r.type == 67 || r.type == 62) kinds.push_back(r.type);
  }
  EXPECT_TRUE(evenOddFill);
  // The white page, then the clip, the fill it clips and the restore that ends it, then the star.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 33u), std::count(kinds.begin(), kinds.end(), 34u));
  const auto clip = std::find(kinds.begin(), kinds.end(), 67u);
  ASSERT_NE(clip, kinds.end());
  ASSERT_GE(kinds.end() - clip, 3);
  EXPECT_EQ(clip[1], 62u);
  EXPECT_EQ(clip[2], 34u);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), 62u), 3);
  for (const EmfRecord& r : records) {
    if (r.type == 67) {
      EXPECT_EQ(Le32(r.data, 0), 1u) << "the clip intersects";
    }
  }
}

// Colours computed per pixel become pictures inside the clip or the filled path: a shading painted by
// "sh" within a clip, and a shading pattern filling a triangle.
TEST_F(MetafileOutput, ShadingsBecomePicturesWithinTheirShapes) {
  const std::string axial =
      "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 300 0] /Function << /FunctionType 2 /Domain [0 1] "
      "/C0 [1 0.8 0] /C1 [0 0.2 1] /N 1 >> /Extend [true true] >>";
  const fs::path pdf = dir_ / "shading.pdf";
  testenv::WriteFile(pdf, PagePdf("q 20 200 280 100 re W n /Sh0 sh Q\n"
                                  "/Pattern cs /P0 scn 20 20 m 300 20 l 160 170 l h f\n",
                                  "/Shading << /Sh0 7 0 R >> /Pattern << /P0 8 0 R >>",
                                  {axial, "<< /PatternType 2 /Shading 7 0 R >>"}));
  ExpectClose(Render(pdf, "", 1, 72, 2), 25.0, "shadings WMF");
  ExpectClose(Render(pdf, "", 1, 72, 3), 25.0, "shadings EMF");
}

TEST_F(MetafileOutput, CorpusPagesMatchOurBitmap) {
  ASSERT_TRUE(fs::exists(testenv::CorpusDir() / "MANIFEST.tsv")) << "the corpus is missing";
  const struct {
    const char* file;
    int page;
  } cases[] = {
      {"pdf/outline_goto_action.pdf", 1},
      {"pdf/simpletype3font.pdf", 1},
      {"pdf/rotation.pdf", 2},
      {"pdf/pdflatex-4-pages.pdf", 1},
  };
  // libwmf's raster player fills glyph outlines aliased and about a pixel bolder, which costs a page
  // of small text most of its margin; libemf2svg and rsvg draw as we do.
  for (const auto& c : cases)
    for (int format : {2, 3})
      ExpectClose(Render(testenv::CorpusDir() / c.file, "", c.page, 72, format), format == 2 ? 10.0 : 35.0,
                  std::string(c.file) + " page " + std::to_string(c.page) + (format == 2 ? " WMF" : " EMF"));
}

}  // namespace
