// New documents and saving: the exact layout of a saved file, re-saving loaded files, information
// values, rotation and compression of pages; qpdf and pdfinfo judge the files written.
#include <gtest/gtest.h>

#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/page/TPDFFont.h"
#include "pdf/core/page/TPDFForm.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf_test_document.h"
#include "pdf_tools.h"
#include "test_env.h"

namespace {

// A failed ASSERT here leaves just this helper; the calling test runs on.
void ExpectCleanCheck(const std::string& bytes, const std::string& password = std::string()) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf")) << "qpdf is needed";
  testenv::TempDir tmp;
  const std::string path = (tmp / "out.pdf").string();
  testenv::WriteFile(path, bytes);
  ExpectQpdfClean(path, password);
}

TEST(DocumentWriter, ANewDocumentHasItsObjectsInOrderAndOneTable) {
  TPDFDocument doc;
  ASSERT_TRUE(doc.NewDocument());
  const std::string bytes = doc.SaveToString();
  // rfind with position 0 tests for a prefix: the result is 0 only if the file starts with this
  // text.
  ASSERT_EQ(bytes.rfind("%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n<<\n/Type /Pages\n", 0), 0u) << bytes;
  // Pages root, page, catalog, information; selecting the page gave it a writable content stream (5).
  size_t previous = 0;
  // Each header must be found no earlier than the one before it, which pins the order of the
  // objects in the file as well as their numbers.
  for (const char* header : {"1 0 obj\n", "2 0 obj\n<<\n/Type /Page\n", "3 0 obj\n<<\n/Type /Catalog\n",
                             "4 0 obj\n<<\n>>\n", "5 0 obj\n<<\n/Length 0\n/LC /Wemb\n"}) {
    const size_t at = bytes.find(header);
    ASSERT_NE(at, std::string::npos) << header;
    EXPECT_GE(at, previous);
    previous = at;
  }
  // Six entries cover the free head 0 and objects 1 to 5. The two heading lines take 9 bytes and
  // the entries 6 * 20 = 120, so the trailer has to begin 129 bytes after xref.
  const size_t xref = bytes.find("xref\n0 6\n0000000000 65535 f \n");
  ASSERT_NE(xref, std::string::npos) << bytes;
  // Every line of the table is 20 bytes.
  EXPECT_EQ(bytes.find("trailer\n", xref), xref + 9 + 6 * 20);
  const std::string trailer = bytes.substr(bytes.find("trailer\n"));
  EXPECT_NE(trailer.find("/Root 3 0 R"), std::string::npos);
  EXPECT_NE(trailer.find("/Info 4 0 R"), std::string::npos);
  EXPECT_NE(trailer.find("/ID [ <"), std::string::npos);
  EXPECT_NE(trailer.find("/Size 6"), std::string::npos);
  EXPECT_EQ(bytes.substr(bytes.size() - 6), "%%EOF\n");
  // Readers jump to the table through this number, so it must be the exact byte offset of the xref
  // keyword.
  EXPECT_NE(bytes.find("startxref\n" + std::to_string(xref) + "\n"), std::string::npos);
  ExpectCleanCheck(bytes);
}

TEST(DocumentWriter, InformationTextsReachPdfinfo) {
  ASSERT_TRUE(testenv::HaveJudge("pdfinfo")) << "pdfinfo is needed";
  TPDFDocument doc;
  doc.NewDocument();
  // All these characters exist in PDFDocEncoding, the euro sign included, so this title and the
  // next cover the one-byte form while the author covers UTF-16.
  doc.SetInfoText("Title", u"Gr\u00FC\u00DFe \u20AC");
  doc.SetInfoText("Author", u"\u03A3\u03C9 writer");     // outside PDFDocEncoding: UTF-16
  doc.SetInfoText("Title", u"Gr\u00FC\u00DFe \u20AC!");  // an existing string gets the new bytes
  testenv::TempDir tmp;
  const std::string path = (tmp / "info.pdf").string();
  ASSERT_TRUE(doc.SaveToFile(path));
  auto info = testenv::PdfinfoFields(path);
  EXPECT_EQ(info["Title"], "Gr\u00FC\u00DFe \u20AC!");
  EXPECT_EQ(info["Author"], "\u03A3\u03C9 writer");
  EXPECT_EQ(info["Pages"], "1");
  // Compared as a prefix because pdfinfo can add a paper name such as "(letter)" after the size.
  EXPECT_EQ(info["Page size"].rfind("612 x 792 pts", 0), 0u) << info["Page size"];
}

TEST(DocumentWriter, MissingObjectNumbersBecomeFreeEntries) {
  // Objects 10 and 16 to 18 do not exist in the fixture.
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(pdftest::FivePageFile()));
  const std::string bytes = doc.SaveToString();
  // Selecting page 1 on loading gave it a writable content stream: object 25.
  const size_t table = bytes.find("xref\n0 26\n");
  ASSERT_NE(table, std::string::npos);
  // The heading lines "xref" and "0 26" take 10 bytes with their line ends and each entry takes
  // 20, so entry 11 starts 230 bytes after the table does.
  auto line = [&](int n) { return bytes.substr(table + 10 + 20 * static_cast<size_t>(n), 20); };
  // Free entries form a list in which the first field names the next free number: 0 leads to 10,
  // then 16, 17, 18, and 18 closes it with 0.
  EXPECT_EQ(line(0), "0000000010 65535 f \n");
  EXPECT_EQ(line(10), "0000000016 00000 f \n");
  EXPECT_EQ(line(16), "0000000017 00000 f \n");
  EXPECT_EQ(line(18), "0000000000 00000 f \n");
  // Ten digits, a space, five digits and a space make 17 characters; what follows is the mark of
  // an entry in use.
  EXPECT_EQ(line(11).substr(17), "n \n");
  ExpectCleanCheck(bytes);
  // Loading the result again shows that the gaps in the numbering do not cost any of the five
  // pages.
  TPDFDocument again;
  ASSERT_TRUE(again.LoadFromString(bytes));
  EXPECT_EQ(again.PageCount(), 5);
}

TEST(DocumentWriter, ObjectStreamsAreWrittenAsPlainObjects) {
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(testenv::ReadFile(testenv::CorpusDir() / "pdf/outlines_se.pdf")));
  const std::string bytes = doc.SaveToString();
  // Stream dictionaries stand uncompressed in the file, so a plain text search would find either
  // name if an object stream or a hybrid table were still written.
  EXPECT_EQ(bytes.find("/ObjStm"), std::string::npos);
  EXPECT_EQ(bytes.find("/XRefStm"), std::string::npos);
  ExpectCleanCheck(bytes);
}

TEST(DocumentWriter, RotationTakesMultiplesOfNinetyOnly) {
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(pdftest::FivePageFile()));
  EXPECT_EQ(doc.GetPageRotation(), 0);
  // The rows share one document and run in order, so a refused angle must leave the value of the
  // row before: 91 fails and 450 stays. Accepted angles are kept as given, not reduced to 0 to
  // 359.
  struct Row {
    int32_t angle;
    bool accepted;
    int32_t after;
  };
  for (const Row& row :
       {Row{45, false, 0}, Row{-90, true, -90}, Row{450, true, 450}, Row{91, false, 450}, Row{0, true, 0}}) {
    EXPECT_EQ(doc.SetPageRotation(row.angle), row.accepted) << row.angle;
    EXPECT_EQ(doc.GetPageRotation(), row.after) << row.angle;
  }
}

TEST(DocumentWriter, RotationIsInheritedFromThePageTree) {
  pdftest::TestDocument d;
  d.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  // Rotate stands on the Pages node alone, so the 270 read below can come only through the page's
  // Parent.
  d.AddObject(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 /Rotate 270 >>");
  d.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ] >>");
  d.rootNumber = 1;
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(d.Save()));
  EXPECT_EQ(doc.GetPageRotation(), 270);
}

// Covers both outcomes of one call: a stream whose filter can be decoded is compressed anew, while
// one with a filter that can't be decoded keeps its bytes and its dictionary entry.
TEST(DocumentWriter, CompressionLeavesStreamsOfUnknownFiltersAsTheyAre) {
  pdftest::TestDocument d;
  d.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
  d.AddObject(2,
              "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 /MediaBox [ 0 0 300 300 ] "
              "/Resources << /Font << /F1 5 0 R >> >> >>");
  d.AddObject(3, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>");
  d.AddObject(4, "<< /Type /Page /Parent 2 0 R /Contents 7 0 R >>");
  d.AddObject(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
  // "BT /F1 20 Tf 20 200 Td (Hex page) Tj ET" in hexadecimal, with parameters that belong to no filter here.
  std::string hex;
  // Writes each byte as two digits, high half first: 'B' is 0x42 and becomes "42". The unsigned
  // type keeps the shifted value within the digit table.
  for (unsigned char c : std::string("BT /F1 20 Tf 20 200 Td (Hex page) Tj ET")) {
    static const char* digits = "0123456789ABCDEF";
    hex += digits[c >> 4];
    hex += digits[c & 15];
  }
  // ASCIIHexDecode data ends with this mark.
  hex += ">";
  d.AddObject(6, "<< /Length " + std::to_string(hex.size()) +
                     " /Filter /ASCIIHexDecode /DecodeParms << /Predictor 12 /Columns 4 >> >>\nstream\n" + hex +
                     "\nendstream");
  d.AddObject(7, "<< /Length 8 /Filter /JBIG2Decode >>\nstream\n\x01\x02\x03\x04\x05\x06\x07\x08\nendstream");
  d.rootNumber = 1;
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(d.Save()));
  // Must succeed although object 7 can't be recompressed; one such stream does not fail the whole
  // call.
  ASSERT_TRUE(doc.DeflateAllPages());
  auto* hexStream = PDFCast<TPDFStream>(doc.FindIndObj(6)->GetObject());
  ASSERT_NE(hexStream, nullptr);
  EXPECT_EQ(hexStream->GetDictionary()->GetValue("Filter")->ToText(), "/FlateDecode");
  // The old parameters have to go with the old filter. Left beside FlateDecode, Predictor 12 would
  // make readers undo a prediction that was never applied.
  EXPECT_EQ(hexStream->GetDictionary()->GetValue("DecodeParms"), nullptr);
  EXPECT_EQ(hexStream->Decode(), "BT /F1 20 Tf 20 200 Td (Hex page) Tj ET");
  auto* other = PDFCast<TPDFStream>(doc.FindIndObj(7)->GetObject());
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(other->GetData(), "\x01\x02\x03\x04\x05\x06\x07\x08");
  EXPECT_EQ(other->GetDictionary()->GetValue("Filter")->ToText(), "/JBIG2Decode");

  // The page of the undecodable stream goes before the file is judged.
  doc.PageTree()->DeletePages(2, 1);
  // With page 2 deleted, page 1 is the one left, and its text is read back below from the
  // compressed stream.
  const std::string bytes = doc.SaveToString();
  ExpectCleanCheck(bytes);
  testenv::TempDir tmp;
  testenv::WriteFile(tmp / "c.pdf", bytes);
  const std::string text = testenv::PdfText(tmp / "c.pdf", 1, 1);
  EXPECT_NE(text.find("Hex page"), std::string::npos) << text;
}

TEST(DocumentWriter, FontsAreListedAndFormFontsRegisteredWithTheForm) {
  TPDFDocument doc;
  doc.NewDocument();
  TPDFFont* font = doc.AddStandardFont(4);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->resourceName.rfind("VellixF", 0), 0u);
  // The prefix has 7 characters, so 8 more follow it.
  EXPECT_EQ(font->resourceName.size(), 15u);
  EXPECT_EQ(font->baseFont, "Helvetica");
  // PDF defines fourteen standard fonts; an index outside the range gives null here, unlike
  // AddFormFont below, which falls back to Helvetica.
  EXPECT_EQ(doc.AddStandardFont(14), nullptr);
  // The form is created and then read before a form font is added, since the font is also entered
  // in the form's default appearance, checked below.
  doc.NewAcroForm();
  ASSERT_TRUE(doc.ReadAcroForm());
  TPDFIndRef* ref = doc.AddFormFont(99);  // out of range: Helvetica under its form name
  ASSERT_NE(ref, nullptr);
  // The page font and the form font share one list in the order they were added: indexes 0 and 1,
  // with null after the end.
  EXPECT_EQ(doc.FontCount(), 2);
  EXPECT_EQ(doc.FontByIndex(1)->resourceName, "Helv");
  EXPECT_TRUE(doc.HasFont(font));
  EXPECT_EQ(doc.FontByIndex(2), nullptr);
  auto* form = doc.AcroForm()->acroForm;
  // A size of 0 in the default appearance lets the viewer choose a size that fits the field.
  EXPECT_NE(form->GetValue("DA")->ToText().find("/Helv 0 Tf"), std::string::npos);
  ExpectCleanCheck(doc.SaveToString());
}

TEST(DocumentWriter, InformationOfAnEncryptedDocumentStaysUntouched) {
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(testenv::ReadFile(testenv::CorpusDir() / "encrypted/r3-empty-password.pdf")));
  // Makes sure the file really opened as encrypted; otherwise the check below would say nothing
  // about this case.
  ASSERT_EQ(doc.EncryptionState(), 1);
  doc.SetInfoText("Title", u"changed");
  auto* title = PDFCast<TPDFString>(doc.GetInfo()->GetValue("Title", true));
  // A file without a title passes too; what counts is that the new text did not get in.
  EXPECT_TRUE(title == nullptr || title->GetValue() != "changed");
  // Saved with its encryption: values deciphered in memory are enciphered again in the file.
  ExpectCleanCheck(doc.SaveToString());
}

}  // namespace
