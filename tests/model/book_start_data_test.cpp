// What the web reader needs before its first spread: the pages around the start page in full and the
// rest bare, and the pictures' sizes under the names the reader asks for (the working book's full
// names made relative, nothing outside the book folder).
#include <gtest/gtest.h>

#include "model/BookStartData.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_file.h"
#include "platform/paths.h"
#include "platform/xml.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace {

std::string Book(int pages, int startPage, const std::string& src = "res/pages/p.jpg") {
  std::string xml =
      "<book startpage=\"" + std::to_string(startPage) + "\" title=\"t\"><bookmarks/><chapter bgsound=\"s\">";
  for (int i = 0; i < pages; ++i)
    xml += (i == 2 ? "<spreadpage" : "<page") + std::string(" bgcolor=\"") + std::to_string(i) + "\"><img src=\"" +
           src + "\" width=\"10\"/></" + (i == 2 ? "spreadpage>" : "page>");
  return xml + "</chapter></book>";
}

TEST(BookStartDataTest, StartPagesAroundTheStartPage) {
  struct Case {
    int start, count, first, last;
  };
  for (const Case& c : {Case{1, 300, 0, 4}, Case{100, 300, 96, 103}, Case{300, 300, 296, 299}, Case{0, 5, 0, 4},
                        Case{999, 3, 0, 2}, Case{1, 0, 0, -1}}) {
    const TStartPages pages = StartPagesOf(c.start, c.count);
    EXPECT_EQ(pages.first, c.first) << c.start << " of " << c.count;
    EXPECT_EQ(pages.last, c.last) << c.start << " of " << c.count;
  }
}

TEST(BookStartDataTest, PagesOutsideTheStartStayBare) {
  TStartPages pages;
  const std::string shortened = ShortenedBookXml(Book(12, 9), pages);
  EXPECT_EQ(pages.first, 5);
  EXPECT_EQ(pages.last, 11);
  const platform::XmlDocument doc = platform::XmlDocument::Parse(shortened);
  const platform::XmlNode root = doc.Root();
  EXPECT_EQ(root.Attribute("title"), "t");
  EXPECT_TRUE(root.FindChild("bookmarks"));
  const platform::XmlNode chapter = root.FindChild("chapter");
  EXPECT_EQ(chapter.Attribute("bgsound"), "s");
  const auto kids = chapter.ChildElements();
  ASSERT_EQ(kids.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const bool full = i >= 5;
    EXPECT_EQ(kids[size_t(i)].Name(), i == 2 ? "spreadpage" : "page") << i;
    EXPECT_EQ(kids[size_t(i)].Attributes().empty(), !full) << i;
    EXPECT_EQ(kids[size_t(i)].ChildElements().size(), full ? 1u : 0u) << i;
  }
  TStartPages none;
  EXPECT_THROW(ShortenedBookXml("<book><chapter>", none), platform::XmlError);
}

TEST(BookStartDataTest, PictureSizesUnderTheReadersNames) {
  testenv::TempDir dir;
  const std::string F = platform::FromNativePath(dir.path(), '\\') + "\\";
  fs::create_directories(dir / "res/pages");
  platform::SaveImageFile(platform::Bitmap(30, 40, platform::PixelFormat::Bgr24), dir / "res/pages/p.jpg",
                          platform::ImageFormat::Jpeg);
  testenv::WriteFile(dir / "res/pages/broken.jpg", "not a picture");
  // The working book names its pictures by full paths.
  const auto working = BookPictureSizes(F, Book(3, 1, F + "res\\pages\\p.jpg"));
  ASSERT_EQ(working.size(), 1u);
  EXPECT_EQ(working[0].name, "res/pages/p.jpg");
  EXPECT_EQ(working[0].width, 30);
  EXPECT_EQ(working[0].height, 40);
  EXPECT_EQ(PictureSizesLiteral(working), "{'res/pages/p.jpg': [30, 40]}");
  // Names outside the book, web addresses and files that are no pictures are left out.
  for (const std::string& src :
       {std::string("../pages/p.jpg"), std::string("/etc/passwd"), std::string("http://example.org/p.jpg"),
        std::string("res/pages/broken.jpg"), std::string("res/pages/missing.jpg")})
    EXPECT_TRUE(BookPictureSizes(F, Book(2, 1, src)).empty()) << src;
  EXPECT_TRUE(BookPictureSizes(F, "<book><chapter>").empty());
  EXPECT_EQ(PictureSizesLiteral({}), "{}");
}

}  // namespace
