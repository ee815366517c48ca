// Page tree: lookups, boxes and inheritance judged by pdfinfo, content streams, inserting and deleting
// pages, and trees that refer to themselves.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <sstream>

#include "judges.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/core/page/TPDFFont.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf_test_document.h"
#include "platform/numbers.h"
#include "test_env.h"

using pdftest::TestDocument;

namespace {

// Root (1 0) inherits a MediaBox and Resources to everything; node 3 adds a CropBox; node 7 sits two
// levels down. Page order: 5, 6, 8, 9, 4.
const char* const kNestedTree =
    "1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n"
    "2 0 obj << /Type /Pages /Kids [3 0 R 4 0 R] /Count 5 /MediaBox [0 0 595 842]"
    " /Resources << /Font << /F1 10 0 R >> /XObject << /Im1 11 0 R >> >> >> endobj\n"
    "3 0 obj << /Type /Pages /Parent 2 0 R /Kids [5 0 R 6 0 R 7 0 R] /Count 4 /CropBox [10 20 500 800] >> endobj\n"
    "4 0 obj << /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Rotate 90 >> endobj\n"
    "5 0 obj << /Type /Page /Parent 3 0 R /Contents 12 0 R >> endobj\n"
    "6 0 obj << /Type /Page /Parent 3 0 R /MediaBox [0 0 400 600] /CropBox [5 5 395 595] >> endobj\n"
    "7 0 obj << /Type /Pages /Parent 3 0 R /Kids [8 0 R 9 0 R] /Count 2 >> endobj\n"
    "8 0 obj << /Type /Page /Parent 7 0 R /TrimBox [30 40 450 700] /ArtBox [50 60 400 650] >> endobj\n"
    "9 0 obj << /Type /Page /Parent 7 0 R /BleedBox [15 25 490 790] >> endobj\n"
    "10 0 obj << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> endobj\n"
    "11 0 obj << /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace /DeviceGray"
    " /BitsPerComponent 8 /Length 1 >> stream\nA\nendstream endobj\n"
    "12 0 obj << /Length 5 >> stream\n0 0 m\nendstream endobj\n"
    "trailer << /Root 1 0 R >>\n";

// Runs the judge; it must succeed. Its standard output.
std::string Judge(const std::vector<std::string>& argv, const testenv::JudgeFiles& files = {}) {
  const testenv::JudgeResult r = testenv::RunJudge(argv, files);
  EXPECT_EQ(r.exitCode, 0) << argv[0] << ": " << r.err;
  return r.out;
}

// pdfinfo writes "." whatever the locale.
double Number(const std::string& text) { return platform::TryTextToFloat(text).value_or(-1); }

int32_t PageObjectNumber(TPDFPageTree& tree, int32_t page) {
  TPDFIndRef* ref = tree.GetPageReference(page);
  return ref ? ref->GetNumber() : 0;
}

std::vector<int32_t> PageOrder(TPDFPageTree& tree) {
  std::vector<int32_t> order;
  for (int32_t p = 1; p <= tree.GetPageCount(); ++p) order.push_back(PageObjectNumber(tree, p));
  return order;
}

}  // namespace

// Counts and every box of every page equal what poppler reads from the same file.
TEST(PDFPageTree, CountsAndInheritedBoxesMatchPdfinfo) {
  ASSERT_TRUE(testenv::HaveJudge("pdfinfo"));
  TestDocument doc;
  ASSERT_TRUE(doc.Load(kNestedTree));
  testenv::TempDir dir;
  testenv::WriteFile(dir / "tree.pdf", doc.Save());
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  ExpectQpdfClean(dir / "tree.pdf");

  TPDFPageTree tree(doc.PagesRoot());
  const std::string info = Judge({"pdfinfo", "-box", "-f", "1", "-l", "5", (dir / "tree.pdf").string()});
  std::smatch m;
  ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))")));
  EXPECT_EQ(tree.GetPageCount(), std::stoi(m[1].str()));

  const std::regex box(R"(Page\s+(\d+) (\w+Box):\s+(\S+)\s+(\S+)\s+(\S+)\s+(\S+))");
  int compared = 0;
  for (auto it = std::sregex_iterator(info.begin(), info.end(), box); it != std::sregex_iterator(); ++it) {
    const auto& r = *it;
    tree.SelectPage(std::stoi(r[1].str()));
    const std::string name = r[2].str();
    SCOPED_TRACE("page " + r[1].str() + " " + name);
    EXPECT_DOUBLE_EQ(tree.GetPageBox(name, 0), Number(r[3].str()));
    EXPECT_DOUBLE_EQ(tree.GetPageBox(name, 5), Number(r[4].str()));
    EXPECT_DOUBLE_EQ(tree.GetPageBox(name, 4), Number(r[5].str()));
    EXPECT_DOUBLE_EQ(tree.GetPageBox(name, 1), Number(r[6].str()));
    ++compared;
  }
  EXPECT_EQ(compared, 25);
  const std::vector<int32_t> expected{5, 6, 8, 9, 4};
  EXPECT_EQ(PageOrder(tree), expected);

  // Sizes come from the inherited MediaBox.
  tree.SelectPage(3);
  EXPECT_EQ(tree.GetPageWidth(), 595);
  EXPECT_EQ(tree.GetPageHeight(), 842);
  tree.SelectPage(5);
  EXPECT_EQ(tree.GetPageWidth(), 300);
  EXPECT_EQ(tree.GetPageHeight(), 200);
}

// A page two levels below the root that inherits /Resources from it sees the root's fonts and images,
// and reading them writes nothing into the page.
TEST(PDFPageTree, ResourcesInheritedFromAnyAncestor) {
  TestDocument doc;
  ASSERT_TRUE(doc.Load(kNestedTree));
  TPDFPageTree tree(doc.PagesRoot());
  tree.SelectPage(3);
  TPDFDictionary* resources = tree.GetResources();
  ASSERT_NE(resources, nullptr);
  EXPECT_EQ(resources, PDFCast<TPDFDictionary>(doc.Dict(2)->GetValue("Resources")));
  EXPECT_EQ(doc.Dict(8)->GetValue("Resources"), nullptr);

  // A page without resources anywhere gets an empty dictionary of its own.
  TestDocument bare;
  bare.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  bare.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  bare.AddObject(3, "<< /Type /Page /Parent 2 0 R /Resources 7 0 R >>");
  bare.rootNumber = 1;
  TPDFPageTree bareTree(bare.PagesRoot());
  TPDFDictionary* made = bareTree.GetResources();
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->GetCount(), 0);
  EXPECT_EQ(bare.Dict(3)->GetValue("Resources"), made);
}

TEST(PDFPageTree, SizesBoxesAndLinks) {
  struct Case {
    const char* page;
    const char* root;
    double width, height;
  };
  const Case cases[] = {
      {"<< /Type /Page /Parent 2 0 R >>", "", 612, 792},
      {"<< /Type /Page /Parent 2 0 R >>", "/MediaBox [0 0 595 842]", 595, 842},
      {"<< /Type /Page /Parent 2 0 R /MediaBox [100 200 0 0] >>", "", 100, 200},
      {"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 (x) 50] >>", "", 0, 50},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    TestDocument doc;
    doc.AddObject(2, std::string("<< /Type /Pages /Kids [3 0 R] /Count 1 ") + c.root + " >>");
    doc.AddObject(3, c.page);
    TPDFPageTree tree(doc.Dict(2));
    EXPECT_EQ(tree.GetPageWidth(), c.width);
    EXPECT_EQ(tree.GetPageHeight(), c.height);
    // A page that had no MediaBox in its ancestry carries the default one afterwards.
    if (std::string(c.page).find("MediaBox") == std::string::npos && std::string(c.root).empty()) {
      EXPECT_EQ(doc.Dict(3)->GetValue("MediaBox")->ToText(), "[ 0 0 612 792 ]");
    }
  }

  TestDocument doc;
  doc.AddObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 500 700] >>");
  doc.AddObject(3, "<< /Type /Page /Parent 2 0 R /CropBox [0 0 400 600] /BleedBox [1 2 3] >>");
  doc.AddObject(4, "<< /Type /Page /Parent 2 0 R >>");
  TPDFPageTree tree(doc.Dict(2));
  EXPECT_EQ(tree.GetPageBox("TrimBox", 2), 400);  // falls back to the CropBox
  EXPECT_EQ(tree.GetPageBox("BleedBox", 2), 0);   // three numbers are no rectangle
  tree.SelectPage(2);
  EXPECT_EQ(tree.GetPageBox("TrimBox", 2), 500);  // then to the MediaBox

  tree.SelectPage(1);
  tree.SetCropBox(10, 700, 200, 100);
  EXPECT_EQ(doc.Dict(3)->GetValue("CropBox")->ToText(), "[ 10 600 210 700 ]");
  // Setting an inherited box changes this page only.
  tree.SetPageBox("MediaBox", 0, 300, 200, 300);
  EXPECT_EQ(doc.Dict(3)->GetValue("MediaBox")->ToText(), "[ 0 0 200 300 ]");
  EXPECT_EQ(doc.Dict(2)->GetValue("MediaBox")->ToText(), "[ 0 0 500 700 ]");
  tree.SelectPage(2);
  EXPECT_EQ(tree.GetPageWidth(), 500);

  tree.AddLinkToWeb("http://example.com/(a)", 0, 10, 700, 100, 20);
  tree.AddLinkToWeb("http://example.com/b", 1, 10, 700, 100, 20);
  auto* annots = PDFCast<TPDFArray>(doc.Dict(4)->GetValue("Annots"));
  ASSERT_NE(annots, nullptr);
  ASSERT_EQ(annots->GetCount(), 2);
  EXPECT_EQ(annots->GetItemResolved(0)->ToText(),
            "<<\n/Type /Annot\n/Subtype /Link\n/Rect [ 10 700 110 680 ]\n/Border [ 0 0 0 ]\n"
            "/A <<\n/Type /Action\n/S /URI\n/URI (http://example.com/\\(a\\))\n>>\n>>\n");
  EXPECT_NE(annots->GetItemResolved(1)->ToText().find("/Border [ 0 0 1 ]"), std::string::npos);
  EXPECT_EQ(tree.Annotations().Count(), 2);
}

TEST(PDFPageTree, SelectingAddsOneWritableStream) {
  TestDocument doc;
  doc.AddObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
  doc.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
  doc.AddObject(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
  doc.AddObject(5, "<< /Type /Page /Parent 2 0 R /Contents [8 0 R] >>");
  doc.AddObject(6, "<< /Type /Page /Parent 2 0 R /Contents [9 0 R] >>");
  doc.AddObject(7, "<< /Length 3 >> stream\nabc\nendstream");
  doc.AddObject(8, "<< /LC /Wemb >> stream\n\nendstream");
  doc.AddObject(9, "<< /LC /Wemb >> stream\n\nendstream");
  PDFCast<TPDFStream>(doc.Object(8))->SetData(std::string(500000, 'x'), false);
  PDFCast<TPDFStream>(doc.Object(9))->SetData(std::string(500001, 'x'), false);
  TPDFPageTree tree(doc.Dict(2));

  auto contentsText = [&](int32_t number) { return doc.Dict(number)->GetValue("Contents")->ToText(); };
  // No /Contents: one new marked stream.
  EXPECT_EQ(contentsText(3), "[ 10 0 R ]");
  EXPECT_EQ(PDFCast<TPDFStream>(doc.Object(10))->GetDictionary()->ToText(), "<<\n/Length 0\n/LC /Wemb\n>>\n");
  tree.SelectPage(1);
  EXPECT_EQ(contentsText(3), "[ 10 0 R ]");
  // A single stream becomes the first of two.
  tree.SelectPage(2);
  EXPECT_EQ(contentsText(4), "[ 7 0 R 11 0 R ]");
  EXPECT_EQ(tree.GetContentStreamCount(), 2);
  tree.SelectPage(2);
  EXPECT_EQ(contentsText(4), "[ 7 0 R 11 0 R ]");
  // A marked stream of 500,000 bytes is reused; one byte more gets a fresh one.
  tree.SelectPage(3);
  EXPECT_EQ(contentsText(5), "[ 8 0 R ]");
  tree.SelectPage(4);
  EXPECT_EQ(contentsText(6), "[ 9 0 R 12 0 R ]");

  // Merging two streams A and B.
  tree.SelectPage(2);
  PDFCast<TPDFStream>(doc.Object(11))->SetData("B", true);
  EXPECT_TRUE(tree.MergeContentStreams());
  EXPECT_EQ(contentsText(4), "[ 7 0 R ]");
  EXPECT_EQ(PDFCast<TPDFStream>(doc.Object(7))->GetData(), "q\n abc B\nQ\n");
  EXPECT_EQ(PDFCast<TPDFName>(PDFCast<TPDFStream>(doc.Object(7))->GetDictionary()->GetValue("LC"))->GetValue(), "Wemb");
  EXPECT_EQ(tree.GetContentText(), "q\n abc B\nQ\n");
  // After a merge the large marked stream counts as writable.
  tree.SelectPage(4);
  EXPECT_EQ(tree.GetContentStreamCount(), 2);
}

TEST(PDFPageTree, CompressionAndUndecodableStreams) {
  TestDocument doc;
  doc.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  doc.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R 6 0 R 7 0 R] >>");
  doc.AddObject(4, "<< /Length 8 >> stream\nBT ET q \nendstream");
  doc.AddObject(5, "<< /Filter [ /FlateDecode ] /Length 3 >> stream\nxyz\nendstream");
  doc.AddObject(6, "<< /Filter /ASCIIHexDecode /Length 5 >> stream\n41 42\nendstream");
  doc.AddObject(7, "<< /Filter /JBIG2Decode /Length 3 >> stream\nabc\nendstream");
  TPDFPageTree tree(doc.Dict(2));
  ASSERT_EQ(tree.GetContentStreamCount(), 5);
  tree.CompressContentStreams();
  auto stream = [&](int32_t n) { return PDFCast<TPDFStream>(doc.Object(n)); };
  EXPECT_EQ(stream(4)->GetDictionary()->GetValue("Filter")->ToText(), "/FlateDecode");
  EXPECT_EQ(stream(4)->Decode(), "BT ET q ");
  EXPECT_EQ(stream(5)->GetData(), "xyz");
  EXPECT_EQ(stream(6)->Decode(), "AB");
  EXPECT_EQ(stream(6)->GetDictionary()->GetValue("Filter")->ToText(), "/FlateDecode");
  EXPECT_EQ(stream(7)->GetData(), "abc");  // a filter we cannot undo stays
  EXPECT_EQ(stream(8)->GetDictionary()->GetValue("Filter")->ToText(), "/FlateDecode");
  EXPECT_FALSE(stream(8)->GetData().empty());  // an empty stream is still a complete zlib stream
  EXPECT_EQ(stream(8)->Decode(), "");
  // Merging would lose the stream we cannot decode: the page stays as it is.
  EXPECT_FALSE(tree.MergeContentStreams());
  EXPECT_EQ(tree.GetContentStreamCount(), 5);
}

TEST(PDFPageTree, NewPagesAtFrontEndAndInside) {
  TestDocument doc;
  ASSERT_TRUE(doc.Load(kNestedTree));
  TPDFPageTree tree(doc.PagesRoot());
  tree.NewPages(6, 2, 612, 792);
  EXPECT_EQ(tree.GetPageCount(), 7);
  EXPECT_EQ(tree.GetCurrentPage(), 6);
  const int32_t a = PageObjectNumber(tree, 6), b = PageObjectNumber(tree, 7);
  EXPECT_EQ(doc.Dict(2)->GetValue("Kids")->ToText(),
            "[ 3 0 R 4 0 R " + std::to_string(a) + " 0 R " + std::to_string(b) + " 0 R ]");
  TPDFDictionary* page = doc.Dict(a);
  std::vector<std::string> keys;
  for (int32_t i = 0; i < page->GetCount(); ++i) {
    TPDFName* key;
    TPDFObject* value;
    page->GetEntry(i, key, value);
    keys.push_back(key->GetValue());
  }
  EXPECT_EQ(keys,
            (std::vector<std::string>{"Type", "Parent", "MediaBox", "CropBox", "Rotate", "Resources", "Contents"}));
  EXPECT_EQ(tree.GetPageWidth(), 612);

  tree.NewPages(1, 1, 100, 100);
  EXPECT_EQ(PageObjectNumber(tree, 2), 5);
  EXPECT_EQ(tree.GetPageWidth(), 100);
  // Inside a nested node: after the old second page (object 6), in node 3's /Kids; the counts of
  // node 3 and the root grow.
  tree.NewPages(4, 1, 200, 200);
  EXPECT_EQ(tree.GetPageCount(), 9);
  const std::vector<int32_t> order = PageOrder(tree);
  EXPECT_EQ(order[2], 6);
  EXPECT_EQ(order[4], 8);
  EXPECT_EQ(order[5], 9);
  EXPECT_EQ(doc.Dict(3)->GetValue("Kids")->ToText(), "[ 5 0 R 6 0 R " + std::to_string(order[3]) + " 0 R 7 0 R ]");
  EXPECT_EQ(doc.Dict(7)->GetInteger("Count", 0), 2);
  EXPECT_EQ(doc.Dict(3)->GetInteger("Count", 0), 5);
  EXPECT_EQ(doc.Dict(2)->GetInteger("Count", 0), 9);
  EXPECT_EQ(tree.GetCurrentPage(), 4);
  EXPECT_EQ(tree.GetPageWidth(), 200);
}

// Deleting from a nested tree: the references leave the right /Kids, counts fall along the chain, an
// image that a remaining page still uses (through resources inherited from the root) keeps its data,
// one used only by the deleted page shrinks.
TEST(PDFPageTree, DeletePagesFromNestedTree) {
  TestDocument doc;
  ASSERT_TRUE(doc.Load(kNestedTree));
  doc.AddObject(20, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /Length 1 >> stream\nB\nendstream");
  doc.AddObject(21,
                "<< /Type /XObject /Subtype /Form /BBox [0 0 1 1] /Resources << /XObject << /I 22 0 R >> >>"
                " /Length 1 >> stream\nC\nendstream");
  doc.AddObject(22, "<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /Length 1 >> stream\nD\nendstream");
  // Page 3 (object 8) uses object 20 alone and image 22 directly; page 4 draws 22 inside form 21.
  doc.Dict(8)->SetValue("Resources", doc.store.ParseObject("<< /XObject << /Only 20 0 R /Im1 11 0 R /Di 22 0 R >> >>"));
  doc.Dict(9)->SetValue("Resources", doc.store.ParseObject("<< /XObject << /Fm 21 0 R >> >>"));
  TPDFPageTree tree(doc.PagesRoot());
  tree.DeletePages(3, 1);
  tree.SelectPage(1);
  EXPECT_EQ(tree.GetPageCount(), 4);
  EXPECT_EQ(PageOrder(tree), (std::vector<int32_t>{5, 6, 9, 4}));
  EXPECT_EQ(doc.Dict(7)->GetValue("Kids")->ToText(), "[ 9 0 R ]");
  EXPECT_EQ(doc.Dict(7)->GetInteger("Count", 0), 1);
  EXPECT_EQ(doc.Dict(3)->GetInteger("Count", 0), 3);
  EXPECT_EQ(PDFCast<TPDFStream>(doc.Object(20))->GetData(), "123");
  EXPECT_EQ(PDFCast<TPDFStream>(doc.Object(11))->GetData(), "A");
  EXPECT_EQ(PDFCast<TPDFStream>(doc.Object(22))->GetData(), "D");

  tree.DeletePages(1, 2);
  tree.SelectPage(1);
  EXPECT_EQ(PageOrder(tree), (std::vector<int32_t>{9, 4}));
  EXPECT_EQ(doc.Dict(3)->GetValue("Kids")->ToText(), "[ 7 0 R ]");
  EXPECT_EQ(doc.Dict(2)->GetInteger("Count", 0), 2);
  // Page 5's content stream (object 12) was emptied.
  EXPECT_EQ(PDFCast<TPDFStream>(doc.Object(12))->GetData(), "");
  // The fonts stay, and the root's resources keep their image for the remaining pages.
  EXPECT_EQ(PDFCast<TPDFStream>(doc.Object(11))->GetData(), "A");

  testenv::TempDir dir;
  testenv::WriteFile(dir / "left.pdf", doc.Save());
  EXPECT_EQ(testenv::PdfinfoFields(dir / "left.pdf")["Pages"], "2");
}

// Trees whose /Kids or /Parent refer back to themselves: every operation ends and answers failure.
TEST(PDFPageTree, LoopingTreesEnd) {
  const char* const trees[][3] = {
      // root, node, page
      {"<< /Type /Pages /Kids [3 0 R] /Count 3 >>", "<< /Type /Pages /Parent 2 0 R /Kids [3 0 R 4 0 R] /Count 3 >>",
       "<< /Type /Page /Parent 4 0 R >>"},
      {"<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 5 /Parent 3 0 R >>",
       "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R] /Count 4 >>", "<< /Type /Page /Parent 3 0 R >>"},
      {"<< /Type /Pages /Kids 5 0 R /Count 2 >>", "<< /Type /Pages /Kids 5 0 R /Count 2 /Parent 3 0 R >>",
       "<< /Type /Page /Parent 4 0 R >>"},
  };
  // What the counts come to after the edits below: each edit adjusts the /Count entries it passes.
  const int32_t countsAfterEdits[] = {2, 6, 1};
  for (size_t i = 0; i < std::size(trees); ++i) {
    const auto& t = trees[i];
    SCOPED_TRACE(t[0]);
    TestDocument doc;
    doc.AddObject(2, t[0]);
    doc.AddObject(3, t[1]);
    doc.AddObject(4, t[2]);
    doc.AddObject(5, "[3 0 R 4 0 R]");
    TPDFPageTree tree(doc.Dict(2));
    for (int32_t p = 1; p <= tree.GetPageCount(); ++p) tree.GetPageDictionary(p);
    EXPECT_EQ(tree.GetPageDictionary(3), nullptr);
    tree.SelectPage(2);
    tree.GetPageWidth();
    tree.GetPageBox("ArtBox", 2);
    tree.GetResources();
    tree.NewPages(2, 1, 10, 10);
    tree.DeletePages(1, 2);
    tree.NewPages(1, 1, 10, 10);
    EXPECT_EQ(tree.GetPageCount(), countsAfterEdits[i]);
  }
}

TEST(PDFPageTree, CountAndReferences) {
  TestDocument doc;
  doc.AddObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count -3 >>");
  doc.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
  doc.AddObject(4, "<< /Type /Page /Parent 2 0 R >>");
  TPDFPageTree negative(doc.Dict(2));
  EXPECT_EQ(negative.GetPageCount(), 0);
  EXPECT_EQ(negative.GetCurrentPage(), 0);
  EXPECT_EQ(negative.GetPageWidth(), 0);

  doc.Dict(2)->SetValue("Count", doc.store.NewNumeric(2));
  TPDFPageTree tree(doc.Dict(2));
  EXPECT_EQ(tree.GetCurrentPage(), 1);
  TPDFIndRef* second = tree.GetPageReference(2);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->GetNumber(), 4);
  EXPECT_EQ(tree.PageNumberOfReference(second), 2);
  EXPECT_EQ(tree.GetPageReference(3), nullptr);
  uint32_t notified = 0;
  tree.OnPageObjectNeeded = [&](uint32_t number, uint32_t) { notified = number; };
  tree.NotifyPageObject();
  EXPECT_EQ(notified, 3u);  // the lookup of the remembered page came last

  // A /Count far beyond the tree: lookups answer none without sizing anything by the count.
  doc.Dict(2)->SetValue("Count", doc.store.NewNumeric(2000000000));
  TPDFPageTree huge(doc.Dict(2));
  EXPECT_EQ(huge.GetPageCount(), 2000000000);
  EXPECT_EQ(huge.GetPageDictionary(2000000000), nullptr);
  huge.SelectPage(1999999999);
  EXPECT_EQ(huge.GetCurrentPage(), 1);
  EXPECT_NE(huge.GetPageDictionary(2), nullptr);

  TPDFPageTree empty(nullptr);
  EXPECT_EQ(empty.GetPageCount(), 0);
  empty.SelectPage(1);
  EXPECT_EQ(empty.GetContentText(), "");
  EXPECT_FALSE(empty.MergeContentStreams());
}
