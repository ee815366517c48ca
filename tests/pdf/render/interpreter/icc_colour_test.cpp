// Colours of ICCBased spaces in content (fills, strokes, Indexed over a profile) and in shadings come
// from their profiles, as Poppler (built with Little CMS) draws them; the alternate space stands in only
// when the profile cannot be used. MuPDF as packaged here has no colour management, so pdftoppm judges.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "judges.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "pdf_builder.h"
#include "platform/graphics/png_codec.h"
#include "test_env.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

// Ghostscript's profiles: a wide-gamut RGB space, a press CMYK space and a grey space.
const std::filesystem::path kProfiles = "/usr/share/color/icc/ghostscript";

struct ProfileObject {
  int number;
  std::string entries;    // without "<<" and ">>"
  std::string data = {};  // hex-coded stream data, or empty for a plain dictionary
};

struct Page {
  std::string resources;
  std::string content;
  std::vector<ProfileObject> objects;  // numbered from 5
};

constexpr const char* kMediaBox = "/MediaBox [0 0 192 192]";

std::string PagePdf(const Page& p) {
  testpdf::PdfBuilder builder;
  builder.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.Add(3, std::string("<< /Type /Page /Parent 2 0 R ") + kMediaBox + " /Resources << " + p.resources +
                     " >> /Contents 4 0 R >>");
  builder.Add(4, testpdf::StreamBody(p.content));
  for (const ProfileObject& o : p.objects)
    builder.Add(o.number, o.data.empty() ? "<< " + o.entries + " >>" : testpdf::StreamBody(o.data, o.entries));
  return builder.Build();
}

platform::Bitmap Ours(const Page& p) {
  TPDFFontCollection fonts;
  rendertest::Objects objects;
  TVellixRenderer renderer{fonts};
  objects.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.Stream("<< >>", p.content, 4);
  for (const ProfileObject& o : p.objects) {
    if (o.data.empty())
      objects.Add(o.number, "<< " + o.entries + " >>");
    else
      objects.Stream("<< " + o.entries + " >>", o.data, o.number);
  }
  renderer.page =
      PDFCast<TPDFDictionary>(objects.Add(3, std::string("<< /Type /Page /Parent 2 0 R ") + kMediaBox +
                                                 " /Resources << " + p.resources + " >> /Contents 4 0 R >>"));
  renderer.resolution = 72;
  renderer.RenderPage();
  return renderer.bitmap.ConvertTo(platform::PixelFormat::Bgr24);
}

platform::Bitmap Pdftoppm(const Page& p) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "in.pdf", PagePdf(p));
  const testenv::JudgeResult result = testenv::RunJudge(
      {"pdftoppm", "-r", "72", "-png", "-singlefile", (dir / "in.pdf").string(), (dir / "out").string()});
  if (result.exitCode != 0) {
    ADD_FAILURE() << "pdftoppm failed: " << result.Output();
    return {};
  }
  return platform::DecodePng(testenv::ReadFile(dir / "out.png")).ConvertTo(platform::PixelFormat::Bgr24);
}

// The same page with every profile's space replaced by its alternate.
Page WithAlternates(Page p) {
  for (auto [from, to] : {std::pair<std::string, std::string>{"[/ICCBased 5 0 R]", "/DeviceRGB"},
                          {"[/ICCBased 6 0 R]", "/DeviceCMYK"},
                          {"[/ICCBased 7 0 R]", "/DeviceGray"}}) {
    for (std::string* text : {&p.resources, &p.content})
      for (size_t at; (at = text->find(from)) != std::string::npos;) text->replace(at, from.size(), to);
    for (ProfileObject& o : p.objects)
      for (size_t at; (at = o.entries.find(from)) != std::string::npos;) o.entries.replace(at, from.size(), to);
  }
  return p;
}

class IccColours : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testenv::HaveJudge("pdftoppm")) << "pdftoppm is missing";
    for (const char* name : {"a98.icc", "default_cmyk.icc", "sgray.icc"})
      ASSERT_TRUE(std::filesystem::exists(kProfiles / name)) << "Ghostscript's profiles are missing";
    profiles_ = {
        {5, "/N 3 /Alternate /DeviceRGB /Filter /ASCIIHexDecode",
         testpdf::HexData(testenv::ReadFile(kProfiles / "a98.icc"))},
        {6, "/N 4 /Alternate /DeviceCMYK /Filter /ASCIIHexDecode",
         testpdf::HexData(testenv::ReadFile(kProfiles / "default_cmyk.icc"))},
        {7, "/N 1 /Filter /ASCIIHexDecode", testpdf::HexData(testenv::ReadFile(kProfiles / "sgray.icc"))},
    };
  }
  std::vector<ProfileObject> profiles_;
};

TEST_F(IccColours, FillsStrokesAndIndexedColoursComeFromTheirProfiles) {
  Page page;
  page.resources =
      "/ColorSpace << /Rgb [/ICCBased 5 0 R] /Cmyk [/ICCBased 6 0 R] /Grey [/ICCBased 7 0 R] "
      "/Palette [/Indexed [/ICCBased 5 0 R] 2 <FF000000FF000000FF>] >>";
  page.content =
      "/Rgb cs 0.2 0.6 0.9 sc 12 12 72 72 re f "
      "/Cmyk cs 0.1 0.7 0.2 0.1 sc 96 12 72 72 re f "
      "/Grey cs 0.4 sc 12 96 72 36 re f "
      "/Palette cs 1 sc 12 144 72 36 re f "
      "/Rgb CS 0.9 0.3 0.1 SC 12 w 108 120 m 168 120 l S "
      "/Cmyk CS 0.8 0.1 0.0 0.2 SCN 12 w 108 156 m 168 156 l S";
  page.objects = profiles_;
  const platform::Bitmap ours = Ours(page), theirs = Pdftoppm(page);
  ASSERT_FALSE(theirs.Empty());
  // Little CMS on both sides; a level or two apart where the CMYK tables interpolate differently.
  const reference::InsideComparison inside = reference::CompareInside(ours, theirs, 3);
  EXPECT_GT(inside.inside, 20000);
  EXPECT_EQ(inside.differing, 0) << inside.firstDifference;

  // The profiles matter: drawn in the alternate spaces the page is far from Poppler's.
  const reference::InsideComparison plain = reference::CompareInside(Ours(WithAlternates(page)), theirs, 3);
  EXPECT_GT(plain.differing, inside.inside / 3) << "the profiles change too little to tell";
}

TEST_F(IccColours, ShadingsComeFromTheirProfiles) {
  Page page;
  page.resources = "/Shading << /Sh0 8 0 R /Sh1 9 0 R >>";
  page.content = "q 12 12 168 78 re W n /Sh0 sh Q q 12 102 168 78 re W n /Sh1 sh Q";
  page.objects = profiles_;
  page.objects.push_back({8, "/ShadingType 2 /ColorSpace [/ICCBased 5 0 R] /Coords [12 0 180 0] /Function 10 0 R"});
  page.objects.push_back({9, "/ShadingType 2 /ColorSpace [/ICCBased 6 0 R] /Coords [12 0 180 0] /Function 11 0 R"});
  page.objects.push_back({10, "/FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0.3 1] /N 1"});
  page.objects.push_back({11, "/FunctionType 2 /Domain [0 1] /C0 [0 1 0 0] /C1 [0.9 0 0.8 0.1] /N 1"});
  const platform::Bitmap ours = Ours(page), theirs = Pdftoppm(page);
  ASSERT_FALSE(theirs.Empty());
  const double psnr = reference::Psnr(ours, theirs);
  EXPECT_GT(psnr, 35.0);
  EXPECT_LT(reference::Psnr(Ours(WithAlternates(page)), theirs), psnr - 6) << "the profiles change too little to tell";
}

}  // namespace
