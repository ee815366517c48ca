// The book's texts as a script for the web reader: string literals that any text survives, the
// book XML taken from the tail of mag.swf with its length checked, the files gathered, and the page
// texts as one script per page (node runs them as the reader would).
#include <gtest/gtest.h>

#include "model/BookDataScript.h"
#include "model/NymLog.h"
#include "model/PageTextScripts.h"
#include "model/uPathGetter.h"
#include "platform/paths.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

// The header words publishing writes before the book XML: "TLBK", version 1, two reserved words.
std::string TailHeader() { return std::string("TLBK\0\0\0\1\0\0\0\0\0\0\0\0", 16); }

std::string Tail(const std::string& xml, uint32_t length) {
  std::string tail = "MOVIE" + TailHeader() + xml;
  for (int shift = 24; shift >= 0; shift -= 8) tail += static_cast<char>((length >> shift) & 0xFF);
  return tail;
}

TEST(BookDataScriptTest, StringLiterals) {
  struct Case {
    std::string text, literal;
  };
  const Case cases[] = {
      {"plain", "'plain'"},
      {"a'b\\c\"d", "'a\\'b\\\\c\"d'"},
      {"line\r\nnext\ttab\f", "'line\\r\\nnext\\ttab\\u000c'"},
      {"</script>", "'</script>'"},
      {"\xC3\xA4\xE2\x82\xAC\xF0\x9F\x93\x96", "'\\u00e4\\u20ac\\ud83d\\udcd6'"},  // ASCII only
      {"\xE2\x80\xA8", "'\\u2028'"},                                               // a JS line end
      {"a\xFF"
       "b\xC3",
       "'a\\ufffdb\\ufffd'"},                       // not UTF-8
      {"\xED\xA0\x80", "'\\ufffd\\ufffd\\ufffd'"},  // a surrogate
      {std::string("nul\0x", 5), "'nul\\u0000x'"},
  };
  for (const Case& c : cases) EXPECT_EQ(JsStringLiteral(c.text), c.literal) << c.text;
}

TEST(BookDataScriptTest, TailLengthIsChecked) {
  const std::string xml = "<book title=\"T\"/>";
  EXPECT_EQ(MagazineTailXml(Tail(xml, static_cast<uint32_t>(xml.size()))), xml);
  for (uint32_t bad : {0u, 1000u, 0xFFFFFFFFu}) EXPECT_EQ(MagazineTailXml(Tail(xml, bad)), "") << bad;
  EXPECT_EQ(MagazineTailXml("tiny"), "");
}

TEST(BookDataScriptTest, GathersTheBookFiles) {
  InitializePathGetter();
  InitializeAppLog();
  testenv::TempDir dir;
  const fs::path f = dir / "files";
  const std::string xml = "<book lang=\"en\"/>";
  testenv::WriteFile(f / "res/other/mag.swf", Tail(xml, static_cast<uint32_t>(xml.size())));
  testenv::WriteFile(f / "res/other/toc.xml", "<toc><item page=\"2\" value=\"Two\"/></toc>");
  testenv::WriteFile(f / "res/other/search.txt", "one\fpage \"two\"\f\r\n");
  testenv::WriteFile(f / "res/languages/en/toolbar.xml", "<language id=\"en\"/>");
  testenv::WriteFile(f / "res/languages/bad name/toolbar.xml", "<language/>");
  testenv::WriteFile(f / "res/languages/en/unknown.xml", "<x/>");
  const std::string folder = platform::FromNativePath(f, '\\') + "\\";
  ASSERT_TRUE(WriteBookDataScript(folder));
  const std::string script = testenv::ReadFile(f / "res/other/bookdata.js");
  EXPECT_EQ(script.rfind("window.TurnleafBookData = {version: 1, book: '<book lang=\"en\"/>'", 0), 0u) << script;
  for (const char* part : {"'res/other/toc.xml': ", "'res/languages/en/toolbar.xml': "})
    EXPECT_NE(script.find(part), std::string::npos) << part << "\n" << script;
  // The search text waits for the first search in a script of its own.
  for (const char* part : {"bad name", "unknown.xml", "toolbar.swf", "search.txt", "page \"two\""})
    EXPECT_EQ(script.find(part), std::string::npos) << part;
  EXPECT_EQ(testenv::ReadFile(f / "res/other/searchdata.js"),
            "window.TurnleafSearchData = {version: 1, text: 'one\\u000cpage \"two\"\\u000c\\r\\n',\nwords: ''};\n");
  testenv::WriteFile(f / "res/other/searchwords.json", "{\"pages\":[[[\"it's\",1,2,3,4]]]}");
  ASSERT_TRUE(WriteBookDataScript(folder));
  EXPECT_NE(testenv::ReadFile(f / "res/other/searchdata.js").find("words: '{\"pages\":[[[\"it\\'s\",1,2,3,4]]]}'"),
            std::string::npos);
}

TEST(BookDataScriptTest, SearchTextAndWordBoxesSplitPerPage) {
  // A simple page (one that fills a spread) takes two parts of the search text, a simple first page one
  // more in front.
  EXPECT_EQ(SplitSearchText("\fa\f\fb\fc\f\fd\f\r\n", {true, false, true, false}),
            (std::vector<std::string>{"a", "b", "c", "d"}));
  EXPECT_EQ(SplitSearchText("", {false, false}), (std::vector<std::string>{"", ""}));
  int unit = 0;
  const std::string words = "{\"version\":1,\"unit\":500,\"pages\":[[[\"a]\\\"[\",1,2,3,4]],[],[[\"b\",5,6,7,8]]]}";
  EXPECT_EQ(SplitPageWords(words, 4, unit),
            (std::vector<std::string>{"[[\"a]\\\"[\",1,2,3,4]]", "[]", "[[\"b\",5,6,7,8]]", "[]"}));
  EXPECT_EQ(unit, 500);
  EXPECT_EQ(SplitPageWords(words, 1, unit), (std::vector<std::string>{"[[\"a]\\\"[\",1,2,3,4]]"}));
  for (const std::string bad : {"", "{\"pages\":[[[\"open", "[1,2]", "{\"pages\":[[]", "{\"unit\":-3,\"pages\":7}"}) {
    EXPECT_EQ(SplitPageWords(bad, 2, unit), (std::vector<std::string>{"[]", "[]"})) << bad;
    EXPECT_EQ(unit, 10000) << bad;
  }
}

TEST(BookDataScriptTest, PageTextsComeAsOneScriptPerPage) {
  ASSERT_TRUE(testenv::HaveTool("node")) << "scripts/setup installs nodejs";
  InitializePathGetter();
  InitializeAppLog();
  testenv::TempDir dir;
  const fs::path f = dir / "files";
  const std::string xml = "<book><chapter><page/><spreadpage/><page/></chapter></book>";
  testenv::WriteFile(f / "res/other/mag.swf", Tail(xml, static_cast<uint32_t>(xml.size())));
  testenv::WriteFile(f / "res/other/search.txt", "first 'page'\fthe wide one\f\f</script>\f\r\n");
  testenv::WriteFile(f / "res/other/searchwords.json",
                     "{\"unit\":10000,\"pages\":[[[\"first\",1,2,3,4]],[],[[\"</script>\",5,6,7,8]]]}");
  testenv::WriteFile(f / "res/other/pagetext/text_0007.js", "left from a longer book");
  const std::string folder = platform::FromNativePath(f, '\\') + "\\";
  ASSERT_TRUE(WriteBookDataScript(folder));
  EXPECT_FALSE(fs::exists(f / "res/other/pagetext/text_0007.js"));
  // The reader's side: each script hands its page's text and words to window.TurnleafPageText.
  const fs::path harness = dir / "run.js";
  testenv::WriteFile(
      harness,
      "const fs = require('fs'), vm = require('vm'); const got = [];\n"
      "const window = { TurnleafPageText: (i, d) => got.push([i, d.text, JSON.parse(d.words), d.unit]) };\n"
      "for (let i = 0; i < 3; i++) vm.runInNewContext(fs.readFileSync(process.argv[2] + '/text_000' + i + "
      "'.js', 'utf8'), { window });\n"
      "console.log(JSON.stringify(got));\n");
  std::string output;
  ASSERT_EQ(testenv::RunCommand("node '" + harness.string() + "' '" + (f / "res/other/pagetext").string() + "' 2>&1",
                                &output),
            0)
      << output;
  EXPECT_EQ(output,
            "[[0,\"first 'page'\",[[\"first\",1,2,3,4]],10000],[1,\"the wide one\",[],10000],"
            "[2,\"</script>\",[[\"</script>\",5,6,7,8]],10000]]\n");
  // The data scripts tell the reader the texts are there, and that the preloader picture is not.
  const std::string start = testenv::ReadFile(f / "res/other/bookstart.js");
  EXPECT_NE(start.find("preloader: false, pagetexts: true"), std::string::npos) << start;
  testenv::WriteFile(f / "res/other/preloader.svg", "<svg/>");
  ASSERT_TRUE(WriteBookDataScript(folder));
  EXPECT_NE(testenv::ReadFile(f / "res/other/bookdata.js").find("preloader: true, pagetexts: true"), std::string::npos);
}

}  // namespace
