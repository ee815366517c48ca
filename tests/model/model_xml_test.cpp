// The property-table mechanism and the rules of the book XML, on small objects.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/MBook.h"
#include "model/MGUIBox.h"
#include "model/NymLog.h"
#include "platform/xml.h"
#include "test_env.h"

using platform::XmlDocument;

namespace {

// Returns the root's attribute names in document order, so that a test can check an attribute's
// place and not just its presence.
std::vector<std::string> AttributeNames(const std::string& xml) {
  XmlDocument doc = XmlDocument::Parse(xml);
  std::vector<std::string> names;
  for (const auto& a : doc.Root().Attributes()) names.push_back(a.name);
  return names;
}

// Loads an object from XML text. The parsed document stays alive until LoadFromXML returns, and an
// exception from the parser or from the load passes through to the test.
template <class T>
void LoadElement(T& object, const std::string& xml) {
  XmlDocument doc = XmlDocument::Parse(xml);
  object.LoadFromXML(doc.Root());
}

}  // namespace

TEST(PropertyTable, RedeclaredPropertyKeepsItsBasePlaceAndIsWrittenOnce) {
  TMTxt txt(nullptr);
  txt.rotation = 45;
  auto names = AttributeNames(txt.ToXMLString("txt"));
  // Index 6 is read next, so a shorter list has to end the test here.
  ASSERT_GE(names.size(), 7u);
  EXPECT_EQ(names[6], "rotation");
  EXPECT_EQ(std::count(names.begin(), names.end(), "rotation"), 1);
  XmlDocument doc = XmlDocument::Parse(txt.ToXMLString("txt"));
  EXPECT_EQ(doc.Root().Attribute("rotation"), "45");
  // The table of the text box: base entries first, its own after, rotation not repeated; last the
  // mark of a link made with the link tool.
  const auto& entries = TMTxt::StaticTable().Entries();
  EXPECT_EQ(entries.front().name, "left");
  ASSERT_GE(entries.size(), 2u);
  EXPECT_EQ(entries[entries.size() - 2].name, "font");
  EXPECT_EQ(entries.back().name, "hyperlink");
  // Eleven entries come on top of the base table; a second entry for rotation would make it
  // twelve.
  EXPECT_EQ(entries.size(), TMBaseInteractive::StaticTable().Entries().size() + 11);
}

// The results are in lower case, and a leading T goes together with the letter after it, whatever
// that is: TMLink gives "link", but TBasicVisualPageElement loses its B as well. A name without
// the T, such as Xyz, keeps its letters.
TEST(PropertyTable, ElementNamesFromClassNames) {
  EXPECT_EQ(ElementNameFromClass("TMLink"), "link");
  EXPECT_EQ(ElementNameFromClass("TMChapter"), "chapter");
  EXPECT_EQ(ElementNameFromClass("TBasicVisualPageElement"), "asicvisualpageelement");
  EXPECT_EQ(ElementNameFromClass("Xyz"), "xyz");
  TMArea area(nullptr);
  EXPECT_EQ(area.GetElementName(), "area");
  TMPage page(nullptr);
  EXPECT_EQ(page.GetElementName(), "page");
  // The element name of a page depends on its state as well as its class, so the flag has to be
  // set before the page is written.
  page.SetisSimplePage(true);
  EXPECT_EQ(page.GetElementName(), "spreadpage");
}

// Attribute names and Boolean words match in any letter case, "$" marks a hexadecimal number ($10
// is 16), and an unknown attribute is skipped without an error. The colours sit at the edges:
// 4294967295 is the largest unsigned 32-bit value, and -4294967296 needs 64 bits.
TEST(PropertyTable, AttributeReadingAcceptsValidForms) {
  TMBook book;
  LoadElement(book,
              "<book TITLE='Über' ltr='FALSE' handcursor='TRUE' spinecolor='4294967295' foldfx='0.25' "
              "dragspeed='1E-5' bgcolor='-4294967296' pagewidth='$10' nosuchthing='x'/>");
  EXPECT_EQ(book.title, "Über");
  EXPECT_FALSE(book.ltr);
  EXPECT_TRUE(book.handcursor);
  EXPECT_EQ(book.spinecolor, 4294967295u);
  EXPECT_DOUBLE_EQ(book.foldfx, 0.25);
  EXPECT_DOUBLE_EQ(book.dragspeed, 1e-5);
  EXPECT_EQ(book.bgcolor, -4294967296LL);
  EXPECT_EQ(book.pagewidth, 16);

  // Written back: unsigned Cardinal, "." whatever the locale, exponent form.
  XmlDocument doc;
  book.SaveToXML(doc.CreateRoot("book"));
  EXPECT_EQ(doc.Root().Attribute("spinecolor"), "4294967295");
  EXPECT_EQ(doc.Root().Attribute("foldfx"), "0.25");
  EXPECT_EQ(doc.Root().Attribute("dragspeed"), "1E-5");
  TMBook again;
  again.LoadFromXML(doc.Root());
  EXPECT_EQ(again.spinecolor, 4294967295u);
}

// Each bad attribute ends the load with one log line; attributes before it stay set, the rest and
// all children are not read.
TEST(PropertyTable, BadAttributeEndsTheLoadWithTheLogLine) {
  // The log has to exist before the loads, since each failing case is looked up in its file.
  InitializeAppLog();
  ASSERT_NE(AppLog, nullptr);
  struct Case {
    const char* attribute;
    const char* value;
    const char* message;
  } cases[] = {
      {"ltr", "1", "Invalid property element: 1"},
      {"spinecolor", "-1", "Range check error"},
      {"spinecolor", "4294967296", "Range check error"},
      {"pagewidth", "abc", "'abc' is not a valid integer value"},
      {"foldfx", "x.5", "'x.5' is not a valid floating point value"},
  };
  for (const auto& c : cases) {
    TMBook book;
    // The bad attribute stands between title and version, so the two show where the load stopped:
    // title is set, while version and the chapter are not.
    std::string xml = std::string("<book title='before' ") + c.attribute + "='" + c.value +
                      "' version='after'><Chapters><chapter/></Chapters></book>";
    try {
      LoadElement(book, xml);
      ADD_FAILURE() << c.attribute << "=" << c.value << " did not fail";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
    EXPECT_EQ(book.title, "before");
    EXPECT_EQ(book.version, "");
    EXPECT_EQ(book.Chapters().Count(), 0);
    std::string log = testenv::ReadFile(AppLog->FileName());
    // For spinecolor="-1" this gives "Error on LoadXMLAttr:Range check error  PropName:spinecolor
    // PropValue:-1" and a CRLF. The file is searched for it because it also holds the lines of the
    // earlier cases.
    std::string line = std::string("Error on LoadXMLAttr:") + c.message + "  PropName:" + c.attribute +
                       "  PropValue:" + c.value + "\r\n";
    EXPECT_NE(log.find("    " + line), std::string::npos) << log;
  }
  FinalizeAppLog();
}

TEST(PropertyTable, ChildElementsAndListItems) {
  TMBook book;
  // Scalars from child elements (numbers lenient, Int64 ignored), a list item of any element name.
  LoadElement(book,
              "<book><pagewidth>12</pagewidth><pageheight>zz</pageheight><bgcolor>5</bgcolor>"
              "<title>T</title><Chapters><whatever fade='7'/></Chapters></book>");
  EXPECT_EQ(book.pagewidth, 12);
  // Text that is no number gives 0 here, where the same fault in an attribute ends the load.
  EXPECT_EQ(book.pageheight, 0);
  // The child's 5 is ignored, so the value the new book started with remains.
  EXPECT_EQ(book.bgcolor, 13421772);
  EXPECT_EQ(book.title, "T");
  ASSERT_EQ(book.Chapters().Count(), 1);
  EXPECT_EQ(book.Chapters().GetItem(0)->fade, 7);
  // A Boolean child with other text raises.
  EXPECT_THROW(LoadElement(book, "<book><ltr>yes</ltr></book>"), std::exception);
}

TEST(PropertyTable, HostileListIsBounded) {
  std::string xml = "<elem>";
  for (int i = 0; i < 50; ++i) xml += "<img/>";
  xml += "</elem>";
  XmlDocument doc = XmlDocument::Parse(xml);
  TBasicVisualPageElements list(nullptr);
  TXmlReadContext context;
  // The context carries the number of items a load may still create. With 10 left and 50 img
  // elements the load has to throw part of the way, and the items made until then may stay in the
  // list.
  context.itemsLeft = 10;
  EXPECT_THROW(list.LoadFromXML(doc.Root(), context), std::runtime_error);
  EXPECT_LE(list.Count(), 10);
}

TEST(PropertyTable, ListIndexErrors) {
  TMPages pages(nullptr);
  // With one page, 0 is the only valid index, also as the target of Exchange and Move. The failed
  // calls leave the page in its place.
  pages.Add();
  EXPECT_THROW(pages.GetItem(1), std::out_of_range);
  EXPECT_THROW(pages.Delete(-1), std::out_of_range);
  EXPECT_THROW(pages.Exchange(0, 1), std::out_of_range);
  EXPECT_THROW(pages.Move(0, 2), std::out_of_range);
  EXPECT_EQ(pages.GetItem(0)->IndexInOwner(), 0);
}

TEST(GUIBox, BoxXml) {
  TMGUIBox box(nullptr);
  EXPECT_EQ(box.GetBoxXML(), R"(<box width="0" height="0" background="" anchors="" scale9grid="" alpha="1"/>)");
  // A repeated background replaces the grid: backgroundrepeat is written and scale9grid is left
  // out, although it is set on the next line.
  box.backgroundrepeat = true;
  box.scale9grid = "1,2,3,4";
  EXPECT_EQ(box.GetBoxXML(),
            R"(<box width="0" height="0" background="" anchors="" backgroundrepeat="true" alpha="1"/>)");
  TMGUIBackground background(nullptr);
  background.width = 5;
  EXPECT_EQ(background.GetBoxXML(), R"(<box width="5" height="0" background="" anchors="" scale9grid="" alpha="1"/>)");
}

TEST(PropertyTable, BookWithTooManyPagesIsRefused) {
  // The limit is a global shared with the other tests, so it is put back at the end. The checks in
  // between are EXPECT, which lets a failing test go on to that line.
  const size_t saved = gMaxXmlItems;
  gMaxXmlItems = 1000;
  std::string xml = "<book title='x'><Chapters><chapter><Pages>";
  for (int i = 0; i < 1001; ++i) xml += "<p/>";
  xml += "</Pages></chapter></Chapters></book>";
  std::istringstream in(xml);
  TMBook book;
  EXPECT_THROW(book.LoadFromStream(in), std::runtime_error);
  // The title was read before the children, so a refused load leaves the book partly filled.
  EXPECT_EQ(book.title, "x");
  gMaxXmlItems = saved;
}

// What the program writes it can read back: a book as large as a PDF import makes saves and opens.
TEST(PropertyTable, ABookWithManyLinksOpensAgain) {
  testenv::TempDir dir;
  {
    TMBook book;
    TMPages& pages = book.Chapters().Add()->Pages();
    // The lists hold 1 chapter, 5,000 pages, 125,000 links and 125,000 URLs, 255,001 items in
    // total.
    for (int p = 0; p < 5000; ++p) {
      TMPage* page = pages.Add();
      for (int l = 0; l < 25; ++l) {
        page->links().Add()->urls().Add();
      }
    }
    book.SaveToFile(dir / "big.xml");
    TMBook loaded;
    ASSERT_NO_THROW(loaded.LoadFromFile(dir / "big.xml"));
    TMPages& loadedPages = loaded.Chapters().GetItem(0)->Pages();
    ASSERT_EQ(loadedPages.Count(), 5000);
    // The last page is checked so that a load cut short would show.
    EXPECT_EQ(loadedPages.GetItem(4999)->links().Count(), 25);
  }
}

// A book beyond what the reader takes is refused by the writer, and nothing is written.
TEST(PropertyTable, TheWriterRefusesExactlyWhatTheReaderWouldRefuse) {
  testenv::TempDir dir;
  const size_t saved = gMaxXmlItems;
  gMaxXmlItems = 100;
  TMBook book;
  TMPages& pages = book.Chapters().Add()->Pages();
  for (int p = 0; p < 99; ++p) pages.Add();
  // Chapter and 99 pages: exactly the limit.
  book.SaveToFile(dir / "fits.xml");
  TMBook fits;
  EXPECT_NO_THROW(fits.LoadFromFile(dir / "fits.xml"));
  // This page is item 101, one over the limit of 100.
  pages.Add();
  // The earlier content shows that the refusal comes before the target file is touched.
  testenv::WriteFile(dir / "kept.xml", "an earlier save");
  EXPECT_THROW(book.SaveToFile(dir / "kept.xml"), std::exception);
  EXPECT_EQ(testenv::ReadFile(dir / "kept.xml"), "an earlier save");
  std::ostringstream out;
  EXPECT_THROW(book.SaveToStream(out), std::exception);
  // The count is checked before the first byte goes out, so the stream holds no half-written book.
  EXPECT_TRUE(out.str().empty());
  gMaxXmlItems = saved;
}
