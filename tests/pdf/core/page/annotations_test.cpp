// Annotation values and the form field reader.
#include <gtest/gtest.h>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/core/page/TPDFAnnots.h"
#include "pdf/core/page/TPDFFont.h"
#include "pdf/core/page/TPDFForm.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf_test_document.h"

using pdftest::TestDocument;

// Reads annotation dictionaries and form fields from small documents built object by object.
// ReadAnnotation(i) fills one set of numbered values from entry i of the page's /Annots, counted
// from zero, and TextValue, NumberValue, IntegerValue and HasValue then answer from that set, so
// each block reads before it asks. The form test flattens a field tree into form.fields, parents
// before their kids, and compares object numbers and kinds. It ends with the entries added to the
// form dictionary itself, first by Read and then by AddFontResource.
TEST(PDFAnnots, ValuesOfOneAnnotation) {
  TestDocument doc;
  doc.AddObject(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
  doc.AddObject(3, "<< /Type /Page /Parent 2 0 R /Annots [10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R] >>");
  doc.AddObject(4, "<< /Type /Page /Parent 2 0 R >>");
  doc.AddObject(10,
                "<< /Type /Annot /Subtype /Link /Rect [200 720 100 700] /T (no title) /F 4"
                " /A << /S /URI /URI (http://a.example/\xE9) >> /BS << /S /S >> /C [1 (x) 0.5] >>");
  doc.AddObject(11,
                "<< /Subtype /Text /T <FEFF00C4> /Contents (Note) /NM (n1) /M (D:2020) /Subj (S)"
                " /IRT 12 0 R /C [0.25] /BS << /W 3 >> >>");
  doc.AddObject(12, "<< /Type /XObject /Subtype /Text /T (x) >>");
  doc.AddObject(13, "<< /Subtype /Link /Rect 20 0 R /A << /S /GoTo /D [4 0 R /Fit] >> /C [1 0] >>");
  doc.AddObject(14,
                "<< /Subtype /Link /A << /S /GoToR /F << /F (other.pdf) /UF <FEFF0062> >> /D [4 /Fit] >>"
                " /C [0 0.1 0.2 0.3] >>");
  doc.AddObject(15, "<< /Subtype /Link /A << /S /Launch /Win << /F (run.exe) >> /F << /F (f) /UF (u) >> >> >>");
  doc.AddObject(16, "<< /Subtype /Lin /T (prefix) /A << /S /GoToR /F (plain.pdf) >> /MK << /R 90 >> >>");
  doc.AddObject(20, "[0 0 10 10]");
  TPDFPageTree tree(doc.Dict(2));
  TPDFAnnots& a = tree.Annotations();
  ASSERT_EQ(a.Count(), 7);

  a.ReadAnnotation(0);
  EXPECT_EQ(a.TextValue(101), u"Link");
  // The corners of [200 720 100 700] are given in reverse, so they are put in order first: left is
  // the smaller x, 100, top the larger y, 720, and the size is 200 - 100 by 720 - 700.
  EXPECT_EQ(a.NumberValue(105), 100);
  EXPECT_EQ(a.NumberValue(106), 720);
  EXPECT_EQ(a.NumberValue(107), 100);
  EXPECT_EQ(a.NumberValue(108), 20);
  EXPECT_EQ(a.IntegerValue(109), 4);
  // The dictionary has a /T, but a Link does not report it; the Text annotation read next does.
  EXPECT_FALSE(a.HasValue(110));
  EXPECT_EQ(a.TextValue(112), u"URI");
  // The single byte E9 is not a complete UTF-8 sequence, so it becomes the replacement character.
  EXPECT_EQ(a.TextValue(111), u"http://a.example/\uFFFD");
  // A /BS without /W counts as width 1, while annotation 3, which has no /BS at all, gives 0.
  EXPECT_EQ(a.NumberValue(132), 1.0);
  // The number of entries in /C picks the colour space, even when one entry is a string; only that
  // component is then without a value.
  EXPECT_EQ(a.TextValue(118), u"RGB");
  EXPECT_EQ(a.NumberValue(120), 1);
  EXPECT_FALSE(a.HasValue(121));
  EXPECT_EQ(a.NumberValue(122), 0.5);

  a.ReadAnnotation(1);
  EXPECT_EQ(a.TextValue(110), u"\u00C4");
  EXPECT_EQ(a.TextValue(102), u"Note");
  EXPECT_EQ(a.TextValue(103), u"n1");
  EXPECT_EQ(a.TextValue(104), u"D:2020");
  EXPECT_EQ(a.TextValue(127), u"S");
  EXPECT_EQ(a.IntegerValue(128), 3);
  EXPECT_EQ(a.TextValue(118), u"Gray");
  EXPECT_EQ(a.NumberValue(119), 0.25);
  EXPECT_EQ(a.NumberValue(132), 3);
  EXPECT_FALSE(a.HasValue(105));

  a.ReadAnnotation(2);  // /Type /XObject
  EXPECT_FALSE(a.HasValue(101));

  a.ReadAnnotation(3);
  // The destination names page object 4, which is the second entry of /Kids.
  EXPECT_EQ(a.IntegerValue(131), 2);
  EXPECT_EQ(a.NumberValue(107), 10);
  // Two components match no colour space, so none is reported.
  EXPECT_FALSE(a.HasValue(118));
  EXPECT_EQ(a.NumberValue(132), 0);

  a.ReadAnnotation(4);
  EXPECT_EQ(a.TextValue(115), u"other.pdf");
  EXPECT_EQ(a.TextValue(130), u"b");
  // Here the destination page is a plain number counted from zero, as is usual for another file,
  // so 4 is reported as page 5.
  EXPECT_EQ(a.IntegerValue(116), 5);
  EXPECT_EQ(a.TextValue(118), u"CMYK");
  EXPECT_EQ(a.NumberValue(126), 0.3);

  a.ReadAnnotation(5);
  EXPECT_EQ(a.TextValue(113), u"run.exe");
  EXPECT_EQ(a.TextValue(114), u"f");
  EXPECT_EQ(a.TextValue(129), u"u");

  a.ReadAnnotation(6);
  EXPECT_FALSE(a.HasValue(110));  // "Lin" is a prefix of "Link"
  EXPECT_EQ(a.TextValue(115), u"plain.pdf");
  EXPECT_EQ(a.GetMKRotation(6), 90);
  a.SetMKRotation(6, 180);
  EXPECT_EQ(a.GetMKRotation(6), 180);
  EXPECT_EQ(a.GetMKRotation(0), 0);

  a.ReadAnnotation(7);
  // Index 7 is one past the last annotation: reading it leaves no values behind from annotation 6.
  EXPECT_FALSE(a.HasValue(101));
  EXPECT_EQ(a.GetAnnotDictionary(-1), nullptr);
  // /Rect is the reference 20 0 R here, and GetRect returns the array behind it.
  EXPECT_EQ(PDFCast<TPDFArray>(a.GetRect(3))->GetCount(), 4);
}

TEST(PDFForm, FieldTreeKindsAndDefaults) {
  TestDocument doc;
  doc.AddObject(1, "<< /Fields [2 0 R 3 0 R 6 0 R 7 0 R 9 0 R 12 0 R] >>");
  // Bit 16 of /Ff (32768) marks a radio button and bit 17 (65536) a push button; a /Btn with
  // neither is a check box.
  doc.AddObject(2, "<< /FT /Btn /Ff 32768 /T (radio) /Kids [4 0 R 5 0 R] >>");
  doc.AddObject(3, "<< /FT /Tx /T <FEFF0074> /Kids [10 0 R 11 0 R] >>");
  doc.AddObject(4, "<< /Parent 2 0 R /Rect [0 0 10 10] >>");
  doc.AddObject(5, "<< /Parent 2 0 R /Rect [20 0 30 10] >>");
  doc.AddObject(6, "<< /FT /Btn /Ff 65536 /T (push) /Rect [10 50 110 20] >>");
  doc.AddObject(7, "<< /FT /Btn /T (check) /Kids [8 0 R] >>");
  doc.AddObject(8, "<< /Parent 7 0 R >>");
  doc.AddObject(9, "<< /T (node) /Kids [13 0 R] >>");
  doc.AddObject(10, "<< /Parent 3 0 R /Rect [1 2 3 4] >>");
  doc.AddObject(11, "<< /Parent 3 0 R >>");
  // This field is its own parent and its own kid, and objects 9 and 13 list each other as kids, so
  // the walk has to notice objects it has already visited.
  doc.AddObject(12, "<< /FT /Sig /T (loop) /Parent 12 0 R /Kids [12 0 R] >>");
  doc.AddObject(13, "<< /FT /Ch /Parent 9 0 R /Kids [9 0 R] >>");
  TPDFForm form;
  form.Read(doc.Dict(1));
  std::vector<int32_t> numbers;
  std::vector<int> kinds;
  for (const auto& field : form.fields) {
    numbers.push_back(field->reference->GetNumber());
    kinds.push_back(field->Kind());
  }
  // The kids of the text field (10, 11) are listed as fields, but those of the radio button (4, 5)
  // and the check box (8) are not. Looping objects appear once.
  EXPECT_EQ(numbers, (std::vector<int32_t>{2, 3, 10, 11, 6, 7, 9, 13, 12}));
  // Objects 10 and 11 have no /FT and take kind 1 from their parent; object 9 has none to inherit
  // and gets 7.
  EXPECT_EQ(kinds, (std::vector<int>{4, 1, 1, 1, 2, 3, 7, 5, 6}));
  EXPECT_EQ(form.fields[1]->name, u"t");
  EXPECT_TRUE(form.fields[1]->hasKids);
  EXPECT_EQ(form.fields[2]->parent, form.fields[1].get());
  EXPECT_TRUE(form.fields[5]->hasKids);
  TPDFField& push = *form.fields[4];
  EXPECT_EQ(push.left, 10);
  EXPECT_EQ(push.top, 50);
  EXPECT_EQ(push.width, 100);
  EXPECT_EQ(push.height, 30);
  // The search climbs /Parent, which leads back to object 12, and must still end with no result.
  EXPECT_EQ(form.fields[8]->InheritedEntry(doc.Dict(12), "Missing"), nullptr);

  // The form gets empty /CO and /DR, then a font and a default appearance.
  EXPECT_EQ(doc.Dict(1)->GetValue("CO")->ToText(), "[ ]");
  EXPECT_EQ(doc.Dict(1)->GetValue("DR")->ToText(), "<<\n>>\n");
  TPDFFont font(&doc.store, "Helv");
  font.SetupStandardFont("Helvetica", 5);
  EXPECT_EQ(form.AddFontResource(&font), 1);
  // A size of 0 in the default appearance lets the viewer choose the size; the font name is the
  // one given to the TPDFFont.
  EXPECT_EQ(PDFCast<TPDFString>(doc.Dict(1)->GetValue("DA"))->GetValue(), "/Helv 0 Tf 0 0 0 rg");
  EXPECT_EQ(font.dictionary->GetValue("Name")->ToText(), "/Helv");
  EXPECT_EQ(form.DR->GetValue("Font")->ToText(), "<<\n/Helv " + font.reference->ToText() + "\n>>\n");
}
