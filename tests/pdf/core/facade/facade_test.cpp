// The facade's failure values, handles, document list, units and corners, page splits, destinations,
// and page output through a stand-in rendering library registered by the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "judges.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/core/facade/VellixJPEG.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/TVellixStringList.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf_tools.h"
#include "platform/graphics/gif_codec.h"
#include "platform/graphics/jpeg_codec.h"
#include "test_env.h"

namespace {

namespace fs = std::filesystem;

// The path is relative to the corpus folder, with forward slashes; the result is a plain string
// because the facade takes file names that way.
std::string Corpus(const std::string& relative) { return (testenv::CorpusDir() / relative).string(); }

// Writes the shared five-page document under the fixed name five.pdf, so a second call with the
// same folder overwrites the first. AFailedRenderLeavesNoFileBehind expects that name in its
// folder listing.
std::string FivePages(testenv::TempDir& dir) {
  const std::string path = (dir / "five.pdf").string();
  testenv::WriteFile(path, pdftest::FivePageFile());
  return path;
}

TEST(Facade, InvalidHandlesMissingFilesAndWrongPasswordsGiveFailureValues) {
  testenv::TempDir dir;
  TVellix facade;
  // Handles that were never handed out: nothing is dereferenced.
  int local = 0;
  // The address of a local is neither null nor a handle, so a bare null check would let these
  // pointers through. The facade has to recognise a handle by comparing it with those it gave out.
  auto* bogusDoc = reinterpret_cast<TPDFDocument*>(&local);
  auto* bogusRef = reinterpret_cast<TPDFIndRef*>(&local);
  auto* bogusObj = reinterpret_cast<TPDFObject*>(&local);
  EXPECT_EQ(facade.DropDocument(bogusDoc), 0);
  EXPECT_EQ(facade.DropDocument(nullptr), 0);
  EXPECT_EQ(facade.ActivateDocument(bogusDoc), 0);
  EXPECT_EQ(facade.OutlineChild(bogusRef), nullptr);
  EXPECT_EQ(facade.OutlineSibling(bogusRef), nullptr);
  EXPECT_EQ(facade.OutlineCaption(bogusRef), "");
  EXPECT_EQ(facade.OutlineTargetPage(bogusRef), 0);
  EXPECT_EQ(facade.ActionDestination(bogusObj), nullptr);
  EXPECT_EQ(facade.ResolveDestArray(bogusObj), nullptr);
  EXPECT_EQ(facade.DestTargetPage(bogusObj), 0);
  EXPECT_EQ(facade.SelectFont(reinterpret_cast<TPDFFont*>(&local)), 0);
  EXPECT_EQ(facade.PeekListItem(reinterpret_cast<TVellixStringList*>(&local), 0), "");
  EXPECT_EQ(facade.FreePeekList(nullptr), 0);
  // Annotations are counted from 1. The new facade's blank page has none, so number 1 is as much
  // out of range here as number 0.
  EXPECT_EQ(facade.AnnotNumberValue(1, 105), 0);
  EXPECT_EQ(facade.AnnotDestObject(0), nullptr);

  // Handles of a dropped document die with it.
  ASSERT_EQ(facade.OpenDocumentFile(FivePages(dir)), 1);
  // Both pointers are kept past the drop on purpose. From then on they serve as values to look up,
  // and the test itself must not dereference them.
  TPDFDocument* five = facade.ActiveDocument();
  TPDFIndRef* item = facade.OutlineRoot();
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(facade.OutlineCaption(item), "One");
  EXPECT_EQ(facade.DropDocument(five), 1);
  EXPECT_EQ(facade.OutlineCaption(item), "");
  EXPECT_EQ(facade.OutlineSibling(item), nullptr);
  // Dropping the same document twice is harmless: the second call finds no such handle and returns
  // 0, just as for a pointer that was never one.
  EXPECT_EQ(facade.DropDocument(five), 0);

  // Files that do not exist, cannot be read or need another password.
  const std::string missing = (dir / "missing.pdf").string();
  EXPECT_EQ(facade.OpenDocumentFile(missing), 0);
  EXPECT_EQ(facade.PeekDocumentInfo(missing, ""), nullptr);
  EXPECT_EQ(facade.LastError(), kVellixErrorFileRead);
  // This file exists and can be read but holds nothing of a PDF, so the error must be the
  // structure one and not the read error that the missing file gave.
  testenv::WriteFile(dir / "junk.pdf", std::string(3000, 'x'));
  EXPECT_EQ(facade.PeekDocumentInfo((dir / "junk.pdf").string(), ""), nullptr);
  EXPECT_EQ(facade.LastError(), kVellixErrorStructure);
  EXPECT_EQ(facade.OpenDocumentFile((dir / "junk.pdf").string()), 0);
  const std::string locked = Corpus("encrypted/r4-aes-user-password.pdf");
  EXPECT_EQ(facade.PeekDocumentInfo(locked, "wrong"), nullptr);
  EXPECT_EQ(facade.LastError(), kVellixErrorPassword);
  // OpenDocumentFile takes its password from this setting, while PeekDocumentInfo gets it as an
  // argument. A wrong one makes the open return 2, which callers can tell from the 0 of a missing
  // or broken file.
  facade.SetLoadPassword("wrong");
  EXPECT_EQ(facade.OpenDocumentFile(locked), 2);
  facade.SetLoadPassword("asdfzxcv");
  TVellixStringList* list = facade.PeekDocumentInfo(locked, "asdfzxcv");
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(facade.PeekListItem(list, 2), "cheng");
  EXPECT_EQ(facade.PeekListItem(list, 9), "1");
  EXPECT_EQ(facade.PeekListItem(list, 13), "Owner");  // the same text opens it as owner
  // An item number with nothing to report gives an empty string, the same answer as a list that is
  // not valid, so the text alone does not tell the two apart.
  EXPECT_EQ(facade.PeekListItem(list, 32), "");
  // Freeing ends the handle: the next line asks for item 2 again, which was filled a moment ago,
  // and must now get an empty string.
  EXPECT_EQ(facade.FreePeekList(list), 1);
  EXPECT_EQ(facade.PeekListItem(list, 2), "");
  EXPECT_EQ(facade.OpenDocumentFile(locked), 1);
  EXPECT_EQ(facade.CountPages(), 1);
}

// A save the file system refuses says so and names the file: a folder that is not there, and a disk
// that takes no bytes (/dev/full).
TEST(Facade, SavesTheDiskRefusesNameTheFile) {
  testenv::TempDir dir;
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(FivePages(dir)), 1);
  const std::string noFolder = (dir / "missing" / "out.pdf").string();
  // The two targets fail at different moments. The missing folder fails when the file is opened;
  // /dev/full opens normally and refuses the bytes, so a save that checks just the open would
  // report success.
  for (const std::string& target : {noFolder, std::string("/dev/full")}) {
    SCOPED_TRACE(target);
    EXPECT_EQ(facade.WriteDocumentFile(target), 0);
    EXPECT_EQ(facade.LastError(), kVellixErrorFileWrite);
    EXPECT_NE(facade.LastErrorText().find(target), std::string::npos) << facade.LastErrorText();
    EXPECT_EQ(facade.WritePagesToFile(2, 1, target), 0);
    EXPECT_EQ(facade.LastError(), kVellixErrorFileWrite);
    EXPECT_NE(facade.LastErrorText().find(target), std::string::npos) << facade.LastErrorText();
  }
  // The refused save must not have created the missing folder on its way either.
  EXPECT_FALSE(fs::exists(noFolder));
  // The document is still current and saves where it can.
  EXPECT_EQ(facade.WritePagesToFile(2, 1, (dir / "two.pdf").string()), 1);
  // Writing pages to a file leaves the five-page document current, unlike SplitPagesToDocument,
  // which makes the new part the current document.
  EXPECT_EQ(facade.CountPages(), 5);
}

TEST(Facade, DocumentListAndSplitRanges) {
  TVellix facade;
  TPDFDocument* blank = facade.ActiveDocument();
  ASSERT_NE(blank, nullptr);
  // The only document dropped leaves a new blank one current.
  EXPECT_EQ(facade.DropDocument(blank), 1);
  // A facade is not left without a document: the replacement has one page, so calls that need a
  // current page still have one.
  TPDFDocument* first = facade.ActiveDocument();
  EXPECT_NE(first, nullptr);
  EXPECT_EQ(facade.CountPages(), 1);
  TPDFDocument* second = facade.NewDocument();
  TPDFDocument* third = facade.NewDocument();
  EXPECT_EQ(facade.ActiveDocument(), third);
  // With first, second and third in the list, dropping the last falls back to second. Dropping
  // first a few lines down, while it is current, also leads to second, so both ends of the list
  // are covered.
  EXPECT_EQ(facade.DropDocument(third), 1);
  EXPECT_EQ(facade.ActiveDocument(), second);
  ASSERT_EQ(facade.ActivateDocument(first), 1);
  EXPECT_EQ(facade.DropDocument(first), 1);
  EXPECT_EQ(facade.ActiveDocument(), second);
  std::string bytes;
  facade.SaveToString(bytes);
  // The bytes hold a backslash before the parenthesis, because a parenthesis inside a PDF literal
  // string may be written escaped. The search stops there and leaves the rest of the producer text
  // open.
  EXPECT_NE(bytes.find("/Producer (Vellix PDF Library 7.26 \\("), std::string::npos);

  testenv::TempDir dir;
  ASSERT_EQ(facade.OpenDocumentFile(Corpus("pdf/pdflatex-4-pages.pdf")), 1);
  TPDFDocument* source = facade.ActiveDocument();
  struct Case {
    // The field result is the return value of the split, and pages is the page count of whichever
    // document is current afterwards: the new part on success, the four-page source on failure.
    int first, count, result, pages;
  };
  // Ranges past the end are cut to it; ranges holding no page fail with 412 and leave the source.
  for (const Case& c : {Case{3, 3, 1, 2}, Case{9, 1, 1, 1}, Case{0, 1, 1, 1}, Case{2, 0, 0, 4}, Case{-3, -1, 0, 4}}) {
    SCOPED_TRACE(std::to_string(c.first) + "," + std::to_string(c.count));
    // The source has to be made current again for each case, since a successful case before it
    // ended by dropping the current document, and other documents are in the list too.
    ASSERT_EQ(facade.ActivateDocument(source), 1);
    EXPECT_EQ(facade.SplitPagesToDocument(c.first, c.count), c.result);
    EXPECT_EQ(facade.LastError(), c.result ? 0 : kVellixErrorCopyPages);
    EXPECT_EQ(facade.CountPages(), c.pages);
    if (c.result) {
      EXPECT_NE(facade.ActiveDocument(), source);
      // Dropping the part keeps the document list the same for the next case.
      facade.DropDocument(facade.ActiveDocument());
    } else {
      EXPECT_EQ(facade.ActiveDocument(), source);
    }
  }
}

TEST(Facade, UnitsCornersBoxesAndDestinations) {
  testenv::TempDir dir;
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(FivePages(dir)), 1);
  ASSERT_EQ(facade.ActivatePage(2), 1);
  EXPECT_EQ(facade.ActivePageNumber(), 2);
  // A page number past the end is refused and does not move the current page, which the next line
  // confirms.
  EXPECT_EQ(facade.ActivatePage(9), 0);
  EXPECT_EQ(facade.ActivePageNumber(), 2);
  // Unit 1 is millimetres: 500 points times 25.4 / 72 is about 176.39. The unknown unit 7 below
  // brings back 500, so it acts as points and does not keep the millimetres.
  facade.ChooseUnits(1);
  EXPECT_NEAR(facade.ActivePageWidth(), 500 * 25.4 / 72, 1e-9);
  facade.ChooseUnits(7);
  EXPECT_EQ(facade.ActivePageWidth(), 500);
  // Page 2's first link: Rect [50 50 150 80] on a 500 x 700 page, seen from each corner.
  struct Case {
    int corner;
    double x, y;
  };
  // Values 105 and 106 give the upper left point of the link. From the bottom that is x 50, y 80;
  // from the top y is 700 - 80 = 620; from the right x is 500 - 50 = 450. Corner 9 follows corner
  // 3 in the list and must give the values of corner 0, so an unknown corner resets to 0 and does
  // not leave the old one in place.
  for (const Case& c : {Case{0, 50, 80}, Case{1, 50, 620}, Case{2, 450, 620}, Case{3, 450, 80}, Case{9, 50, 80}}) {
    facade.ChooseOriginCorner(c.corner);
    EXPECT_EQ(facade.AnnotNumberValue(1, 105), c.x) << c.corner;
    EXPECT_EQ(facade.AnnotNumberValue(1, 106), c.y) << c.corner;
    // Width 150 - 50 = 100 and height 80 - 50 = 30 are the same from each corner; only positions
    // turn with the origin.
    EXPECT_EQ(facade.AnnotNumberValue(1, 107), 100);
    EXPECT_EQ(facade.AnnotNumberValue(1, 108), 30);
  }
  facade.ChooseOriginCorner(1);
  EXPECT_EQ(facade.PageBoxValue(1, 1), 0);  // top of the media box, from the top
  // This is the bottom edge of the media box. Measured from the top it lies at the full page
  // height, while the top edge above is 0.
  EXPECT_EQ(facade.PageBoxValue(1, 5), 700);
  // Box number 6 is not a known box: reading it gives 0 and setting it is refused.
  EXPECT_EQ(facade.PageBoxValue(6, 0), 0);
  EXPECT_EQ(facade.SetPageBox(6, 0, 0, 1, 1), 0);
  // Set from the top-left corner, stored from the bottom-left.
  ASSERT_EQ(facade.SetPageBox(4, 10, 20, 100, 50), 1);
  facade.ChooseOriginCorner(0);
  EXPECT_EQ(facade.PageBoxValue(4, 0), 10);
  EXPECT_EQ(facade.PageBoxValue(4, 1), 680);
  EXPECT_EQ(facade.PageBoxValue(4, 5), 630);

  // Destinations: a page reference, a page number counted from 0 (turned into a reference).
  TPDFObject* dest = facade.AnnotDestObject(2);
  ASSERT_NE(dest, nullptr);
  EXPECT_EQ(facade.DestTargetPage(dest), 5);
  TPDFDocument* doc = facade.ActiveDocument();
  auto* numbered = PDFCast<TPDFArray>(dest);
  ASSERT_NE(numbered, nullptr);
  // Swaps the page reference for the bare number 1. Counted from 0 that is the second page, so the
  // next line expects 2.
  numbered->SetItem(0, doc->Store().NewNumeric(1));
  EXPECT_EQ(facade.DestTargetPage(dest), 2);
  // Must come after DestTargetPage: it is that lookup which writes the reference into the array,
  // so asking for the target page changes the document.
  EXPECT_NE(PDFCast<TPDFIndRef>(numbered->GetItem(0)), nullptr);
  // Outline: Dest, GoTo, URI and GoToR items; only the first two lead to pages here.
  std::vector<int> targets;
  // OutlineSibling returns null after the last item, which ends the walk. Items that lead to no
  // page here contribute a 0, so the list keeps one entry for each item.
  for (TPDFIndRef* item = facade.OutlineRoot(); item; item = facade.OutlineSibling(item))
    targets.push_back(facade.OutlineTargetPage(item));
  EXPECT_EQ(targets, (std::vector<int>{1, 4, 0, 0}));
}

TEST(Facade, DrawingWithStandardFontsSurvivesASave) {
  testenv::TempDir dir;
  TVellix facade;
  EXPECT_EQ(facade.SetTextSize(20), 1);  // makes the default font
  ASSERT_NE(facade.ActiveFont(), nullptr);
  EXPECT_EQ(facade.ActiveTextSize(), 20);
  // Empty text draws nothing and returns 0. The last argument is the angle: 400 is refused below,
  // while 45 is accepted.
  EXPECT_EQ(facade.DrawText("", 10, 10, 0), 0);
  EXPECT_EQ(facade.DrawText("x", 10, 10, 400), 0);
  facade.ChooseOriginCorner(1);
  // The umlaut, the sharp s and the euro sign lie outside ASCII. They have to come back unchanged
  // from the saved file, which checks the font encoding as well as the drawing.
  EXPECT_EQ(facade.DrawText("Grüße €", 72, 100, 0), 1);
  EXPECT_EQ(facade.DrawText("Turned", 300, 300, 45), 1);
  EXPECT_GT(facade.GetTextWidth("Grüße"), 0);
  EXPECT_EQ(facade.AddLinkToWeb("https://example.org/", 0, 72, 100, 100, 20), 1);
  const std::string out = (dir / "drawn.pdf").string();
  ASSERT_EQ(facade.WriteDocumentFile(out), 1);
  ExpectQpdfClean(out);
  const std::string text = testenv::PdfText(out);
  EXPECT_NE(text.find("Grüße €"), std::string::npos) << text;
  // A second facade reads the file, so the answers come from the saved bytes and not from objects
  // still in memory. The origin corner belongs to a facade and has to be chosen again here.
  TVellix reader;
  ASSERT_EQ(reader.OpenDocumentFile(out), 1);
  reader.ChooseOriginCorner(1);
  ASSERT_EQ(reader.PageAnnotCount(), 1);
  EXPECT_EQ(reader.AnnotTextValue(1, 111), "https://example.org/");
  // The link was placed 100 from the top and must be read back there. The small tolerance allows
  // for coordinates that went through the flip and through numbers written as text.
  EXPECT_NEAR(reader.AnnotNumberValue(1, 106), 100, 1e-6);
}

TEST(JpegImage, EncodesOnceAtItsQualityIntoABaselineFile) {
  // A missing djpeg fails the test instead of skipping it, so the check cannot silently fall away.
  ASSERT_TRUE(testenv::HaveJudge("djpeg"));
  TPDFJPEGEncoder image;
  EXPECT_EQ(image.CompressionQuality, 90);
  TVellixMemoryStream nothing;
  image.SaveToStream(nothing);
  EXPECT_EQ(nothing.GetSize(), 0);  // no bitmap, no bytes: nothing written
  platform::Bitmap pixel(1, 1, platform::PixelFormat::Argb32);
  pixel.Fill(platform::MakeArgb(255, 10, 200, 30));
  image.Assign(pixel);
  // The quality is changed after Assign but before the first save, so it can still take effect.
  image.CompressionQuality = 75;
  TVellixMemoryStream first, second;
  image.SaveToStream(first);
  image.SaveToStream(second);
  // Saving must not use up or alter the image: a second save gives the same bytes.
  EXPECT_EQ(first.DataString(), second.DataString());
  testenv::TempDir dir;
  testenv::WriteFile(dir / "one.jpg", first.DataString());
  const testenv::JudgeResult judged =
      testenv::RunJudge({"djpeg", "-verbose", "-pnm", (dir / "one.jpg").string()}, {{}, dir / "one.pnm"});
  ASSERT_EQ(judged.exitCode, 0) << judged.err;
  const std::string& out = judged.err;  // djpeg reports on standard error
  // Marker 0xc0 is the baseline frame header of the JPEG standard. Three components mean that even
  // a single pixel is stored in colour.
  EXPECT_NE(out.find("Start Of Frame 0xc0: width=1, height=1, components=3"), std::string::npos) << out;
}

// ---- page output through a stand-in rendering library ----

struct FakeState {
  // Copied to the renderer's errorText at each render, whether or not a picture is made, so tests
  // can combine it freely with emptyBitmap.
  std::string error;         // what the renderer complains
  bool emptyBitmap = false;  // renders nothing
  std::string lastContent;   // what the extractor was given
  // Starts at -1 so that a recorded option 0 can be told from an extractor that was never called.
  int lastOption = -1;
  double lastResolution = 0;
};

// Answers with its own settings instead of page text. A test can then see which origin corner and
// which charDetails value the facade passed on, as in "corner 3 chars". The calls that would
// collect text do nothing.
class FakeFunnel : public TPDFTextFunnel {
 public:
  void GetText(std::u16string& text) override {
    // Adding the corner to the character 0 gives a single digit, which is enough for corners 0 to
    // 3.
    text = u"corner " + std::u16string(1, char16_t(u'0' + originCorner)) + (charDetails ? u" chars" : u"");
  }
  void AddRun(const std::array<double, 6>&, const std::u16string&, const std::string&, const std::string&, double,
              double, double, double, double, const std::vector<double>&) override {}
  void AddImage(const TPDFTextFunnelImage&) override {}
  void Clear() override {}
  void SetJoinNext(bool) override {}
  bool JoinNext() const override { return true; }
};

// Plays the renderer without drawing: it notes the resolution, passes on the wanted error and
// delivers either fixed stream bytes or a plain coloured bitmap of the right size. The size is
// what lets outside tools check the output.
class FakeRenderer : public TPDFRenderer {
 public:
  explicit FakeRenderer(FakeState& s) : state_(s) {}
  void RenderPage() override {
    state_.lastResolution = resolution;
    // Set before the early return below, so a complaint reaches the facade with or without a
    // picture.
    errorText = state_.error;
    if (outputKind == rkStream && stream_) stream_->WriteBytes("%stream output");
    // Any other output kind leaves the bitmap empty. A metafile request therefore ends with
    // nothing to write, which the failure tests rely on.
    if (outputKind != rkBitmap || state_.emptyBitmap) return;
    // The crop box, else the media box, in points times resolution / 72, rounded up.
    auto* box = PDFCast<TPDFArray>(page->GetValue("CropBox", true));
    if (!box) {
      // A media box may stand on a parent node of the page tree and hold for the pages below it.
      // The climb stops at the first node that has one, so the nearest box wins.
      TPDFDictionary* node = page;
      while (node && !(box = PDFCast<TPDFArray>(node->GetValue("MediaBox", true))))
        node = PDFCast<TPDFDictionary>(node->GetValue("Parent", true));
    }
    auto n = [&](int i) { return PDFCast<TPDFNumeric>(box->GetItemResolved(i))->GetValue(); };
    // The box is left, bottom, right, top. A 390 point wide box at 36 dpi gives 390 * 36 / 72 =
    // 195 pixels; 391 points would give 195.5 and be rounded up to 196.
    const int w = static_cast<int>(std::ceil((n(2) - n(0)) * resolution / 72));
    const int h = static_cast<int>(std::ceil((n(3) - n(1)) * resolution / 72));
    bitmap = platform::Bitmap(w, h, platform::PixelFormat::Bgr24);
    bitmap.Fill(platform::MakeArgb(255, 200, 30, 30));
  }
  // The stream and the funnel are borrowed: the renderer stores the pointers and does not free
  // them, so they must stay alive while it uses them.
  void SetOutputStream(TVellixStream* stream) override { stream_ = stream; }
  void SetTextFunnel(TPDFTextFunnel* funnel) override { funnel_ = funnel; }
  TPDFTextFunnel* TextFunnel() override { return funnel_ ? funnel_ : &own_; }
  // Just the header line, written without a render. The EPS case compares its first ten bytes,
  // "%!PS-Adobe".
  bool SaveEPSToStream(TVellixStream& stream) override { return stream.WriteBytes("%!PS-Adobe-3.0 EPSF-3.0\n"); }

 private:
  FakeState& state_;
  TVellixStream* stream_ = nullptr;
  TPDFTextFunnel* funnel_ = nullptr;
  FakeFunnel own_;
};

// Records what the facade hands over and returns a fixed text. Its Ä goes out as UTF-16, so the
// tests also see whether the facade turns it into UTF-8 correctly.
class FakeExtractor : public TPDFExtractor {
 public:
  explicit FakeExtractor(FakeState& s) : state_(s) {}
  void ExtractText(std::string_view content, int32_t option, std::u16string& text) override {
    // Copied because the view refers to memory of the caller, while the test looks at the content
    // after the call has returned.
    state_.lastContent = std::string(content);
    state_.lastOption = option;
    text = u"Seite Ä";
  }

 private:
  FakeState& state_;
};

class FakeServices : public TPDFRenderServices {
 public:
  explicit FakeServices(FakeState& s) : state_(s) {}
  std::unique_ptr<TPDFFontCollection> NewFontCollection() override { return std::make_unique<TPDFFontCollection>(); }
  std::unique_ptr<TPDFRenderer> NewRenderer(TPDFFontCollection&) override {
    return std::make_unique<FakeRenderer>(state_);
  }
  std::unique_ptr<TPDFExtractor> NewExtractor(TPDFDictionary*, TPDFStructure&, TPDFFontCollection&) override {
    return std::make_unique<FakeExtractor>(state_);
  }
  std::unique_ptr<TPDFTextFunnel> NewTextFunnel() override { return std::make_unique<FakeFunnel>(); }
  bool SaveGIFToStream(const platform::Bitmap& page, TVellixStream& stream) override {
    // Uses the platform's real GIF encoder, so the identify check in the format test judges a real
    // file.
    return stream.WriteBytes(platform::EncodeGif(page));
  }

 private:
  FakeState& state_;
};

class FacadeOutput : public ::testing::Test {
 protected:
  void SetUp() override { RegisterPDFRenderServices(std::make_shared<FakeServices>(state_)); }
  // The registration is global and the services refer to state_ of this fixture. They have to be
  // removed before the fixture is destroyed, or a later test could reach a state that no longer
  // exists.
  void TearDown() override { RegisterPDFRenderServices(nullptr); }
  FakeState state_;
  testenv::TempDir dir_;
};

TEST_F(FacadeOutput, RasterizeWritesEveryFormatAnOutsideToolAccepts) {
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(FivePages(dir_)), 1);
  ASSERT_EQ(facade.ActivatePage(2), 1);
  struct Case {
    int format;
    std::string name;
    // The command without its file name; the loop appends the path as the last argument.
    std::vector<std::string> judge;
    std::string expect;
  };
  // Page 3 has a 390 x 590 crop box: at 36 dpi 195 x 295 pixels.
  for (const Case& c :
       {Case{1, "p.jpg", {"identify"}, "JPEG 195x295"}, Case{5, "p.png", {"pngcheck", "-v"}, "195 x 295 image"},
        Case{0, "p.bmp", {"identify"}, "BMP3 195x295"},
        Case{7, "p.tif", {"tiffinfo"}, "Image Width: 195 Image Length: 295"},
        Case{6, "p.gif", {"identify"}, "GIF 195x295"}, Case{4, "p.eps", {"head", "-c", "10"}, "%!PS-Adobe"}}) {
    SCOPED_TRACE(c.name);
    const std::string path = (dir_ / c.name).string();
    ASSERT_EQ(facade.RasterizePageToFile(36, 3, c.format, path), 1) << facade.LastErrorText();
    EXPECT_EQ(facade.LastError(), 0);
    std::vector<std::string> argv = c.judge;
    argv.push_back(path);
    const testenv::JudgeResult judged = testenv::RunJudge(argv);
    const std::string out = judged.Output();
    EXPECT_EQ(judged.exitCode, 0) << out;
    EXPECT_NE(out.find(c.expect), std::string::npos) << out;
  }
  EXPECT_EQ(facade.ActivePageNumber(), 2);  // the current page stays
  // The JPEG quality is the facade's 75 and the render scale multiplies the dpi.
  facade.renderScale = 2;
  ASSERT_EQ(facade.RasterizePageToFile(36, 0, 1, (dir_ / "scaled.jpg").string()), 1);
  // 36 dpi times the scale of 2 reaches the renderer as 72, so the 500 x 700 point page becomes
  // 500 x 700 pixels.
  EXPECT_EQ(state_.lastResolution, 72);
  const platform::ImageSize size = platform::ReadJpegSize(testenv::ReadFile(dir_ / "scaled.jpg"));
  EXPECT_EQ(size, (platform::ImageSize{500, 700}));  // page 0 renders page 1
  // Format 8: the renderer writes the stream itself.
  ASSERT_EQ(facade.RasterizePageToFile(36, 99, 8, (dir_ / "p.raw").string()), 1);
  EXPECT_EQ(testenv::ReadFile(dir_ / "p.raw"), "%stream output");
}

TEST_F(FacadeOutput, FailuresAreReportedNotWrittenAsSuccess) {
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(FivePages(dir_)), 1);
  // A file that cannot be created returns 2, apart from the 0 of a render that failed.
  EXPECT_EQ(facade.RasterizePageToFile(36, 1, 1, (dir_ / "no/such/folder/p.jpg").string()), 2);
  // A renderer that leaves no metafile writes none; unknown formats write nothing.
  EXPECT_EQ(facade.RasterizePageToFile(36, 1, 2, (dir_ / "p.wmf").string()), 0);
  EXPECT_EQ(facade.LastError(), kVellixErrorRenderFailed);
  EXPECT_EQ(facade.RasterizePageToFile(36, 1, 9, (dir_ / "p.x").string()), 0);
  // A renderer that drew nothing is a failure; what it noted is the reason given.
  state_.error = "page too large to render at this resolution";
  // With no picture the renderer's text becomes the error and RenderNote stays empty. When a
  // picture is made, the same text is a note and the error stays 0.
  state_.emptyBitmap = true;
  EXPECT_EQ(facade.RasterizePageToFile(36, 1, 5, (dir_ / "e.png").string()), 0);
  EXPECT_EQ(facade.LastError(), kVellixErrorRenderFailed);
  EXPECT_EQ(facade.LastErrorText(), state_.error);
  EXPECT_EQ(facade.RenderNote(), "");
  state_.error.clear();
  // With no complaint to pass on, the facade supplies a reason of its own.
  EXPECT_EQ(facade.RasterizePageToFile(36, 1, 5, (dir_ / "e.png").string()), 0);
  EXPECT_EQ(facade.LastErrorText(), "the renderer made no picture");
  state_.emptyBitmap = false;
  // Without a rendering library nothing is rendered and the facade says why.
  RegisterPDFRenderServices(nullptr);
  EXPECT_EQ(facade.RasterizePageToFile(36, 1, 1, (dir_ / "n.jpg").string()), 0);
  EXPECT_EQ(facade.LastError(), kVellixErrorNoRenderer);
  EXPECT_EQ(facade.LastErrorText(), "renderer not available");
  EXPECT_EQ(facade.PageTextContent(0), "");
  EXPECT_EQ(facade.LastError(), kVellixErrorNoRenderer);
  EXPECT_EQ(facade.PageTextContent(4), "");
  EXPECT_EQ(facade.LastError(), kVellixErrorNoRenderer);
}

// A renderer's note about a page it drew in part (an operator it does not draw, content it could not
// read) keeps the picture: the page is written, the render succeeds and the note is kept for the log.
TEST_F(FacadeOutput, ANoteOfTheRendererKeepsThePicture) {
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(FivePages(dir_)), 1);
  // The second note holds a line break and must come back unaltered. The empty one is last on
  // purpose: it fails if the note of the render before is still there.
  const struct {
    std::string note;
    int format;
    const char* name;
  } cases[] = {
      {"Rendering incomplete: shadings are not drawn yet", 1, "a.jpg"},
      {"Rendering exception: bad operator\r\nToken position 12", 5, "b.png"},
      {"", 1, "c.jpg"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    state_.error = c.note;
    ASSERT_EQ(facade.RasterizePageToFile(36, 1, c.format, (dir_ / c.name).string()), 1) << facade.LastErrorText();
    EXPECT_EQ(facade.LastError(), 0);
    EXPECT_EQ(facade.RenderNote(), c.note);
    const testenv::JudgeResult judged = testenv::RunJudge({"identify", (dir_ / c.name).string()});
    EXPECT_EQ(judged.exitCode, 0) << judged.Output();
    // 500 x 700 points at 36 dpi make half as many pixels each way, 250 x 350.
    EXPECT_NE(judged.out.find("250x350"), std::string::npos) << judged.out;
  }
}

// A page that fails to render leaves nothing behind: no empty file, no partial file, and a file of that
// name that was there before stays as it was.
TEST_F(FacadeOutput, AFailedRenderLeavesNoFileBehind) {
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(FivePages(dir_)), 1);
  // Plain text instead of a picture, so any write to the file would show in the comparison.
  testenv::WriteFile(dir_ / "kept.jpg", "the earlier page");
  // The first three cases fail for want of a bitmap, with and without a complaint; the last has a
  // renderer that works but leaves no metafile. Only kept.jpg exists beforehand.
  const struct {
    const char* name;
    std::string error;
    bool emptyBitmap;
    int format;
  } cases[] = {
      {"new.png", "", true, 5},
      {"blank.png", "page too large to render at this resolution", true, 5},
      {"kept.jpg", "", true, 1},
      {"meta.wmf", "", false, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const bool existed = std::filesystem::exists(dir_ / c.name);
    const std::string before = existed ? testenv::ReadFile(dir_ / c.name) : std::string();
    state_.error = c.error;
    state_.emptyBitmap = c.emptyBitmap;
    EXPECT_EQ(facade.RasterizePageToFile(36, 1, c.format, (dir_ / c.name).string()), 0);
    // One check for both situations: a new name must still be absent, an existing file must still
    // be there. The content of the latter is compared below.
    EXPECT_EQ(std::filesystem::exists(dir_ / c.name), existed);
    if (existed) {
      EXPECT_EQ(testenv::ReadFile(dir_ / c.name), before);
    }
  }
  // A successful render replaces the earlier file; no temporary file stays in the folder.
  state_.error.clear();
  state_.emptyBitmap = false;
  ASSERT_EQ(facade.RasterizePageToFile(36, 1, 1, (dir_ / "kept.jpg").string()), 1);
  EXPECT_EQ(platform::ReadJpegSize(testenv::ReadFile(dir_ / "kept.jpg")), (platform::ImageSize{250, 350}));
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.path())) names.push_back(entry.path().filename());
  // A directory is listed in no fixed order, so the names are sorted before the comparison. The
  // list also covers the failed cases above: none of them may have left a file.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"five.pdf", "kept.jpg"}));
}

TEST_F(FacadeOutput, PageTextHandsTheContentToTheExtractorOrTheFunnel) {
  TVellix facade;
  ASSERT_EQ(facade.OpenDocumentFile(FivePages(dir_)), 1);
  // Page 4 is made current so that the content recorded below shows that the text comes from the
  // current page and not from the first.
  ASSERT_EQ(facade.ActivatePage(4), 1);
  EXPECT_EQ(facade.PageTextContent(1), "Seite Ä");
  EXPECT_EQ(state_.lastOption, 0);  // option 1 is answered like 0
  EXPECT_NE(state_.lastContent.find("(Page 4) Tj"), std::string::npos) << state_.lastContent;
  EXPECT_EQ(facade.PageTextContent(2), "Seite Ä");
  EXPECT_EQ(state_.lastOption, 2);
  // Chosen before the call because the funnel reports the corner it was given. Option 5 must
  // deliver both this corner and the character details.
  facade.ChooseOriginCorner(3);
  EXPECT_EQ(facade.PageTextContent(5), "corner 3 chars");
  // An unknown option gives an empty text.
  EXPECT_EQ(facade.PageTextContent(7), "");
}

}  // namespace
