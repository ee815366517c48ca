// The PDF import dialog's decisions without widgets: the range filter, the linked quality controls,
// the format coupling, the progress labels and the preview file names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "model/AppMessages.h"
#include "model/UILang.h"
#include "test_env.h"
#include "ui/logic/ImportFormState.h"

namespace fs = std::filesystem;
using namespace import_form;

TEST(ImportFormState, QualityItemsAndPositionsAreLinked) {
  EXPECT_STREQ(kQualityItems[0], "Maximum ");
  EXPECT_STREQ(kQualityItems[2], "Medium Quality ");
  EXPECT_STREQ(kQualityItems[3], "Low Quality ");
  const int itemQualities[] = {100, 85, 50, 30};
  for (int item = 0; item < 4; ++item) {
    EXPECT_EQ(QualityForItem(item), itemQualities[item]);
    EXPECT_EQ(ItemForQuality(itemQualities[item]), item);  // an item's quality selects it again
  }
  const struct {
    int quality, item;
  } cases[] = {{100, 0}, {99, 1}, {85, 1}, {84, 2}, {70, 2}, {50, 2}, {49, 3}, {1, 3}};
  for (const auto& c : cases) EXPECT_EQ(ItemForQuality(c.quality), c.item) << c.quality;
  EXPECT_EQ(ClampQuality(0), 1);
  EXPECT_EQ(ClampQuality(250), 100);
}

TEST(ImportFormState, RangeKeysAndPastedText) {
  const TRangeKey digit = FilterRangeKey(U'7', false);
  EXPECT_TRUE(digit.insert && digit.selectCustom && !digit.beep);
  for (char32_t c : {U',', U'-', U'0', U'9'}) EXPECT_TRUE(FilterRangeKey(c, false).insert);
  const TRangeKey letter = FilterRangeKey(U'a', false);
  EXPECT_FALSE(letter.insert);
  EXPECT_TRUE(letter.selectCustom);
  EXPECT_TRUE(letter.beep);
  const TRangeKey back = FilterRangeKey(0, true);
  EXPECT_TRUE(back.insert && !back.selectCustom && !back.beep);
  EXPECT_EQ(FilterRangeText("1, 3;6-10x\xC3\xA9"), "1,36-10");
  EXPECT_EQ(FilterRangeText("abc"), "");
}

TEST(ImportFormState, FormatPageNumbersAndNames) {
  EXPECT_TRUE(RasterizeEnabled(0));
  EXPECT_FALSE(RasterizeEnabled(1));
  EXPECT_EQ(InitialFormat(true), 0);
  EXPECT_EQ(InitialFormat(false), 1);

  testenv::TempDir dir;
  EXPECT_FALSE(Pdf2SwfAvailable(dir / "nymswf.dll"));
  testenv::WriteFile(dir / "nymswf.dll", "#!/bin/sh\n");
  EXPECT_FALSE(Pdf2SwfAvailable(dir / "nymswf.dll"));  // not executable
  ::chmod((dir / "nymswf.dll").c_str(), 0755);
  EXPECT_TRUE(Pdf2SwfAvailable(dir / "nymswf.dll"));

  const struct {
    const char* text;
    int page;
  } pages[] = {{"3", 3}, {" 8 ", 8}, {"9", 0}, {"0", 0}, {"-2", 0}, {"x", 0}, {"", 0}};
  for (const auto& c : pages) EXPECT_EQ(PreviewPageFromText(c.text, 8), c.page) << c.text;

  EXPECT_EQ(PdfBaseName("/a/report.pdf"), "report");
  EXPECT_EQ(PdfBaseName("/a/a.b.pdf"), "a.b");
  EXPECT_EQ(PreviewFile("/t", "/a/report.pdf", 3, "{G}"), fs::path("/t/report_3_{G}.jpg"));
}

TEST(ImportFormState, ProgressLabels) {
  InitializeUILanguage(testenv::StageDir() / "UILanguages" / "UILangCFG.xml");
  TProgressView begin = ProgressFor(WM_IMPORT_SWF_BEGIN, 0, 0);
  EXPECT_TRUE(begin.handled);
  EXPECT_EQ(begin.percent, 0);
  EXPECT_NE(begin.text.find("0 of 0"), std::string::npos) << begin.text;
  TProgressView image = ProgressFor(WM_IMPORT_IMAGE_PROGRESS, 2, 8);
  EXPECT_EQ(image.percent, 37);
  EXPECT_NE(image.text.find("3 of 8"), std::string::npos) << image.text;
  EXPECT_EQ(ProgressFor(WM_IMPORT_SPLIT_PROGRESS, 7, 8).percent, 100);
  EXPECT_EQ(ProgressFor(WM_IMPORT_SPLIT_PROGRESS, 0, 0).percent, 0);  // no division by zero
  EXPECT_FALSE(ProgressFor(WM_IMPORT_TEXT_PROGRESS, 1, 2).handled);
  EXPECT_TRUE(ProgressFor(WM_IMPORT_DONE, 0, 0).done);
}
