// Blend modes over the page's transparent backdrop (the page drawn as a group over the paper), a sheet
// of pictures drawn under every blend mode on the page and in groups, and soft masks whose groups paint
// shadings: each a small page judged against mutool (within 1 dB of pdftoppm where the two disagree).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/core/objects/VellixFlate.h"
#include "tests/pdf/render/interpreter/JudgedPages.h"
#include "tests/pdf/render/interpreter/PageJudges.h"
#include "tests/support/pdf_builder.h"

namespace {

using pagejudges::OnePage;

const std::vector<std::string> kBlendModes = {
    "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
    "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};

// Four colour bands over the whole page, for the pages that have a backdrop.
std::string Bands(int width, int height) {
  const char* colours[] = {"0.9 0.2 0.1", "0.1 0.7 0.2", "0.2 0.3 0.9", "0.95 0.9 0.3"};
  std::string bands;
  for (int i = 0; i < 4; ++i)
    bands += std::string(colours[i]) + " rg " + std::to_string(i * width / 4) + " 0 " + std::to_string(width / 4) +
             " " + std::to_string(height) + " re f ";
  return bands;
}

class BlendingPages : public pagejudges::JudgedPageTest {
 protected:
  static void Judge(const std::string& name, const OnePage& page) {
    SCOPED_TRACE(name);
    const pagejudges::Pictures pictures = pagejudges::Render(pagejudges::OnePagePdf(page), 72);
    EXPECT_TRUE(pagejudges::LikeMutool(pictures));
    EXPECT_EQ(pictures.note, "");
  }
};

// Shapes painted in each blend mode where nothing was painted before: on the page itself, inside a
// non-isolated group, and as a group composited in the mode. The page is a group of its own over the
// paper, so what lies under them is transparent and every mode paints the shapes' own colours, where
// blending with the white paper would make Screen, Lighten and Color Dodge paint nothing.
TEST_F(BlendingPages, BlendModesSeeTheTransparentPageBackdrop) {
  const std::string shapes = "0.8 0.2 0.1 rg 10 10 60 60 re f 0.1 0.3 0.8 rg 50 50 60 60 re f";
  const std::string group = "/Type /XObject /Subtype /Form /BBox [0 0 120 120] /Group << /S /Transparency >>";
  for (const std::string& mode : kBlendModes) {
    const std::string state = "/ExtGState << /B << /BM /" + mode + " >> >>";
    Judge(mode + " on the page", {120, 120, state, "/B gs " + shapes, {}});
    Judge(mode + " inside a group",
          {120,
           120,
           "/XObject << /G 10 0 R >>",
           "/G Do",
           {testpdf::StreamBody("/B gs " + shapes, group + " /Resources << " + state + " >>")}});
    Judge(mode + " compositing a group",
          {120, 120, state + " /XObject << /G 10 0 R >>", "/B gs /G Do", {testpdf::StreamBody(shapes, group)}});
  }
}

// A sheet of pictures, one for each blend mode, of five kinds: a colour picture, the same with a soft
// mask, a one-bit grey picture, a stencil mask and a form holding the masked picture as a group. The
// pictures are drawn at their own size (one pixel a point at 72 dpi), where no smoothing comes in.
std::string PictureSheet() {
  std::string content;
  const char* pictures[] = {"/A", "/M", "/O", "/S", "/F"};
  for (int row = 0; row < 5; ++row)
    for (size_t i = 0; i < kBlendModes.size(); ++i)
      content += "q /B" + std::to_string(i) + " gs 0.2 0.6 0.9 rg 32 0 0 32 " + std::to_string(4 + int(i % 8) * 48) +
                 " " + std::to_string(4 + (row * 2 + int(i / 8)) * 38) + " cm " + pictures[row] + " Do Q ";
  return content;
}

std::vector<std::string> SheetObjects() {
  std::string rgb, mask, bits;
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      rgb += {char(x * 8), char(y * 8), char(255 - x * 4 - y * 4)};
      mask += char(std::min(255, (x + y) * 5));
    }
    bits += y % 2 ? "\xAA\xF0\x3C\x99" : "\xCC\xF0\x3C\x99";
  }
  const std::string image = "/Type /XObject /Subtype /Image /Width 32 /Height 32 /Filter /FlateDecode ";
  return {
      testpdf::StreamBody(FlateCompressStr(rgb), image + "/BitsPerComponent 8 /ColorSpace /DeviceRGB"),
      testpdf::StreamBody(FlateCompressStr(mask), image + "/BitsPerComponent 8 /ColorSpace /DeviceGray"),
      testpdf::StreamBody(FlateCompressStr(rgb), image + "/BitsPerComponent 8 /ColorSpace /DeviceRGB /SMask 11 0 R"),
      testpdf::StreamBody(FlateCompressStr(bits), image + "/BitsPerComponent 1 /ColorSpace /DeviceGray"),
      testpdf::StreamBody(FlateCompressStr(bits), image + "/BitsPerComponent 1 /ImageMask true"),
      testpdf::StreamBody("/A Do",
                          "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Group << /S /Transparency >> "
                          "/Resources << /XObject << /A 12 0 R >> >>"),
  };
}

TEST_F(BlendingPages, SheetOfPicturesUnderEveryBlendMode) {
  std::string states;
  for (size_t i = 0; i < kBlendModes.size(); ++i)
    states += "/B" + std::to_string(i) + " << /BM /" + kBlendModes[i] + " >> ";
  const std::string resources = "/ExtGState << " + states +
                                " /H << /ca 0.6 >> >> /XObject << /A 10 0 R /M 12 0 R "
                                "/O 13 0 R /S 14 0 R /F 15 0 R /G 16 0 R >>";
  const std::string sheet = PictureSheet();
  std::string withAlpha = sheet;
  for (size_t at = withAlpha.find(" gs "); at != std::string::npos; at = withAlpha.find(" gs ", at + 10))
    withAlpha.insert(at + 4, "/H gs ");
  auto inGroup = [&](const std::string& kind) {
    std::vector<std::string> objects = SheetObjects();
    objects.push_back(testpdf::StreamBody(sheet,
                                          "/Type /XObject /Subtype /Form /BBox [0 0 400 400] /Group << /S "
                                          "/Transparency " +
                                              kind + ">> /Resources << " + resources + " >>"));
    return objects;
  };
  Judge("on a backdrop", {400, 400, resources, Bands(400, 400) + sheet, SheetObjects()});
  Judge("on a backdrop, at 0.6 alpha", {400, 400, resources, Bands(400, 400) + withAlpha, SheetObjects()});
  Judge("on nothing", {400, 400, resources, sheet, SheetObjects()});
  Judge("in a non-isolated group", {400, 400, resources, Bands(400, 400) + "/G Do", inGroup("")});
  Judge("in an isolated group", {400, 400, resources, Bands(400, 400) + "/G Do", inGroup("/I true ")});
}

// A soft mask whose group paints a shading (directly, as a shading pattern's fill, or from a form
// inside the group) shows the masked paint as the shading's luminosity or alpha says.
TEST_F(BlendingPages, SoftMaskGroupsPaintingShadings) {
  const std::string ramp =
      "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 120 0] /Extend [true true] /Function << "
      "/FunctionType 2 /Domain [0 1] /C0 [0] /C1 [1] /N 1 >> >>";
  // The same ramp stitched from two halves whose last bound is the domain's end.
  const std::string stitched =
      "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 120 0] /Extend [true true] /Function << "
      "/FunctionType 3 /Domain [0 1] /Bounds [0.5 1] /Encode [0 1 0 1 0 1] /Functions [<< /FunctionType 2 /Domain "
      "[0 1] /C0 [0] /C1 [0.5] /N 1 >> << /FunctionType 2 /Domain [0 1] /C0 [0.5] /C1 [1] /N 1 >> << "
      "/FunctionType 2 /Domain [0 1] /C0 [1] /C1 [1] /N 1 >>] >> >>";
  const std::string group =
      "/Type /XObject /Subtype /Form /BBox [0 0 120 120] /Group << /S /Transparency /CS "
      "/DeviceGray >> /Resources << ";
  const struct {
    const char* name;
    const char* kind;
    std::string groupContent;
    std::string groupResources;
    std::vector<std::string> more = {};
  } cases[] = {
      {"sh", "/Luminosity", "/Sh sh", "/Shading << /Sh " + ramp + " >>"},
      {"shading pattern fill", "/Luminosity", "/Pattern cs /P scn 0 0 120 120 re f",
       "/Pattern << /P << /PatternType 2 /Shading " + ramp + " >> >>"},
      {"sh in a form",
       "/Luminosity",
       "q 0.5 0 0 1 0 0 cm /F Do Q",
       "/XObject << /F 11 0 R >>",
       {testpdf::StreamBody("/Sh sh",
                            "/Type /XObject /Subtype /Form /BBox [0 0 240 120] /Resources << /Shading << "
                            "/Sh " +
                                ramp + " >> >>")}},
      {"sh under a clip", "/Luminosity", "q 10 10 100 100 re W n /Sh sh Q", "/Shading << /Sh " + ramp + " >>"},
      {"sh of a stitched function", "/Luminosity", "/Sh sh", "/Shading << /Sh " + stitched + " >>"},
      {"sh by alpha", "/Alpha", "/Sh sh", "/Shading << /Sh " + ramp + " >>"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> objects = {testpdf::StreamBody(c.groupContent, group + c.groupResources + " >>")};
    objects.insert(objects.end(), c.more.begin(), c.more.end());
    Judge(std::string("soft mask with ") + c.name,
          {120, 120, std::string("/ExtGState << /S << /SMask << /S ") + c.kind + " /G 10 0 R >> >> >>",
           "1 0 0 rg 0 0 120 120 re f /S gs 0 0 1 rg 0 0 120 120 re f", objects});
  }
}

}  // namespace
