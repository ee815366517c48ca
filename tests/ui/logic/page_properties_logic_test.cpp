// The page properties panel: background, transparency, dividing line and shadows, the page image's
// place and size, landscape mode and "Apply to all".
#include <gtest/gtest.h>

#include "model/FlashParamParser.h"
#include "model/GDIUtils.h"
#include "model/NymUtils.h"
#include "model/uPathGetter.h"
#include "page_editor_support.h"
#include "platform/paths.h"
#include "program_folder.h"

using pageedit::TSheet;

namespace {

std::vector<std::string> PropChanged(TSheet& sheet) {
  std::vector<std::string> out;
  for (const std::string& call : sheet.TakeCalls()) {
    const TFlashParamParser parser(call);
    std::string line = parser.GetFunctionName();
    for (const std::string& p : parser.Params) line += " " + p;
    out.push_back(line);
  }
  return out;
}

}  // namespace

TEST(PageProperties, TransparencyPositionsReloadAsThemselves) {
  struct Row {
    int position, alpha;
  };
  const Row rows[] = {{0, 255}, {1, 229}, {2, 204}, {3, 178}, {4, 153}, {5, 127},
                      {6, 102}, {7, 76},  {8, 51},  {9, 25},  {10, 0}};
  TSheet sheet(2);
  sheet.editor.Current().SetIndex(1);
  for (const Row& row : rows) {
    EXPECT_EQ(row.alpha, TransparencyToAlpha(row.position)) << row.position;
    // Through the panel and the page: the stored colour shows the same position again.
    TPagePropertyFields fields = TPageProperties::ShowPageProperties(sheet.Page(1));
    fields.transparency = row.position;
    ASSERT_TRUE(sheet.editor.Properties().Change(TPagePropertySender::Transparency, fields));
    EXPECT_EQ(row.alpha, static_cast<int>(GetAlphaByte(static_cast<uint64_t>(sheet.Page(1).bgcolor)))) << row.position;
    EXPECT_EQ(row.position, TPageProperties::ShowPageProperties(sheet.Page(1)).transparency) << row.position;
  }
  // A stored alpha byte of 128 shows 5.
  EXPECT_EQ(5, AlphaToTransparency(128));
}

TEST(PageProperties, ChangeWritesThePageAndTellsTheEditor) {
  TSheet sheet(2);
  sheet.editor.Current().SetIndex(1);
  TMPage& page = sheet.Page(1);
  TPagePropertyFields fields = TPageProperties::ShowPageProperties(page);
  EXPECT_EQ(0xCCCCCCu, fields.color);
  EXPECT_EQ(0, fields.transparency);
  EXPECT_EQ(5, fields.dividingLine);
  EXPECT_EQ(5, fields.shadows);
  EXPECT_EQ("400", fields.width);

  fields.color = 0x00332211;  // a Windows colour value: red 0x11, green 0x22, blue 0x33
  fields.transparency = 3;
  fields.dividingLine = 7;
  fields.shadows = 2;
  fields.left = " 12 ";
  fields.top = "";  // an emptied field keeps the stored value
  sheet.editor.Properties().Change(TPagePropertySender::Left, fields);
  EXPECT_EQ(int64_t{0xB2112233}, page.bgcolor);
  EXPECT_DOUBLE_EQ(0.7, page.foldfx);
  EXPECT_DOUBLE_EQ(0.2, page.shadows);
  const TBasicVisualPageElement& image = *page.elem().GetItem(0);
  EXPECT_EQ(12, image.left);
  EXPECT_EQ(0, image.top);
  EXPECT_EQ(std::vector<std::string>{"d_propChanged 2987467315 400 500 12 0 400 500 0.5 0.5"}, PropChanged(sheet));
  EXPECT_TRUE(sheet.controller.Modified());
  EXPECT_TRUE(sheet.controller.PreviewStale());
  // A slider's mouse release runs the handler again with the same values.
  sheet.editor.Properties().Change(TPagePropertySender::None, fields);
  EXPECT_EQ(std::vector<std::string>{"d_propChanged 2987467315 400 500 12 0 400 500 0.5 0.5"}, PropChanged(sheet));
  // A field that is no number is logged and leaves the value as it was.
  fields.left = "12px";
  sheet.editor.Properties().Change(TPagePropertySender::Left, fields);
  EXPECT_EQ(12, image.left);
  EXPECT_NE(std::string::npos, logictest::LogText().find("[MainForm.PagePropChange]: Error: Left"));
  // Without a current page nothing happens.
  sheet.editor.Current().SetIndex(9);
  EXPECT_FALSE(sheet.editor.Properties().Change(TPagePropertySender::Left, fields));
}

TEST(PageProperties, KeepAspectCouplesWidthAndHeight) {
  TSheet sheet(1);
  sheet.editor.Current().SetIndex(0);
  TBasicVisualPageElement& image = *sheet.Page(0).elem().GetItem(0);
  image.orgwd = 800;
  image.orght = 600;
  TPagePropertyFields fields = TPageProperties::ShowPageProperties(sheet.Page(0));
  fields.keepAspect = true;
  fields.width = "400";
  sheet.editor.Properties().Change(TPagePropertySender::Width, fields);
  EXPECT_EQ("300", fields.height);
  EXPECT_EQ(300, image.height);
  EXPECT_DOUBLE_EQ(0.5, image.scaleX);
  EXPECT_DOUBLE_EQ(0.5, image.scaleY);
  fields.height = "90";
  sheet.editor.Properties().Change(TPagePropertySender::Height, fields);
  EXPECT_EQ("120", fields.width);
  EXPECT_EQ(120, image.width);
  // A picture of unknown size: the fields stay as typed and the scales are 1, no division by zero.
  image.orgwd = 0;
  image.orght = 0;
  fields.width = "333";
  sheet.editor.Properties().Change(TPagePropertySender::Width, fields);
  EXPECT_EQ("90", fields.height);
  EXPECT_EQ(333, image.width);
  EXPECT_DOUBLE_EQ(1, image.scaleX);
}

TEST(PageProperties, LandscapeRefitsThePageImageAndReloadsTheEditor) {
  TSheet sheet(2);
  sheet.editor.Current().SetIndex(1);
  // The page's own picture, 800 x 500, and its large picture for the thumbnail.
  const auto picture = logictest::Work("res/pages/wide.png");
  const auto large = logictest::Work("res/pages/large.png");
  const auto thumb = logictest::Work("thumb.png");
  std::filesystem::create_directories(picture.parent_path());
  logictest::WritePicture(picture, 800, 500);
  logictest::WritePicture(large, 400, 500);
  TMPage& page = sheet.Page(1);
  auto& image = static_cast<TMImg&>(*page.elem().GetItem(0));
  image.Setsrc(platform::FromNativePath(picture));
  page.mobilefile1 = platform::FromNativePath(large);
  page.pagethumb = platform::FromNativePath(thumb);
  sheet.controller.Book().thumbscale = 0.2;

  TPagePropertyFields fields = TPageProperties::ShowPageProperties(page);
  fields.landscape = true;
  sheet.movie.calls.clear();
  sheet.editor.Properties().LandscapeClicked(fields);
  EXPECT_TRUE(page.GetisSimplePage());
  // 800 x 500 fills the two page widths.
  EXPECT_EQ((TLTWHRect{0, 0, 800, 500}), (TLTWHRect{image.left, image.top, image.width, image.height}));
  EXPECT_EQ("800", fields.width);
  EXPECT_EQ(800, image.orgwd);
  EXPECT_DOUBLE_EQ(1, image.scaleX);
  ASSERT_LE(2u, sheet.movie.calls.size());
  EXPECT_EQ("SetMovie " + GetWorkPageEditorSingleSWF(true), sheet.movie.calls[1]);
  const std::vector<std::string> commands = PropChanged(sheet);
  ASSERT_EQ(2u, commands.size());
  EXPECT_EQ(0u, commands[0].rfind("d_loadPDFPage ", 0));
  EXPECT_EQ(0u, commands[1].rfind("d_propChanged 4291611852 800 500 0 0 800 500 1 1", 0)) << commands[1];
  // The thumbnail is drawn anew at the page's scale: 80 x 100.
  ASSERT_TRUE(std::filesystem::exists(thumb));
  const platform::ImageSize size = GetImageSize(platform::FromNativePath(thumb));
  EXPECT_EQ(80, size.width);
  EXPECT_EQ(100, size.height);

  // Back to a plain page: the picture fits one page width again.
  fields.landscape = false;
  sheet.editor.Properties().LandscapeClicked(fields);
  EXPECT_EQ((TLTWHRect{0, 125, 400, 250}), (TLTWHRect{image.left, image.top, image.width, image.height}));
  // A picture that cannot be read leaves the image where it was.
  image.Setsrc("res/pages/missing.png");
  fields.landscape = true;
  sheet.editor.Properties().LandscapeClicked(fields);
  EXPECT_TRUE(page.GetisSimplePage());
  EXPECT_EQ(400, image.width);
}

TEST(PageProperties, ApplyPositionToAll) {
  TSheet sheet(3);
  sheet.editor.Current().SetIndex(1);
  TBasicVisualPageElement& source = *sheet.Page(1).elem().GetItem(0);
  source.left = 11;
  source.top = 22;
  source.width = 333;
  source.height = 444;
  source.scaleX = 0.4163;
  source.scaleY = 0.444;
  sheet.Page(2).elem().GetItem(0)->orgwd = 77;
  sheet.TakeCalls();
  ASSERT_TRUE(sheet.editor.Properties().ApplyPositionToAll());
  for (int i = 0; i < 3; ++i) {
    const TBasicVisualPageElement& image = *sheet.Page(i).elem().GetItem(0);
    EXPECT_EQ((TLTWHRect{11, 22, 333, 444}), (TLTWHRect{image.left, image.top, image.width, image.height})) << i;
    EXPECT_DOUBLE_EQ(0.4163, image.scaleX) << i;
    EXPECT_DOUBLE_EQ(0.444, image.scaleY) << i;
  }
  EXPECT_EQ(77, sheet.Page(2).elem().GetItem(0)->orgwd);
  EXPECT_TRUE(sheet.TakeCalls().empty());
  EXPECT_TRUE(sheet.controller.Modified());
  EXPECT_TRUE(sheet.controller.PreviewStale());
}
