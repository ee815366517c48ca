// The content lexer: every token kind, the positions it reports and content that ends early.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf/render/content/ContentLexer.h"

namespace {

std::string KindLetter(TContentTokenKind kind) {
  switch (kind) {
    case TContentTokenKind::Number:
      return "n";
    case TContentTokenKind::Name:
      return "/";
    case TContentTokenKind::LiteralString:
      return "(";
    case TContentTokenKind::HexString:
      return "<";
    case TContentTokenKind::ArrayOpen:
      return "[";
    case TContentTokenKind::ArrayClose:
      return "]";
    case TContentTokenKind::Dictionary:
      return "d";
    case TContentTokenKind::Keyword:
      return "k";
    case TContentTokenKind::End:
      break;
  }
  return "?";
}

// Each token as kind letter, a colon and its text.
std::vector<std::string> Lex(const std::string& text) {
  TContentLexer lexer(text);
  std::vector<std::string> got;
  for (TContentToken t = lexer.Next(); !t.IsEnd(); t = lexer.Next())
    got.push_back(KindLetter(t.kind) + ":" + std::string(t.text));
  return got;
}

TEST(ContentLexer, TypesEveryTokenAsItIsWritten) {
  const struct {
    std::string text;
    std::vector<std::string> tokens;
  } cases[] = {
      {"(a(b)c) Tj", {"(:(a(b)c)", "k:Tj"}},
      {"(a\\)b)'", {"(:(a\\)b)", "k:'"}},
      {"/F1 12 Tf[1 -2.5]0 d", {"/:/F1", "n:12", "k:Tf", "[:[", "n:1", "n:-2.5", "]:]", "n:0", "k:d"}},
      {"]TJ/F2 9 Tf", {"]:]", "k:TJ", "/:/F2", "n:9", "k:Tf"}},
      // A dictionary is one token, whatever it holds: strings with ">>", nested dictionaries, hex.
      {"/P <</MCID 0 /T (a>>b) /S <</X <41>>>>>BDC", {"/:/P", "d:<</MCID 0 /T (a>>b) /S <</X <41>>>>>", "k:BDC"}},
      {"<48656C6C6F> <>", {"<:<48656C6C6F>", "<:<>"}},
      {"1 2% a comment (3 4\r5 6%x", {"n:1", "n:2", "n:5", "n:6"}},
      {"  q\n", {"k:q"}},
      {"(unclosed", {"(:(unclosed"}},
      {"<</A 1", {"d:<</A 1"}},
      {"Tj%c\nTJ", {"k:Tj", "k:TJ"}},
      {"true null +5 1.2.3 -", {"k:true", "k:null", "k:+5", "k:1.2.3", "n:-"}},
      {") > >> { }", {"k:)", "k:>", "k:>>", "k:{", "k:}"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Lex(c.text), c.tokens) << c.text;
}

TEST(ContentLexer, NumbersCarryTheirValue) {
  TContentLexer lexer("12 -3.25 .5 4. /N (7)");
  const double expected[] = {12, -3.25, 0.5, 4};
  for (double value : expected) {
    const TContentToken t = lexer.Next();
    ASSERT_EQ(t.kind, TContentTokenKind::Number) << t.text;
    EXPECT_DOUBLE_EQ(t.number, value);
  }
  EXPECT_EQ(lexer.Next().number, 0);  // a name is no number
  EXPECT_EQ(lexer.Next().number, 0);  // nor a string
  EXPECT_TRUE(lexer.Next().IsEnd());
}

TEST(ContentLexer, OffsetsAndSeeking) {
  const std::string text = "BI /W 1 ID xyz EI Q";
  TContentLexer lexer(text);
  EXPECT_TRUE(lexer.Next().IsKeyword("BI"));
  EXPECT_EQ(lexer.Offset(), 2u);
  lexer.SeekOffset(text.find("EI"));
  EXPECT_TRUE(lexer.Next().IsKeyword("EI"));
  EXPECT_TRUE(lexer.Next().IsKeyword("Q"));
  lexer.SeekOffset(1000);
  EXPECT_TRUE(lexer.Next().IsEnd());
  // Nesting past the limit never reads outside the text.
  std::string deep;
  for (int i = 0; i < 200; ++i) deep += "<<";
  TContentLexer deepLexer(deep);
  size_t count = 0;
  for (TContentToken t = deepLexer.Next(); !t.IsEnd() && count < 1000; t = deepLexer.Next()) ++count;
  EXPECT_LT(count, 1000u);
}

}  // namespace
