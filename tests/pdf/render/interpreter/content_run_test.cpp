// The content interpreter's tokens, graphics state and colour operators, checked on the state a run
// leaves behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

struct Runner {
  TPDFFontCollection fonts;
  rendertest::Objects objects;
  TVellixRenderer renderer{fonts};
  platform::Bitmap bitmap{8, 8, platform::PixelFormat::Bgr24};
  TPDFPinxel canvas;

  explicit Runner(double dpi = 72) {
    renderer.resolution = dpi;
    canvas.AttachCanvas(bitmap, renderer.settings);
  }
  // Runs the content with the resources text and returns the state it ends with.
  TPDFGraphicsState Run(const std::string& content, const std::string& resources = "<< >>") {
    const std::unique_ptr<TPDFDevice> device = renderer.MakeDevice(canvas);
    TContentRun run(renderer, *device, PDFCast<TPDFDictionary>(objects.Parse(resources)));
    size_t position = 0;
    run.Run(content, position);
    return run.State();
  }
};

TEST(ContentRun, GraphicsStateOperators) {
  {
    Runner r;
    const TPDFGraphicsState s = r.Run("[3] 0 d");
    EXPECT_EQ(s.DashArray, (std::vector<double>{3, 3}));
  }
  {
    Runner r;
    const TPDFGraphicsState s = r.Run("[2 1 3] 0.5 d");
    EXPECT_EQ(s.DashArray, (std::vector<double>{2, 1, 3, 2, 1, 3}));
    EXPECT_EQ(s.DashPhase, 0.5);
  }
  {
    // A zero width stays zero (the thinnest line the output draws), not a width in points.
    Runner r(144);
    EXPECT_EQ(r.Run("0 w").LineWidth, 0.0);
  }
  {
    Runner r;
    r.Run("1 0 0 1 10 10 cm q 2 0 0 2 0 0 cm Q");
    EXPECT_EQ(r.renderer.CTM, (TPDFMatrix{1, 0, 0, 1, 10, 10}));
  }
  {
    Runner r;
    // An operator the interpreter does not know keeps its operand and leaves the next one alone.
    EXPECT_EQ(r.Run("/Perceptual ri 0 0 1 rg").FillColor, RGBColor(0, 0, 255));
  }
  {
    Runner r;
    const std::string res =
        "<< /ExtGState << /A << /Type /ExtGState /LW 4 /CA 0.5 >> /B << /Type /Other /LW 9 >> >> >>";
    const TPDFGraphicsState s = r.Run("/A gs /B gs", res);
    EXPECT_EQ(s.LineWidth, 4);
    EXPECT_EQ(s.StrokeAlpha, 0.5);
  }
}

TEST(ContentRun, DeepSaveNestingFailsWithAMessage) {
  Runner r;
  std::string deep;
  for (size_t i = 0; i <= TContentRun::kMaxStateDepth; ++i) deep += "q ";
  EXPECT_THROW(r.Run(deep), std::runtime_error);
  Runner fine;
  EXPECT_NO_THROW(fine.Run("q Q Q Q 2 w"));
}

TEST(ContentRun, ColourOperators) {
  const std::string res =
      "<< /ColorSpace << /ICC [/ICCBased 10 0 R] /Sep [/Separation /Spot /DeviceGray "
      "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>] /Lab [/Lab << /WhitePoint [0.9505 1 1.089] >>] "
      "/Pat /Pattern /Idx [/Indexed /DeviceRGB 1 <FF000000FF00>] /Cal [/CalGray << /WhitePoint [0.9505 1 1.089] >>] >> "
      ">>";
  const struct {
    std::string content;
    TColor fill;
    std::string command;
    std::string space;
  } cases[] = {
      {"0.5 g", 0x808080, "0.5 setgray", "DeviceGray"},
      {"1.5 g", 0xFFFFFF, "1.5 setgray", "DeviceGray"},
      {"1 0 0 rg", RGBColor(255, 0, 0), "1 0 0 setrgbcolor", "DeviceRGB"},
      // black ink through the colour manager's CMYK table, not pure black
      {"0 0 0 1 k", 0x201F23, "0 0 0 1 setcmykcolor", "DeviceCMYK"},
      {"/ICC cs 0 0 1 sc", RGBColor(0, 0, 255), "0 0 1 setrgbcolor", "DeviceRGB"},
      {"/Idx cs 1 sc", RGBColor(0, 255, 0), "0 1 0 setrgbcolor", "Indexed0"},
      {"/Cal cs 0.5 sc", 0x808080, "0.5 setgray", "DeviceGray"},
      {"/Nothing cs 0 1 0 sc", RGBColor(0, 255, 0), "0 1 0 setrgbcolor", "DeviceRGB"},
      {"1 0 0 rg /Pat cs /P1 scn", RGBColor(255, 0, 0), "1 0 0 setrgbcolor", "Pattern"},
  };
  for (const auto& c : cases) {
    Runner r;
    r.objects.Stream("<< /N 3 >>", "", 10);
    const TPDFGraphicsState s = r.Run(c.content, res);
    EXPECT_EQ(s.FillColor, c.fill) << c.content;
    EXPECT_EQ(s.FillPSColor, c.command) << c.content;
    EXPECT_EQ(s.FillColorSpace, c.space) << c.content;
  }
  // A space selected again and again is built once; the same name in other resources (a form's) is
  // a space of its own.
  Runner r;
  std::string again;
  for (int i = 0; i < 1000; ++i) again += "/Idx cs /Lab CS /Sep cs /Sep CS ";
  const TPDFGraphicsState s = r.Run("/Sep cs /Sep CS /Lab cs /Lab CS 1 SC " + again, res);
  EXPECT_EQ(r.renderer.separationSpaces.size(), 1u);
  EXPECT_EQ(r.renderer.labSpaces.size(), 1u);
  EXPECT_EQ(r.renderer.indexedSpaces.size(), 1u);
  EXPECT_EQ(s.StrokeColorSpace, "Separation0");
  const std::string other =
      "<< /ColorSpace << /Sep [/Separation /Spot /DeviceGray "
      "<< /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0.5] /N 1 >>] >> >>";
  EXPECT_EQ(r.Run("/Sep cs 1 sc", res).FillColor, 0x000000u);
  EXPECT_EQ(r.Run("/Sep cs 1 sc", other).FillColor, 0x808080u);
}

TEST(ContentRun, ContentStreamsOfAPageAreJoinedWithWhiteSpace) {
  TPDFFontCollection fonts;
  rendertest::Objects objects;
  TVellixRenderer renderer(fonts);
  objects.Stream("<< >>", "0 0 1 rg 0 0 8 8 re", 4);
  objects.Stream("<< >>", "f", 5);
  renderer.page = PDFCast<TPDFDictionary>(objects.Add(3, "<< /MediaBox [0 0 8 8] /Contents [4 0 R 5 0 R] >>"));
  renderer.RenderPage();
  EXPECT_EQ(renderer.errorText, "");
  EXPECT_EQ(renderer.bitmap.GetPixel(4, 4) & 0xFFFFFFu, 0x0000FFu);
}

}  // namespace
