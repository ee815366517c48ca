// Pages whose JBIG2 picture holds regions, symbols, patterns or halftone grids without pixels, or whose
// JBIG2 page itself has none, render: the picture is drawn as its other segments make it, or left out
// with a note saying so. The streams are those the decoder's tests decode (jbig2_empty_streams.h); MuPDF
// and Poppler judge the first crash found and its neighbours.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "jbig2_empty_streams.h"
#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

constexpr const char* kLeftOut = "Picture 5.0.R not drawn: JBIG2 data could not be decoded";

// A page of width x height points filled by the JBIG2 picture, drawn at one pixel a point; with invert,
// its white is drawn black (Decode [1 0]), so a picture drawn shows apart from one left out.
std::string PdfWith(const std::string& jbig2, int width, int height, bool invert) {
  const std::string w = std::to_string(width), h = std::to_string(height);
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                 "] /Resources << /XObject << /Im0 5 0 R >> >> /Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody("q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q\n"));
  pdf.Add(5, testpdf::StreamBody(jbig2, "/Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
                                            " /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode" +
                                            (invert ? " /Decode [1 0]" : "")));
  return pdf.Build();
}

struct Rendered {
  std::string note;
  platform::Bitmap page;
};

Rendered Render(const std::filesystem::path& pdf) {
  TVellix facade;
  EXPECT_EQ(facade.OpenDocumentFile(pdf.string()), 1) << facade.LastErrorText();
  const auto png = pdf.parent_path() / "ours.png";
  EXPECT_EQ(facade.RasterizePageToFile(72, 1, 5, png.string()), 1) << facade.LastErrorText();
  if (!std::filesystem::exists(png)) return {facade.RenderNote(), {}};
  return {facade.RenderNote(), platform::DecodePng(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24)};
}

// Pictures as rows of '#' (dark, black) and '.', for readable failures.
std::string Picture(const platform::Bitmap& page) {
  std::string rows;
  for (int y = 0; y < page.Height(); ++y) {
    for (int x = 0; x < page.Width(); ++x) rows += page.Scanline(y)[x * 3 + 1] < 128 ? '#' : '.';
    rows += '\n';
  }
  return rows;
}
std::string Picture(const jbig2test::Bitmap& bitmap) {
  std::string rows;
  for (int y = 0; y < bitmap.height; ++y) {
    for (int x = 0; x < bitmap.width; ++x) rows += bitmap.At(x, y) ? '#' : '.';
    rows += '\n';
  }
  return rows;
}

class EmptyJbig2Bitmaps : public ::testing::TestWithParam<jbig2test::EmptyBitmapStream> {
 protected:
  void SetUp() override { InstallVellixRenderServices(); }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }
};

TEST_P(EmptyJbig2Bitmaps, PagesRenderTheirPicturesOrSayWhatIsLeftOut) {
  const jbig2test::EmptyBitmapStream& c = GetParam();
  const int width = c.page ? c.page->width : 40, height = c.page ? c.page->height : 20;
  testenv::TempDir dir;
  const auto pdf = dir / "page.pdf";
  testenv::WriteFile(pdf, PdfWith(std::string(c.stream.begin(), c.stream.end()), width, height, false));
  const Rendered ours = Render(pdf);
  EXPECT_EQ(ours.note, c.page ? "" : kLeftOut);
  ASSERT_EQ(ours.page.Width(), width);
  ASSERT_EQ(ours.page.Height(), height);
  EXPECT_EQ(Picture(ours.page), Picture(c.page ? *c.page : jbig2test::Bitmap(width, height)));
}

INSTANTIATE_TEST_SUITE_P(EverySegmentKind, EmptyJbig2Bitmaps, ::testing::ValuesIn(jbig2test::EmptyBitmapStreams()),
                         [](const ::testing::TestParamInfo<jbig2test::EmptyBitmapStream>& info) {
                           return info.param.name;
                         });

std::string Be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// A segment with no referred-to segments, of page 1.
std::string Segment(uint32_t number, int type, const std::string& data) {
  return Be32(number) + char(type) + '\0' + '\1' + Be32(uint32_t(data.size())) + data;
}

// An embedded JBIG2 stream: a page and one immediate generic region at (0, 0), arithmetic, template 0
// with the usual adaptive pixels; its coded data holds no decisions.
std::string Jbig2Stream(uint32_t pageWidth, uint32_t pageHeight, uint32_t regionWidth, uint32_t regionHeight) {
  const std::string page = Be32(pageWidth) + Be32(pageHeight) + Be32(0) + Be32(0) + std::string(3, '\0');
  const std::string region = Be32(regionWidth) + Be32(regionHeight) + Be32(0) + Be32(0) + std::string(2, '\0') +
                             "\x03\xFF\xFD\xFF\x02\xFE\xFE\xFE" + "\xFF\xAC";
  return Segment(0, 48, page) + Segment(1, 38, region) + Segment(2, 49, "");
}

// The outside renderers a case is judged by, as argument vectors that write the page to out.png.
std::vector<std::string> Mutool(const std::filesystem::path& pdf) {
  return {"mutool", "draw", "-q", "-r", "72", "-o", (pdf.parent_path() / "out.png").string(), pdf.string()};
}
std::vector<std::string> Pdftoppm(const std::filesystem::path& pdf) {
  return {"pdftoppm", "-r", "72", "-png", "-singlefile", pdf.string(), (pdf.parent_path() / "out").string()};
}

// The first crash found (a 100 x 100 page, a region 0 x 10) and its neighbours, drawn inverted. The
// judges differ where their JBIG2 decoders do: jbig2dec (in MuPDF) refuses any bitmap without pixels and
// leaves the picture out, Poppler skips such a region and draws the page, even a page without pixels.
TEST(EmptyJbig2Region, PagesRenderAsOutsideRenderersDrawThem) {
  ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing: run scripts/setup";
  ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing: run scripts/setup";
  InstallVellixRenderServices();
  using Judge = std::vector<std::string> (*)(const std::filesystem::path&);
  const struct {
    const char* name;
    std::string jbig2;
    uint32_t centre;
    std::string note;
    std::vector<Judge> judges;
  } cases[] = {
      {"region 0 x 10", Jbig2Stream(100, 100, 0, 10), 0x000000, "", {Pdftoppm}},
      {"region 10 x 0", Jbig2Stream(100, 100, 10, 0), 0x000000, "", {Pdftoppm, Mutool}},
      {"page 0 x 100", Jbig2Stream(0, 100, 10, 10), 0xFFFFFF, kLeftOut, {Mutool}},
      {"page 100 x 0", Jbig2Stream(100, 0, 10, 10), 0xFFFFFF, kLeftOut, {Mutool}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testenv::TempDir dir;
    const auto pdf = dir / "page.pdf";
    testenv::WriteFile(pdf, PdfWith(c.jbig2, 100, 100, true));
    const Rendered ours = Render(pdf);
    EXPECT_EQ(ours.note, c.note);
    ASSERT_FALSE(ours.page.Empty());
    EXPECT_EQ(ours.page.GetPixel(50, 50) & 0xFFFFFF, c.centre);
    for (Judge judge : c.judges) {
      const std::vector<std::string> command = judge(pdf);
      SCOPED_TRACE(command.front());
      const testenv::JudgeResult run = testenv::RunJudge(command);
      ASSERT_EQ(run.exitCode, 0) << run.Output();
      EXPECT_EQ(platform::DecodePng(testenv::ReadFile(dir / "out.png")).GetPixel(50, 50) & 0xFFFFFF, c.centre);
    }
  }
  RegisterPDFRenderServices(nullptr);
}

}  // namespace
