// The Type 2 charstring interpreter: widths, hints and masks, path operators, flex, subroutines with
// their biases, the accented endchar, arithmetic, and hostile charstrings.
#include <gtest/gtest.h>

#include <map>
#include <sstream>

#include "CFFTestSupport.h"
#include "pdf/render/fonts/VellixByteReader.h"
#include "pdf/render/fonts/VellixType1.h"

using namespace fonttest;

namespace {

using Lines = std::vector<std::string>;

// Builds the font file and loads it at once. The bytes are kept in a member so that they outlast
// the constructor, while the reader over them is a local.
struct Font {
  std::unique_ptr<TPDFType1Decoder> decoder = std::make_unique<TPDFType1Decoder>();
  std::string data;
  explicit Font(CFFBuilder b) {
    data = b.Build();
    TVellixByteReader reader(data);
    decoder->LoadCFF(reader);
  }
};

// Glyph 1 ("space" by charset 0) holds the charstring; glyph 2 ("exclam") and 3 ("quotedbl") may hold
// more.
Lines Decode(const std::string& charString, const std::vector<std::string>& local = {},
             const std::vector<std::string>& global = {}) {
  CFFBuilder b;
  // Glyph 0 is .notdef and stays empty, so the charstring under test sits at index 1, where
  // charset 0 puts "space".
  b.charStrings = {"", charString, "", ""};
  b.localSubrs = local;
  // When a test gives no global subroutines, one that just returns is put in, so the font still
  // has a global entry.
  b.globalSubrs = global.empty() ? std::vector<std::string>{T2("return")} : global;
  Font font(b);
  // Commands() holds what the last interpreted glyph left behind, so this call has to come first;
  // its own result is not needed.
  font.decoder->GetGlyphCommands("space");
  return font.decoder->Commands();
}

}  // namespace

// An operand more than the first stem or move operator needs is the glyph's width. In "100 0 0
// rmoveto" the 100 is taken as width and does not show in the commands, and the lone 5 before
// hstem leaves a stem line with no operands. Once the first operator has passed there is no width
// any more: "7 8 9 rmoveto" simply moves by the last two.
TEST(VellixType2Charstrings, WidthsHintsAndMasks) {
  // A mask has one bit per stem, rounded up to whole bytes. Six operands make three stems and one
  // byte, so #A0 reads as 1,0,1; ten and eight make nine stems and two bytes, so #FF #80 reads as
  // nine ones. A wrong count would run the leftover mask byte as charstring code.
  struct Case {
    std::string charString;
    Lines lines;
  } cases[] = {
      {T2("100 0 0 rmoveto"), {"hsbw(0,0)", "rmoveto(0,0)"}},
      {T2("0 0 rmoveto 7 8 9 rmoveto"), {"hsbw(0,0)", "rmoveto(0,0)", "rmoveto(8,9)"}},
      {T2("5 hstem 9 hmoveto"), {"hsbw(0,0)", "hstem()", "rmoveto(9,0)"}},
      {T2("300 9 hmoveto 300 7 vmoveto"), {"hsbw(0,0)", "rmoveto(9,0)", "rmoveto(0, 300)"}},
      {T2("1 2 3 4 5 6 hstemhm hintmask #A0 1 1 rmoveto"),
       {"hsbw(0,0)", "hstem(1,2,3,4,5,6)", "hintmask(1,0,1)", "rmoveto(1,1)"}},
      {T2("1 2 3 4 5 6 7 8 9 10 hstem 1 2 3 4 5 6 7 8 vstem hintmask #FF #80 1 1 rmoveto"),
       {"hsbw(0,0)", "hstem(1,2,3,4,5,6,7,8,9,10)", "vstem(1,2,3,4,5,6,7,8)", "hintmask(1,1,1,1,1,1,1,1,1)",
        "rmoveto(1,1)"}},
      // The stems of a hint mask's implicit vstem count.
      {T2("1 2 hstem 3 4 hintmask #C0 cntrmask #40 hintmask #00 2 2 rmoveto"),
       {"hsbw(0,0)", "hstem(1,2)", "vstem(3,4)", "hintmask(1,1)", "cntrmask(0,1)", "hintmask(0,0)", "rmoveto(2,2)"}},
      // No stems: a hint mask still takes one byte, a counter mask none.
      {T2("cntrmask hintmask #FF 3 3 rmoveto"), {"hsbw(0,0)", "cntrmask()", "hintmask()", "rmoveto(3,3)"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Decode(c.charString), c.lines);
}

// The short tag after some commands, such as vv or vh2, names the branch that produced it, so the
// comparison checks the path taken as well as the numbers. Thirteen operands of vhcurveto split as
// 4, 4 and 5: the curves alternate their starting direction, and the extra operand completes the
// last end point.
TEST(VellixType2Charstrings, PathOperatorsBecomeRelativeCommands) {
  // The shortened flex forms are filled up to six full vectors plus a depth of 50, and the missing
  // last coordinate brings the curve back to its start. For hflex1 that is -(2 + 4 + 8) = -14. For
  // flex1 the larger total decides what the last operand means: with 50 across and 5 up, 7 is the
  // x step and y is -5; with the totals swapped, x is -5 and y is 7.
  struct Case {
    std::string charString;
    Lines lines;
  } cases[] = {
      {T2("0 0 rmoveto 1 2 3 4 rlineto"), {"rlineto(1,2)", "rlineto(3,4)"}},
      {T2("0 0 rmoveto 1 2 3 hlineto"), {"rlineto(1,0)", "rlineto(0,2)", "rlineto(3,0)"}},
      {T2("0 0 rmoveto 1 2 vlineto"), {"rlineto(0,1)", "rlineto(2,0)"}},
      {T2("0 0 rmoveto 1 2 3 4 5 6 7 rrcurveto 8 rlineto"), {"rrcurveto(1,2,3,4,5,6) rr", "rlineto(7,8)"}},
      {T2("0 0 rmoveto 1 2 3 4 5 6 7 8 rcurveline"), {"rrcurveto(1,2,3,4,5,6)", "rlineto(7,8) cl"}},
      {T2("0 0 rmoveto 1 2 3 4 5 6 7 8 rlinecurve"), {"rlineto(1,2)", "rrcurveto(3,4,5,6,7,8) lc"}},
      {T2("0 0 rmoveto 9 1 2 3 4 5 6 7 8 vvcurveto"), {"rrcurveto(9,1,2,3,0,4) vv", "rrcurveto(0,5,6,7,0,8) vv"}},
      {T2("0 0 rmoveto 9 1 2 3 4 hhcurveto"), {"rrcurveto(1,9,2,3,4,0) hh"}},
      {T2("0 0 rmoveto 1 2 3 4 5 vhcurveto"), {"rrcurveto(0,1,2,3,4,5) vh1"}},
      {T2("0 0 rmoveto 1 2 3 4 5 6 7 8 9 10 11 12 13 vhcurveto"),
       {"rrcurveto(0,1,2,3,4,0) vh1", "rrcurveto(5,0,6,7,0,8) vh2", "rrcurveto(0,9,10,11,12,13) vh3"}},
      {T2("0 0 rmoveto 1 2 3 4 5 6 7 8 9 hvcurveto"), {"rrcurveto(1,0,2,3,0,4) hv4", "rrcurveto(0,5,6,7,8,9) hv5"}},
      {T2("0 0 rmoveto 1 2 3 4 5 6 vhcurveto"), {}},  // a count of neither form
      {T2("0 0 rmoveto 1 2 3 4 5 6 7 hflex"), {"t2flex(1,0,2,3,4,0,5,0,6,-3,7,0,50)"}},
      {T2("0 0 rmoveto 1 2 3 4 5 6 7 8 9 10 11 12 13 flex"), {"t2flex(1,2,3,4,5,6,7,8,9,10,11,12,13)"}},
      {T2("0 0 rmoveto 1 2 3 4 5 6 7 8 9 hflex1"), {"t2flex(1,2,3,4,5,0,6,0,7,8,9,-14,50)"}},
      {T2("0 0 rmoveto 10 1 10 1 10 1 10 1 10 1 7 flex1"), {"t2flex(10,1,10,1,10,1,10,1,10,1,7,-5,50)"}},
      {T2("0 0 rmoveto 1 10 1 10 1 10 1 10 1 10 7 flex1"), {"t2flex(1,10,1,10,1,10,1,10,1,10,-5,7,50)"}},
      {T2("0 0 rmoveto unknown13"), {"Unknown: 13"}},
      {T2("0 0 rmoveto #FF #00 #01 #80 #00 0 rlineto"), {"rlineto(1.500000,0)"}},
      {T2("0 0 rmoveto #FF #FF #FF #80 #00 0 rlineto"), {"rlineto(-0.500000,0)"}},
  };
  for (const Case& c : cases) {
    // Each charstring opens with "0 0 rmoveto", which settles the width question and gives these
    // two lines; the table lists just what follows them.
    Lines expected{"hsbw(0,0)", "rmoveto(0,0)"};
    expected.insert(expected.end(), c.lines.begin(), c.lines.end());
    EXPECT_EQ(Decode(c.charString), expected);
  }
}

TEST(VellixType2Charstrings, ArithmeticAndStorage) {
  // Operations without a proper result have a fixed outcome: a negative index copies the top
  // operand, division by 0 and the root of -1 give 0, and a get from slot 33 pushes nothing. For
  // roll, a step of 1 brings the top operand to the bottom, so 1 2 3 becomes 3 1 2, and -1 undoes
  // that direction.
  struct Case {
    std::string ops;
    std::string line;  // the operands left, as an hstem line writes them
  } cases[] = {
      {"1 2 3 1 index", "1,2,3,2"},
      {"1 2 3 0 index", "1,2,3,3"},
      {"1 2 3 -1 index", "1,2,3,3"},
      {"1 2 3 3 1 roll", "3,1,2"},
      {"1 2 3 3 -1 roll", "2,3,1"},
      {"1 2 3 0 1 roll", "1,2,3"},
      {"7 2 div 7 0 div", "3.5,0"},
      {"5 3 sub 5 3 add", "2,8"},
      {"-4 abs 4 neg 3 4 mul", "4,-4,12"},
      {"1 0 and 1 0 or 0 not", "0,1,1"},
      {"2 2 eq 2 3 eq", "1,0"},
      {"16 sqrt -1 sqrt", "4,0"},
      {"1 2 exch 3 dup", "2,1,3,3"},
      {"1 2 drop", "1"},
      {"7 3 put 3 get 3 get 33 get", "7,7"},
      {"10 20 1 2 ifelse 10 20 2 1 ifelse", "10,20"},
  };
  // The leading hmoveto uses up the chance for a width; without it, hstem would take the first of
  // an odd number of operands as one. It also adds the second line, so the stem line is at index
  // 2.
  for (const Case& c : cases)
    EXPECT_EQ(Decode(T2("0 hmoveto " + c.ops + " hstem"))[2], "hstem(" + c.line + ")") << c.ops;
}

// Up to 1239 subroutines the bias is 107, so -107 calls entry 0 and -106 entry 1. Global entry 1
// goes on to call local entry 1, which gives the 2,2 line. The operands 5 and -108 come to the
// entries 112 and -1, outside the list, and draw nothing. Entries without a return end with their
// data.
TEST(VellixType2Charstrings, SubroutinesUseTheirBiases) {
  std::vector<std::string> local{T2("1 1 rlineto return"), T2("2 2 rlineto")};
  std::vector<std::string> global{T2("3 3 rlineto"), T2("-106 callsubr")};
  EXPECT_EQ(
      Decode(T2("0 0 rmoveto -107 callsubr -106 callgsubr -107 callgsubr 5 callsubr -108 callsubr"), local, global),
      (Lines{"hsbw(0,0)", "rmoveto(0,0)", "rlineto(1,1)", "rlineto(2,2)", "rlineto(3,3)"}));
  // 1240 subroutines take the bias 1131, 33900 the bias 32768.
  std::vector<std::string> many(1240, T2("return"));
  // Operand 0 lands exactly on the bias. The other entries just return, so a wrong bias would
  // leave the opening rmoveto as the last line.
  many[1131] = T2("4 4 rlineto");
  EXPECT_EQ(Decode(T2("0 0 rmoveto 0 callsubr"), many).back(), "rlineto(4,4)");
  many.assign(33900, T2("return"));
  many[32768] = T2("5 5 rlineto");
  EXPECT_EQ(Decode(T2("0 0 rmoveto 0 callsubr"), many).back(), "rlineto(5,5)");
  // A hint mask in a subroutine covers the stems of the whole glyph.
  EXPECT_EQ(Decode(T2("1 2 3 4 5 6 7 8 9 10 hstem 1 2 3 4 5 6 7 8 vstem -107 callsubr 1 1 rmoveto"),
                   {T2("hintmask #FF #80 return")})
                .back(),
            "rmoveto(1,1)");
}

TEST(VellixType2Charstrings, EndcharWithFourOperandsDrawsAnAccentedGlyph) {
  CFFBuilder b;
  // The leading zero byte selects the plain list format. It leaves out .notdef, so the three
  // identifiers name glyphs 1 to 3, in step with the charstrings below.
  std::string charset(1, '\0');
  for (uint32_t sid : {34u, 125u, 171u}) U16(charset, sid);  // A, acute, Aacute
  b.charset = charset;
  // In the last charstring 500 is the width, 100 and 200 place the accent, and 65 and 194 are the
  // standard codes of A and acute. The commands come out as base, seac with the offset, then
  // accent; the three endchar lines belong to the base, the accent and the composite itself.
  b.charStrings = {"", T2("500 0 0 rmoveto 10 0 rlineto endchar"), T2("5 5 rmoveto 1 0 rlineto endchar"),
                   T2("500 100 200 65 194 endchar")};
  Font font(b);
  font.decoder->GetGlyphCommands("Aacute");
  EXPECT_EQ(font.decoder->Commands(), (Lines{"hsbw(0,0)", "rmoveto(0,0)", "rlineto(10,0)", "endchar", "seac(0,100,200)",
                                             "rmoveto(5,5)", "rlineto(1,0)", "endchar", "endchar"}));
}

TEST(VellixType2Charstrings, HostileCharstringsEndCleanly) {
  // Subroutines calling themselves, twice each, end at the depth cap.
  EXPECT_EQ(Decode(T2("-107 callsubr endchar"), {T2("-107 callsubr -107 callsubr")}), (Lines{"hsbw(0,0)", "endchar"}));
  // The same for global subroutines. Two calls per level double the work with each level, so the
  // cap also bounds the running time. The endchar after the call must still be reached.
  EXPECT_EQ(Decode(T2("-107 callgsubr endchar"), {}, {T2("-107 callgsubr -107 callgsubr")}),
            (Lines{"hsbw(0,0)", "endchar"}));
  // Operands beyond the limit: no outline.
  std::string many;
  // Forty-eight operands are the most a charstring may hold. One more discards the whole glyph,
  // even the opening hsbw line, whereas exactly 48 still draw.
  for (int k = 0; k < 49; ++k) many += "1 ";
  EXPECT_TRUE(Decode(T2(many + "rlineto endchar")).empty());
  std::string limit;
  for (int k = 0; k < 48; ++k) limit += "1 ";
  EXPECT_FALSE(Decode(T2(limit + "rlineto endchar")).empty());
  // Operands pushed by dup count towards the limit just like written numbers.
  EXPECT_TRUE(Decode(T2("1 dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup "
                        "dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup dup "
                        "dup dup dup endchar"))
                  .empty());
  // An accented glyph whose base is itself.
  CFFBuilder b;
  std::string charset(1, '\0');
  for (uint32_t sid : {34u, 125u, 171u}) U16(charset, sid);
  b.charset = charset;
  // Glyph 1 is A and names code 65, itself, as both base and accent. Interpreting it has to come
  // to an end and still leave commands.
  b.charStrings = {"", T2("0 0 0 65 65 endchar"), T2("1 1 rmoveto endchar"), T2("0 0 65 194 endchar")};
  Font font(b);
  font.decoder->GetGlyphCommands("A");
  EXPECT_FALSE(font.decoder->Commands().empty());
  // Every cut of a charstring: numbers and masks cut short are dropped or read as far as they go.
  const std::string whole =
      T2("100 1 2 hstem 3 4 hintmask #C0 0 0 rmoveto #FF #00 #01 #80 #00 1000 rlineto 1 2 3 4 5 6 7 8 9 10 11 12 13 "
         "flex 7 2 div 1 index -107 callsubr endchar");
  // The loop includes cut 0 and the full length. Nothing is compared, since the point is that each
  // prefix returns; the one local subroutine gives the final call a target.
  for (size_t cut = 0; cut <= whole.size(); ++cut) Decode(whole.substr(0, cut), {T2("1 1 rlineto")});
}
