// The mobile properties: what the tree takes from the book and the settings, and its JSON form.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "model/MBook.h"
#include "model/MobileProjects.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/xml.h"
#include "production/MobileProperties.h"
#include "production/TocFile.h"
#include "production/XmlToJson.h"
#include "test_env.h"

namespace fs = std::filesystem;
using nlohmann::json;
using testenv::ReadFile;

namespace {

// Gives a native path in the backslash form used for F in the tests, where "\\files\\" is appended
// directly.
std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

// Each child of Root is one mapping case, so a new rule needs both an element here and its value
// at the same position in the expected text.
TEST(XmlToJson, MappingOfAttributesChildrenListsAndText) {
  const auto doc = platform::XmlDocument::Parse(
      "<Root a=\"1\">"
      "<width value=\"600\"/>"          // packed
      "<empty/>"                        // nothing at all
      "<blank value=\"\"/>"             // packed, empty
      "<two value=\"x\" other=\"y\"/>"  // not packed: two attributes
      "<links/>"                        // an empty list
      "<urls><url src=\"u1\"/></urls>"  // a list of one
      "<rep>a</rep><rep b=\"2\"/>"      // a repeated name
      "<note>text</note>"               // text only
      "<mixed k=\"v\">t</mixed>"        // text beside an attribute
      "<title value=\"\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80\"/>"
      "</Root>");
  // The two names mark elements that become arrays whatever they hold. Without them an empty links
  // could not be told from the empty element, which gives "". The repeated rep becomes an array
  // without being named.
  const auto value = XmlToJson(doc, {"links", "urls"});
  // Numbers stay strings and members keep document order, attributes first. The title's last
  // character, U+1F600, lies above 0xFFFF and so takes two escapes: 0x1F600 - 0x10000 = 0xF600,
  // whose upper ten bits give d83d and lower ten de00.
  EXPECT_EQ(JsonToAsciiText(value),
            "{\"a\":\"1\",\"width\":\"600\",\"empty\":\"\",\"blank\":\"\",\"two\":{\"value\":\"x\",\"other\":\"y\"},"
            "\"links\":[],\"urls\":[{\"src\":\"u1\"}],\"rep\":[\"a\",{\"b\":\"2\"}],\"note\":\"text\","
            "\"mixed\":{\"k\":\"v\",\"#text\":\"t\"},\"title\":\"\\u00e9\\u65e5\\ud83d\\ude00\"}");
}

class MobilePropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePathGetter();
    InitializeAppLog();
  }
  // The first test writes a table of contents through WorkTocFile() and the second expects none,
  // so work files must not outlive a test; dir_ only holds the output.
  void TearDown() override { platform::DeleteTree(testenv::Home() / "Temp"); }
  testenv::TempDir dir_;
};

// Two pages: the first with a link of two addresses and four elements of which two make links.
void FillBook(TMBook& book, TQBProject& project) {
  book.uid = "{AB}";
  book.title = "Büch \"1\"";
  book.pagewidth = 600;
  book.pageheight = 800;
  book.slidedelay = 2.5;
  book.ltr = false;
  // Three different bytes, so that a missing red and blue swap shows: 0x112233 must come out as
  // 0x332211.
  book.bgcolor = 0x112233;
  book.background().box().backgroundrepeat = true;
  project.navbtn().toc = false;
  project.navbtn().play = true;
  project.navbtn().search = true;
  TMChapter* chapter = book.Chapters().Add();
  TMPage* first = chapter->Pages().Add();
  first->bgcolor = 0xFF0000FFll;  // alpha above a red Windows colour value
  TMLink* link = first->links().Add();
  link->x = 1, link->y = 2, link->width = 3, link->height = 4, link->page = "7";
  link->urls().Add()->src = "https://a.example/";
  link->urls().Add()->src = "https://b.example/";
  // AddItem returns the index that GetItem needs. The result has the base type, so each caller
  // casts it to the class that belongs to the element name.
  auto add = [&](const char* name) {
    return first->elem().GetItem(
        first->elem().AddItem(TBasicVisualPageElements::CreateByElementName(name, &first->elem())));
  };
  // The yt flag is what turns this image into a link: its src becomes the one address and its box
  // the link's box. The image added last has a src but no flag and gives none.
  auto* video = dynamic_cast<TMImg*>(add("img"));
  video->yt = true;
  video->Setsrc("https://video.example/v");
  video->left = 10, video->top = 20, video->width = 30, video->height = 40;
  auto* emptyUrl = dynamic_cast<TMTxt*>(add("txt"));
  emptyUrl->linktype = "url";
  // Blanks alone count as no address, so this element makes no link although its linktype is url.
  emptyUrl->url = "  ";
  auto* area = dynamic_cast<TMArea*>(add("area"));
  area->linktype = "url";
  area->url = " https://c.example/ ";
  area->left = 5;
  auto* plain = dynamic_cast<TMImg*>(add("img"));
  plain->Setsrc("p.jpg");
  // An empty second page shows that ids count on from 1 and that a page without links still gets
  // an empty array.
  chapter->Pages().Add();
}

TEST_F(MobilePropertiesTest, TreeAndJsonCarryTheBookTheSettingsAndTheTableOfContents) {
  // Must come before the build, which reads the entries back from this file. Each entry is page
  // number, title, children.
  AppendTocEntries(WorkTocFile(), {{1, "One", {{2, "One.a", {}}}}, {3, "Zwei ü", {}}});
  TMBook book;
  TQBProject project;
  FillBook(book, project);
  const std::string F = S(dir_.path()) + "\\files\\";
  ASSERT_TRUE(BuildMobileProperties(F, book, project));

  const fs::path jsonFile = dir_ / "files/res/mobile/properties.json";
  ASSERT_TRUE(fs::exists(dir_ / "files/res/mobile/properties.xml"));
  // A second, independent parser judges the file; exit code 0 means valid JSON.
  EXPECT_EQ(testenv::RunCommand("python3 -m json.tool '" + jsonFile.string() + "' >/dev/null 2>&1"), 0);
  const std::string text = ReadFile(jsonFile);
  // The unsigned type matters: where char is signed, bytes from 0x80 up would be negative and pass
  // the comparison.
  for (unsigned char c : text) ASSERT_LT(c, 0x80) << "the JSON is plain ASCII";
  const json j = json::parse(text);

  const json& toc = j["tableOfContent"]["tocData"];
  EXPECT_EQ(toc["pageNumber"], "1");
  // Asserted, not expected, because the indexing below needs both entries to exist.
  ASSERT_EQ(toc["children"].size(), 2u);
  EXPECT_EQ(toc["children"][0]["title"], "One");
  EXPECT_EQ(toc["children"][0]["children"][0]["pageNumber"], "2");
  EXPECT_EQ(toc["children"][1]["title"], "Zwei ü");
  EXPECT_EQ(toc["children"][1]["children"], json::array());

  const json& b = j["bookProperties"];
  // Seconds become milliseconds: 2.5 * 1000 = 2500.
  EXPECT_EQ(b["pages"]["defaultValue"]["slideshowDelay"], "2500");
  // 0xFF0000FF loses its top byte and leaves 0x0000FF, which swapped is 0xFF0000, written in
  // decimal.
  EXPECT_EQ(b["pages"]["defaultValue"]["BGColor"], std::to_string(0xFF0000));  // swapped, alpha dropped
  EXPECT_EQ(b["pages"]["defaultValue"]["width"], "600");
  EXPECT_EQ(b["bookId"], "{AB}");
  EXPECT_EQ(b["bookName"], "Büch \"1\"");
  EXPECT_EQ(b["bookWidth"], "600");
  EXPECT_EQ(b["bookHeight"], "800");
  EXPECT_EQ(b["tocVisible"], "false");
  EXPECT_EQ(b["slideshowVisible"], "true");
  EXPECT_EQ(b["searchVisible"], "true");
  EXPECT_EQ(b["rightToLeftMode"], "true");
  // Empty because the book repeats its background; without repeat the value is "scale", as the
  // next test shows.
  EXPECT_EQ(b["bookBG"]["scale"], "");
  EXPECT_EQ(b["bookBG"]["color"], std::to_string(0x332211));
  EXPECT_EQ(b["bookBG"]["width"], "600");

  const json& pages = b["pages"]["elements"];
  ASSERT_EQ(pages.size(), 2u);
  EXPECT_EQ(pages[0]["id"], "1");
  EXPECT_EQ(pages[1]["id"], "2");
  EXPECT_EQ(pages[1]["links"], json::array());
  const json& links = pages[0]["links"];
  // The page's own link comes first, then the video image and the area in element order.
  ASSERT_EQ(links.size(), 3u);
  EXPECT_EQ(links[0]["page"]["id"], "7");
  EXPECT_EQ(links[0]["urls"], json::parse(R"([{"src":"https://a.example/"},{"src":"https://b.example/"}])"));
  EXPECT_EQ(links[1]["x"], "10");
  EXPECT_EQ(links[1]["height"], "40");
  EXPECT_EQ(links[1]["urls"], json::parse(R"([{"src":"https://video.example/v"}])"));
  EXPECT_EQ(links[2]["x"], "5");
  EXPECT_EQ(links[2]["urls"], json::parse(R"([{"src":" https://c.example/ "}])"));  // as stored
}

TEST_F(MobilePropertiesTest, DefaultsWithoutPagesAndAWriteFailureIsReported) {
  TMBook book;
  book.slidedelay = 1e12;  // beyond what the field holds: held at its largest value
  TQBProject project;
  TMobileProject mobile;
  FillMobileProperties(mobile, book, project);
  // 1e12 seconds would be 1e15 milliseconds, far above INT32_MAX (2147483647).
  EXPECT_EQ(mobile.bookProperties().pages().defaultValue().slideshowDelay, INT32_MAX);
  // With no first page to take a colour from, the field keeps what a new TMobileProject has, so
  // the test compares with one instead of a fixed number.
  EXPECT_EQ(mobile.bookProperties().pages().defaultValue().BGColor,
            TMobileProject().bookProperties().pages().defaultValue().BGColor);
  EXPECT_EQ(mobile.tableOfContent().tocData().pageNumber, 1);
  EXPECT_EQ(mobile.tableOfContent().tocData().children().Count(), 0);  // no toc.xml
  EXPECT_EQ(mobile.bookProperties().bookBG().scale, "scale");

  // properties.json cannot be written (a folder stands in its place): the caller hears of it.
  const std::string F = S(dir_.path()) + "\\files\\";
  // This also creates the parent folders, so the only obstacle is the folder bearing the file's
  // name.
  fs::create_directories(dir_ / "files/res/mobile/properties.json");
  EXPECT_FALSE(BuildMobileProperties(F, book, project));
  EXPECT_NE(ReadFile(AppLog->FileName()).find("  Error: Failed to save json file."), std::string::npos);
}

}  // namespace
