/*
 * Tests the XML classes in both directions: trees built through node handles are saved, parsed
 * back and compared, and handwritten text is parsed for its tree, its errors and its limits.
 * Output is also given to xmllint, because a mistake shared by writer and reader would survive a
 * round trip unnoticed. Refused input is expected as XmlError, with source and position where a
 * test checks them, while a missing file is an IOError. The tests share no documents.
 */
#include <gtest/gtest.h>

#include "platform/errors.h"
#include "platform/xml.h"
#include "test_env.h"

using namespace platform;

namespace {

// xmllint must accept our output; it is the judge we did not write.
void ExpectWellFormed(const std::string& xml) {
  // ASSERT_TRUE leaves only this helper: without the tool the calling test is marked as failed but
  // runs on.
  ASSERT_TRUE(testenv::HaveTool("xmllint")) << "xmllint is missing: run scripts/setup";
  testenv::TempDir dir;
  testenv::WriteFile(dir / "x.xml", xml);
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + (dir / "x.xml").string() + "' 2>&1"), 0) << xml;
}

}  // namespace

TEST(Xml, FileFormIsIndentedWithDeclarationAndKeepsTextInline) {
  XmlDocument doc;
  XmlNode root = doc.CreateRoot("book");
  root.SetAttribute("version", "2");
  XmlNode chapter = root.AppendChild("chapter");
  chapter.AppendChild("page").SetAttribute("name", "p1");
  chapter.AppendChild("empty");
  root.AppendChild("title").SetText("  A & B <c>  ");
  // Text beside a child element keeps the whole element on one line, since line breaks and
  // indentation added here would become part of its content.
  XmlNode mixed = root.AppendChild("mixed");
  mixed.AppendText("one ");
  mixed.AppendChild("b").SetText("two");

  const std::string expected =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<book version=\"2\">\n"
      "  <chapter>\n"
      "    <page name=\"p1\"/>\n"
      "    <empty/>\n"
      "  </chapter>\n"
      "  <title>  A &amp; B &lt;c&gt;  </title>\n"
      "  <mixed>one <b>two</b></mixed>\n"
      "</book>\n";
  EXPECT_EQ(doc.SaveToString(), expected);
  // The compact form leaves out the declaration as well as the indentation; text content is the
  // same in both forms.
  EXPECT_EQ(doc.SaveToString(kXmlCompact),
            "<book version=\"2\"><chapter><page name=\"p1\"/><empty/></chapter>"
            "<title>  A &amp; B &lt;c&gt;  </title><mixed>one <b>two</b></mixed></book>");
  EXPECT_EQ(chapter.ToXml(), "<chapter><page name=\"p1\"/><empty/></chapter>");
  ExpectWellFormed(expected);

  // Reading the file form back gives the same tree: indentation is not content.
  XmlDocument back = XmlDocument::Parse(expected);
  EXPECT_EQ(back.SaveToString(), expected);
  EXPECT_EQ(back.Root().FindChild("title").Text(), "  A & B <c>  ");
  // Text() also gathers the text of nested elements: "one " from the node itself and "two" from
  // its child b.
  EXPECT_EQ(back.Root().FindChild("mixed").Text(), "one two");
}

TEST(Xml, AttributeOrderAndMultiLineValuesSurviveFileRoundTrip) {
  testenv::TempDir dir;
  const std::string multiLine = "first line\nsecond\tcolumn\r\nthird \"quoted\" & <tagged>";
  {
    XmlDocument doc;
    XmlNode txt = doc.CreateRoot("page").AppendChild("txt");
    for (const char* name : {"zeta", "alpha", "mid", "content", "beta"})
      txt.SetAttribute(name, std::string("v-") + name);
    txt.SetAttribute("content", multiLine);  // an existing attribute keeps its place
    doc.SaveToFile(dir / "page.xml");
  }
  std::string text = testenv::ReadFile(dir / "page.xml");
  // A parser turns raw line feeds and tabs inside an attribute into spaces, so they survive only
  // as character references.
  EXPECT_NE(text.find("&#10;"), std::string::npos);
  // The value's tab must be written as a reference too, and the indentation uses spaces, so the
  // file holds no raw tab at all.
  EXPECT_EQ(text.find('\t'), std::string::npos);
  ExpectWellFormed(text);

  XmlDocument doc = XmlDocument::LoadFromFile(dir / "page.xml");
  XmlNode txt = doc.Root().FindChild("txt");
  std::vector<XmlAttribute> expected = {
      {"zeta", "v-zeta"}, {"alpha", "v-alpha"}, {"mid", "v-mid"}, {"content", multiLine}, {"beta", "v-beta"}};
  // The order is part of the comparison: "content" was set twice and still stands fourth, with its
  // second value.
  EXPECT_EQ(txt.Attributes(), expected);

  // An outside parser reads the same value.
  std::string value;
  ASSERT_EQ(
      testenv::RunCommand("xmllint --xpath 'string(/page/txt/@content)' '" + (dir / "page.xml").string() + "'", &value),
      0);
  // The value itself ends in ">", so this cannot remove a character that belongs to it.
  if (!value.empty() && value.back() == '\n') value.pop_back();  // xmllint ends its output with a line feed
  EXPECT_EQ(value, multiLine);
}

TEST(Xml, WhitespaceOnlyTextIsDroppedOtherTextKept) {
  XmlDocument doc = XmlDocument::Parse(
      "<?xml version=\"1.0\"?>\n<!-- note -->\n<list>\n  <item a=\"1\"/>\n\t<item>  x  </item>\r\n  "
      "<![CDATA[raw <b>]]>\n</list>\n");
  std::vector<XmlNode> children = doc.Root().Children();
  // The two items and the CDATA section remain. The blank runs between them are dropped, and the
  // comment stands before the root, so it is no child of it.
  ASSERT_EQ(children.size(), 3u);
  EXPECT_EQ(children[0].Name(), "item");
  EXPECT_EQ(children[1].Text(), "  x  ");
  EXPECT_TRUE(children[2].IsText());
  EXPECT_EQ(children[2].Text(), "raw <b>");
  EXPECT_EQ(doc.Root().ChildElements().size(), 2u);
  // The section is written back as a section, so its "<" stays unescaped.
  EXPECT_EQ(doc.Root().ToXml(), "<list><item a=\"1\"/><item>  x  </item><![CDATA[raw <b>]]></list>");
}

TEST(Xml, LookupsByNameWithAndWithoutCase) {
  XmlDocument doc = XmlDocument::Parse("<r><Pages Count=\"2\"/><pages count=\"3\"/><other/></r>");
  XmlNode r = doc.Root();
  // The exact look-up passes over "Pages" and finds the second element.
  EXPECT_EQ(r.FindChild("pages").Attribute("count"), "3");
  // Without case both elements match and the first in document order wins, hence 2 and not 3.
  EXPECT_EQ(r.FindChild("pages", XmlCase::Insensitive).Attribute("Count"), "2");
  EXPECT_EQ(r.FindChild("PAGES", XmlCase::Insensitive).Attribute("count", XmlCase::Insensitive), "2");
  EXPECT_FALSE(r.FindChild("PAGES"));
  EXPECT_FALSE(r.FindChild("pages").HasAttribute("Count"));
  EXPECT_TRUE(r.FindChild("pages").HasAttribute("Count", XmlCase::Insensitive));
  // Null handles answer with nothing, so chained look-ups need no checks.
  EXPECT_EQ(r.FindChild("missing").FindChild("x").Attribute("y"), "");
  EXPECT_TRUE(r.FindChild("missing").Children().empty());
  EXPECT_EQ(r.FindChild("other").Parent(), r);
}

TEST(Xml, NonAsciiAndEscapesRoundTrip) {
  const std::string text = "caf\xC3\xA9 \xE6\x97\xA5\xE6\x9C\xAC & <>\"'";
  XmlDocument doc;
  XmlNode root = doc.CreateRoot("r");
  root.SetAttribute("t", text);
  root.SetText(text);
  XmlDocument back = XmlDocument::Parse(doc.SaveToString());
  EXPECT_EQ(back.Root().Attribute("t"), text);
  EXPECT_EQ(back.Root().Text(), text);
  // A UTF-16 file with a byte-order mark reads as UTF-8.
  const char bytes[] = "\xFF\xFE<\0r\0>\0\xE9\0<\0/\0r\0>\0";
  // The explicit length keeps the zero bytes inside the UTF-16 text. Subtracting 1 removes only
  // the terminator the compiler adds; the last zero written in the literal is the high byte of the
  // final ">".
  std::string utf16(bytes, sizeof bytes - 1);
  EXPECT_EQ(XmlDocument::Parse(utf16).Root().Text(), "\xC3\xA9");
}

TEST(Xml, MalformedFileNamesFileAndPosition) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "broken.xml", "<?xml version=\"1.0\"?>\n<a>\n  <b x=\"1\">\n  </c>\n</a>\n");
  try {
    XmlDocument::LoadFromFile(dir / "broken.xml");
    FAIL() << "no error";
  } catch (const XmlError& e) {
    EXPECT_EQ(e.Source(), (dir / "broken.xml").string());
    EXPECT_EQ(e.Line(), 4u);
    EXPECT_GT(e.Column(), 0u);
    std::string message = e.what();
    EXPECT_NE(message.find("broken.xml"), std::string::npos) << message;
    EXPECT_NE(message.find("line 4"), std::string::npos) << message;
  }
}

TEST(Xml, RejectsWhatIsNotOneWellFormedDocument) {
  std::string nested;
  // Every tag in this text is closed, so depth alone is the reason for its refusal below.
  for (int i = 0; i < kMaxXmlDepth + 5; ++i) nested += "<a>";
  for (int i = 0; i < kMaxXmlDepth + 5; ++i) nested += "</a>";
  const std::vector<std::string> cases = {
      "", "   ", "<?xml version=\"1.0\"?>", "<a>", "<a></b>", "<a/><b/>", "<a/>tail", "lead<a/>", nested};
  for (size_t i = 0; i < cases.size(); ++i) {
    EXPECT_THROW(XmlDocument::Parse(cases[i], "case"), XmlError) << "case " << i;
  }
  // Files above the size limit are refused before parsing.
  testenv::TempDir dir;
  testenv::WriteFile(dir / "big.xml", "<a>" + std::string(100, 'x') + "</a>");
  // The file has 3 + 100 + 4 = 107 bytes: above a limit of 50, below one of 200.
  EXPECT_THROW(XmlDocument::LoadFromFile(dir / "big.xml", 50), XmlError);
  EXPECT_NO_THROW(XmlDocument::LoadFromFile(dir / "big.xml", 200));
  EXPECT_THROW(XmlDocument::LoadFromFile(dir / "missing.xml"), IOError);
}

TEST(Xml, InternalEntitiesAreNotExpanded) {
  XmlDocument doc = XmlDocument::Parse(
      "<!DOCTYPE r [<!ENTITY e \"EXPANDED\"><!ENTITY f SYSTEM \"file:///etc/passwd\">]><r>&e;&f;&#65;&amp;</r>");
  // Neither the internal entity nor the one naming a file may put its content into the text.
  EXPECT_EQ(doc.Root().Text().find("EXPANDED"), std::string::npos);
  EXPECT_EQ(doc.Root().Text().find("root:"), std::string::npos);
  // Character references and predefined entities are still decoded: &#65; and &amp; give "A&".
  EXPECT_NE(doc.Root().Text().find("A&"), std::string::npos);
}

// Any string a model holds gives a well-formed file: invalid UTF-8 and characters XML cannot carry
// are replaced, so an outside parser accepts the file and the rest of the text survives.
TEST(Xml, TheWriterMakesWellFormedXmlFromAnyString) {
  const std::vector<std::string> values = {
      "bad \xFF\xFE bytes", "overlong \xC0\xAF slash", "surrogate \xED\xA0\x80 half",
      "cut \xE6\x97",       "nul \x01 ctrl",           "not a char \xEF\xBF\xBE",
      "ok caf\xC3\xA9"};
  for (const std::string& value : values) {
    SCOPED_TRACE(value);
    XmlDocument doc;
    XmlNode root = doc.CreateRoot("r");
    root.SetAttribute("v", value);
    root.AppendChild("t").SetText(value);
    const std::string text = doc.SaveToString();
    ExpectWellFormed(text);
    XmlDocument back = XmlDocument::Parse(text);
    const std::string read = back.Root().Attribute("v");
    // Each value starts with at least three ordinary characters, so this prefix must come back
    // unchanged whatever replaces the bad bytes after it.
    EXPECT_EQ(read.substr(0, 3), value.substr(0, 3));
    // Attributes and element text must apply the same replacements.
    EXPECT_EQ(back.Root().FindChild("t").Text(), read);
  }
}

// What is not well-formed is refused with its position, as any conforming parser does.
TEST(Xml, TheReaderRefusesWhatIsNotWellFormed) {
  struct Case {
    const char* name;
    std::string text;
    // Where the error must be reported, both counted from 1.
    size_t line, column;
  };
  const Case cases[] = {
      {"NUL reference in an attribute", "<r>\n  <a v=\"ab&#0;cd\"/>\n</r>", 2, 11},
      {"control reference in text", "<r>x&#x1;</r>", 1, 5},
      {"reference beyond Unicode", "<r v=\"&#1114112;\"/>", 1, 7},
      {"'<' inside an attribute value", "<r>\n<a v=\"a<b\"/></r>", 2, 8},
      {"duplicate attribute", "<r a=\"1\" b=\"2\" a=\"3\"/>", 1, 16},
      {"bytes that are not UTF-8", "<r>\xFF</r>", 1, 4},
      {"a raw control character", "<r>a\x02</r>", 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      XmlDocument::Parse(c.text, "case");
      // Unlike FAIL, this does not return, so the remaining cases still run.
      ADD_FAILURE() << "accepted";
    } catch (const XmlError& e) {
      EXPECT_EQ(e.Line(), c.line) << e.what();
      EXPECT_EQ(e.Column(), c.column) << e.what();
    }
  }
  // Quoted "<" in comments, sections and the document type stays allowed, as do valid references.
  EXPECT_NO_THROW(
      XmlDocument::Parse("<!DOCTYPE r [<!ENTITY e \"<x>\">]><!-- a<b&#0; --><r v=\"&#9;&#x10FFFF;'\" "
                         "w='\"'><![CDATA[<&#0;>]]>&#65;</r>"));
}
