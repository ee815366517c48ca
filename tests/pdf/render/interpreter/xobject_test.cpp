// Form and image XObjects, inline images, optional content and annotation appearances, checked on the
// pixels of small pages drawn at 72 dpi (one pixel a point).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/render/fonts/TVellixFontCollection.h"
#include "pdf/render/interpreter/TDocumentDrawCaches.h"
#include "pdf/render/interpreter/VellixRenderer.h"
#include "tests/pdf/render/render_test_objects.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFF, kBlue = 0x0000FF, kRed = 0xFF0000, kBlack = 0x000000;

// One expected pixel. The colour is 0xRRGGBB without alpha, and the comparison is exact, so points
// are best placed well inside a shape or a blank area, away from antialiased edges.
struct Probe {
  double x, y;  // page points, y up
  uint32_t rgb;
};

// Optional-content groups shown or hidden by their own usage.
const std::pair<int, const char*> kGroups[] = {{900, "<< /Type /OCG /Usage << /View << /ViewState /OFF >> >> >>"},
                                               {901, "<< /Type /OCG /Usage << /View << /ViewState /ON >> >> >>"},
                                               {902, "<< /Type /OCG /Usage << /Print << /PrintState /OFF >> >> >>"}};

// A one-page document with its renderer. A test sets the size and adds its objects first, then
// calls Render, then probes the bitmap. Object numbers 3, 4 and 900 to 902 are used by Render
// itself, so tests number their objects around them.
struct Page {
  TPDFFontCollection fonts;
  rendertest::Objects objects;
  // Takes a reference to the font collection above, so that member must stay declared before this
  // one: it is then constructed first and destroyed last.
  TVellixRenderer renderer{fonts};
  int width = 100, height = 100;

  // Objects are "number body" pairs; a body "<<...>> stream:data" makes a stream.
  void Object(int number, const std::string& dictionary, const std::string& data) {
    objects.Stream(dictionary, data, number);
  }
  // Builds content stream 4, page 3 and the catalog, then draws. The MediaBox is written from
  // width and height here, so changing them after this call would put At out of step with the
  // bitmap.
  void Render(const std::string& content, const std::string& resources, const std::string& pageEntries = {}) {
    objects.Stream("<< >>", content, 4);
    renderer.page = PDFCast<TPDFDictionary>(objects.Add(3, "<< /Type /Page /MediaBox [0 0 " + std::to_string(width) +
                                                               " " + std::to_string(height) + "] /Resources " +
                                                               resources + " /Contents 4 0 R " + pageEntries + " >>"));
    // At 72 dpi one point is one pixel. At uses page coordinates as pixel indexes without scaling,
    // so another resolution would break the probes.
    renderer.resolution = 72;
    // The optional-content groups of kResources, listed by the document, which applies their own
    // usage for viewing and printing.
    for (const auto& [number, group] : kGroups) objects.Add(number, group);
    // No group is listed as off in the default configuration. Group 900 is therefore hidden only
    // through its /View usage, and the /Print entry gives 902 a state that must not affect drawing
    // for the screen.
    renderer.catalog = PDFCast<TPDFDictionary>(objects.Parse(
        "<< /OCProperties << /OCGs [900 0 R 901 0 R 902 0 R] /D << /AS [<< /Event /View /OCGs [900 0 R 901 0 R "
        "902 0 R] /Category [/View] >> << /Event /Print /OCGs [900 0 R 901 0 R 902 0 R] /Category [/Print] >>] >> >> "
        ">>"));
    renderer.RenderPage();
  }
  // Turns a point with y up into a bitmap row counted from the top: on a page 100 high, y 25 reads
  // row 75. A y of 0 would give row 100, one past the last, so probes need y above 0. The mask
  // drops the top byte, leaving a value comparable with the colour constants.
  uint32_t At(double x, double y) const { return renderer.bitmap.GetPixel(int(x), int(height - y)) & 0xFFFFFFu; }
  // The checks are EXPECT and not ASSERT, so one wrong pixel doesn't hide the others of the same
  // case.
  void Expect(const std::vector<Probe>& probes) const {
    for (const Probe& p : probes) EXPECT_EQ(At(p.x, p.y), p.rgb) << "at " << p.x << ", " << p.y;
  }
};

// /Fm0 and /Fmx name the same form, which lets a test reach object 10 through an escaped name:
// /F#6Dx is /Fmx, as 6D is the hex code of m. A test defines just the XObjects its content draws.
const std::string kResources =
    "<< /XObject << /Fm0 10 0 R /Fmx 10 0 R /Im0 30 0 R /Im1 31 0 R /Im2 32 0 R >> /Properties << "
    "/Off 900 0 R /On 901 0 R /PrintOff 902 0 R >> >>";

std::string FormDict(const std::string& entries) { return "<< /Type /XObject /Subtype /Form " + entries + " >>"; }

// A 2 x 2 picture of one colour.
void AddImage(Page& page, int number, const std::string& rgb) {
  std::string data;
  for (int i = 0; i < 4; ++i) data += rgb;
  page.Object(number,
              "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>",
              data);
}

// The length is given because the bytes hold zeros: built from the literal alone, the string would
// end at the first zero and be empty.
const std::string kBlueBytes("\x00\x00\xFF", 3);

// Each case pairs a point that must be painted with, mostly, one that must not. In the state case
// the form doubles its scale, so its 10-point square reaches 20 and (15, 15) is blue. If that
// scale leaked, the page's square at 60 would land at 120, off the page; if the colour leaked,
// (70, 70) would be blue and not the default black.
TEST(XObjects, FormsAreDrawnInTheirOwnSpace) {
  const struct {
    const char* name;
    std::string formEntries, formContent, pageContent;
    std::vector<Probe> probes;
  } cases[] = {
      {"Matrix moves the form",
       "/BBox [0 0 50 50] /Matrix [1 0 0 1 50 50]",
       "0 0 1 rg 0 0 50 50 re f",
       "/Fm0 Do",
       {{75, 75, kBlue}, {25, 25, kWhite}}},
      {"a Matrix of five items is not used",
       "/BBox [0 0 50 50] /Matrix [1 0 0 1 50]",
       "0 0 1 rg 0 0 50 50 re f",
       "/Fm0 Do",
       {{25, 25, kBlue}, {75, 75, kWhite}}},
      {"the BBox clips",
       "/BBox [0 0 20 20]",
       "0 0 1 rg 0 0 50 50 re f",
       "/Fm0 Do",
       {{10, 10, kBlue}, {40, 40, kWhite}}},
      {"the caller's colour", "/BBox [0 0 100 100]", "0 0 50 50 re f", "1 0 0 rg /Fm0 Do", {{25, 25, kRed}}},
      {"the page's state after the form",
       "/BBox [0 0 100 100]",
       "2 0 0 2 0 0 cm 0 0 1 rg 0 0 10 10 re f",
       "/Fm0 Do 60 60 20 20 re f",
       {{15, 15, kBlue}, {70, 70, kBlack}, {25, 25, kWhite}}},
      {"a name with an escape", "/BBox [0 0 100 100]", "0 0 1 rg 0 0 50 50 re f", "/F#6Dx Do", {{25, 25, kBlue}}},
      {"hidden optional content",
       "/BBox [0 0 100 100]",
       "0 0 1 rg 0 0 50 50 re f",
       "/OC /Off BDC /Fm0 Do EMC",
       {{25, 25, kWhite}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new page for each case, so neither graphics state nor cached forms carry over from the
    // previous one.
    Page page;
    page.Object(10, FormDict(c.formEntries), c.formContent);
    page.Render(c.pageContent, kResources);
    EXPECT_EQ(page.renderer.errorText, "");
    page.Expect(c.probes);
  }
  // An XObject of subtype /PS must paint nothing, although its data would be valid form content.
  // Just the pixel is checked here, not the error text.
  Page other;
  other.Object(10, "<< /Type /XObject /Subtype /PS >>", "0 0 1 rg 0 0 50 50 re f");
  other.Render("/Fm0 Do", kResources);
  other.Expect({{25, 25, kWhite}});
}

// Covers three separate stops: a form already being drawn, nesting depth, and the total number of
// forms. In each case the failure has to stay inside the form, so that the page's later operators
// still run.
TEST(XObjects, FormsThatDrawThemselvesFailCleanly) {
  const std::string drawsItself = "0 0 1 rg 0 0 10 10 re f /Fm0 Do";
  const struct {
    const char* name;
    std::vector<std::pair<int, std::string>> forms;  // object number and content; each names the next /Next
    std::string errorStart;
  } cases[] = {
      {"a form that draws itself", {{10, drawsItself}}, "Rendering exception: a form XObject draws itself\r\n"},
      {"A draws B, B draws A",
       {{10, "/Next Do"}, {11, "/Next Do"}},
       "Rendering exception: a form XObject draws itself\r\n"},
      {"forms nested too deeply", {}, "Rendering exception: content nested too deeply"},
      {"forms that multiply", {}, "Rendering exception: too many form XObjects on the page\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    std::vector<std::pair<int, std::string>> forms = c.forms;
    // A chain of 100 different forms. The last points back to the first, but the expected message
    // is the one about depth, so the depth limit must be reached before the chain closes and
    // counts as a form drawing itself.
    if (std::string(c.name) == "forms nested too deeply")
      for (int i = 0; i < 100; ++i) forms.push_back({10 + i, "/Next Do"});
    // Seven levels with neither a cycle nor deep nesting: six forms each draw the next one 8
    // times, so the last would be drawn 8^6 = 262144 times. Only a limit on the total stops this.
    if (std::string(c.name) == "forms that multiply")
      for (int i = 0; i < 7; ++i)
        forms.push_back({10 + i, i == 6 ? "0 0 1 1 re f"
                                        : "/Next Do /Next Do /Next Do /Next Do /Next Do /Next Do /Next Do /Next Do"});
    for (size_t i = 0; i < forms.size(); ++i) {
      // The last form points back to the first. With two forms that makes A, B, A; with one form,
      // /Next is the form itself.
      const int target = i + 1 < forms.size() ? forms[i + 1].first : forms[0].first;
      page.Object(forms[i].first,
                  FormDict("/BBox [0 0 100 100] /Resources << /XObject << /Next " + std::to_string(target) +
                           " 0 R /Fm0 10 0 R >> >>"),
                  forms[i].second);
    }
    page.Render("/Fm0 Do 1 0 0 rg 50 50 10 10 re f", kResources);
    // Compares just the beginning, as the message may go on after the expected part. substr
    // accepts a text shorter than the requested length, so an empty error fails the check and
    // doesn't throw.
    EXPECT_EQ(page.renderer.errorText.substr(0, c.errorStart.size()), c.errorStart);
    // The page's own content goes on after the failed form.
    EXPECT_EQ(page.At(55, 55), kRed);
  }
}

// The picture is drawn twice on the page, over 0 to 40 and over 50 to 90, with (45, 45) in the
// gap. One cache entry after two draws shows that the second used the first one's result.
TEST(XObjects, ImagesAreDecodedOnceAndCached) {
  Page page;
  AddImage(page, 30, kBlueBytes);
  page.Render("q 40 0 0 40 0 0 cm /Im0 Do Q q 40 0 0 40 50 50 cm /Im0 Do Q", kResources);
  EXPECT_EQ(page.renderer.errorText, "");
  page.Expect({{20, 20, kBlue}, {70, 70, kBlue}, {45, 45, kWhite}});
  EXPECT_EQ(page.renderer.DocumentCaches().drawnImages.Count(), 1u);
  // The exact size is the cache's own matter. It is kept here just to show that a second rendering
  // neither adds to it nor counts the entry twice.
  const int64_t size = page.renderer.DocumentCaches().drawnImages.Size();
  EXPECT_GT(size, 0);
  // A second page of the same renderer draws the cached picture again.
  page.renderer.RenderPage();
  EXPECT_EQ(page.renderer.DocumentCaches().drawnImages.Count(), 1u);
  EXPECT_EQ(page.renderer.DocumentCaches().drawnImages.Size(), size);
  page.Expect({{20, 20, kBlue}});
}

// Going past either bound empties the cache instead of dropping a single entry. With maxCount 2
// the third picture leaves 1 entry, where removing just the oldest would leave 2. With a limit of
// 1 byte each picture is too large, yet the latest one is still kept.
TEST(XObjects, ImageCacheIsEmptiedPastItsLimit) {
  const struct {
    int64_t limit;
    size_t maxCount;
    size_t kept;
  } cases[] = {{TPDFImageCache::kDefaultLimit, TPDFImageCache::kDefaultMaxCount, 3},
               {1, TPDFImageCache::kDefaultMaxCount, 1},
               {TPDFImageCache::kDefaultLimit, 2, 1}};
  for (const auto& c : cases) {
    Page page;
    // The bounds must be set before Render, since the pictures enter the cache while the page is
    // drawn.
    page.renderer.DocumentCaches().drawnImages.limit = c.limit;
    page.renderer.DocumentCaches().drawnImages.maxCount = c.maxCount;
    AddImage(page, 30, kBlueBytes);
    AddImage(page, 31, std::string("\xFF\x00\x00", 3));
    // Same bytes as object 30 under another number. The first case expects 3 entries, so equal
    // pictures in different objects are not merged.
    AddImage(page, 32, kBlueBytes);
    page.Render("q 30 0 0 30 0 0 cm /Im0 Do Q q 30 0 0 30 35 0 cm /Im1 Do Q q 30 0 0 30 70 0 cm /Im2 Do Q", kResources);
    EXPECT_EQ(page.renderer.DocumentCaches().drawnImages.Count(), c.kept) << c.limit;
    // The pixels must be right whatever the cache held, including when it was emptied in the
    // middle of the page.
    page.Expect({{15, 15, kBlue}, {50, 15, kRed}, {85, 15, kBlue}});
  }
}

// Pictures, form content and shading colours are kept with the document's font collection, by object
// number: a later page's renderer finds them, and a stream whose data was replaced since is read again.
TEST(XObjects, WhatIsKeptForTheDocumentFollowsChangesOfItsStreams) {
  // Declared outside the renderers and shared by them. Each call of the lambda below makes a new
  // renderer, so whatever survives between calls can only have come through this collection.
  TVellixFontCollection fonts;
  rendertest::Objects objects;
  TPDFStream* image = objects.Stream(
      "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /BitsPerComponent 8 /ColorSpace /DeviceRGB >>",
      kBlueBytes + kBlueBytes + kBlueBytes + kBlueBytes, 30);
  TPDFStream* form = objects.Stream(FormDict("/BBox [0 0 100 100]"), "1 0 0 rg 50 0 40 40 re f", 10);
  // Both end colours are the same blue, so the gradient is flat and its pixel can be compared
  // exactly.
  objects.Add(40,
              "<< /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 100 0] /Extend [true true] "
              "/Function << /FunctionType 2 /Domain [0 1] /C0 [0 0 1] /C1 [0 0 1] /N 1 >> >>");
  // The clip limits sh to the square from (0, 50) to (40, 90). Without it the shading, drawn last,
  // would cover the image and the form that are probed too.
  objects.Stream("<< >>", "q 40 0 0 40 0 0 cm /Im0 Do Q /Fm0 Do q 0 50 40 40 re W n /Sh0 sh Q", 4);
  TPDFDictionary* pageDict = PDFCast<TPDFDictionary>(
      objects.Add(3,
                  "<< /Type /Page /MediaBox [0 0 100 100] /Resources << /XObject << /Fm0 10 0 R /Im0 30 0 R >> "
                  "/Shading << /Sh0 40 0 R >> >> /Contents 4 0 R >>"));
  auto render = [&](uint32_t imageRgb, uint32_t formRgb) {
    TVellixRenderer renderer{fonts};
    renderer.page = pageDict;
    renderer.resolution = 72;
    renderer.RenderPage();
    EXPECT_EQ(renderer.errorText, "");
    const auto at = [&](int x, int y) { return renderer.bitmap.GetPixel(x, 100 - y) & 0xFFFFFFu; };
    EXPECT_EQ(at(20, 20), imageRgb);
    EXPECT_EQ(at(70, 20), formRgb);
    EXPECT_EQ(at(20, 70), kBlue);
  };
  render(kBlue, kRed);
  // ASSERT, because the lines below dereference the pointer.
  ASSERT_TRUE(fonts.DrawCaches);
  EXPECT_EQ(fonts.DrawCaches->drawnImages.Count(), 1u);
  ASSERT_NE(fonts.DrawCaches->ShadingTable(objects.Parse("40 0 R")), nullptr);
  // A table that is not null proves little, as one is handed out for a reference not seen before
  // too. Having colours in it shows that drawing the page filled it.
  EXPECT_FALSE(fonts.DrawCaches->ShadingTable(objects.Parse("40 0 R"))->empty());
  // A direct dictionary has no object number to serve as key, so nothing can be kept for it.
  EXPECT_EQ(fonts.DrawCaches->ShadingTable(objects.Parse("<< >>")), nullptr);
  // The next page finds what the first kept.
  render(kBlue, kRed);
  EXPECT_EQ(fonts.DrawCaches->drawnImages.Count(), 1u);
  // New data in both streams: the kept forms of the old data are not used again.
  image->SetData(std::string("\xFF\x00\x00", 3) + std::string("\xFF\x00\x00", 3) + std::string("\xFF\x00\x00", 3) +
                     std::string("\xFF\x00\x00", 3),
                 true);
  form->SetData("0 0 0 rg 50 0 40 40 re f", false);
  render(kRed, kBlack);
  // Still one entry: the new picture took the place of the old one under the same object number
  // and was not added beside it.
  EXPECT_EQ(fonts.DrawCaches->drawnImages.Count(), 1u);
}

// A document of many large forms or many shadings keeps no more than the bounds.
TEST(XObjects, WhatIsKeptForTheDocumentStaysWithinItsBounds) {
  rendertest::Objects objects;
  TDocumentDrawCaches caches;
  const std::string large(3 << 20, ' ');
  for (int i = 0; i < 12; ++i) {
    TPDFStream* form = objects.Stream(FormDict("/BBox [0 0 1 1]"), large, 100 + i);
    EXPECT_EQ(caches.Decoded(*form)->size(), large.size());
    EXPECT_LE(caches.DecodedBytes(), TDocumentDrawCaches::kMaxDecodedBytes);
  }
  // Without this, a cache that kept nothing at all would pass the loop above.
  EXPECT_GT(caches.DecodedBytes(), 0u);
  // One stream larger than a kept one may be is read each time and not kept.
  const size_t before = caches.DecodedBytes();
  TPDFStream* huge = objects.Stream(FormDict("/BBox [0 0 1 1]"), std::string(5 << 20, ' '), 200);
  EXPECT_EQ(caches.Decoded(*huge)->size(), size_t(5 << 20));
  EXPECT_EQ(caches.DecodedBytes(), before);
  // Asks for ten tables more than the bound. The objects numbered from 1000 are never added: the
  // reference alone is enough to get a table.
  for (int i = 0; i < int(TDocumentDrawCaches::kMaxShadingTables) + 10; ++i) {
    ASSERT_NE(caches.ShadingTable(objects.Parse(std::to_string(1000 + i) + " 0 R")), nullptr);
    EXPECT_LE(caches.ShadingTableCount(), TDocumentDrawCaches::kMaxShadingTables);
  }
}

// The red square after EMC shows that drawing resumes once the hidden sequence ends. In the nested
// case the inner EMC must close just /Span; if it ended the hidden sequence, the blue square after
// it would appear.
TEST(XObjects, OptionalContentHidesWhatItMarks) {
  // One pixel scaled to 30 x 30 points at (60, 10), so (75, 25) is its middle. The sample bytes
  // contain zeros, which joining std::string objects preserves.
  const std::string inlineBlue = "q 30 0 0 30 60 10 cm BI /W 1 /H 1 /BPC 8 /CS /RGB ID " + kBlueBytes + "\nEI Q ";
  const std::string blueSquare = "0 0 1 rg 0 0 40 40 re f ";
  const std::string redAfter = "1 0 0 rg 50 50 40 40 re f";
  const struct {
    const char* name;
    std::string content;
    std::vector<Probe> probes;
  } cases[] = {
      {"view state OFF", "/OC /Off BDC " + blueSquare + "EMC " + redAfter, {{20, 20, kWhite}, {70, 70, kRed}}},
      {"view state ON", "/OC /On BDC " + blueSquare + "EMC " + redAfter, {{20, 20, kBlue}, {70, 70, kRed}}},
      {"only a print state", "/OC /PrintOff BDC " + blueSquare + "EMC", {{20, 20, kBlue}}},
      {"images and inline images hidden",
       "/OC /Off BDC q 40 0 0 40 0 0 cm /Im0 Do Q " + inlineBlue + "EMC " + redAfter,
       {{20, 20, kWhite}, {75, 25, kWhite}, {70, 70, kRed}}},
      {"inline images drawn", inlineBlue + redAfter, {{75, 25, kBlue}, {70, 70, kRed}}},
      {"EMC without an open sequence", "EMC EMC " + blueSquare, {{20, 20, kBlue}}},
      {"nested sequence inside a hidden one",
       "/OC /Off BDC /Span BMC EMC " + blueSquare + "EMC " + redAfter,
       {{20, 20, kWhite}, {70, 70, kRed}}},
      {"other tags", "/Span << /MCID 0 >> BDC " + blueSquare + "EMC", {{20, 20, kBlue}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    AddImage(page, 30, kBlueBytes);
    page.Render(c.content, kResources);
    EXPECT_EQ(page.renderer.errorText, "");
    page.Expect(c.probes);
  }
}

// The number of sample bytes follows from the colour space: three for the RGB kinds, one for /Idx,
// whose index 0 selects the palette's first entry, FF0000. The ICC stream is empty, and its
// samples are still expected to come out as plain RGB.
TEST(XObjects, InlineImagesTakeTheirColourSpaceFromTheResources) {
  const std::string resources =
      "<< /ColorSpace << /Icc [/ICCBased 40 0 R] /Idx [/Indexed /DeviceRGB 1 <FF000000FF00>] "
      "/Cal [/CalRGB << /WhitePoint [0.9505 1 1.089] >>] >> >>";
  const struct {
    const char* space;
    std::string samples;
    uint32_t rgb;
  } cases[] = {
      {"/Icc", std::string("\x00\x00\xFF", 3), kBlue},
      {"/Idx", std::string("\x00", 1), kRed},
      {"/Cal", std::string("\xFF\x00\x00", 3), kRed},
      {"/RGB", std::string("\x00\x00\xFF", 3), kBlue},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.space);
    Page page;
    page.Object(40, "<< /N 3 /Alternate /DeviceRGB >>", "");
    page.Render(std::string("q 40 0 0 40 10 10 cm BI /W 1 /H 1 /BPC 8 /CS ") + c.space + " ID " + c.samples +
                    "\nEI Q 0 0 1 rg 60 60 10 10 re f",
                resources);
    EXPECT_EQ(page.renderer.errorText, "");
    // The second probe is a square drawn after EI. It is painted only if the parser found the end
    // of the image data correctly and went on with the page.
    page.Expect({{30, 30, c.rgb}, {65, 65, kBlue}});
  }
}

// The 100 x 50 BBox on a 200 x 100 Rect gives a scale of 2 and a shift of 100. The blue corner, 0
// to 10, lands on 100 to 120, so (110, 110) is blue and (125, 125) white; the red one ends at
// (300, 200). In the /F cases 2 is the hidden flag, 32 no view and 4 print.
TEST(Annotations, AppearancesAreMappedOntoTheirRectangles) {
  const std::string corners = "0 0 1 rg 0 0 10 10 re f 1 0 0 rg 90 40 10 10 re f";
  // Paints far outside the BBox on all sides, so whatever stays white around the Rect does so
  // because of clipping.
  const std::string flood = "0 0 1 rg -100 -100 400 400 re f";
  const std::vector<Probe> mapped = {{110, 110, kBlue}, {125, 125, kWhite}, {290, 190, kRed}, {95, 95, kWhite}};
  const std::vector<Probe> nothing = {{110, 110, kWhite}, {290, 190, kWhite}};
  const struct {
    const char* name;
    std::string annotation, appearance, pageContent;
    std::vector<Probe> probes;
    // Has a default so that the cases can leave it out; the last one replaces it with an
    // annotation written directly in the array.
    std::string annots = "[20 0 R]";
  } cases[] = {
      {"BBox [0 0 100 50] on Rect [100 100 300 200]", "/Rect [100 100 300 200] /AP << /N 21 0 R >>", corners, "",
       mapped},
      {"corners of the Rect in any order", "/Rect [300 200 100 100] /AP << /N 21 0 R >>", corners, "", mapped},
      {"clipped to the Rect",
       "/Rect [100 100 300 200] /AP << /N 21 0 R >>",
       flood,
       "",
       {{110, 110, kBlue}, {95, 95, kWhite}, {310, 150, kWhite}, {200, 210, kWhite}}},
      {"AS picks the state", "/Rect [100 100 300 200] /AP << /N << /On 21 0 R /Off 22 0 R >> >> /AS /On", corners, "",
       mapped},
      {"AS names a missing state", "/Rect [100 100 300 200] /AP << /N << /On 21 0 R >> >> /AS /Other", corners, "",
       nothing},
      {"hidden", "/F 2 /Rect [100 100 300 200] /AP << /N 21 0 R >>", corners, "", nothing},
      {"not for viewing", "/F 32 /Rect [100 100 300 200] /AP << /N 21 0 R >>", corners, "", nothing},
      {"for printing too", "/F 4 /Rect [100 100 300 200] /AP << /N 21 0 R >>", corners, "", mapped},
      {"zero width", "/Rect [100 100 100 200] /AP << /N 21 0 R >>", flood, "", nothing},
      {"Rect of three numbers", "/Rect [100 100 300] /AP << /N 21 0 R >>", corners, "", nothing},
      {"a clip the content left open", "/Rect [100 100 300 200] /AP << /N 21 0 R >>", corners, "0 0 10 10 re W n",
       mapped},
      {"after a content failure", "/Rect [100 100 300 200] /AP << /N 21 0 R >>", corners,
       [] {
         std::string deep;
         // Saves that are never restored, enough to make the page content fail. Unlike a failing
         // form, this also keeps the annotations from being drawn.
         for (int i = 0; i < 1100; ++i) deep += "q ";
         return deep;
       }(),
       nothing},
      {"a turned appearance",
       "/Rect [100 100 150 200] /AP << /N 23 0 R >>",
       corners,
       "",
       {{145, 105, kBlue}, {102, 102, kWhite}, {105, 195, kRed}}},
      {"a direct dictionary in Annots", "", corners, "", mapped,
       "[<< /Type /Annot /Rect [100 100 300 200] /AP << /N 21 0 R >> >>]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Page page;
    page.width = 400;
    page.height = 300;
    page.objects.Add(20, "<< /Type /Annot /Subtype /Square " + c.annotation + " >>");
    page.Object(21, FormDict("/BBox [0 0 100 50]"), c.appearance);
    // Empty, so picking /Off instead of /On would leave the Rect white and fail the probes.
    page.Object(22, FormDict("/BBox [0 0 100 50]"), "");
    // A quarter turn: (x, y) becomes (-y, x), so the BBox covers -50 to 0 by 0 to 100. That fits
    // the 50 x 100 Rect at scale 1, moved by (150, 100). The blue corner then lies at x 140 to
    // 150, y 100 to 110, and the red one at x 100 to 110, y 190 to 200.
    page.Object(23, FormDict("/BBox [0 0 100 50] /Matrix [0 1 -1 0 0 0]"), c.appearance);
    page.Render(c.pageContent, "<< >>", "/Annots " + c.annots);
    // The error text is not compared here, since one of the cases is meant to end in a failure.
    page.Expect(c.probes);
  }
}

TEST(Annotations, AnAppearanceThatDrawsItselfFailsCleanly) {
  Page page;
  page.objects.Add(20, "<< /Type /Annot /Rect [0 0 100 100] /AP << /N 21 0 R >> >>");
  page.Object(21, FormDict("/BBox [0 0 100 100] /Resources << /XObject << /Me 21 0 R >> >>"),
              "0 0 1 rg 0 0 50 50 re f /Me Do");
  // The page content is empty, so the error can only come from the appearance.
  page.Render("", "<< >>", "/Annots [20 0 R]");
  // 48 is the length of the expected text; what follows it is not compared.
  EXPECT_EQ(page.renderer.errorText.substr(0, 48), "Rendering exception: a form XObject draws itself");
  // What the appearance painted before it reached itself stays on the page.
  page.Expect({{25, 25, kBlue}});
}

}  // namespace
