// The mobile properties model: properties.xml of a new and a filled root, placement of values,
// element names of list items, copies and the bound on nesting.
#include <gtest/gtest.h>

#include <string>

#include "model/MobileProjects.h"
#include "platform/xml.h"
#include "test_env.h"

using platform::XmlDocument;
using platform::XmlNode;

namespace {

void ExpectXmllintAccepts(const std::filesystem::path& file) {
  ASSERT_TRUE(testenv::HaveTool("xmllint")) << "xmllint is missing: run scripts/setup";
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + file.string() + "' 2>&1"), 0);
}

// A book of two pages with links and URLs, a table of contents two levels deep, and every scalar
// away from its default.
void FillMobile(TMobileProject& m) {
  TtocData& top = m.tableOfContent().tocData();
  top.title = "Contents";
  top.pageNumber = 1;
  TtocData* chapter = top.children().Add();
  chapter->title = "Ünïcødé & <more> \"quoted\"";
  chapter->pageNumber = 2;
  TtocData* section = chapter->children().Add();
  section->title = "日本語";
  section->pageNumber = 3;

  TbookProperties& b = m.bookProperties();
  b.pages().defaultValue().BGColor = 4291611852u;
  b.pages().defaultValue().width = 600;
  b.pages().defaultValue().height = 800;
  b.pages().defaultValue().slideshowDelay = 5000;
  Tpage* first = b.pages().elements().Add();
  first->id = 1;
  Tlink* link = first->links().Add();
  link->x = 10;
  link->y = 20;
  link->width = 30;
  link->height = 40;
  link->page = "3";
  link->urls().Add()->src = "https://example.org/a?b=1&c=2";
  link->urls().Add()->src = "mailto:x@example.org";
  b.pages().elements().Add()->id = 2;
  b.searchIndex().ext = "other/search2.txt";
  b.bookId = "{3F2504E0-4F89-41D3-9A0C-0305E82C3301}";
  b.bookWidth = 1200;
  b.bookHeight = 800;
  b.bookName = "My book";
  b.bookBG().src = "other/bg.png";
  b.bookBG().scale = "none";
  b.bookBG().color = 0xFFFFFFFF;
  b.hardCover().value = true;
  b.hardCover().color = 0x80000000;
  b.bookLang = "de";
  b.searchVisible = true;
  b.rightToLeftMode = true;
  b.skin().style = "Dark";
  b.sessionRestore = true;
}

}  // namespace

TEST(MobileProperties, NewAndFilledRootsMatchGoldenFiles) {
  testenv::TempDir dir;
  TMobileProject fresh;
  fresh.SaveToFile(dir / "new.xml");
  EXPECT_EQ(testenv::ReadFile(dir / "new.xml"),
            testenv::ReadFile(testenv::SourceDir() / "tests/model/golden/new_mobile_properties.xml"));
  ExpectXmllintAccepts(dir / "new.xml");

  TMobileProject filled;
  FillMobile(filled);
  filled.SaveToFile(dir / "filled.xml");
  EXPECT_EQ(testenv::ReadFile(dir / "filled.xml"),
            testenv::ReadFile(testenv::SourceDir() / "tests/model/golden/filled_mobile_properties.xml"));
  ExpectXmllintAccepts(dir / "filled.xml");
  EXPECT_EQ(filled.SaveToXMLText(), testenv::ReadFile(dir / "filled.xml"));

  // Writing replaces an existing file.
  fresh.SaveToFile(dir / "filled.xml");
  EXPECT_EQ(testenv::ReadFile(dir / "filled.xml"), testenv::ReadFile(dir / "new.xml"));
}

TEST(MobileProperties, PlacementOfValues) {
  TMobileProject m;
  FillMobile(m);
  XmlDocument doc = XmlDocument::Parse(m.SaveToXMLText());
  XmlNode book = doc.Root().FindChild("bookProperties");
  XmlNode link = book.FindChild("pages").FindChild("elements").FindChild("page").FindChild("links").FindChild("link");
  // A link's page is a child "page" with an id, not a value element.
  XmlNode page = link.FindChild("page");
  EXPECT_EQ(page.Attributes(), (std::vector<platform::XmlAttribute>{{"id", "3"}}));
  EXPECT_EQ(link.FindChild("urls").ChildElements().size(), 2u);
  EXPECT_EQ(link.FindChild("urls").FindChild("url").Attributes(),
            (std::vector<platform::XmlAttribute>{{"src", "https://example.org/a?b=1&c=2"}}));
  // bookBG and hardCover carry everything as attributes and have no children.
  for (const char* name : {"bookBG", "hardCover"}) {
    EXPECT_TRUE(book.FindChild(name).ChildElements().empty()) << name;
    EXPECT_EQ(book.FindChild(name).Attributes().size(), 5u) << name;
  }
  EXPECT_EQ(book.FindChild("hardCover").Attribute("value"), "true");
  EXPECT_EQ(book.FindChild("hardCover").Attribute("color"), "-2147483648");
  EXPECT_EQ(book.FindChild("bookBG").Attribute("color"), "-1");
  EXPECT_EQ(book.FindChild("pages").FindChild("defaultValue").FindChild("BGColor").Attribute("value"), "-3355444");
  EXPECT_EQ(book.FindChild("skin").Attributes(), (std::vector<platform::XmlAttribute>{{"style", "Dark"}}));
  XmlNode toc = doc.Root().FindChild("tableOfContent").FindChild("tocData");
  XmlNode deepest = toc.FindChild("children").FindChild("tocData").FindChild("children").FindChild("tocData");
  EXPECT_EQ(deepest.FindChild("title").Attribute("value"), "日本語");
  EXPECT_TRUE(deepest.FindChild("children").ChildElements().empty());
}

TEST(MobileProperties, ElementNamesDropOneLetter) {
  TMobileProject root;
  Tpage page(nullptr);
  TtocData toc(nullptr);
  TSkin skin(nullptr);
  Turl url(nullptr);
  EXPECT_EQ(page.ElementName(), "page");
  EXPECT_EQ(toc.ElementName(), "tocData");
  EXPECT_EQ(skin.ElementName(), "Skin");
  EXPECT_EQ(url.ElementName(), "url");
  EXPECT_EQ(root.ElementName(), "MobileProject");
}

TEST(MobileProperties, AssignCopiesTheWholeTree) {
  TMobileProject source;
  FillMobile(source);
  TMobileProject copy;
  copy.bookProperties().pages().elements().Add()->id = 99;  // replaced by the copy
  copy.Assign(source);
  EXPECT_EQ(copy.SaveToXMLText(), source.SaveToXMLText());
  Tchildren& children = copy.tableOfContent().tocData().children();
  ASSERT_EQ(children.Count(), 1);
  EXPECT_NE(children.GetItem(0), source.tableOfContent().tocData().children().GetItem(0));
  EXPECT_EQ(children.GetItem(0)->Owner, &children);
}

// A table of contents nested beyond any real book (a hostile outline) ends the write with an error
// instead of exhausting the stack.
TEST(MobileProperties, NestingIsBounded) {
  TMobileProject m;
  TtocData* entry = &m.tableOfContent().tocData();
  for (int i = 0; i < 150; ++i) entry = entry->children().Add();
  EXPECT_NO_THROW(m.SaveToXMLText());
  for (int i = 0; i < 500; ++i) entry = entry->children().Add();
  EXPECT_THROW(m.SaveToXMLText(), std::runtime_error);
  // The guard is released after the failure.
  EXPECT_NO_THROW(TMobileProject().SaveToXMLText());
}
