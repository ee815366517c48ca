// Small pages whose drawing once went plainly wrong, each judged against mutool in pixels: a crop box
// reaching beyond the media box, a zero-width line in a scaled space, the text rendering modes that
// stroke and clip, gradients from sampled functions, and a stencil mask painted with a shading.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/RenderedPagesTest.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/interpreter/PageJudges.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

// A one-page PDF: the page dictionary's boxes, its resources' inside, the content, then objects 5, 6 ...
std::string Page(const std::string& boxes, const std::string& resources, const std::string& content,
                 const std::vector<std::string>& objects = {}) {
  testpdf::PdfBuilder pdf;
  pdf.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  pdf.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  pdf.Add(3, "<< /Type /Page /Parent 2 0 R " + boxes + " /Resources << " + resources + " >> /Contents 4 0 R >>");
  pdf.Add(4, testpdf::StreamBody(content));
  int number = 5;
  for (const std::string& body : objects) pdf.Add(number++, body);
  return pdf.Build();
}

const std::string kBox = "/MediaBox [0 0 240 160]";

// An axial shading from left to right through the function of object 6.
const std::string kSampledShading =
    "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 220 0] /Extend [true true] /Function 6 0 R >>";
// A sampled function of `count` RGB samples (8 bits each).
std::string SampledFunction(const std::string& samples, int count, const std::string& extra = {}) {
  return testpdf::StreamBody(samples, "/FunctionType 0 /Domain [0 1] /Range [0 1 0 1 0 1] /BitsPerSample 8 /Size [" +
                                          std::to_string(count) + "] " + extra);
}

struct PageCase {
  const char* name;
  std::string pdf;
};

std::vector<PageCase> Cases() {
  const std::string ttf = testenv::ReadFile(testenv::SourceDir() / "tests/fixtures/fonts/cases/lorem.ttf");
  const std::string lorem =
      "<< /Type /Font /Subtype /TrueType /BaseFont /Lorem /FirstChar 76 /LastChar 114 /Widths [450 0 0 0 0 0 "
      "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 525 0 0 0 0 0 0 0 550 0 0 475 0 0 500] /Encoding /WinAnsiEncoding "
      "/FontDescriptor 6 0 R >>";
  const std::string descriptor =
      "<< /Type /FontDescriptor /FontName /Lorem /Flags 32 /FontBBox [0 0 700 800] /ItalicAngle 0 /Ascent 800 "
      "/Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>";
  const std::string stripes = "0 0 1 rg 0 0 240 160 re f 1 0 0 rg 0 40 240 30 re f 0 0.6 0 rg 0 100 240 30 re f\n";
  std::vector<PageCase> cases;
  cases.push_back(
      {"crop box beyond the media box", Page("/MediaBox [0 0 240 160] /CropBox [-100 -100 1000 1000]", "",
                                             "0.2 0.4 0.8 rg 10 10 220 140 re f 1 0 0 RG 4 w 0 0 m 240 160 l S\n")});
  cases.push_back({"zero-width line in a scaled space",
                   Page(kBox, "",
                        "q 40 0 0 40 0 0 cm 0 w 0 0 0 RG 0.5 0.5 m 5.5 3.5 l S 0.5 3.5 m 5.5 0.5 l S Q\n"
                        "q 0 w 10 0 0 10 0 0 cm [1 1] 0 d 1 2 m 23 2 l S Q\n")});
  for (const int mode : {5, 6}) {
    cases.push_back(
        {mode == 5 ? "text rendering mode 5 (stroke and clip)" : "text rendering mode 6 (fill, stroke, clip)",
         Page(kBox, "/Font << /F1 5 0 R >>",
              "BT /F1 90 Tf 2 w 1 0 0 RG 0.9 0.9 0 rg " + std::to_string(mode) + " Tr 10 40 Td (Lorem) Tj ET\n" +
                  stripes,
              {lorem, descriptor, testpdf::StreamBody(ttf)})});
  }
  // Three samples: red, green, blue; blended between them, never three flat blocks.
  const std::string rgb = std::string("\xff\x00\x00\x00\xff\x00\x00\x00\xff", 9);
  cases.push_back({"axial shading through a sampled function",
                   Page(kBox, "/Shading << /Sh1 5 0 R >>", "/Sh1 sh\n", {kSampledShading, SampledFunction(rgb, 3)})});
  cases.push_back(
      {"sampled function with Encode and Decode",
       Page(kBox, "/Shading << /Sh1 5 0 R >>", "/Sh1 sh\n",
            {kSampledShading, SampledFunction(rgb, 3, "/Encode [0 1] /Decode [0 0.5 0 1 0.2 1] /Order 1")})});
  // A 16 x 8 stencil of stripes and a box, painted with an axial shading pattern.
  std::string stencil;
  for (int row = 0; row < 8; ++row) stencil += row % 2 ? std::string("\xff\x0f", 2) : std::string("\xf0\xff", 2);
  cases.push_back({"stencil mask painted with a shading pattern",
                   Page(kBox, "/Pattern << /P1 5 0 R >> /XObject << /Im1 7 0 R >>",
                        "/Pattern cs /P1 scn q 200 0 0 120 20 20 cm /Im1 Do Q\n",
                        {"<< /PatternType 2 /Shading 6 0 R >>",
                         "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [20 0 220 0] /Function << /FunctionType 2 "
                         "/Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> >>",
                         testpdf::StreamBody(stencil,
                                             "/Type /XObject /Subtype /Image /Width 16 /Height 8 /ImageMask true "
                                             "/BitsPerComponent 1 /Interpolate false")})});
  return cases;
}

class PageCases : public TRenderedPagesTest {
 protected:
  void SetUp() override {
    TRenderedPagesTest::SetUp();
    ASSERT_TRUE(testenv::HaveJudge("mutool")) << "mutool is missing: run scripts/setup";
  }
};

TEST_F(PageCases, DrawLikeMutool) {
  for (const PageCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    const pagejudges::Pictures pictures = pagejudges::Render(c.pdf, 72);
    EXPECT_TRUE(pagejudges::LikeMutool(pictures));
    pagejudges::Dump("TL_PAGE_CASES_DUMP", c.name, c.pdf, pictures);
  }
}

// A JPEG picture 40,000 pixels wide, more than a bitmap may hold: drawn from a reduced DCT scale
// instead of being left out, and without a note. Plain samples that wide are reduced after their
// filters and drawn so too.
TEST_F(PageCases, HugeJpegIsDrawnAtAReducedScale) {
  ASSERT_TRUE(testenv::HaveJudge("ffmpeg")) << "ffmpeg is missing: run scripts/setup";
  testenv::TempDir dir;
  const auto jpeg = dir / "wide.jpg";
  const testenv::JudgeResult made =
      testenv::RunJudge({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=s=40000x32", "-frames:v", "1", "-q:v",
                         "8", "-pix_fmt", "yuvj420p", "-y", jpeg.string()});
  ASSERT_EQ(made.exitCode, 0) << made.Output();
  const std::string picture = testenv::ReadFile(jpeg);
  const std::string pdf = Page(kBox, "/XObject << /Im1 5 0 R >>", "q 240 0 0 60 0 50 cm /Im1 Do Q\n",
                               {testpdf::StreamBody(picture,
                                                    "/Type /XObject /Subtype /Image /Width 40000 /Height 32 "
                                                    "/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode")});
  const pagejudges::Pictures pictures = pagejudges::Render(pdf, 72);
  EXPECT_TRUE(pagejudges::LikeMutool(pictures));
  EXPECT_EQ(pictures.note, "");

  const std::string flate = Page(kBox, "/XObject << /Im1 5 0 R >>", "q 240 0 0 60 0 50 cm /Im1 Do Q\n",
                                 {testpdf::StreamBody(std::string(12, '\0'),
                                                      "/Type /XObject /Subtype /Image /Width 40000 /Height 32 "
                                                      "/ColorSpace /DeviceRGB /BitsPerComponent 8")});
  const pagejudges::Pictures samples = pagejudges::Render(flate, 72);
  EXPECT_TRUE(pagejudges::LikeMutool(samples));
  EXPECT_EQ(samples.note, "");
}

}  // namespace
