// The table-of-contents file: appends keep earlier entries, the file is well-formed XML, and the
// reader takes only elements, nested, whatever their names.
#include <gtest/gtest.h>

#include "platform/xml.h"
#include "production/TocFile.h"
#include "test_env.h"

namespace {

void ExpectXmllintAccepts(const std::filesystem::path& file) {
  ASSERT_TRUE(testenv::HaveTool("xmllint")) << "xmllint is missing: run scripts/setup";
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + file.string() + "' 2>&1"), 0);
}

TEST(TocFile, SecondAppendKeepsTheFirstAndTheFileStaysWellFormed) {
  testenv::TempDir dir;
  const auto file = dir / "res" / "other" / "toc.xml";
  EXPECT_TRUE(ReadTocFile(file).empty());  // missing file: empty table

  const std::vector<TTocEntry> first{{1, "Intro & <overview>", {{2, "Part \"a\"", {{3, "Detail", {}}}}}},
                                     {4, "Second", {}}};
  const std::vector<TTocEntry> second{{5, "photo", {}}, {6, "日本語", {}}};
  AppendTocEntries(file, first);
  AppendTocEntries(file, second);
  ExpectXmllintAccepts(file);

  std::vector<TTocEntry> expected = first;
  expected.insert(expected.end(), second.begin(), second.end());
  EXPECT_EQ(ReadTocFile(file), expected);

  const std::string text = testenv::ReadFile(file);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<toc>\n  <item page=\"1\" value=\"Intro &amp; "
                       "&lt;overview&gt;\">\n",
                       0),
            0u)
      << text;
  std::string count;
  ASSERT_EQ(testenv::RunCommand("xmllint --xpath 'count(/toc/item)' '" + file.string() + "'", &count), 0);
  EXPECT_EQ(std::stoi(count), 4);

  // Writing back replaces everything.
  WriteTocFile(file, second);
  EXPECT_EQ(ReadTocFile(file), second);
}

TEST(TocFile, ReaderTakesElementsOnlyWhateverTheirNamesAndBoundsTheDepth) {
  testenv::TempDir dir;
  const auto file = dir / "toc.xml";
  testenv::WriteFile(file,
                     "<?xml version=\"1.0\"?>\r\n<toc>\r\n\t<item page=\"2\" value=\"A\">\n   \n"
                     "    <entry page=\"3\" value=\"A.1\"/>\n  <!-- note -->\n  </item>\n"
                     "  <item value=\"no page\"/>\n  <item page=\"seven\" value=\"bad page\"/>\n</toc>\n");
  const std::vector<TTocEntry> expected{{2, "A", {{3, "A.1", {}}}}, {0, "no page", {}}, {0, "bad page", {}}};
  EXPECT_EQ(ReadTocFile(file), expected);

  std::string deep = "<toc>";
  for (int i = 0; i < 100; ++i) deep += "<item page=\"1\" value=\"x\">";
  for (int i = 0; i < 100; ++i) deep += "</item>";
  deep += "</toc>";
  testenv::WriteFile(file, deep);
  int levels = 0;
  for (auto entries = ReadTocFile(file); !entries.empty(); entries = entries[0].children) ++levels;
  EXPECT_EQ(levels, kMaxTocDepth);

  testenv::WriteFile(file, "<toc><item page=\"1\"");
  EXPECT_THROW(ReadTocFile(file), platform::XmlError);
  EXPECT_THROW(AppendTocEntries(file, {{1, "x", {}}}), platform::XmlError);
  EXPECT_EQ(testenv::ReadFile(file), "<toc><item page=\"1\"");  // a broken file is left alone
}

}  // namespace
