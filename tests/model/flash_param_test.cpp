/*
 * Checks the XML text that carries calls between a Flash movie and its host. The merger takes a
 * function name, then typed arguments in order, and returns an invoke element; the parser takes
 * such an element apart into the name and a flat list of texts. The first test feeds the merger's
 * output to the parser, and the others cover a movie's own request, bad requests and an empty
 * name.
 */
#include <gtest/gtest.h>

#include "model/FlashParamMerger.h"
#include "model/FlashParamParser.h"
#include "platform/ui_services.h"

TEST(FlashParam, RequestsAreByteExact) {
  struct Case {
    const char* function;
    std::vector<std::pair<bool, std::string>> args;  // true: string, false: number
    const char* expected;
  };
  // Markup characters in a string are escaped but quotes are not, and a call without arguments
  // still gets an empty arguments element. The UTF-8 literals are split before "e" because a \x
  // escape would take in that hex digit too.
  const std::vector<Case> cases = {
      {"d_loadPDFPage",
       {{true, "A"}, {false, "3"}},
       "<invoke name=\"d_loadPDFPage\" returntype=\"xml\"><arguments><string>A</string><number>3</number>"
       "</arguments></invoke>"},
      {"d_selectElem", {}, "<invoke name=\"d_selectElem\" returntype=\"xml\"><arguments/></invoke>"},
      {"d_addImgElem",
       {{true, "<img src=\"a&b.jpg\" note='x'/>"}},
       "<invoke name=\"d_addImgElem\" returntype=\"xml\"><arguments>"
       "<string>&lt;img src=\"a&amp;b.jpg\" note='x'/&gt;</string></arguments></invoke>"},
      {"d_setTitle",
       {{true,
         "Gr\xC3\xBC\xC3\x9F"
         "e \xE6\x97\xA5\xE6\x9C\xAC"},
        {false, "-1.5"}},
       "<invoke name=\"d_setTitle\" returntype=\"xml\"><arguments><string>Gr\xC3\xBC\xC3\x9F"
       "e \xE6\x97\xA5\xE6\x9C\xAC</string><number>-1.5</number></arguments></invoke>"},
  };
  for (const Case& c : cases) {
    TFlashParamMerger merger(c.function);
    for (const auto& [isString, text] : c.args) {
      if (isString)
        merger.AddString(text);
      else
        merger.AddNumber(text);
    }
    EXPECT_EQ(merger.GetXML(), c.expected);

    // What we build reads back to the same name and texts.
    TFlashParamParser parser(merger.GetXML());
    EXPECT_EQ(parser.GetFunctionName(), c.function);
    // The loop below indexes Params, so the counts must agree first.
    ASSERT_EQ(parser.Params.size(), c.args.size());
    for (size_t i = 0; i < c.args.size(); ++i) EXPECT_EQ(parser.Params[i], c.args[i].second);
  }
}

TEST(FlashParam, ParsesAMoviesCallback) {
  // As the Flash Player sends it: no returntype, an element argument escaped, a Boolean and an array.
  TFlashParamParser parser(
      "<invoke name=\"f_onElemChanged\" returntype=\"xml\"><arguments>"
      "<string>&lt;txt content=&quot;a&amp;#10;b&quot;/&gt;</string><number>1&#10;2</number><true/>"
      "<array><property id=\"0\"><string>x</string></property></array></arguments></invoke>");
  EXPECT_EQ(parser.GetFunctionName(), "f_onElemChanged");
  // Entities are decoded once: the doubly escaped line feed stays as entity text, the one in the
  // number becomes a real line feed. The Boolean keeps its place as an empty text, and the array
  // adds its inner "x".
  EXPECT_EQ(parser.Params, (std::vector<std::string>{"<txt content=\"a&#10;b\"/>", "1\n2", "", "x"}));
}

TEST(FlashParam, BadRequestsGiveNothingAndNeverThrow) {
  struct Case {
    const char* request;
    const char* name;
    size_t params;
  };
  // A missing name does not lose the arguments, but malformed XML gives neither, even where the
  // name came before the error.
  const std::vector<Case> cases = {
      {"", "", 0},
      {"not xml at all <", "", 0},
      {"<call name=\"onPageChange\"><arguments><number>1</number></arguments></call>", "", 0},
      {"<invoke name=\"onMagazineComplete\"/>", "onMagazineComplete", 0},
      {"<invoke><arguments><string>a</string></arguments></invoke>", "", 1},
      {"<invoke name=\"x\"><arguments><string>a</string></arguments>", "", 0},  // unterminated
  };
  for (const Case& c : cases) {
    TFlashParamParser parser(c.request);
    EXPECT_EQ(parser.GetFunctionName(), c.name) << c.request;
    EXPECT_EQ(parser.Params.size(), c.params) << c.request;
  }
}

TEST(FlashParam, EmptyFunctionNameIsRefusedWithAMessage) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  TFlashParamMerger merger("");
  merger.AddString("ignored");
  EXPECT_EQ(merger.GetXML(), "");
  // Three calls on the nameless merger give one message in total.
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "No support space name function.");
}
