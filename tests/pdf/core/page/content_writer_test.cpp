// Content writer and standard fonts: exact operator text, measurement, and a drawn page that qpdf
// accepts and pdftotext reads back.
#include <gtest/gtest.h>

#include <cmath>

#include "judges.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/core/page/TPDFFont.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf/core/page/TPDFPainter.h"
#include "pdf_test_document.h"
#include "test_env.h"

using pdftest::TestDocument;

namespace {

// Pins down the operators that the painter writes, the measures of the standard fonts, and a
// finished page as outside tools see it. DrawingPage builds the document, page tree and font;
// drawing goes through tree->Painter() into the page's last content stream, which Stream() decodes
// for comparison. The painter remembers the text state it has written, so this preamble appears
// only before the first text and later calls write just what changed. Tests that expect the whole
// preamble therefore start with a new DrawingPage.
const char* const kPreamble = "0 Tr\n/FHelv 12 Tf\n0 0 0 rg\n100 Tz\n0 Ts\n0 Tw 0 Tc\nBT\n";

// A one-page document with an empty page, Helvetica added as /FHelv and selected at 12 points.
struct DrawingPage {
  DrawingPage() {
    doc.AddObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
    doc.AddObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>");
    doc.AddObject(3, "<< /Type /Page /Parent 2 0 R >>");
    // The root number has to be set before PagesRoot() is asked for the page tree's root.
    doc.rootNumber = 1;
    tree = std::make_unique<TPDFPageTree>(doc.PagesRoot());
    font = std::make_unique<TPDFFont>(&doc.store, "FHelv");
    font->SetupStandardFont("Helvetica", 5);
    tree->AddFontResource(font.get());
    tree->Painter().SetFont(font.get(), 12);
  }
  std::string Stream() const { return tree->GetContentStreams().back()->Decode(); }
  // Members are destroyed in reverse order, so the document, whose store the font was given,
  // outlives both the tree and the font.
  TestDocument doc;
  std::unique_ptr<TPDFPageTree> tree;
  std::unique_ptr<TPDFFont> font;
};

}  // namespace

TEST(PDFPainter, TextOperatorsAreExact) {
  DrawingPage page;
  TPDFPainter& painter = page.tree->Painter();
  painter.DrawText("Hi", 100, 700);
  EXPECT_EQ(page.Stream(), std::string(kPreamble) + "1 0 0 1 100 700 Tm\n(Hi)Tj\nET\n");
  painter.DrawText("Yo", 100, 680.25);
  // The second text joins the open text object: it goes in front of the ET, with neither a new BT
  // nor a repeated preamble.
  EXPECT_EQ(page.Stream(), std::string(kPreamble) + "1 0 0 1 100 700 Tm\n(Hi)Tj\n1 0 0 1 100 680.25 Tm\n(Yo)Tj\nET\n");

  // Underline: the stroke colour of the text, a line width of 6.25 % of the size, 1.5 points down.
  DrawingPage underlined;
  underlined.tree->Painter().underline = 1;
  underlined.tree->Painter().DrawText("Hi", 100, 700);
  // The line ends at 111.328 because H (722) and i (222) add up to 944 thousandths of 12 points,
  // 11.328. It follows ET, since paths may not be drawn inside a text object.
  EXPECT_EQ(underlined.Stream(), std::string(kPreamble) +
                                     "1 0 0 1 100 700 Tm\n(Hi)Tj\nET\n0 0 0 RG\n10 M 0.75 w 0 J 0 j\n[] 0 d\n"
                                     "100 698.5 m 111.328 698.5 l S\n");

  // Rotation around the drawing point, written with 8 decimals and undone afterwards.
  DrawingPage rotated;
  rotated.tree->Painter().DrawRotatedText("Hi", 100, 200, 90);
  // The text itself sits at 0 0, as the first matrix already moves the origin to 100 200. The
  // undoing goes in the opposite order, first the rotation and then the shift, and only so do the
  // matrices multiply back to the identity.
  EXPECT_EQ(rotated.Stream(), "0 1 -1 0 100 200 cm\n" + std::string(kPreamble) +
                                  "1 0 0 1 0 0 Tm\n(Hi)Tj\nET\n0 -1 1 0 0 0 cm\n1 0 0 1 -100 -200 cm\n");
  DrawingPage slanted;
  slanted.tree->Painter().DrawRotatedText("A", 10.5, 20, 30);
  EXPECT_EQ(slanted.Stream().substr(0, 40), "0.8660254 0.5 -0.5 0.8660254 10.5 20 cm\n");
  // The 8 decimals hold for the rotation only; afterwards the usual precision is back.
  EXPECT_EQ(slanted.tree->Painter().GetPrecision(), 4);

  TPDFPainter& p = page.tree->Painter();
  // Emptying the content does not reset the remembered text state, which is why the DrawText below
  // writes only the new font size and colour before BT.
  p.SetContent("");
  p.WriteStringOperand("a(b)\\c\r\n\t\b\f", "Tj");
  EXPECT_EQ(p.GetContent(), "(a\\(b\\)\\\\c\\r\\n\\t\\b\\f)Tj\n");
  p.SetContent("");
  // Colour components are clamped to 0..1, so 1.5 becomes 1 and -1 becomes 0; in the next call a
  // font size of 0 becomes 1.
  p.SetTextColor(1.5, -1, 0.5);
  p.SetFont(page.font.get(), 0);
  p.DrawText("x", 0, 0);
  EXPECT_EQ(p.GetContent(), "/FHelv 1 Tf\n1 0 0.5 rg\nBT\n1 0 0 1 0 0 Tm\n(x)Tj\nET\n");
  p.SetContent("abc");
  EXPECT_EQ(p.GetContent(), "abc \n");
  p.SetContent("");
  EXPECT_EQ(p.GetContent(), "\n");
}

TEST(PDFPainter, DoubleUnderlineStrikeAndOverline) {
  struct Case {
    uint8_t kind;
    const char* lines;
  };
  // "Hi" at 12 points is 11.328 wide; Helvetica's ascent is 718.
  const Case cases[] = {
      {2, "100 698.5 m 111.328 698.5 l S\n100 697 m 111.328 697 l S\n"},
      {3, "100 703.6 m 111.328 703.6 l S\n"},
      {4, "100 710.116 m 111.328 710.116 l S\n"},
  };
  for (const Case& c : cases) {
    DrawingPage page;
    page.tree->Painter().SetTextColor(1, 0, 0);
    page.tree->Painter().underline = c.kind;
    page.tree->Painter().DrawText("Hi", 100, 700);
    const std::string text = page.Stream();
    EXPECT_NE(text.find("1 0 0 RG\n10 M 0.75 w 0 J 0 j\n[] 0 d\n" + std::string(c.lines)), std::string::npos) << text;
  }
}

TEST(PDFFont, StandardFontsMeasureAndEncode) {
  TPDFStructure store;
  int32_t next = 1;
  // The store asks this callback for object numbers. Counting from 1 makes each font's reference
  // number equal its index, which the loop below relies on.
  store.OnNumberObject = [&](TPDFStructure&, TPDFObject* o, int32_t& n, int32_t& g) {
    n = next++;
    g = 0;
    o->SetIndirect(n, g);
  };
  std::vector<std::unique_ptr<TPDFFont>> fonts;
  for (int32_t index = 1; index <= 14; ++index) {
    fonts.push_back(std::make_unique<TPDFFont>(&store, "F" + std::to_string(index)));
    fonts.back()->SetupStandardFont(StandardFontName(index), index);
    // Symbol (13) and ZapfDingbats (14) use their built-in encoding, so they carry no /Encoding
    // entry.
    const bool symbolic = index >= 13;
    EXPECT_EQ(fonts.back()->dictionary->GetValue("Encoding") == nullptr, symbolic) << index;
    EXPECT_EQ(fonts.back()->firstChar, symbolic ? 32 : 24);
    EXPECT_EQ(fonts.back()->lastChar, symbolic ? 254 : 255);
    EXPECT_EQ(fonts.back()->reference->GetNumber(), index);
    EXPECT_EQ(fonts.back()->kind, 1);
  }
  EXPECT_EQ(fonts[4]->dictionary->ToText(),
            "<<\n/Type /Font\n/Subtype /Type1\n/BaseFont /Helvetica\n/Encoding /WinAnsiEncoding\n>>\n");
  // Adobe's published widths.
  struct Width {
    int32_t font, code, width;
  };
  // Codes without a glyph width, such as 24, 127 and 129, give 0 although they lie between
  // firstChar and lastChar; codes past the end, such as 339, also give 0 instead of reading beyond
  // the table.
  const Width widths[] = {
      {5, 32, 278},   {5, 65, 667},   {5, 160, 278}, {5, 128, 556},  {5, 150, 556}, {5, 127, 0},
      {5, 24, 0},     {5, 129, 0},    {5, 149, 350}, {5, 173, 0},    {9, 32, 250},  {9, 87, 944},
      {10, 87, 1000}, {12, 228, 500}, {1, 65, 600},  {4, 255, 600},  {6, 146, 278}, {13, 97, 631},
      {13, 255, 0},   {13, 32, 250},  {14, 33, 974}, {14, 254, 918}, {11, 339, 0},
  };
  for (const Width& w : widths)
    EXPECT_EQ(fonts[static_cast<size_t>(w.font - 1)]->GetCharWidth(w.code), w.width) << w.font << " " << w.code;

  TPDFFont& helvetica = *fonts[4];
  // The literal is split because a hex escape takes in every hex digit that follows, and the A
  // would become part of it. The line feed and 7F are dropped, while the no-break space A0 stays.
  EXPECT_EQ(helvetica.EncodeText(std::string("\x0A"
                                             "A\x7F\xA0",
                                             4)),
            "A\xA0");
  // Measuring needs no page, only a font; until one is set the width is 0.
  TPDFPainter painter(nullptr);
  EXPECT_EQ(painter.GetTextWidth("AB"), 0);
  painter.SetFont(&helvetica, 12);
  // A and B are both 667 wide: 1334 * 12 / 1000 = 16.008.
  EXPECT_NEAR(painter.GetTextWidth("AB"), 16.008, 1e-9);
  // The height is 1156 thousandths of the size, the full height of Helvetica's font box (931 +
  // 225), not just the ascent.
  EXPECT_NEAR(painter.GetTextHeight(), 13.872, 1e-9);
  EXPECT_NEAR(painter.GetTextAscent(), 8.616, 1e-9);
  helvetica.SetNameEntry("Helv");
  EXPECT_EQ(helvetica.dictionary->GetValue("Name")->ToText(), "/Helv");
}

// A page drawn by the writer passes qpdf's check, and pdftotext reads the text back.
TEST(PDFPainter, DrawnPageIsReadableByOutsideTools) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  ASSERT_TRUE(testenv::HaveJudge("pdftotext"));
  DrawingPage page;
  TPDFPainter& painter = page.tree->Painter();
  painter.DrawText(page.font->EncodeText("Hello (PDF) world\\"), 72, 700);
  painter.underline = 1;
  painter.SetTextColor(0, 0, 1);
  painter.DrawText("Underlined line", 72, 650);
  painter.underline = 0;
  TPDFFont times(&page.doc.store, "FTimes");
  times.SetupStandardFont("Times-Bold", 10);
  // The page's resources must list the font, or the /FTimes in the content stream would name
  // nothing.
  page.tree->AddFontResource(&times);
  painter.SetFont(&times, 20);
  painter.DrawText("Bold caf\xE9", 72, 600);
  painter.DrawRotatedText("Turned", 300, 300, 90);
  // Compressing comes after all drawing, so both tools have to inflate the stream before they can
  // read it.
  page.tree->CompressContentStreams();

  testenv::TempDir dir;
  const auto file = dir / "drawn.pdf";
  testenv::WriteFile(file, page.doc.Save());
  ExpectQpdfClean(file);
  const std::string output = testenv::PdfText(file);
  ASSERT_FALSE(output.empty());
  EXPECT_NE(output.find("Hello (PDF) world\\"), std::string::npos) << output;
  EXPECT_NE(output.find("Underlined line"), std::string::npos) << output;
  // The byte E9 that was drawn is é in WinAnsiEncoding, and pdftotext returns it as the UTF-8 pair
  // C3 A9.
  EXPECT_NE(output.find("Bold caf\xC3\xA9"), std::string::npos) << output;
  EXPECT_NE(output.find("Turned"), std::string::npos) << output;
}
