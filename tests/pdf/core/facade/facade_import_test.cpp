// The facade driven the way the PDF import drives it: peek with passwords, open, and for every page
// activate, ask for the text, split into a one-page document, compress and write (in steps, and in one
// call that must give the same file). The written files are judged by qpdf, pdfinfo and pdffonts; link
// values are compared with qpdf's JSON view.
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>

#include "judges.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf_test_document.h"
#include "pdf_tools.h"
#include "test_env.h"

namespace {

// Three pages in a nested tree; the font and the media box come from the root, two levels up.
// Page 1 carries a text note and three links (web address, destination, GoTo action); page 2 has its
// own media box and a rotation.
std::string NestedFixture() {
  pdftest::TestDocument d;
  d.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  d.AddObject(2,
              "<< /Type /Pages /Kids [ 3 0 R ] /Count 3 /MediaBox [ 0 0 400 600 ] "
              "/Resources << /Font << /F1 10 0 R >> /ProcSet [ /PDF /Text ] >> >>");
  d.AddObject(3, "<< /Type /Pages /Parent 2 0 R /Kids [ 4 0 R 5 0 R 6 0 R ] /Count 3 >>");
  d.AddObject(4, "<< /Type /Page /Parent 3 0 R /Contents 11 0 R /Annots [ 20 0 R 21 0 R 22 0 R 23 0 R ] >>");
  d.AddObject(5, "<< /Type /Page /Parent 3 0 R /Contents 12 0 R /MediaBox [ 0 0 300 500 ] /Rotate 90 >>");
  d.AddObject(6, "<< /Type /Page /Parent 3 0 R /Contents 13 0 R >>");
  d.AddObject(10, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  for (int p = 1; p <= 3; ++p) {
    const std::string content = "BT /F1 18 Tf 50 300 Td (Nested page " + std::to_string(p) + ") Tj ET";
    d.AddObject(10 + p, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  d.AddObject(20, "<< /Type /Annot /Subtype /Text /Rect [ 10 10 30 30 ] /Contents (note) >>");
  d.AddObject(21,
              "<< /Type /Annot /Subtype /Link /Rect [ 50 500 150 520 ] /Border [ 0 0 0 ] "
              "/A << /S /URI /URI (https://example.org/a?b=1) >> >>");
  d.AddObject(22, "<< /Type /Annot /Subtype /Link /Rect [ 300 140 200 100 ] /Border [ 0 0 0 ] /Dest [ 6 0 R /Fit ] >>");
  d.AddObject(23,
              "<< /Type /Annot /Subtype /Link /Rect [ 250.5 60 260 90.25 ] /Border [ 0 0 0 ] "
              "/A << /S /GoTo /D [ 5 0 R /XYZ 0 0 0 ] >> >>");
  d.rootNumber = 1;
  return d.Save();
}

// pdfinfo's size and rotation of one page of a file ("612 x 792 pts", "0").
std::pair<std::string, std::string> PageGeometry(const std::string& path, int page, const std::string& password) {
  std::vector<std::string> extra = {"-f", std::to_string(page), "-l", std::to_string(page)};
  if (!password.empty()) extra.insert(extra.end(), {"-upw", password, "-opw", password});
  const auto fields = testenv::PdfinfoFields(path, extra);
  std::pair<std::string, std::string> out;
  for (const auto& [key, value] : fields) {
    std::string k = key;
    std::string compact;
    for (char c : k)
      if (c != ' ') compact += c;
    if (compact == "Page" + std::to_string(page) + "size" || compact == "Pagesize")
      out.first = value.substr(0, value.find(" pts") + 4);
    if (compact == "Page" + std::to_string(page) + "rot" || compact == "Pagerot") out.second = value;
  }
  return out;
}

// The font names pdffonts lists for a page range.
std::multiset<std::string> FontNames(const std::string& path, int page, const std::string& password) {
  std::vector<std::string> argv = {"pdffonts", "-f", std::to_string(page), "-l", std::to_string(page)};
  if (!password.empty()) argv.insert(argv.end(), {"-upw", password, "-opw", password});
  argv.push_back(path);
  const std::string out = testenv::RunJudge(argv).out;
  std::multiset<std::string> names;
  std::stringstream lines(out);
  std::string text;
  int n = 0;
  while (std::getline(lines, text))
    if (++n > 2 && !text.empty()) names.insert(text.substr(0, text.find(' ')));
  return names;
}

// The file with its time stamps and identifier blanked (each kept at its length, so that the offsets
// stay): two writes of the same pages differ in nothing else.
std::string WithoutStamps(std::string file) {
  for (const std::string key : {"/CreationDate (", "/ModDate ("}) {
    for (size_t at = file.find(key); at != std::string::npos; at = file.find(key, at + 1)) {
      const size_t end = file.find(')', at);
      for (size_t i = at + key.size(); i < end && i < file.size(); ++i) file[i] = 'x';
    }
  }
  for (size_t at = file.find("/ID ["); at != std::string::npos; at = file.find("/ID [", at + 1)) {
    const size_t end = file.find(']', at);
    for (size_t i = at + 5; i < end && i < file.size(); ++i)
      if (file[i] != '<' && file[i] != '>' && file[i] != ' ') file[i] = 'x';
  }
  return file;
}

// Runs the import's facade sequence on one file, writing the one-page files into the folder, and
// judges each of them against the source page.
void ReplayImport(const std::string& source, const std::vector<std::string>& passwords, const std::string& folder,
                  int maxPages, bool compareFonts) {
  TVellix facade;
  // Password: the empty one first, then what the caller knows, as the import's prompt would.
  std::string password;
  bool found = false;
  std::vector<std::string> tries{""};
  tries.insert(tries.end(), passwords.begin(), passwords.end());
  for (const std::string& attempt : tries) {
    TVellixStringList* list = facade.PeekDocumentInfo(source, attempt);
    if (list) {
      EXPECT_EQ(facade.LastError(), 0);
      EXPECT_EQ(facade.FreePeekList(list), 1);
      password = attempt;
      found = true;
      break;
    }
    EXPECT_EQ(facade.LastError(), kVellixErrorPassword) << source << " with \"" << attempt << "\"";
  }
  ASSERT_TRUE(found) << source << ": no password opens it";
  facade.SetLoadPassword(password);
  ASSERT_EQ(facade.OpenDocumentFile(source), 1) << source;
  TPDFDocument* document = facade.ActiveDocument();
  const int count = facade.CountPages();
  ASSERT_GT(count, 0);
  ASSERT_EQ(testenv::PdfinfoFields(source, password.empty()
                                               ? std::vector<std::string>{}
                                               : std::vector<std::string>{"-upw", password, "-opw", password})["Pages"],
            std::to_string(count))
      << source;
  for (int page = 1; page <= std::min(count, maxPages); ++page) {
    SCOPED_TRACE(source + " page " + std::to_string(page));
    ASSERT_EQ(facade.ActivatePage(page), 1);
    // No rendering library is linked into these tests: the text is refused, not made up.
    EXPECT_EQ(facade.PageTextContent(0), "");
    EXPECT_EQ(facade.LastError(), kVellixErrorNoRenderer);
    EXPECT_EQ(facade.LastErrorText(), "renderer not available");

    const std::string out = folder + "/page" + std::to_string(page) + ".pdf";
    ASSERT_EQ(facade.SplitPagesToDocument(page, 1), 1);
    TPDFDocument* split = facade.ActiveDocument();
    ASSERT_NE(split, document);
    EXPECT_EQ(facade.CountPages(), 1);
    EXPECT_EQ(facade.DeflateAllPages(), 1);
    ASSERT_EQ(facade.WriteDocumentFile(out), 1);
    EXPECT_EQ(facade.DropDocument(split), 1);
    EXPECT_EQ(facade.ActivateDocument(document), 1);
    // In one step, without reading the copy back: the same file.
    const std::string direct = folder + "/direct" + std::to_string(page) + ".pdf";
    ASSERT_EQ(facade.WritePagesToFile(page, 1, direct), 1) << facade.LastErrorText();
    EXPECT_EQ(facade.ActiveDocument(), document);
    EXPECT_EQ(WithoutStamps(testenv::ReadFile(direct)), WithoutStamps(testenv::ReadFile(out)));

    ExpectQpdfClean(out);
    EXPECT_EQ(testenv::PdfinfoFields(out)["Pages"], "1");
    const auto want = PageGeometry(source, page, password);
    const auto got = PageGeometry(out, 1, "");
    EXPECT_FALSE(want.first.empty());
    EXPECT_EQ(got, want);
    if (compareFonts) {
      EXPECT_EQ(FontNames(out, 1, ""), FontNames(source, page, password));
    }
  }
}

TEST(FacadeImport, NestedTreeKeepsInheritedFontsAndSizes) {
  testenv::TempDir dir;
  const std::string source = (dir / "nested.pdf").string();
  testenv::WriteFile(source, NestedFixture());
  ASSERT_TRUE(testenv::QpdfClean(source));
  ReplayImport(source, {}, dir.path().string(), 3, true);
  // The text survives the split as well: the page still finds its font.
  const std::string text = testenv::PdfText(dir / "page1.pdf");
  EXPECT_NE(text.find("Nested page 1"), std::string::npos) << text;
  ASSERT_EQ(FontNames((dir / "page2.pdf").string(), 1, "").count("Helvetica"), 1u);
}

TEST(FacadeImport, CorpusFilesSplitIntoCheckedOnePageFiles) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf") && testenv::HaveJudge("pdfinfo") && testenv::HaveJudge("pdffonts"));
  auto rows = pdftest::ManifestRows("pdf");
  const auto encrypted = pdftest::ManifestRows("encrypted");
  rows.insert(rows.end(), encrypted.begin(), encrypted.end());
  ASSERT_FALSE(rows.empty());
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    testenv::TempDir dir;
    const std::string path = (testenv::CorpusDir() / row.path).string();
    // encrypted-attachment.pdf, whose startxref leads nowhere, is read through the rebuilt
    // cross-reference like any other file.
    std::vector<std::string> passwords = pdftest::ManifestPasswords(row.password);
    ReplayImport(path, passwords, dir.path().string(), 2, true);
  }
}

// ---- links ----

nlohmann::json ObjectOf(const nlohmann::json& objects, const nlohmann::json& value) {
  if (value.is_string()) {
    const std::string text = value.get<std::string>();
    if (text.size() > 2 && text.substr(text.size() - 2) == " R") return objects["obj:" + text]["value"];
  }
  return value;
}

double Number(const nlohmann::json& v) { return v.get<double>(); }

TEST(FacadeImport, LinkValuesEqualQpdfJson) {
  testenv::TempDir dir;
  struct Case {
    std::string path;
    int page;
  };
  const std::string fixture = (dir / "links.pdf").string();
  testenv::WriteFile(fixture, NestedFixture());
  const std::vector<Case> cases = {
      {fixture, 1},
      {(testenv::CorpusDir() / "pdf/libre-office-link.pdf").string(), 1},
      {(testenv::CorpusDir() / "pdf/annotation-link-text-popup.pdf").string(), 1},
      {(testenv::CorpusDir() / "pdf/pdflatex-outline.pdf").string(), 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Exit 3: qpdf read the file with warnings.
    const testenv::JudgeResult judged = testenv::RunJudge({"qpdf", "--json", c.path});
    const int exit = judged.exitCode;
    const std::string& out = judged.out;
    ASSERT_TRUE(exit == 0 || exit == 3) << exit;
    const auto json = nlohmann::json::parse(out.substr(out.find('{')));
    const auto& objects = json["qpdf"][1];
    std::map<std::string, int> pageNumbers;
    for (const auto& page : json["pages"])
      pageNumbers[page["object"].get<std::string>()] = page["pageposfrom1"].get<int>();
    nlohmann::json page = ObjectOf(objects, json["pages"][c.page - 1]["object"]);
    // The media box, inherited when the page has none.
    nlohmann::json node = page;
    while (!node.contains("/MediaBox")) node = ObjectOf(objects, node["/Parent"]);
    const auto box = ObjectOf(objects, node["/MediaBox"]);
    const double pageHeight = Number(box[3]) - Number(box[1]);
    const auto annots = ObjectOf(objects, page.value("/Annots", nlohmann::json::array()));

    TVellix facade;
    ASSERT_EQ(facade.OpenDocumentFile(c.path), 1);
    facade.ChooseOriginCorner(1);
    facade.ChooseUnits(0);
    ASSERT_EQ(facade.ActivatePage(c.page), 1);
    ASSERT_EQ(facade.PageAnnotCount(), static_cast<int>(annots.size()));
    int links = 0;
    for (int i = 1; i <= facade.PageAnnotCount(); ++i) {
      const auto annot = ObjectOf(objects, annots[static_cast<size_t>(i - 1)]);
      const auto rect = ObjectOf(objects, annot["/Rect"]);
      const double left = std::min(Number(rect[0]), Number(rect[2])),
                   right = std::max(Number(rect[0]), Number(rect[2]));
      const double bottom = std::min(Number(rect[1]), Number(rect[3])),
                   top = std::max(Number(rect[1]), Number(rect[3]));
      EXPECT_NEAR(facade.AnnotNumberValue(i, 105), left, 1e-6);
      EXPECT_NEAR(facade.AnnotNumberValue(i, 106), pageHeight - top, 1e-6);
      EXPECT_NEAR(facade.AnnotNumberValue(i, 107), right - left, 1e-6);
      EXPECT_NEAR(facade.AnnotNumberValue(i, 108), top - bottom, 1e-6);
      const std::string subtype = annot["/Subtype"].get<std::string>().substr(1);
      EXPECT_EQ(facade.AnnotTextValue(i, 101), subtype);
      if (subtype != "Link") continue;
      ++links;
      // Web address and target page, read the way the import reads them.
      const auto action = ObjectOf(objects, annot.value("/A", nlohmann::json()));
      std::string uri;
      if (action.is_object() && action.contains("/URI")) {
        uri = ObjectOf(objects, action["/URI"]).get<std::string>();
        uri = uri.substr(uri.find(':') + 1);
      }
      EXPECT_EQ(facade.AnnotTextValue(i, 111), uri);
      int expectedPage = 0;
      nlohmann::json dest;
      if (annot.contains("/Dest"))
        dest = ObjectOf(objects, annot["/Dest"]);
      else if (action.is_object() && action.contains("/D") && action["/S"] == "/GoTo")
        dest = ObjectOf(objects, action["/D"]);
      if (dest.is_array()) expectedPage = pageNumbers[dest[0].get<std::string>()];
      int target = 0;
      if (facade.AnnotTextValue(i, 112) == "GoTo") target = facade.AnnotIntegerValue(i, 131);
      if (TPDFObject* d = facade.AnnotDestObject(i)) target = facade.DestTargetPage(d);
      if (dest.is_array()) {
        EXPECT_EQ(target, expectedPage) << "annotation " << i;
      }
    }
    EXPECT_GT(links, 0);
  }
}

}  // namespace
