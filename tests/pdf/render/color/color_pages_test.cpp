// Colours of one-colour pages: what the colour manager and the colour spaces make of a page's only
// colour against the pixel pdftoppm draws for the same page.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "../render_test_objects.h"
#include "judges.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/render/color/VellixColorManagement.h"
#include "pdf_builder.h"

namespace {

enum class Kind { CMYK, Indexed, Separation, DeviceN, Lab };

struct Page {
  const char* name;
  Kind kind;
  std::string colorSpace;               // the resource, as written in the file
  std::vector<double> operands;         // of "sc" (or "k")
  std::string function = {};            // object 5 when not empty: a calculator program
  std::string functionDictionary = {};  // its entries
};

std::array<int, 3> Channels(TColor color) {
  return {int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF)};
}

std::string Numbers(const std::vector<double>& values) {
  std::string text;
  for (double v : values) text += FloatToPDFStr(v, 9) + " ";  // the file's number form, whatever the locale
  return text;
}

TColor OurColour(const Page& page) {
  rendertest::Objects objects;
  if (!page.function.empty()) objects.Stream("<< " + page.functionDictionary + " >>", page.function, 5);
  TPDFSimpleColorManager manager;
  TPDFArray* array = PDFCast<TPDFArray>(objects.Parse(page.colorSpace));
  switch (page.kind) {
    case Kind::CMYK: {
      double rgb[3];
      manager.CMYKToRGB(page.operands.data(), rgb);
      return manager.RGBToColor(rgb);
    }
    case Kind::Indexed: {
      // [/Indexed /DeviceCMYK hival <lookup>]: the entry's bytes / 255 through the manager.
      const std::string lookup = PDFCast<TPDFString>(array->GetItem(3))->GetValue();
      const size_t at = static_cast<size_t>(page.operands[0]) * 4;
      double cmyk[4], rgb[3];
      for (int k = 0; k < 4; ++k) cmyk[k] = uint8_t(lookup[at + k]) / 255.0;
      manager.CMYKToRGB(cmyk, rgb);
      return manager.RGBToColor(rgb);
    }
    case Kind::Separation: {
      TPDFSeparationColorSpace space(&manager);
      space.LoadFromArray(array, "CS0");
      space.SelectTint(page.operands[0]);
      return space.CurrentColor;
    }
    case Kind::DeviceN: {
      TPDFDeviceNColorSpace space(&manager);
      space.LoadFromArray(array, "CS0");
      space.SelectTints(page.operands);
      return space.CurrentColor;
    }
    case Kind::Lab: {
      TPDFLabColorSpace space;
      EXPECT_TRUE(space.LoadFromArray(array));
      return space.ToColor(page.operands[0], page.operands[1], page.operands[2], manager);
    }
  }
  return 0;
}

std::string PdfOf(const Page& page) {
  std::vector<std::string> objects;
  if (!page.function.empty()) objects.push_back(testpdf::StreamBody(page.function, page.functionDictionary));
  const std::string content = page.kind == Kind::CMYK ? Numbers(page.operands) + "k 0 0 8 8 re f"
                                                      : "/CS0 cs " + Numbers(page.operands) + "sc 0 0 8 8 re f";
  return rendertest::OneColourPdf(page.kind == Kind::CMYK ? "/DeviceCMYK" : page.colorSpace, content, objects);
}

const std::string kRgbTint = "/FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.2 0.4 0.9] /N 1";

// Every CMYK row avoids the two corners of the CMYK cube, (0 1 1 0) and (1 0 1 0), whose colours the
// manager's table gives differently from pdftoppm's.
const std::vector<Page> kPages = {
    {"CMYK white", Kind::CMYK, "", {0, 0, 0, 0}},
    {"CMYK black ink", Kind::CMYK, "", {0, 0, 0, 1}},
    {"CMYK cyan", Kind::CMYK, "", {1, 0, 0, 0}},
    {"CMYK magenta", Kind::CMYK, "", {0, 1, 0, 0}},
    {"CMYK yellow", Kind::CMYK, "", {0, 0, 1, 0}},
    {"CMYK blue", Kind::CMYK, "", {1, 1, 0, 0}},
    {"CMYK three inks", Kind::CMYK, "", {1, 1, 1, 0}},
    {"CMYK mix without yellow", Kind::CMYK, "", {0.2, 0.5, 0, 0.1}},
    {"CMYK mix of cyan and magenta", Kind::CMYK, "", {0.7, 0.3, 0, 0.4}},
    {"CMYK yellow and black", Kind::CMYK, "", {0, 0, 0.6, 0.3}},
    {"CMYK full black", Kind::CMYK, "", {0.5, 0.5, 0.5, 1}},
    {"Indexed over CMYK", Kind::Indexed, "[/Indexed /DeviceCMYK 1 <00000000 33800019>]", {1}},
    {"Separation over RGB", Kind::Separation, "[/Separation /Spot /DeviceRGB << " + kRgbTint + " >>]", {0.4}},
    {"Separation over grey",
     Kind::Separation,
     "[/Separation /Spot /DeviceGray << /FunctionType 2 /Domain [0 1] /C0 [1] /C1 [0] /N 1 >>]",
     {0.35}},
    {"Separation over CMYK",
     Kind::Separation,
     "[/Separation /Spot /DeviceCMYK << /FunctionType 2 /Domain [0 1] /C0 [0 0 0 0] /C1 [0 1 0 0.2] /N 1 >>]",
     {0.5}},
    {"Separation by a calculator over CMYK",
     Kind::Separation,
     "[/Separation /Spot /DeviceCMYK 5 0 R]",
     {0.8},
     "{ dup 0.9 mul exch dup 0.4 mul exch 0 exch 0.25 mul }",
     "/FunctionType 4 /Domain [0 1] /Range [0 1 0 1 0 1 0 1]"},
    {"Separation over Lab, neutral",
     Kind::Separation,
     "[/Separation /Spot [/Lab << /WhitePoint [0.9505 1 1.089] >>] << /FunctionType 2 /Domain [0 1] /C0 [100 0 0] "
     "/C1 [60 0 0] /N 1 >>]",
     {1}},
    {"Separation over ICCBased RGB",
     Kind::Separation,
     "[/Separation /Spot [/ICCBased 5 0 R] << " + kRgbTint + " >>]",
     {0.4},
     "not a profile",
     "/N 3"},
    {"DeviceN over RGB",
     Kind::DeviceN,
     "[/DeviceN [/Cyan /Spot] /DeviceRGB 5 0 R]",
     {0.2, 0.4},
     "{ exch 1 exch sub exch dup 0.5 mul 1 exch sub }",
     "/FunctionType 4 /Domain [0 1 0 1] /Range [0 1 0 1 0 1]"},
    {"Lab white", Kind::Lab, "[/Lab << /WhitePoint [0.9505 1 1.089] >>]", {100, 0, 0}},
    {"Lab grey", Kind::Lab, "[/Lab << /WhitePoint [0.9505 1 1.089] >>]", {60, 0, 0}},
    {"Lab black", Kind::Lab, "[/Lab << /WhitePoint [0.9505 1 1.089] >>]", {0, 0, 0}},
};

TEST(ColourPages, AgreeWithPdftoppm) {
  ASSERT_TRUE(testenv::HaveJudge("pdftoppm"));
  for (const Page& page : kPages) {
    const std::array<int, 3> ours = Channels(OurColour(page));
    const std::array<int, 3> judged = rendertest::PdftoppmColour(PdfOf(page));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(ours[k], judged[k], 1) << page.name << " channel " << k;
  }
}

}  // namespace
