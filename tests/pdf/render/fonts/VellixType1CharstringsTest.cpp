// The Type 1 charstring interpreter: numbers and operators as command lines, subroutines, flex, seac,
// the command cache, and hostile charstrings (self-calling subroutines, overflowing operands, cuts).
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "FontTestSupport.h"
#include "Type1TestSupport.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/fonts/VellixType1.h"
#include "test_env.h"

using fonttest::T1;

namespace {

// A Type 1 font with the given glyphs and Subrs, charstrings in the clear (lenIV -1).
struct Type1Font {
  TPDFStructure store;
  TPDFType1Decoder decoder;
  Type1Font(const std::vector<std::pair<std::string, std::string>>& glyphs, const std::vector<std::string>& subrs) {
    const fonttest::Type1Parts parts = fonttest::SplitType1File(fonttest::Type1Program(glyphs, subrs));
    TPDFDictionary* dict = store.NewDictionary();
    dict->SetValue("Length1", store.NewNumeric(static_cast<double>(parts.cleartext.size())));
    dict->SetValue("Length2", store.NewNumeric(static_cast<double>(parts.encrypted.size())));
    dict->SetValue("Length3", store.NewNumeric(static_cast<double>(parts.trailing.size())));
    decoder.LoadType1Stream(store.NewStreamOf(parts.cleartext + parts.encrypted + parts.trailing, dict));
    decoder.ParseCleartext();
    decoder.ParsePrivate();
  }
};

using Lines = std::vector<std::string>;

Lines Decode(const std::string& charString, const std::vector<std::string>& subrs = {},
             const std::vector<std::pair<std::string, std::string>>& more = {}) {
  auto glyphs = more;
  glyphs.emplace_back("g", charString);
  Type1Font font(glyphs, subrs);
  font.decoder.GetGlyphCommands("g");
  return font.decoder.Commands();
}

const char* kFlexStart = "0 1 callothersubr ";
std::string FlexPoint(int dx, int dy) {
  return std::to_string(dx) + " " + std::to_string(dy) + " rmoveto 0 2 callothersubr ";
}

}  // namespace

TEST(VellixType1Charstrings, OperatorsBecomeCommandLines) {
  std::string minus200 = "\xff\xff\xff\xff\x38";
  struct Case {
    std::string charString;
    Lines lines;
  } cases[] = {
      {T1("50 500 hsbw 0 0 rmoveto 100 0 rlineto closepath endchar"),
       {"hsbw(50,500)", "rmoveto(0,0)", "rlineto(100,0)", "closepath", "endchar"}},
      {minus200, {"-200"}},
      {T1("7 2 div 7 0 div -300 1000 div"), {"3.5", "0", "-0.3"}},
      {T1("10 hmoveto 20 vmoveto 5 hlineto 6 vlineto"),
       {"rmoveto(10,0)", "rmoveto(0,20)", "rlineto(5,0)", "rlineto(0,6)"}},
      {T1("1 2 3 4 5 6 rrcurveto 1 2 3 4 vhcurveto 1 2 3 4 hvcurveto"),
       {"rrcurveto(1,2,3,4,5,6) rr", "rrcurveto(0,1,2,3,4,0) vh", "rrcurveto(1,0,2,3,0,4) hv"}},
      {T1("1 2 hstem 3 4 vstem dotsection 1 2 3 4 5 6 vstem3"),  // vstem3 leaves its operands
       {"hstem(1,2)", "vstem(3,4)", "dotsection", "1", "2", "3", "4", "5", "6", "vstem3"}},
      {T1("1 2 3 4 sbw 8 9 setcurrentpoint"), {"sbw(1,2,3,4)", "setcurrentpoint(8,9)"}},
      {T1("rlineto"), {"rlineto(,)"}},             // operands from an empty list read as 0
      {T1("1 2 0 11 callsubr"), {"1", "2", "0"}},  // a missing subroutine runs nothing
      // Hint replacement: the subroutine number stays, othersubr 3 hands 3 to pop.
      {T1("7 1 3 callothersubr pop"), {"7", "3"}},
      {T1("pop"), {"0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.charString), c.lines);
  // 1131 and -1131 in two bytes, larger values in five.
  EXPECT_EQ(Decode(T1("1131 -1131 1132 -100000")), (Lines{"1131", "-1131", "1132", "-100000"}));
}

TEST(VellixType1Charstrings, SubroutinesRunWithTheSameState) {
  const std::vector<std::string> subrs{T1("100 0 rlineto return"), T1("0 callsubr 1 return"), T1("return")};
  EXPECT_EQ(Decode(T1("0 0 hsbw 1 callsubr 0 rlineto endchar"), subrs),
            (Lines{"hsbw(0,0)", "rlineto(100,0)", "rlineto(1,0)", "endchar"}));
}

TEST(VellixType1Charstrings, FlexNeedsSevenPoints) {
  std::string seven = kFlexStart, six = kFlexStart;
  for (int k = 0; k < 7; ++k) seven += FlexPoint(k, 10 * k);
  for (int k = 0; k < 6; ++k) six += FlexPoint(k, 10 * k);
  const std::string end = "50 300 400 3 0 callothersubr pop pop setcurrentpoint";
  EXPECT_EQ(Decode(T1(seven + end)), (Lines{"flex(0,0,1,10,2,20,3,30,4,40,5,50,6,60)", "setcurrentpoint(300,400)"}));
  EXPECT_EQ(Decode(T1(six + end)), (Lines{"setcurrentpoint(300,400)"}));
}

TEST(VellixType1Charstrings, SeacRunsTheBaseAndTheAccentOfStandardEncoding) {
  const std::vector<std::pair<std::string, std::string>> parts{
      {"A", T1("10 600 hsbw 0 0 rmoveto 100 0 rlineto closepath endchar")},
      {"acute", T1("30 300 hsbw 5 5 rmoveto 1 0 rlineto closepath endchar")}};
  EXPECT_EQ(Decode(T1("10 600 hsbw 30 200 300 65 194 seac"), {}, parts),
            (Lines{"hsbw(10,600)", "hsbw(10,600)", "rmoveto(0,0)", "rlineto(100,0)", "closepath", "endchar",
                   "seac(30,200,300)", "hsbw(30,300)", "rmoveto(5,5)", "rlineto(1,0)", "closepath", "endchar"}));
  // A base code without a StandardEncoding name (128) appends nothing.
  EXPECT_EQ(Decode(T1("10 600 hsbw 30 200 300 128 194 seac"), {}, parts), (Lines{"hsbw(10,600)"}));
}

TEST(VellixType1Charstrings, TheCacheAnswersASecondRequest) {
  Type1Font font({{"A", T1("1 2 hsbw endchar")}}, {});
  EXPECT_EQ(font.decoder.GetGlyphCommands("A"), 1);
  EXPECT_EQ(font.decoder.GetGlyphCommands("missing"), 0);
  EXPECT_TRUE(font.decoder.Commands().empty());
  EXPECT_EQ(font.decoder.GetGlyphCommands("A"), 1);
  EXPECT_EQ(font.decoder.Commands(), (Lines{"hsbw(1,2)", "endchar"}));
  EXPECT_EQ(font.decoder.GetGlyphCommands("missing"), 1);  // the empty list was cached
  EXPECT_TRUE(font.decoder.Commands().empty());
}

TEST(VellixType1Charstrings, HostileCharstringsEndCleanly) {
  // A subroutine that calls itself (twice, so that breadth multiplies too) ends at the depth cap.
  EXPECT_EQ(Decode(T1("0 callsubr endchar"), {T1("0 callsubr 0 callsubr")}), (Lines{"endchar"}));
  // ... and one that leaves an operand on every call overflows the operands instead.
  EXPECT_TRUE(Decode(T1("0 callsubr endchar"), {T1("1 0 callsubr 0 callsubr")}).empty());
  // Seac whose base is itself.
  EXPECT_FALSE(Decode(T1("0 0 0 65 65 seac endchar"), {}, {{"A", T1("0 0 0 65 65 seac")}}).empty());
  // Too many operands: no outline.
  std::string many;
  for (int k = 0; k < 300; ++k) many += "1 ";
  EXPECT_TRUE(Decode(T1(many + "endchar")).empty());
  // Every cut of a real charstring: numbers and escapes cut short are dropped.
  const std::string whole =
      T1("50 500 hsbw 1000 -1000 rmoveto 100000 0 rlineto 7 2 div 30 200 300 65 194 seac "
         "1 2 3 4 5 6 rrcurveto endchar");
  for (size_t cut = 0; cut <= whole.size(); ++cut) Decode(whole.substr(0, cut));
}
