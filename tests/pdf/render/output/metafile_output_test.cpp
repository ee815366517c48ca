// WMF and EMF output of pages through the document facade (formats 2 and 3, the renderer's metafile
// kinds), judged by outside readers: libwmf draws the WMF (wmf2gd: libwmf's own raster player, which
// fills without anti-aliasing and joins a polygon's figures with lines; wmf2svg: its vector player,
// which writes pictures it cannot place and no clips, drawn by rsvg-convert), libemf2svg converts the
// EMF to SVG (emf2svg-conv; the colours of its alpha-blended pictures read back straight, see
// StraightPictures) and rsvg-convert draws that. Each picture must match our bitmap of the same
// page. What libemf2svg does not show (clip paths, the even-odd rule) is checked in the EMF's records.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <vector>

#include "pdf/core/facade/TPDFRenderServices.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "pdf/render/output/TMetafileWriter.h"
#include "platform/graphics/png_codec.h"
#include "tests/pdf/render/graphics/ReferenceRender.h"
#include "tests/pdf/render/interpreter/CorpusPages.h"
#include "tests/support/judges.h"
#include "tests/support/pdf_builder.h"
#include "tests/support/test_env.h"

namespace {

namespace fs = std::filesystem;

// How a WMF is drawn for the comparison: by libwmf's raster player, or by its vector player (text pages
// without pictures or clips), which shows what the records carry.
enum class WmfReader { Raster, Vector };

// libwmf maps a picture onto the centres of the outer pixels: W pixels across become W - 1 about the
// middle. The SVG's drawing is scaled back about the middle, so that it lies on our pixel grid.
std::string OnPixelGrid(const std::string& svg, int width, int height) {
  const size_t body = svg.find("<desc>"), end = svg.rfind("</svg>");
  if (body == std::string::npos || end == std::string::npos || end < body || width < 2) return svg;
  // Numbers as SVG reads them, whatever the locale the tests run under.
  auto number = [](double v) {
    char text[40];
    const auto result = std::to_chars(text, text + sizeof text, v);
    return std::string(text, result.ptr);
  };
  const std::string transform = "<g transform=\"translate(" + number(width / 2.0) + " " + number(height / 2.0) +
                                ") scale(" + number(double(width) / (width - 1)) + ") translate(" +
                                number(-width / 2.0) + " " + number(-height / 2.0) + ")\">";
  return svg.substr(0, body) + transform + svg.substr(body, end - body) + "</g>" + svg.substr(end);
}

constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

std::string FromBase64(std::string_view text) {
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const char* at = std::strchr(kBase64, c);
    if (c == '\0' || !at) continue;
    bits = (bits << 6) | uint32_t(at - kBase64);
    if ((count += 6) >= 8) {
      count -= 8;
      out += char((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::string ToBase64(const std::string& bytes) {
  std::string out;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    const size_t n = std::min<size_t>(3, bytes.size() - i);
    uint32_t v = 0;
    for (size_t k = 0; k < 3; ++k) v = (v << 8) | (k < n ? uint8_t(bytes[i + k]) : 0u);
    for (size_t k = 0; k < 4; ++k) out += k <= n ? kBase64[(v >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return out;
}

// libemf2svg (1.1) writes the pixels of a picture blended by its alpha (EMR_ALPHABLEND) as they stand,
// though the format has them premultiplied, as GDI's AlphaBlend takes them: its partly transparent
// pixels come out dark (faded edges grey on white). The pictures of its SVG are read back straight
// before they are drawn, so that what is compared is where and how our records place them.
std::string StraightPictures(const std::string& svg) {
  static const std::string kPrefix = "data:image/png;base64,";
  std::string out;
  size_t at = 0;
  for (size_t found; (found = svg.find(kPrefix, at)) != std::string::npos;) {
    const size_t begin = found + kPrefix.size(), end = svg.find('"', begin);
    if (end == std::string::npos) break;
    out += svg.substr(at, begin - at);
    std::string png = FromBase64(std::string_view(svg).substr(begin, end - begin));
    platform::Bitmap picture;
    try {
      picture = platform::DecodePng(png);
    } catch (const std::exception&) {
    }
    if (picture.Format() == platform::PixelFormat::Argb32) {
      for (int y = 0; y < picture.Height(); ++y) {
        uint8_t* p = picture.Scanline(y);
        for (int x = 0; x < picture.Width(); ++x, p += 4)
          if (p[3] > 0 && p[3] < 255)
            for (int k = 0; k < 3; ++k) p[k] = uint8_t(std::min(255, p[k] * 255 / p[3]));
      }
      png = platform::EncodePng(picture);
    }
    out += ToBase64(png);
    at = end;
  }
  return out + svg.substr(at);
}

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
    for (const char* tool : {"wmf2gd", "wmf2svg", "emf2svg-conv", "rsvg-convert"})
      ASSERT_TRUE(testenv::HaveJudge(tool)) << tool << " is missing: run scripts/setup";
    InstallVellixRenderServices();
  }
  void TearDown() override { RegisterPDFRenderServices(nullptr); }

  // The page as our bitmap and as the metafile of `format` drawn by the outside readers, both Bgr24.
  struct Pictures {
    platform::Bitmap ours, metafile;
    std::string bytes;
  };
  // `ours`: our bitmap of the page when the caller has it already (a page slow to draw).
  Pictures Render(const fs::path& pdf, const std::string& password, int page, int dpi, int format,
                  const platform::Bitmap* ours = nullptr, WmfReader wmfReader = WmfReader::Raster) {
    Pictures p;
    TVellix facade;
    facade.SetLoadPassword(password);
    EXPECT_EQ(facade.OpenDocumentFile(pdf.string()), 1);
    const fs::path png = dir_ / "page.png", meta = dir_ / (format == 2 ? "page.wmf" : "page.emf");
    const fs::path svg = dir_ / "page.svg", drawn = dir_ / "drawn.png", flat = dir_ / "flat.png";
    if (ours)
      testenv::WriteFile(png, platform::EncodePng(*ours));
    else
      EXPECT_EQ(facade.RasterizePageToFile(dpi, page, 5, png.string()), 1) << facade.LastErrorText();
    EXPECT_EQ(facade.RasterizePageToFile(dpi, page, format, meta.string()), 1) << facade.LastErrorText();
    if (!fs::exists(png) || !fs::exists(meta)) return p;
    p.ours = platform::DecodePng(testenv::ReadFile(png)).ConvertTo(platform::PixelFormat::Bgr24);
    p.bytes = testenv::ReadFile(meta);
    const std::string w = std::to_string(p.ours.Width()), h = std::to_string(p.ours.Height());
    if (format == 2 && wmfReader == WmfReader::Raster) {
      const testenv::JudgeResult drawnByLibwmf =
          testenv::RunJudge({"wmf2gd", "-t", "png", "--maxwidth=" + w, "--maxheight=" + h, "--maxsize", "-o",
                             drawn.string(), meta.string()});
      EXPECT_EQ(drawnByLibwmf.exitCode, 0) << drawnByLibwmf.Output();
    } else if (format == 2) {
      // At the metafile's own size (the placeable header's extent in pixels at this resolution), which
      // may be a pixel narrower than our bitmap (that rounds up).
      const int extentX = int(Le32(p.bytes, 10) & 0xFFFF) - int(Le32(p.bytes, 6) & 0xFFFF);
      const int extentY = int(Le32(p.bytes, 12) & 0xFFFF) - int(Le32(p.bytes, 8) & 0xFFFF);
      const int inch = int(Le32(p.bytes, 14) & 0xFFFF);
      const int mw = int(std::lround(double(extentX) * dpi / inch)),
                mh = int(std::lround(double(extentY) * dpi / inch));
      const testenv::JudgeResult converted =
          testenv::RunJudge({"wmf2svg", "--maxwidth=" + std::to_string(mw), "--maxheight=" + std::to_string(mh),
                             "--maxsize", "-o", svg.string(), meta.string()});
      EXPECT_EQ(converted.exitCode, 0) << converted.Output();
      testenv::WriteFile(svg, OnPixelGrid(testenv::ReadFile(svg), mw, mh));
      const testenv::JudgeResult rendered = testenv::RunJudge({"rsvg-convert", "-o", drawn.string(), svg.string()});
      EXPECT_EQ(rendered.exitCode, 0) << rendered.Output();
    } else {
      const testenv::JudgeResult converted =
          testenv::RunJudge({"emf2svg-conv", "-i", meta.string(), "-o", svg.string()});
      EXPECT_EQ(converted.exitCode, 0) << converted.Output();
      testenv::WriteFile(svg, StraightPictures(testenv::ReadFile(svg)));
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

// A page of `size` (320 x 320 points unless given) with the font F1, the picture Im0 and the further
// XObjects and objects (numbered from 7) given.
std::string PagePdf(const std::string& content, const std::string& extraResources = {},
                    const std::vector<std::string>& extraObjects = {}, const std::string& extraXObjects = {},
                    const std::string& size = "320 320") {
  testpdf::PdfBuilder builder;
  builder.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + size +
                     "] /Resources << /Font << /F1 5 0 R >> /XObject << /Im0 6 0 R " + extraXObjects + " >> " +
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

// A picture with a soft mask (a black picture whose mask draws a ring, over a coloured ground) keeps
// its shape in the EMF, blended by its alpha (EMR_ALPHABLEND); WMF, which has no alpha, lays it on
// white.
TEST_F(MetafileOutput, SoftMaskedPicturesKeepTheirShape) {
  std::string ring;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const double d = std::hypot(x - 15.5, y - 15.5);
      ring += char(d > 7 && d < 14 ? 255 : d <= 7 ? 60 : 0);
    }
  const std::string black(32 * 32 * 3, '\0');
  const fs::path pdf = dir_ / "softmask.pdf";
  testenv::WriteFile(pdf,
                     PagePdf("0.9 0.8 0.2 rg 20 20 280 280 re f\nq 200 0 0 200 60 60 cm /Im1 Do Q\n", "",
                             {"<< /Type /XObject /Subtype /Image /Width 32 /Height 32 /BitsPerComponent 8 /ColorSpace "
                              "/DeviceRGB /SMask 8 0 R /Length " +
                                  std::to_string(black.size()) + " >>\nstream\n" + black + "\nendstream",
                              "<< /Type /XObject /Subtype /Image /Width 32 /Height 32 /BitsPerComponent 8 /ColorSpace "
                              "/DeviceGray /Length " +
                                  std::to_string(ring.size()) + " >>\nstream\n" + ring + "\nendstream"},
                             "/Im1 7 0 R"));
  const Pictures emf = Render(pdf, "", 1, 72, 3);
  ExpectClose(emf, 30.0, "soft-masked picture EMF");
  const std::vector<EmfRecord> records = EmfRecords(emf.bytes);
  EXPECT_TRUE(std::any_of(records.begin(), records.end(), [](const EmfRecord& r) { return r.type == 114; }))
      << "the picture is blended by its alpha";
  // Laid on white, the ring's hole and its outside show white where the ground is yellow.
  ExpectClose(Render(pdf, "", 1, 72, 2), 8.0, "soft-masked picture WMF");
}

// What a soft mask masks is drawn as our bitmap draws it: a luminosity mask whose group paints an axial
// shading, its /Matrix mapping a unit /BBox onto the masked area, set under a flipped matrix; the
// stroked rectangle fades from opaque to clear in the EMF. WMF, which has no alpha, lays the masked
// drawing on white, as on this white page.
TEST_F(MetafileOutput, SoftMasksMaskWhatTheyMask) {
  const fs::path pdf = dir_ / "shadedmask.pdf";
  testenv::WriteFile(
      pdf, PagePdf("1 0 0 -1 0 100 cm /S gs 0 0 1 RG 6 w 40 30 240 40 re S\n",
                   "/ExtGState << /S << /SMask << /Type /Mask /S /Luminosity /G 7 0 R >> >> >>",
                   {testpdf::StreamBody("/Sh sh",
                                        "/Type /XObject /Subtype /Form /BBox [0 0 1 1] /Matrix [240 0 0 "
                                        "40 40 30] /Group << /S /Transparency /CS /DeviceRGB >> "
                                        "/Resources << /Shading << /Sh 8 0 R >> >>"),
                    "<< /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 1 0] /Function << /FunctionType 2 "
                    "/Domain [0 1] /C0 [1] /C1 [0] /N 1 >> /Extend [true true] >>"},
                   "", "320 100"));
  ExpectClose(Render(pdf, "", 1, 72, 3), 35.0, "shaded soft mask EMF");
  ExpectClose(Render(pdf, "", 1, 72, 2), 20.0, "shaded soft mask WMF");
}

// A row of photograph-like pictures on white, each with a soft mask that fades its edges, at places
// that do not fall on whole pixels: the EMF shows them as our bitmap does, with nothing around them.
// Their DIBs are premultiplied, as EMR_ALPHABLEND's source must be: no colour above its alpha.
TEST_F(MetafileOutput, ARowOfSoftMaskedPhotographsOnWhite) {
  constexpr int kW = 120, kH = 90;
  std::vector<std::string> objects;
  std::string content, names;
  for (int k = 0; k < 4; ++k) {
    std::string rgb, alpha;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        rgb += {char(100 + int(80 * std::sin(x * 0.1 + k))), char(60 + 60 * y / kH + 30 * k), char(200 - 100 * x / kW)};
        const int edge = std::min({x, y, kW - 1 - x, kH - 1 - y});
        alpha += char(std::min(255, edge * 255 / (6 + 4 * k)));
      }
    const int number = 7 + 2 * k;
    objects.push_back(
        "<< /Type /XObject /Subtype /Image /Width 120 /Height 90 /BitsPerComponent 8 /ColorSpace "
        "/DeviceRGB /SMask " +
        std::to_string(number + 1) + " 0 R /Length " + std::to_string(rgb.size()) + " >>\nstream\n" + rgb +
        "\nendstream");
    objects.push_back(
        "<< /Type /XObject /Subtype /Image /Width 120 /Height 90 /BitsPerComponent 8 /ColorSpace "
        "/DeviceGray /Length " +
        std::to_string(alpha.size()) + " >>\nstream\n" + alpha + "\nendstream");
    names += "/P" + std::to_string(k) + " " + std::to_string(number) + " 0 R ";
    char place[96];
    std::snprintf(place, sizeof place, "q 130.3 0 0 97.7 %.1f 300.6 cm /P%d Do Q\n", 12.4 + 143.1 * k, k);
    content += place;
  }
  const fs::path pdf = dir_ / "photos.pdf";
  testenv::WriteFile(pdf, PagePdf(content, "", objects, names, "600 500"));
  const Pictures emf = Render(pdf, "", 1, 72, 3);
  ExpectClose(emf, 40.0, "soft-masked photographs EMF");
  int blended = 0;
  for (const EmfRecord& r : EmfRecords(emf.bytes)) {
    if (r.type != 114) continue;
    ++blended;
    // After bounds (16) and the destination (16): the blend function; offBitsSrc and cbBitsSrc follow
    // the source's place, transform, colour and usage (offsets count from the record's start, 8 bytes
    // before `data`).
    EXPECT_EQ(Le32(r.data, 32), 0x01FF0000u);
    const size_t bits = Le32(r.data, 84) - 8, bitsSize = Le32(r.data, 88);
    ASSERT_LE(bits + bitsSize, r.data.size());
    size_t above = 0;
    for (size_t i = bits; i + 4 <= bits + bitsSize; i += 4)
      for (size_t k = 0; k < 3; ++k) above += uint8_t(r.data[i + k]) > uint8_t(r.data[i + 3]);
    EXPECT_EQ(above, 0u);
  }
  EXPECT_EQ(blended, 4);
}

// A page whose picture is far larger than the page at the output's resolution: a stencil of
// 8,992 x 10,384 pixels coded with CCITT Group 4 (a few kilobytes). Its metafiles hold it at the
// output's resolution, so they stay small, and both show it as our bitmap does.
TEST_F(MetafileOutput, HugePicturesAreWrittenAtTheOutputsResolution) {
  ASSERT_TRUE(testenv::HaveJudge("pnmtotiff")) << "scripts/setup installs netpbm";
  constexpr int kWidth = 8992, kHeight = 10384;
  // Bands and blocks of black, in a bilevel PBM; netpbm codes it as a Group 4 TIFF of one strip.
  std::string pbm = "P4\n" + std::to_string(kWidth) + " " + std::to_string(kHeight) + "\n";
  const size_t row = kWidth / 8;
  for (int y = 0; y < kHeight; ++y) {
    std::string line(row, '\0');
    for (size_t b = 0; b < row; ++b) {
      const int x = int(b) * 8;
      if ((y / 400) % 3 == 0 && (x / 560) % 2 == 0) line[b] = '\xFF';
      if (std::abs(x - y * kWidth / kHeight) < 120) line[b] = '\xFF';
    }
    pbm += line;
  }
  const fs::path pbmFile = dir_ / "stencil.pbm";
  testenv::WriteFile(pbmFile, pbm);
  pbm.clear();
  const testenv::JudgeResult coded =
      testenv::RunJudge({"pnmtotiff", "-g4", "-rowsperstrip", "20000", pbmFile.string()});
  ASSERT_EQ(coded.exitCode, 0) << coded.Output();
  // The strip of the little-endian TIFF: StripOffsets (273) and StripByteCounts (279) of its directory.
  const std::string& tiff = coded.out;
  ASSERT_GT(tiff.size(), 8u);
  ASSERT_EQ(tiff.substr(0, 2), "II");
  const size_t directory = Le32(tiff, 4);
  ASSERT_LT(directory + 2, tiff.size());
  const size_t entries = uint8_t(tiff[directory]) | size_t(uint8_t(tiff[directory + 1])) << 8;
  size_t offset = 0, length = 0;
  for (size_t i = 0; i < entries && directory + 2 + 12 * (i + 1) <= tiff.size(); ++i) {
    const size_t at = directory + 2 + 12 * i;
    const int tag = uint8_t(tiff[at]) | uint8_t(tiff[at + 1]) << 8;
    if (tag == 273) offset = Le32(tiff, at + 8);
    if (tag == 279) length = Le32(tiff, at + 8);
  }
  ASSERT_TRUE(length > 0 && offset + length <= tiff.size());
  const std::string fax = tiff.substr(offset, length);
  ASSERT_LT(fax.size(), 200000u);
  const std::string page =
      PagePdf("0.8 0.9 1 rg 0 0 612 792 re f 0.1 0.2 0.6 rg q 520 0 0 600 46 96 cm /St Do Q", "",
              {"<< /Type /XObject /Subtype /Image /Width 8992 /Height 10384 /ImageMask true /Filter /CCITTFaxDecode "
               "/DecodeParms << /K -1 /Columns 8992 /Rows 10384 >> /Length " +
               std::to_string(fax.size()) + " >>\nstream\n" + fax + "\nendstream"},
              "/St 7 0 R", "612 792");
  const fs::path pdf = dir_ / "stencil.pdf";
  testenv::WriteFile(pdf, page);
  // The page is 612 x 792 pixels: its picture at that resolution takes a few megabytes at most. WMF
  // lays the stencil's transparency on white, hiding the ground around it.
  const Pictures emf = Render(pdf, "", 1, 72, 3);
  EXPECT_LT(emf.bytes.size(), size_t(4) << 20);
  ExpectClose(emf, 40.0, "huge stencil EMF");
  const Pictures wmf = Render(pdf, "", 1, 72, 2, &emf.ours);
  EXPECT_LT(wmf.bytes.size(), size_t(4) << 20);
  ExpectClose(wmf, 14.0, "huge stencil WMF");
}

// A page whose crop box lies inside its medium, with printer's marks and a slug outside the crop box
// and the medium as the content's clip (as exported print files have it): nothing outside the crop box
// shows in either reader, as on our bitmap. libwmf sizes its picture by what the records draw, clips
// or not: the WMF draws nothing outside the page, and its clips are the page at most.
TEST_F(MetafileOutput, NothingOutsideTheCropBoxShows) {
  testpdf::PdfBuilder builder;
  builder.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  builder.Add(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  builder.Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 300] /CropBox [40 30 360 270] /Contents 4 0 R >>");
  builder.Add(4, testpdf::StreamBody("0 0 400 300 re W n\n"
                                     "0 g 0 0 400 24 re f 0 276 400 24 re f 0 0 34 300 re f 366 0 34 300 re f\n"
                                     "1 w 0 0 1 RG 10 150 m 390 150 l S 200 5 m 200 295 l S\n"
                                     "0.9 0.3 0.1 rg 70 60 120 90 re f 0.2 0.5 0.8 rg 220 140 110 100 re f\n"));
  const fs::path pdf = dir_ / "crop.pdf";
  testenv::WriteFile(pdf, builder.Build());
  const Pictures wmf = Render(pdf, "", 1, 72, 2);
  ExpectClose(wmf, 22.0, "crop box WMF, libwmf raster");
  ExpectClose(Render(pdf, "", 1, 72, 2, nullptr, WmfReader::Vector), 24.0, "crop box WMF, libwmf vector");
  ExpectClose(Render(pdf, "", 1, 72, 3), 25.0, "crop box EMF");
  // META_INTERSECTCLIPRECT (0x0416): bottom, right, top, left in logical units, within the window.
  ASSERT_GT(wmf.bytes.size(), 40u);
  const int inch = int(Le32(wmf.bytes, 14) & 0xFFFF);
  const int windowX = int(Le32(wmf.bytes, 10) & 0xFFFF), windowY = int(Le32(wmf.bytes, 12) & 0xFFFF);
  EXPECT_EQ(inch, windowX / 320 * 72);
  int clips = 0;
  auto le16 = [&wmf](size_t at) { return int(uint8_t(wmf.bytes[at]) | uint8_t(wmf.bytes[at + 1]) << 8); };
  for (size_t at = 22 + 18; at + 6 <= wmf.bytes.size();) {
    const size_t words = size_t(le16(at)) | size_t(le16(at + 2)) << 16;
    const int function = le16(at + 4);
    if (words < 3 || at + 2 * words > wmf.bytes.size()) break;
    if (function == 0x0416 && words >= 7) {
      ++clips;
      auto value = [&](int i) { return int(int16_t(le16(at + 6 + 2 * size_t(i)))); };
      EXPECT_GE(value(3), 0);
      EXPECT_GE(value(2), 0);
      EXPECT_LE(value(1), windowX);
      EXPECT_LE(value(0), windowY);
    }
    at += 2 * words;
  }
  EXPECT_GE(clips, 1);
}

// A metafile stops growing at its bound: what is drawn past it is left out, and the file still ends
// as a metafile the outside readers open.
TEST_F(MetafileOutput, WritersStopAtTheirBoundAndEndTheFile) {
  constexpr size_t kBound = size_t(1) << 20;
  platform::Bitmap picture(300, 300, platform::PixelFormat::Argb32);
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 300; ++x) picture.SetPixel(x, y, 0x80000000u | uint32_t(x * 7 + y * 13) * 2654435761u >> 8);
  TPDFGenericShape square;
  square.MoveTo(10, 10);
  square.LineTo(100, 10);
  square.LineTo(100, 100);
  square.ClosePath();
  for (const bool enhanced : {true, false}) {
    SCOPED_TRACE(enhanced ? "EMF" : "WMF");
    std::unique_ptr<TMetafileWriter> writer = NewMetafileWriter(enhanced, 300, 300, 72, kBound);
    for (int i = 0; i < 40 && !writer->Truncated(); ++i) {
      writer->Fill(square, 1, 0x2040A0);
      writer->Picture(picture, TPDFMatrix{300, 0, 0, -300, 0, 300});
    }
    EXPECT_TRUE(writer->Truncated());
    writer->Fill(square, 1, 0x2040A0);  // past the bound: left out
    const std::string bytes = writer->Finish();
    EXPECT_LE(bytes.size(), kBound + 512);
    const fs::path file = dir_ / (enhanced ? "bounded.emf" : "bounded.wmf");
    testenv::WriteFile(file, bytes);
    const testenv::JudgeResult read =
        enhanced ? testenv::RunJudge({"emf2svg-conv", "-i", file.string(), "-o", (dir_ / "bounded.svg").string()})
                 : testenv::RunJudge({"wmf2gd", "-t", "png", "-o", (dir_ / "bounded.png").string(), file.string()});
    EXPECT_EQ(read.exitCode, 0) << read.Output();
    if (enhanced) {
      const std::vector<EmfRecord> records = EmfRecords(bytes);
      ASSERT_FALSE(records.empty());
      EXPECT_EQ(records.back().type, 14u);
      EXPECT_EQ(Le32(records.front().data, 40), bytes.size());
    } else {
      // The header's size in words, and META_EOF last.
      EXPECT_EQ(Le32(bytes, 22 + 6), (bytes.size() - 22) / 2);
      EXPECT_EQ(bytes.substr(bytes.size() - 6), std::string("\x03\0\0\0\0\0", 6));
    }
  }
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
  // libwmf's raster player fills glyph outlines aliased, about a pixel bolder and with lines joining
  // the figures of a glyph, which costs a page of small text most of its margin; its vector player shows
  // what the records carry, as libemf2svg does for the EMF.
  for (const auto& c : cases) {
    const std::string what = std::string(c.file) + " page " + std::to_string(c.page);
    ExpectClose(Render(testenv::CorpusDir() / c.file, "", c.page, 72, 2), 10.0, what + " WMF, libwmf raster");
    ExpectClose(Render(testenv::CorpusDir() / c.file, "", c.page, 72, 2, nullptr, WmfReader::Vector), 35.0,
                what + " WMF, libwmf vector");
    ExpectClose(Render(testenv::CorpusDir() / c.file, "", c.page, 72, 3), 35.0, what + " EMF");
  }
}

}  // namespace
