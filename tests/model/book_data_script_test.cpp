// The book's texts as a script for the web reader: string literals that any text survives, the
// book XML taken from the tail of mag.swf with its length checked, and the files gathered.
#include <gtest/gtest.h>

#include "model/BookDataScript.h"
#include "model/NymLog.h"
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

}  // namespace
