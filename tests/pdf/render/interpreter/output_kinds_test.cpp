// Images and forms in the outputs besides the bitmap: the text funnel's image records, the image list,
// EPS (rendered by Ghostscript against pdftoppm) and the printer output.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "judges.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/render/interpreter/PageGeometry.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "pdf_builder.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/png_codec.h"
#include "test_env.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

// An object of the page: a dictionary text, and stream data when `stream` is set.
struct Body {
  int number;
  std::string dictionary;
  std::string data;
  bool stream = true;
};

struct Page {
  TPDFFontCollection fonts;
  rendertest::Objects objects;
  TVellixRenderer renderer{fonts};

  Page(const std::string& resources, const std::string& content, const std::vector<Body>& bodies) {
    for (const Body& b : bodies)
      if (b.stream)
        objects.Stream(b.dictionary, b.data, b.number);
      else
        objects.Add(b.number, b.dictionary);
    objects.Stream("<< >>", content, 4);
    renderer.page = PDFCast<TPDFDictionary>(
        objects.Add(3, "<< /Type /Page /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R >>"));
  }
};

// The same page as a PDF file.
std::string PagePdf(const std::string& resources, const std::string& content, const std::vector<Body>& bodies) {
  testpdf::PdfBuilder builder;
  builder.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.Add(3,
              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Resources " + resources + " /Contents 4 0 R >>");
  builder.Add(4, testpdf::StreamBody(content));
  for (const Body& b : bodies) {
    if (!b.stream) {
      builder.Add(b.number, b.dictionary);
      continue;
    }
    std::string dict = b.dictionary;
    dict.erase(dict.rfind(">>"));
    builder.Add(b.number, "<< /Length " + std::to_string(b.data.size()) + dict.substr(2) + " >>\nstream\n" + b.data +
                              "\nendstream");
  }
  return builder.Build();
}

class RecordingFunnel : public TPDFTextFunnel {
 public:
  void AddRun(const std::array<double, 6>&, const std::u16string&, const std::string&, const std::string&, double,
              double, double, double, double, const std::vector<double>&) override {}
  void AddImage(const TPDFTextFunnelImage& image) override { images.push_back(image); }
  void Clear() override { images.clear(); }
  void SetJoinNext(bool value) override { join = value; }
  bool JoinNext() const override { return join; }
  void GetText(std::u16string&) override {}
  std::vector<TPDFTextFunnelImage> images;
  bool join = true;
};

std::string RgbPixels(int count, const std::string& rgb) {
  std::string data;
  for (int i = 0; i < count; ++i) data += rgb;
  return data;
}

const std::string kImageDict =
    "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>";
const std::string kResources = "<< /XObject << /Im0 30 0 R /Jp 31 0 R /Fm0 32 0 R /Sm 33 0 R >> >>";

std::vector<Body> Bodies() {
  platform::Bitmap picture(4, 4, platform::PixelFormat::Bgr24);
  picture.Fill(0xFF20A040u);
  const std::string jpeg = platform::EncodeImage(picture, platform::ImageFormat::Jpeg, 90);
  return {
      {30, kImageDict, RgbPixels(4, std::string("\x00\x00\xFF", 3))},
      {31,
       "<< /Type /XObject /Subtype /Image /Width 4 /Height 4 /BitsPerComponent 8 /ColorSpace /DeviceRGB /Filter "
       "/DCTDecode >>",
       jpeg},
      // a form moved by its Matrix and clipped by its BBox; it draws the image too
      {32,
       "<< /Type /XObject /Subtype /Form /BBox [0 0 60 60] /Matrix [1 0 0 1 100 100] /Resources << /XObject << /Im0 30 "
       "0 R >> >> >>",
       "1 0 0 rg -50 -50 200 200 re f q 30 0 0 30 10 10 cm /Im0 Do Q"},
      // a stencil: a chequer of 4 x 4 cells
      {33, "<< /Type /XObject /Subtype /Image /Width 8 /Height 8 /ImageMask true >>",
       std::string("\x0F\x0F\x0F\x0F\xF0\xF0\xF0\xF0", 8)},
  };
}

struct Corner {
  double x, y;
};

void ExpectCorner(const TPDFFunnelPoint& p, Corner c) {
  EXPECT_NEAR(p.x, c.x, 1e-9);
  EXPECT_NEAR(p.y, c.y, 1e-9);
}

TEST(OutputKinds, TextOutputRecordsWhereImagesGo) {
  Page page(kResources, "q 100 0 0 50 10 20 cm /Im0 Do Q /Fm0 Do", Bodies());
  RecordingFunnel funnel;
  page.renderer.SetTextFunnel(&funnel);
  page.renderer.outputKind = rkText;
  page.renderer.RenderPage();
  EXPECT_EQ(page.renderer.errorText, "");
  ASSERT_EQ(funnel.images.size(), 2u);
  EXPECT_EQ(funnel.images[0].name, "/Im0");
  EXPECT_EQ(funnel.images[0].reference, "30.0.R");
  const Corner corners[4] = {{10, 70}, {110, 70}, {110, 20}, {10, 20}};
  for (int i = 0; i < 4; ++i) ExpectCorner(funnel.images[0].corners[i], corners[i]);
  // The form's image, through the form's Matrix.
  ExpectCorner(funnel.images[1].corners[3], {110, 110});
}

TEST(OutputKinds, ImageListHoldsEveryImageDrawn) {
  Page page(kResources, "q 100 0 0 50 10 20 cm /Im0 Do Q q 20 0 0 20 0 0 cm /Jp Do Q /Fm0 Do", Bodies());
  TPDFImageList list;
  page.renderer.placed.imageList = &list;
  page.renderer.outputKind = rkImageList;
  page.renderer.RenderPage();
  EXPECT_EQ(page.renderer.errorText, "");
  EXPECT_EQ(page.renderer.outputWidth, 201);
  ASSERT_EQ(list.items.size(), 3u);
  const TPDFImageListItem& raw = list.items[0];
  EXPECT_EQ(raw.kind, 2);
  EXPECT_EQ(raw.width, 2);
  EXPECT_EQ(raw.height, 2);
  EXPECT_EQ(platform::DetectImageFormat(raw.data), platform::ImageFormat::Bmp);
  EXPECT_EQ(platform::DecodeImage(raw.data).GetPixel(1, 1) & 0xFFFFFFu, 0x0000FFu);
  EXPECT_DOUBLE_EQ(raw.upperLeft.x, 10);
  EXPECT_DOUBLE_EQ(raw.upperLeft.y, 70);
  EXPECT_DOUBLE_EQ(raw.upperRight.x, 110);
  EXPECT_DOUBLE_EQ(raw.lowerLeft.y, 20);
  EXPECT_DOUBLE_EQ(raw.lowerRight.x, 110);
  EXPECT_DOUBLE_EQ(raw.lowerRight.y, 20);
  // A JPEG keeps its own bytes.
  EXPECT_EQ(list.items[1].kind, 1);
  EXPECT_EQ(list.items[1].data, Bodies()[1].data);
  EXPECT_DOUBLE_EQ(list.items[2].lowerLeft.x, 110);
}

TEST(OutputKinds, EpsOfFormsAndImagesMatchesPdftoppm) {
  const std::string content =
      "q 100 0 0 50 10 20 cm /Im0 Do Q q 40 0 0 40 150 10 cm /Jp Do Q /Fm0 Do 0 0 1 rg 10 150 30 30 re f "
      "0.5 g 50 130 60 60 re f 0 1 0 rg q 40 0 0 40 60 140 cm /Sm Do Q";
  Page page(kResources, content, Bodies());
  page.renderer.outputKind = rkEPS;
  page.renderer.resolution = 72;
  page.renderer.RenderPage();
  EXPECT_EQ(page.renderer.errorText, "");
  ASSERT_TRUE(page.renderer.eps);
  testenv::TempDir dir;
  testenv::WriteFile(dir / "page.eps", page.renderer.eps->Text());
  testenv::WriteFile(dir / "page.pdf", PagePdf(kResources, content, Bodies()));
  const auto gs =
      testenv::RunJudge({"gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-dEPSCrop", "-r72", "-dGraphicsAlphaBits=4",
                         "-sDEVICE=png16m", "-sOutputFile=" + (dir / "eps.png").string(), (dir / "page.eps").string()});
  ASSERT_EQ(gs.exitCode, 0) << gs.Output();
  const auto ppm = testenv::RunJudge(
      {"pdftoppm", "-png", "-r", "72", "-singlefile", (dir / "page.pdf").string(), (dir / "ref").string()});
  ASSERT_EQ(ppm.exitCode, 0) << ppm.Output();
  const platform::Bitmap eps = platform::DecodePng(testenv::ReadFile(dir / "eps.png"));
  const platform::Bitmap ref = platform::DecodePng(testenv::ReadFile(dir / "ref.png"));
  ASSERT_EQ(eps.Width(), ref.Width());
  ASSERT_EQ(eps.Height(), ref.Height());
  // Two rasterizers and two image scalers: edges differ, a misplaced picture or a missing clip costs far more.
  EXPECT_GE(reference::Psnr(eps, ref), 22.0);
}

TEST(OutputKinds, PrinterOutputWithoutAPrinterReportsIt) {
  for (bool withTarget : {false, true}) {
    Page page(kResources, "0 0 1 rg 0 0 10 10 re f", Bodies());
    TPDFPrinterTarget target;
    if (withTarget) page.renderer.printer.target = &target;
    page.renderer.outputKind = rkPrinter;
    page.renderer.RenderPage();
    EXPECT_EQ(page.renderer.errorText, kPrinterOutputNotAvailable);
    EXPECT_EQ(page.renderer.outputWidth, 10);
    EXPECT_TRUE(page.renderer.bitmap.Empty());
  }
}

TEST(OutputKinds, PrinterPlacementPutsThePageOnTheSheet) {
  const struct {
    const char* name;
    TPrinterPage printer;
    double W, H, resolution;
    uint8_t fit;
    bool rotate;
  } cases[] = {
      {"as it is", {612, 792, 612, 792, 0, 0}, 612, 792, 72, 0, false},
      {"fitted", {1224, 1584, 1224, 1584, 0, 0}, 306, 396, 72, 1, false},
      {"fitted at 300 dpi with margins", {2400, 3200, 2550, 3300, 75, 50}, 612, 792, 300, 1, false},
      {"shrunk only", {2400, 3200, 2550, 3300, 75, 50}, 1224, 1584, 300, 2, false},
      {"landscape turned onto portrait", {612, 792, 612, 792, 0, 0}, 792, 612, 72, 1, true},
      {"landscape turned and fitted", {2400, 3200, 2550, 3300, 75, 50}, 792, 612, 300, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TPDFMatrix m = PrinterPlacement(c.printer, c.W, c.H, c.resolution, c.fit, c.rotate);
    // Device coordinates are those of the printable area; the sheet reaches the offsets beyond it.
    const double left = -c.printer.offsetX - 0.5, top = -c.printer.offsetY - 0.5;
    const double right = c.printer.physicalWidth - c.printer.offsetX + 0.5;
    const double bottom = c.printer.physicalHeight - c.printer.offsetY + 0.5;
    for (const Corner corner : {Corner{0, 0}, Corner{c.W, 0}, Corner{0, c.H}, Corner{c.W, c.H}}) {
      const TPDFPoint p = TransformPoint(m, corner.x, corner.y);
      EXPECT_GE(p.x, left) << corner.x << "," << corner.y;
      EXPECT_LE(p.x, right) << corner.x << "," << corner.y;
      EXPECT_GE(p.y, top) << corner.x << "," << corner.y;
      EXPECT_LE(p.y, bottom) << corner.x << "," << corner.y;
    }
  }
  // Without fitting, the page's top left corner is the sheet's, one point a pixel at 72 dpi.
  const TPDFMatrix plain = PrinterPlacement({612, 792, 612, 792, 0, 0}, 612, 792, 72, 0, false);
  const TPDFPoint topLeft = TransformPoint(plain, 0, 792);
  EXPECT_NEAR(topLeft.x, 0, 1e-9);
  EXPECT_NEAR(topLeft.y, 0, 1e-9);
  const TPDFPoint bottomRight = TransformPoint(plain, 612, 0);
  EXPECT_NEAR(bottomRight.x, 612, 1e-9);
  EXPECT_NEAR(bottomRight.y, 792, 1e-9);
}

}  // namespace
