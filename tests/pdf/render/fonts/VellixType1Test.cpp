// Type 1 font programs: the split of a FontFile stream, the eexec decryption, the cleartext dictionary
// and its encoding, the Subrs and CharStrings of the private part. The URW base-35 programs are judged
// by their own AFM files.
#include "pdf/render/fonts/VellixType1.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "FontTestSupport.h"
#include "Type1TestSupport.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "test_env.h"

namespace {

// The inverse of the format's decryption, with `skip` leading bytes of zeros.
std::string Encrypt(uint16_t key, std::string_view plain, size_t skip) {
  // Each cipher byte is fed back into the key, so the leading zero bytes are not filler to strip
  // here: they move the key on, and the decryption must drop the same number. With key 55665 the
  // first byte XORed in is 55665 >> 8 = 217, so a first zero is stored as 0xD9.
  std::string out;
  uint16_t r = key;
  const std::string data = std::string(skip, '\0') + std::string(plain);
  for (unsigned char p : data) {
    const unsigned char c = p ^ static_cast<unsigned char>(r >> 8);
    // The next key comes from the cipher byte, not the plain one, because the cipher byte is what
    // a decoder has at hand. The u suffixes keep the product unsigned, so it wraps with defined
    // behaviour, and the cast keeps the low 16 bits.
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    out.push_back(static_cast<char>(c));
  }
  return out;
}

// The three parts in stream order. Their true sizes are the default lengths of FontFile, which
// lets a test declare a wrong length without touching the bytes.
struct Program {
  std::string cleartext;
  std::string encrypted;
  std::string trailing;
};

// A FontFile stream of the three parts with the declared lengths (-1: the actual length).
TPDFStream* FontFile(TPDFStructure& store, const Program& p, int64_t length1 = -1, int64_t length2 = -1,
                     int64_t length3 = -1) {
  // A negative argument stands for the true size, so 0 remains usable as a declared length. The
  // stream holds all three parts whatever the dictionary says; a lying length changes the
  // dictionary alone.
  TPDFDictionary* dict = store.NewDictionary();
  dict->SetValue("Length1", store.NewNumeric(static_cast<double>(length1 < 0 ? p.cleartext.size() : length1)));
  dict->SetValue("Length2", store.NewNumeric(static_cast<double>(length2 < 0 ? p.encrypted.size() : length2)));
  dict->SetValue("Length3", store.NewNumeric(static_cast<double>(length3 < 0 ? p.trailing.size() : length3)));
  return store.NewStreamOf(p.cleartext + p.encrypted + p.trailing, dict);
}

// A charstring line of the private part: "/name len RD <bytes> ND".
std::string Entry(const std::string& prefix, const std::string& bytes, const std::string& rd = "RD",
                  const std::string& nd = "ND") {
  // The length counts the raw bytes between the single space after the read token and the single
  // space before the closing one, so Entry("/A", "xyz") gives "/A 3 RD xyz ND". An extra space
  // would shift the data by one byte.
  return prefix + " " + std::to_string(bytes.size()) + " " + rd + " " + bytes + " " + nd + "\n";
}

// The three procedures are defined in the text itself, because the decoder reports the names it
// met through RDName, NDName and NPName. The dictionary is left open for the Subrs and CharStrings
// that the tests append.
const char* kPrivateHead =
    "dup /Private 8 dict dup begin\n"
    "/RD {string currentfile exch readstring pop} executeonly def\n"
    "/ND {noaccess def} executeonly def\n"
    "/NP {noaccess put} executeonly def\n";

// The private text is encrypted as raw binary with the eexec key 55665 and four leading bytes. The
// trailer comes to 77 bytes: 64 zeros, then cleartomark between two newlines.
Program Simple(const std::string& cleartext, const std::string& privatePart) {
  return {cleartext, Encrypt(55665, privatePart, 4), std::string(64, '0') + "\ncleartomark\n"};
}

// Members are destroyed in reverse order, so the store, which owns the stream given to the
// decoder, is still alive while the decoder is torn down. Keep it declared first.
struct Loaded {
  TPDFStructure store;
  TPDFType1Decoder decoder;
  bool split = false;
  bool dictionary = false;
};

// Runs the three steps in the order split, cleartext, private, and does not stop when one fails.
// Damaged programs therefore still reach the later parsers, and each test decides which of the two
// recorded results it demands.
std::unique_ptr<Loaded> Load(const Program& p) {
  auto l = std::make_unique<Loaded>();
  l->split = l->decoder.LoadType1Stream(FontFile(l->store, p));
  l->dictionary = l->decoder.ParseCleartext();
  l->decoder.ParsePrivate();
  return l;
}

// The text stops right after the newline behind eexec, so its size is the correct Length1 and the
// encrypted bytes follow at once. FontBBox is written in braces and FontMatrix in brackets, and
// the tests expect both to be read as arrays.
const std::string kCleartext =
    "%!PS-AdobeFont-1.0: Test 1.0\n10 dict begin\n/FontName /Test def\n/FontType 1 def\n"
    "/FontMatrix [0.001 0 0 0.001 0 0] readonly def\n/FontBBox {-10 -20 900 800} readonly def\n"
    "/Encoding StandardEncoding def\ncurrentdict end\ncurrentfile eexec\n";

}  // namespace

TEST(VellixType1, DecryptionUndoesTheFormatsEncryptionAndSkipsPastEexec) {
  const std::string secret = "dup /Private";
  EXPECT_EQ(TPDFType1Decoder::Type1Decrypt(55665, 4, Encrypt(55665, secret, 4)), secret);
  // The input may still begin with cleartext up to eexec; the result must be the same as for the
  // bare encrypted bytes above.
  EXPECT_EQ(TPDFType1Decoder::Type1Decrypt(55665, 4, "currentfile eexec\n" + Encrypt(55665, secret, 4)), secret);
  EXPECT_EQ(TPDFType1Decoder::Type1Decrypt(4330, 0, Encrypt(4330, "abc", 0)), "abc");
  // Three bytes are fewer than the ten to be dropped, so the result is empty instead of a length
  // that wraps below zero.
  EXPECT_EQ(TPDFType1Decoder::Type1Decrypt(4330, 10, "abc"), "");
}

TEST(VellixType1, SplitsAFontFileByItsDeclaredLengths) {
  const Program p = Simple(kCleartext, kPrivateHead);
  // A length of -1 means the true size. The last two fields are the sizes expected after the
  // split, and they are checked for failing cases too: a failed split still keeps the parts it
  // could cut. With Length2 at 1 << 30 the encrypted part runs to the end of the data and so takes
  // in the 77 bytes of the trailer.
  struct Case {
    int64_t l1, l2, l3;
    bool expected;
    size_t clear, encrypted;
  } cases[] = {
      {-1, -1, -1, true, p.cleartext.size(), p.encrypted.size()},
      {-1, 0, -1, false, p.cleartext.size(), 0},  // no encrypted part
      {0, -1, -1, false, 0, p.encrypted.size()},
      {-1, -1, 100000, false, p.cleartext.size(), p.encrypted.size()},  // a short stream
      {-1, 1 << 30, -1, false, p.cleartext.size(), p.encrypted.size() + p.trailing.size()},
  };
  for (const Case& c : cases) {
    TPDFStructure store;
    TPDFType1Decoder decoder;
    EXPECT_EQ(decoder.LoadType1Stream(FontFile(store, p, c.l1, c.l2, c.l3)), c.expected) << c.l1 << " " << c.l2;
    EXPECT_EQ(decoder.CleartextPart().size(), c.clear);
    EXPECT_EQ(decoder.EncryptedPart().size(), c.encrypted);
  }
  // Length2 0: parsing the private part then finds no glyphs.
  TPDFStructure store;
  TPDFType1Decoder decoder;
  // This program does contain a glyph /A, so an empty glyph list proves that a Length2 of 0 is
  // honoured and the private part is not picked up from elsewhere in the stream.
  decoder.LoadType1Stream(FontFile(store,
                                   Simple(kCleartext, std::string(kPrivateHead) +
                                                          "2 index /CharStrings 1 dict "
                                                          "dup begin\n" +
                                                          Entry("/A", "xyz") + "end\n"),
                                   -1, 0));
  decoder.ParsePrivate();
  EXPECT_TRUE(decoder.GlyphNames().empty());
}

TEST(VellixType1, CleartextBecomesTheFontDictionaryAndItsEncoding) {
  // In the array case the loop leaves code 66 at .notdef, yet B is expected there: the names given
  // by dup ... put are laid over the standard ones. The third case puts nested procedures ahead of
  // the font dictionary, and a string with balanced and escaped parentheses inside it, none of
  // which may upset the search for the entries.
  struct Case {
    const char* what;
    std::string cleartext;
    std::map<int, std::string> names;  // expected encoding names
  } cases[] = {
      {"standard", kCleartext, {{65, "A"}, {32, "space"}, {0, ".notdef"}, {128, ".notdef"}, {225, "AE"}, {241, "ae"}}},
      {"array filled in a loop, then /A at 65 and /Euro at 32",
       "10 dict begin\n/FontName /T def\n/Encoding 256 array\n0 1 255 {1 index exch /.notdef put} for\n"
       "dup 65 /A put\ndup 32 /Euro put\nreadonly def\n/FontBBox {0 0 500 500} readonly def\ncurrentdict end\n"
       "currentfile eexec\n",
       {{65, "A"}, {32, "Euro"}, {66, "B"}, {0, ".notdef"}}},
      {"FontDirectory test first",
       "FontDirectory /T known {/T findfont dup /UniqueID known {dup /UniqueID get 4000000 eq exch "
       "/FontType get 1 eq and} {pop false} ifelse {save true} {false} ifelse} {false} ifelse\n"
       "12 dict begin\n/FontInfo 2 dict dup begin\n/Notice (Made (for) a test\\)) readonly def\nend readonly def\n"
       "/FontName /T def\n/FontBBox {1 2 3 4} readonly def\n/Encoding StandardEncoding def\ncurrentdict end\n"
       "currentfile eexec\n",
       {{65, "A"}}},
  };
  for (const Case& c : cases) {
    auto l = Load(Simple(c.cleartext, kPrivateHead));
    ASSERT_TRUE(l->dictionary) << c.what;
    TPDFDictionary* font = l->decoder.FontDictionary();
    auto* name = PDFCast<TPDFName>(font->GetValue("FontName"));
    ASSERT_NE(name, nullptr) << c.what << ": " << font->ToText();
    // The label doubles as a switch: "standard" is the one label starting with s, and its
    // cleartext names the font Test while the others say T. Renaming a case can break this check.
    EXPECT_EQ(name->GetValue(), c.what[0] == 's' ? "Test" : "T");
    ASSERT_NE(l->decoder.FontBBox(), nullptr) << c.what;
    EXPECT_EQ(l->decoder.FontBBox()->GetCount(), 4);
    TPDFCharsetNames encoding;
    l->decoder.GetEncoding(encoding);
    for (const auto& [code, glyph] : c.names) EXPECT_EQ(encoding[static_cast<size_t>(code)], glyph) << c.what << code;
  }
  auto l = Load(Simple(kCleartext, kPrivateHead));
  auto* info = l->decoder.FontDictionary();
  EXPECT_EQ(PDFCast<TPDFArray>(info->GetValue("FontMatrix"))->GetCount(), 6);
}

TEST(VellixType1, SubrsArePlacedByTheirNumbersAndCharStringsKeptInFileOrder) {
  // The names of the read, define and put procedures vary from font to font, so each case defines
  // its own set and expects the decoder to learn it from the definitions. The last case adds a
  // lenIV of -1 to the usual names.
  struct Case {
    const char* what;
    std::string head, rd, nd, np;
    int lenIV;
  } cases[] = {
      {"RD ND NP", kPrivateHead, "RD", "ND", "NP", 4},
      {"-| |- |",
       "dup /Private 8 dict dup begin\n/-| {string currentfile exch readstring pop} executeonly def\n"
       "/|- {noaccess def} executeonly def\n/| {noaccess put} executeonly def\n",
       "-|", "|-", "|", 4},
      {"lenIV -1", std::string(kPrivateHead) + "/lenIV -1 def\n", "RD", "ND", "NP", -1},
  };
  for (const Case& c : cases) {
    // Bytes that look like tokens must not end the data early.
    const std::string s0 = "s0 ) ND", s2 = "s2 { RD", s1 = "s1";
    std::string privatePart = c.head + "/Subrs 3 array\n";
    // Written in the order 0, 2, 1 but expected back as s0, s1, s2: the number after dup decides
    // the slot, not the position in the file.
    privatePart += Entry("dup 0", s0, c.rd, c.np) + Entry("dup 2", s2, c.rd, c.np) + Entry("dup 1", s1, c.rd, c.np);
    privatePart += c.nd + "\n2 index /CharStrings 3 dict dup begin\n";
    // Glyphs, unlike Subrs, keep the order in which they are written. The .notdef entry has length
    // 0 and must still be listed, with an empty charstring.
    privatePart +=
        Entry("/B", "bee", c.rd, c.nd) + Entry("/A", "a ) }", c.rd, c.nd) + Entry("/.notdef", "", c.rd, c.nd);
    privatePart += "end\nend\nmark currentfile closefile\n";
    auto l = Load(Simple(kCleartext, privatePart));
    const TPDFType1Decoder& d = l->decoder;
    EXPECT_EQ(d.LenIV(), c.lenIV) << c.what;
    EXPECT_EQ(d.RDName(), c.rd) << c.what;
    EXPECT_EQ(d.NDName(), c.nd) << c.what;
    EXPECT_EQ(d.NPName(), c.np) << c.what;
    // The texts were stored without charstring encryption and come back unchanged even where lenIV
    // is 4, so LocalSubrs and CharStrings hand out the bytes as stored. Decrypting is left to
    // GetSubr and DecryptCharString.
    EXPECT_EQ(d.LocalSubrs(), (std::vector<std::string>{s0, s1, s2})) << c.what;
    EXPECT_EQ(d.GlyphNames(), (std::vector<std::string>{"B", "A", ".notdef"})) << c.what;
    EXPECT_EQ(d.CharStrings(), (std::vector<std::string>{"bee", "a ) }", ""})) << c.what;
  }
}

TEST(VellixType1, CharStringsAndSubrsDecryptUnlessLenIVIsMinusOne) {
  const std::string plain = "\x8b\x8b\x0d";
  // The three cases are the default, encryption without leading bytes, and no encryption at all.
  // For 4 the private part gets no lenIV entry, so that round checks the default.
  for (int lenIV : {4, 0, -1}) {
    std::string privatePart = kPrivateHead;
    if (lenIV != 4) privatePart += "/lenIV " + std::to_string(lenIV) + " def\n";
    // With lenIV 4 the three plain bytes are stored as seven, with 0 as three that are still
    // encrypted, and with -1 as they stand.
    const std::string stored = lenIV < 0 ? plain : Encrypt(4330, plain, static_cast<size_t>(lenIV));
    privatePart += "/Subrs 1 array\n" + Entry("dup 0", stored, "RD", "NP") + "ND\n";
    privatePart += "2 index /CharStrings 1 dict dup begin\n" + Entry("/A", stored) + "end\n";
    auto l = Load(Simple(kCleartext, privatePart));
    TPDFType1Decoder& d = l->decoder;
    // GetSubr returns decrypted bytes. With a single subroutine, 1 is just past the end and -1
    // just before the start, and both must give an empty string.
    EXPECT_EQ(d.GetSubr(0), plain) << lenIV;
    EXPECT_EQ(d.GetSubr(1), "") << lenIV;
    EXPECT_EQ(d.GetSubr(-1), "") << lenIV;
    // GetCharString returns the stored form, so the caller has to pass it through
    // DecryptCharString, unlike the result of GetSubr.
    EXPECT_EQ(d.DecryptCharString(d.GetCharString("A")), plain) << lenIV;
    EXPECT_EQ(d.GetCharString("a"), "");  // names are case-sensitive
    EXPECT_EQ(d.CurrentFD(), -1);
  }
}

TEST(VellixType1, UrwProgramsGiveTheEncodingAndGlyphsOfTheirMetrics) {
  int fonts = 0;
  for (const auto& entry : std::filesystem::directory_iterator(fonttest::kUrwAfmDir)) {
    if (entry.path().extension() != ".t1") continue;
    // Counted so that an empty or incomplete font directory fails at the end instead of passing
    // with nothing compared.
    ++fonts;
    const fonttest::Type1Parts parts = fonttest::SplitType1File(testenv::ReadFile(entry.path()));
    const Program p{parts.cleartext, parts.encrypted, parts.trailing};
    auto l = Load(p);
    EXPECT_TRUE(l->split);
    ASSERT_TRUE(l->dictionary) << entry.path();
    // The AFM: code and name of every glyph.
    std::map<int, std::string> codes;
    std::set<std::string> afmNames;
    std::istringstream afm(testenv::ReadFile(std::filesystem::path(entry.path()).replace_extension(".afm")));
    for (std::string line; std::getline(afm, line);) {
      int code = 0;
      char name[128];
      // The width is matched by %*d, which is not counted, so a result of 2 means code and name
      // were both read; other AFM lines give less. The line "C 65 ; WX 667 ; N A ;" yields 65 and
      // A. The limit of 127 leaves room for the terminating null in name.
      if (std::sscanf(line.c_str(), "C %d ; WX %*d ; N %127s", &code, name) == 2) {
        afmNames.insert(name);
        // Glyphs outside the encoding have the code -1. They count as names of the font but must
        // not enter the code table.
        if (code >= 0) codes[code] = name;
      }
    }
    TPDFCharsetNames encoding;
    l->decoder.GetEncoding(encoding);
    for (int code = 0; code < 256; ++code) {
      const auto it = codes.find(code);
      EXPECT_EQ(encoding[static_cast<size_t>(code)], it == codes.end() ? ".notdef" : it->second)
          << entry.path().filename() << " code " << code;
    }
    // begin and end come from two calls, so GlyphNames has to return a reference to one container;
    // returning a copy would pair iterators of different vectors. The sets make the comparison
    // independent of file order.
    std::set<std::string> glyphs(l->decoder.GlyphNames().begin(), l->decoder.GlyphNames().end());
    // Dropped from both sides, so it does not matter whether the program or the AFM lists it.
    glyphs.erase(".notdef");
    afmNames.erase(".notdef");
    EXPECT_EQ(glyphs, afmNames) << entry.path().filename();
    EXPECT_FALSE(l->decoder.LocalSubrs().empty());
    EXPECT_EQ(l->decoder.LenIV(), 4);
  }
  EXPECT_EQ(fonts, 35);
}

TEST(VellixType1, TruncatedProgramsFailCleanly) {
  // A URW program and a fixture with accents, flex and hint replacement, cut anywhere; what loads is
  // also drawn, so the interpreter meets the cut charstrings.
  using fonttest::T1;
  // Aacute is built by seac from the standard codes 65 (A) and 194 (acute), so both glyphs are in
  // the fixture. B goes through the subroutines that use callothersubr.
  const std::string fixture = fonttest::Type1Program(
      {{"A", T1("50 600 hsbw 0 0 rmoveto 100 0 rlineto closepath endchar")},
       {"acute", T1("30 300 hsbw 5 5 rmoveto 10 0 rlineto endchar")},
       {"Aacute", T1("50 600 hsbw 30 200 300 65 194 seac")},
       {"B", T1("0 0 hsbw 1 callsubr 5 5 rmoveto 2 callsubr 50 0 0 0 callsubr 5 4 callsubr endchar")}},
      {T1("3 0 callothersubr pop pop setcurrentpoint return"), T1("0 1 callothersubr return"),
       T1("0 2 callothersubr return"), T1("return"), T1("1 3 callothersubr pop callsubr return")});
  const std::string nimbus =
      testenv::ReadFile(std::string(fonttest::kUrwAfmDir) + "NimbusSans-Regular.t1").substr(0, 40000);
  for (const std::string& whole : {fixture, nimbus}) {
    // Six covers the five letters of eexec and the one byte after it, so the encrypted part starts
    // at l1.
    const size_t l1 = whole.find("eexec") + 6;
    // A program under 2000 bytes is cut at each length. A longer one is cut every 37 bytes until
    // the position reaches 2000, at 2035, and every 1999 bytes after that, which keeps the run
    // short while still covering the header closely.
    for (size_t cut = 0; cut < whole.size(); cut += whole.size() < 2000 ? 1 : (cut < 2000 ? 37 : 1999)) {
      const std::string part = whole.substr(0, cut);
      const Program p{part.substr(0, std::min(l1, part.size())), part.size() > l1 ? part.substr(l1) : "", ""};
      auto l = Load(p);
      // No result is compared: the test passes if parsing, drawing and subroutine decryption all
      // come back from the cut data.
      for (const std::string& name : l->decoder.GlyphNames())
        l->decoder.DrawGlyph(nullptr, kIdentityMatrix, name, 0, 0);
      for (int32_t i = 0; i < static_cast<int32_t>(l->decoder.LocalSubrs().size()); ++i) l->decoder.GetSubr(i);
    }
  }
  // Declared lengths far beyond the data, and garbage of every byte value.
  std::string garbage;
  // A fixed formula instead of random numbers, so a failure repeats on each run.
  for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 131) ^ (i >> 3)));
  // The count 99999999999 does not fit in 32 bits and no bytes follow RD. The Length entries are
  // true here; the excess is in the text itself.
  for (const Program& p : {Program{garbage, garbage, garbage}, Program{"/Private /RD {readstring} /Subrs dup 0 "
                                                                       "99999999999 RD ",
                                                                       "", ""}}) {
    auto l = Load(p);
    (void)l;
  }
}
