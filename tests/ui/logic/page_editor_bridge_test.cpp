// The page editor bridge: the commands' request texts, the callbacks, the working movies and page.xml.
#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>

#include "model/NymUtils.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "page_editor_support.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "program_folder.h"
#include "test_env.h"

using pageedit::TSheet;
namespace fs = std::filesystem;

namespace {

std::string Invoke(const std::string& name, const std::string& arguments) {
  return "<invoke name=\"" + name + "\" returntype=\"xml\"><arguments>" + arguments + "</arguments></invoke>";
}

}  // namespace

TEST(PageEditorBridge, GoldenRequests) {
  // The tests run under a comma-decimal locale: the requests must still carry ".".
  TSheet sheet(2);
  TMPage& page = sheet.Page(1);
  page.bgcolor = 0x80112233;
  TBasicVisualPageElement& image = *page.elem().GetItem(0);
  image.left = -3;
  image.top = 7;
  image.scaleX = 0.25;
  image.scaleY = 1.2346;
  TPageEditorBridge& bridge = sheet.editor.Bridge();
  sheet.editor.Current().SetIndex(1);

  TMTxt text(&page.elem());
  text.content = "a<b & \"c\"";
  text.left = 5;
  TMArea area(&page.elem());
  area.alpha = 0.5;
  TMVid video(&page.elem());
  video.Setsrc("res/pages/clip.mp4");
  TMSnd sound(&page.elem());
  sound.Setsrc("res/pages/tune.mp3");
  TMImg picture(&page.elem());
  picture.Setsrc("res/pages/photo.png");
  picture.scaleX = 1.5;

  struct Row {
    const char* what;
    std::function<void()> send;
    std::string expected;
  };
  const Row rows[] = {
      {"select", [&] { bridge.SendSelectElem(2); }, Invoke("d_selectElem", "<number>2</number>")},
      {"remove", [&] { bridge.SendRemoveElem(3); }, Invoke("d_removeElem", "<number>3</number>")},
      {"move", [&] { bridge.SendMoveElem(1, 2); }, Invoke("d_moveElem", "<number>1</number><number>2</number>")},
      {"prop", [&] { bridge.SendPropChanged(page); },
       Invoke("d_propChanged",
              "<number>2148606515</number><number>400</number><number>500</number><number>-3</number>"
              "<number>7</number><number>400</number><number>500</number><number>0.25</number>"
              "<number>1.2346</number>")},
      {"prop landscape",
       [&] {
         page.SetisSimplePage(true);
         bridge.SendPropChanged(page);
         page.SetisSimplePage(false);
       },
       Invoke("d_propChanged",
              "<number>2148606515</number><number>800</number><number>500</number><number>-3</number>"
              "<number>7</number><number>400</number><number>500</number><number>0.25</number>"
              "<number>1.2346</number>")},
      {"mouse", [&] { bridge.SendPlayerMouseDown(100, 50, 200, 250); },
       Invoke("d_onPlayerMouseDown", "<number>200</number><number>100</number>")},
      {"text", [&] { bridge.SendAddElem(text); },
       Invoke("d_addTextElem",
              "<string>&lt;txt left=\"5\" top=\"0\" width=\"0\" height=\"0\" orgwd=\"0\" orght=\"0\" rotation=\"0\" sca"
              "leX=\"1\" scaleY=\"1\" mouseenabled=\"true\" priority=\"5\" url=\"\" target=\"_blank\" linktype=\"none\""
              " page=\"1\" email=\"\" align=\"left\" color=\"0\" content=\"a&amp;lt;b &amp;amp; &amp;quot;c&amp;qu"
              "ot;\" rasterize=\"true\" selectable=\"false\" bold=\"false\" italic=\"false\" underline=\"false\" siz"
              "e=\"12\" font=\"Tahoma\"/&gt;</string>")},
      {"area", [&] { bridge.SendAddElem(area); },
       Invoke("d_addAreaElem",
              "<string>&lt;area left=\"0\" top=\"0\" width=\"0\" height=\"0\" orgwd=\"0\" orght=\"0\" rotation=\"0\" sc"
              "aleX=\"1\" scaleY=\"1\" mouseenabled=\"true\" priority=\"5\" url=\"\" target=\"_blank\" linktype=\"\" pa"
              "ge=\"1\" email=\"\" bgcolor=\"16777215\" alpha=\"0.5\" orgWidth=\"0\" orgHeight=\"0\"/&gt;</string>")},
      {"video", [&] { bridge.SendAddElem(video); },
       Invoke("d_addVidElem",
              "<string>&lt;vid left=\"0\" top=\"0\" width=\"0\" height=\"0\" orgwd=\"0\" orght=\"0\" rotation=\"0\" sca"
              "leX=\"1\" scaleY=\"1\" mouseenabled=\"true\" priority=\"20\" url=\"\" target=\"_blank\" linktype=\"\" pa"
              "ge=\"1\" email=\"\" src=\"res/pages/clip.mp4\" pos_=\"0\" size_=\"0\" thumb=\"\" pos_thumb_=\"0\" size_t"
              "humb_=\"0\" autoplay=\"true\" delay=\"0\" fade=\"2000\" gui=\"res/other/videoskin.swf\" guicolor=\"34"
              "25907507\" loop=\"true\" nopause=\"false\" onlywhenactive=\"true\" preview=\"\" restart=\"false\" pos"
              "_pre_=\"0\" size_pre_=\"0\"/&gt;</string>")},
      {"sound", [&] { bridge.SendAddElem(sound); },
       Invoke("d_addSndElem",
              "<string>&lt;snd left=\"0\" top=\"0\" width=\"0\" height=\"0\" orgwd=\"0\" orght=\"0\" rotation=\"0\" sca"
              "leX=\"1\" scaleY=\"1\" mouseenabled=\"true\" priority=\"15\" url=\"\" target=\"_blank\" linktype=\"\" pa"
              "ge=\"1\" email=\"\" src=\"res/pages/tune.mp3\" pos_=\"0\" size_=\"0\" thumb=\"\" pos_thumb_=\"0\" size_t"
              "humb_=\"0\" delay=\"0\" fade=\"2000\" loop=\"true\" onlywhenactive=\"true\" restart=\"false\"/&gt;</st"
              "ring>")},
      {"image", [&] { bridge.SendAddElem(picture); },
       Invoke(
           "d_addImgElem",
           "<string>&lt;img left=\"0\" top=\"0\" width=\"0\" height=\"0\" orgwd=\"0\" orght=\"0\" rotation=\"0\" sca"
           "leX=\"1.5\" scaleY=\"1\" mouseenabled=\"true\" priority=\"10\" url=\"\" target=\"_blank\" linktype=\"no"
           "ne\" page=\"1\" email=\"\" src=\"res/pages/photo.png\" pos_=\"0\" size_=\"0\" thumb=\"\" pos_thumb_=\"0\""
           " size_thumb_=\"0\" keepar=\"false\" yt=\"false\" aa=\"false\" rasterize=\"false\" onlywhenactive=\"fa"
           "lse\" sameappdomain=\"false\" samesecdomain=\"false\"/&gt;</string>")},
      {"changed", [&] { bridge.SendElemChanged(4, picture); },
       Invoke("d_elemChanged",
              "<number>4</number><string>&lt;img left=\"0\" top=\"0\" width=\"0\" height=\"0\" orgwd=\"0\" orght=\"0"
              "\" rotation=\"0\" scaleX=\"1.5\" scaleY=\"1\" mouseenabled=\"true\" priority=\"10\" url=\"\" target=\"_b"
              "lank\" linktype=\"none\" page=\"1\" email=\"\" src=\"res/pages/photo.png\" pos_=\"0\" size_=\"0\" thumb"
              "=\"\" pos_thumb_=\"0\" size_thumb_=\"0\" keepar=\"false\" yt=\"false\" aa=\"false\" rasterize=\"false\" "
              "onlywhenactive=\"false\" sameappdomain=\"false\" samesecdomain=\"false\"/&gt;</string>")},
  };
  sheet.TakeCalls();
  for (const Row& row : rows) {
    row.send();
    const std::vector<std::string> calls = sheet.TakeCalls();
    ASSERT_EQ(1u, calls.size()) << row.what;
    EXPECT_EQ(row.expected, calls[0]) << row.what;
  }
}

TEST(PageEditorBridge, LoadingAPageWritesItsMoviesAndSendsThePage) {
  TSheet sheet(3);
  sheet.Page(2).SetisSimplePage(true);
  const std::string folder = GetBookFilesFolder(GetWorkFolder(true));
  struct Row {
    int index;
    std::string movie;
    int stageWidth;
  };
  for (const Row& row : {Row{1, GetWorkPageEditorSWF(true), 400}, Row{2, GetWorkPageEditorSingleSWF(true), 800}}) {
    sheet.movie.calls.clear();
    sheet.editor.SelectPage(row.index);
    // The movie is unloaded, the page's movie loaded, the editor fitted, then the page sent.
    ASSERT_LE(3u, sheet.movie.calls.size());
    EXPECT_EQ("SetMovie none.swf", sheet.movie.calls[0]) << row.index;
    EXPECT_EQ("SetMovie " + row.movie, sheet.movie.calls[1]) << row.index;
    std::string pageXml;
    {
      TFlavourScope publish(true);
      pageXml = sheet.Page(row.index).GetXMLText();
    }
    TFlashParamMerger expected("d_loadPDFPage");
    expected.AddString(pageXml);
    expected.AddString(folder);
    expected.AddNumber(std::to_string(row.stageWidth));
    expected.AddNumber("500");
    EXPECT_EQ(std::vector<std::string>{expected.GetXML()}, sheet.TakeCalls()) << row.index;
    EXPECT_EQ(row.index == 2, pageXml.find("isSimplePage=\"true\"") != std::string::npos) << pageXml;
  }
  // Both working movies exist with the page's stage sizes, and page.xml is the page in the publish flavour.
  for (const auto& [file, width] :
       {std::pair{GetWorkPageEditorSWF(true), 400}, {GetWorkPageEditorSingleSWF(true), 800}}) {
    int w = 0, h = 0;
    ASSERT_TRUE(GetSWFSize(file, w, h)) << file;
    EXPECT_EQ(width, w) << file;
    EXPECT_EQ(500, h) << file;
  }
  const auto pageFile = platform::ToNativePath(GetWorkFolder(true) + "page.xml");
  std::string lint;
  EXPECT_TRUE(logictest::XmlLintAccepts(pageFile, &lint)) << lint;
  EXPECT_EQ(std::vector<std::string>({"properties tab"}),
            std::vector<std::string>(sheet.view.events.end() - 1, sheet.view.events.end()));
  sheet.editor.SelectPage(0);
  EXPECT_FALSE(sheet.view.landscapeVisible);
  sheet.editor.SelectPage(1);
  EXPECT_TRUE(sheet.view.landscapeVisible);

  // The page size fixed later (a first import into a new project): the movies follow it.
  sheet.controller.Project().pagewidth = 300;
  sheet.editor.SelectPage(1);
  int w = 0, h = 0;
  ASSERT_TRUE(GetSWFSize(GetWorkPageEditorSingleSWF(true), w, h));
  EXPECT_EQ(600, w);
}

TEST(PageEditorBridge, FitKeepsTheStageRatio) {
  TSheet sheet(2);
  sheet.editor.Current().SetIndex(1);
  TPageEditorBridge& bridge = sheet.editor.Bridge();
  // 400 x 500 into 202 x 302: 200 wide, 250 high, centred one pixel in.
  EXPECT_EQ((TLTWHRect{1, 26, 200, 250}), bridge.FitPageEditor(202, 302));
  sheet.Page(1).SetisSimplePage(true);
  EXPECT_EQ((TLTWHRect{1, 88, 200, 125}), bridge.FitPageEditor(202, 302));
  // A page height of 0 fits as 400 high.
  sheet.Page(1).SetisSimplePage(false);
  sheet.controller.Project().pageheight = 0;
  EXPECT_EQ((TLTWHRect{1, 51, 200, 200}), bridge.FitPageEditor(202, 302));
  sheet.editor.Current().SetIndex(7);
  EXPECT_FALSE(bridge.FitPageEditor(202, 302).has_value());
}

TEST(PageEditorBridge, ElemChangedStoresTheMovesOfTheMovie) {
  TSheet sheet(2);
  sheet.editor.Current().SetIndex(1);
  sheet.Callback("f_onElemChanged", {"0", "10", "-20", "300", "400", "1.23456", "0,5", "45"});
  const TBasicVisualPageElement& image = *sheet.Page(1).elem().GetItem(0);
  EXPECT_EQ(10, image.left);
  EXPECT_EQ(-20, image.top);
  EXPECT_EQ(300, image.width);
  EXPECT_EQ(400, image.height);
  EXPECT_EQ(45, image.rotation);
  EXPECT_DOUBLE_EQ(1.2346, image.scaleX);
  EXPECT_DOUBLE_EQ(0.5, image.scaleY);
  EXPECT_TRUE(sheet.controller.Modified());
  EXPECT_TRUE(sheet.controller.PreviewStale());
  EXPECT_TRUE(sheet.TakeCalls().empty());

  // An index the page does not have, a number the movie got wrong, too few arguments: logged, no change.
  sheet.controller.SetModified(false);
  for (const std::vector<std::string>& bad : {std::vector<std::string>{"5", "1", "1", "1", "1", "1", "1", "1"},
                                              std::vector<std::string>{"-1", "1", "1", "1", "1", "1", "1", "1"},
                                              std::vector<std::string>{"0", "ten", "1", "1", "1", "1", "1", "1"},
                                              std::vector<std::string>{"0", "1", "1", "1", "1", "1.5.5", "1", "1"},
                                              std::vector<std::string>{"0", "1", "1"}}) {
    sheet.Callback("f_onElemChanged", bad);
  }
  EXPECT_EQ(10, image.left);
  EXPECT_DOUBLE_EQ(1.2346, image.scaleX);
  EXPECT_FALSE(sheet.controller.Modified());
  const std::string log = logictest::LogText();
  EXPECT_NE(std::string::npos, log.find("[MainForm.SWFPageFlashCall]: Error: f_onElemChanged: no element 5"));
  EXPECT_NE(std::string::npos, log.find("'ten'"));
  // Text that is no request, and names the window does not know, do nothing.
  sheet.movie.OnFlashCall("not a request");
  sheet.Callback("f_unknown", {"1"});
  EXPECT_FALSE(sheet.controller.Modified());
}

TEST(PageEditorBridge, FSCommands) {
  TSheet sheet(1);
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  sheet.movie.OnFSCommand("log", "editor says hello");
  sheet.movie.OnFSCommand("other", "ignored text");
  EXPECT_TRUE(ui.Messages().empty());
  sheet.movie.OnFSCommand("error", "editor broke");
  ASSERT_EQ(1u, ui.Messages().size());
  EXPECT_EQ("editor broke", ui.Messages()[0].text);
  EXPECT_EQ(platform::MessageIcon::Error, ui.Messages()[0].icon);
  const std::string log = logictest::LogText();
  EXPECT_NE(std::string::npos, log.find("    editor says hello"));
  EXPECT_NE(std::string::npos, log.find("  editor broke"));
  EXPECT_EQ(std::string::npos, log.find("ignored text"));
}

TEST(PageEditorBridge, PressesBecomePagePoints) {
  TSheet sheet(2);
  sheet.editor.Current().SetIndex(1);
  struct Row {
    bool landscape;
    int x, y, controlWidth, controlHeight;
    std::vector<std::string> sent;
  };
  const Row rows[] = {
      // The middle of a landscape page's editor is one page width in.
      {true, 100, 125, 200, 125, {Invoke("d_onPlayerMouseDown", "<number>400</number><number>500</number>")}},
      {false, 100, 125, 200, 250, {Invoke("d_onPlayerMouseDown", "<number>200</number><number>250</number>")}},
      // Presses left of or above the editor stay negative; truncation goes toward zero.
      {false, -3, -1, 200, 250, {Invoke("d_onPlayerMouseDown", "<number>-6</number><number>-2</number>")}},
      {false, 1, 1, 3, 3, {Invoke("d_onPlayerMouseDown", "<number>133</number><number>166</number>")}},
      // An editor of no size sends nothing.
      {false, 10, 10, 0, 250, {}},
      {false, 10, 10, 200, 0, {}},
  };
  // Without an add tool a press sends nothing.
  sheet.editor.EditorMouseDown(10, 10, 200, 250);
  EXPECT_TRUE(sheet.TakeCalls().empty());
  EXPECT_FALSE(sheet.editor.EditorCrosshair());
  sheet.editor.Elements().SetAddTool(TAddTool::Sound);
  sheet.editor.EditorMouseDown(10, 10, 200, 250);
  EXPECT_TRUE(sheet.TakeCalls().empty());
  sheet.editor.Elements().SetAddTool(TAddTool::Text);
  EXPECT_TRUE(sheet.editor.EditorCrosshair());
  for (const Row& row : rows) {
    sheet.Page(1).SetisSimplePage(row.landscape);
    sheet.editor.EditorMouseDown(row.x, row.y, row.controlWidth, row.controlHeight);
    EXPECT_EQ(row.sent, sheet.TakeCalls()) << row.x << "," << row.y << " on " << row.controlWidth;
  }
}

TEST(PageEditorBridge, DeletedPagesLeaveNoStaleCurrentPage) {
  TSheet sheet(3);
  for (int i = 0; i < 3; ++i) {
    auto text = std::make_unique<TMTxt>(&sheet.Page(i).elem());
    text->content = "on page " + std::to_string(i + 1);
    sheet.Page(i).elem().AddItem(std::move(text));
  }
  sheet.editor.SelectPage(2);
  // The last page goes: the current page becomes the new last one, and everything shows it.
  sheet.controller.CurrentChapter().Pages().Delete(2);
  sheet.TakeCalls();
  sheet.editor.PagesChanged();
  EXPECT_EQ(1, sheet.editor.Current().Index());
  EXPECT_EQ(std::vector<std::string>{"Text:on page 2"}, sheet.editor.Elements().Items());
  const std::vector<std::string> calls = sheet.TakeCalls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(0u, calls[0].find("<invoke name=\"d_loadPDFPage\""));
  // A Delete now removes the element of the page shown, not of another.
  sheet.editor.Elements().ListClick(0);
  sheet.editor.KeyDown(kVkDelete);
  EXPECT_EQ(1, sheet.Page(1).elem().Count());
  EXPECT_EQ(2, sheet.Page(0).elem().Count());
  // No page left: the editor is emptied and the list too.
  sheet.controller.CurrentChapter().Pages().Clear();
  sheet.editor.PagesChanged();
  EXPECT_EQ(-1, sheet.editor.Current().Index());
  EXPECT_TRUE(sheet.editor.Elements().Items().empty());
  EXPECT_EQ("none.swf", sheet.movie.movie);
}

TEST(PageEditorBridge, ADamagedWorkingMovieIsWrittenAgain) {
  TSheet sheet(2);
  for (const std::string& bytes : {std::string("CWS\x09garbage", 11), std::string("not a movie")}) {
    testenv::WriteFile(platform::ToNativePath(GetWorkPageEditorSWF(true)), bytes);
    sheet.editor.SelectPage(1);
    int w = 0, h = 0;
    ASSERT_TRUE(GetSWFSize(GetWorkPageEditorSWF(true), w, h));
    EXPECT_EQ(400, w);
    EXPECT_EQ(500, h);
  }
}

// The editor reads only the working folder: a picture of the author's elsewhere on the disk reaches it
// as the working book's copy (the model keeps naming the original); a missing one stays as it is, so
// the editor reports it.
TEST(PageEditorBridge, TheAuthorsFilesElsewhereReachTheEditorAsCopiesInTheWorkingBook) {
  TSheet sheet(2);
  testenv::TempDir outside;
  const std::string photo = platform::FromNativePath(outside.path() / "Photo.PNG");
  testenv::WriteFile(outside.path() / "Photo.PNG", "not really a picture");
  const std::string gone = platform::FromNativePath(outside.path() / "gone.mp4");
  TMPage& page = sheet.Page(1);
  auto picture = std::make_unique<TMImg>(&page.elem());
  picture->Setsrc(photo);
  page.elem().AddItem(std::move(picture));
  const std::string F = GetBookFilesFolder(GetWorkFolder(true));
  const fs::path copy1 = platform::ToNativePath(F + "res/pages/edit_0001_elem_1.png");
  const fs::path copy2 = platform::ToNativePath(F + "res/pages/edit_0001_elem_2.png");

  sheet.editor.SelectPage(1);
  std::vector<std::string> calls = sheet.TakeCalls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_NE(std::string::npos, calls[0].find("src=\"res/pages/edit_0001_elem_1.png\"")) << calls[0];
  EXPECT_EQ(std::string::npos, calls[0].find(outside.path().string())) << calls[0];
  EXPECT_EQ("not really a picture", testenv::ReadFile(copy1));
  EXPECT_EQ(photo, static_cast<TMImg*>(page.elem().GetItem(1))->Getsrc());

  // Added and changed elements come the same way.
  TPageEditorBridge& bridge = sheet.editor.Bridge();
  auto added = std::make_unique<TMImg>(&page.elem());
  added->Setsrc(photo);
  const TMImg& second = *added;
  page.elem().AddItem(std::move(added));
  bridge.SendAddElem(second);
  bridge.SendElemChanged(1, *page.elem().GetItem(1));
  auto video = std::make_unique<TMVid>(&page.elem());
  video->Setsrc(gone);
  const TMVid& missing = *video;
  page.elem().AddItem(std::move(video));
  bridge.SendAddElem(missing);
  calls = sheet.TakeCalls();
  ASSERT_EQ(3u, calls.size());
  EXPECT_NE(std::string::npos, calls[0].find("src=\"res/pages/edit_0001_elem_2.png\"")) << calls[0];
  EXPECT_TRUE(fs::exists(copy2));
  EXPECT_NE(std::string::npos, calls[1].find("src=\"res/pages/edit_0001_elem_1.png\"")) << calls[1];
  EXPECT_NE(std::string::npos, calls[2].find("src=\"" + gone + "\"")) << calls[2];
}
