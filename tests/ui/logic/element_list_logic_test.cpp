// The element list of the Page Edit sheet: texts, moving, deleting, the add routines, the YouTube
// check, clipart and effects, and a whole editing session against a recording movie.
#include <gtest/gtest.h>

#include "model/FlashParamParser.h"
#include "model/LibraryFiles.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "page_editor_support.h"
#include "platform/paths.h"
#include "program_folder.h"
#include "ui/logic/ElementDialogRules.h"
#include "ui/logic/ElementPalette.h"

using pageedit::TSheet;

namespace {

// The names of the requests sent, with their number arguments ("d_moveElem 1 2").
std::vector<std::string> Commands(const std::vector<std::string>& calls) {
  std::vector<std::string> out;
  for (const std::string& call : calls) {
    const TFlashParamParser parser(call);
    std::string line = parser.GetFunctionName();
    for (const std::string& p : parser.Params) line += " " + (p.size() > 12 ? p.substr(0, 12) + "..." : p);
    out.push_back(line);
  }
  return out;
}

template <class Element>
Element& Add(TMPage& page, const std::string& src = "") {
  auto element = std::make_unique<Element>(&page.elem());
  Element& added = *element;
  if constexpr (std::is_base_of_v<TBasicVisualPageFileElement, Element>) added.Setsrc(src);
  page.elem().AddItem(std::move(element));
  return added;
}

}  // namespace

TEST(ElementList, TextsByKind) {
  TSheet sheet(1);
  TMPage& page = sheet.Page(0);
  Add<TMTxt>(page).content = "Hello";
  Add<TMVid>(page, "C:\\clips\\movie.mp4");
  Add<TMImg>(page, "res/pages/anim.SWF");
  Add<TMImg>(page, YouTubeSrc("abcdefghijk")).yt = true;
  Add<TMImg>(page, "res/pages/photo.png");
  Add<TMSnd>(page, "res/pages/tune.mp3");
  Add<TMArea>(page);
  Add<TMGif>(page, "res/pages/spin.gif");
  page.elem().AddNew();  // an element of a kind this program does not know
  sheet.editor.Elements().FillElementList(0);
  EXPECT_EQ(std::vector<std::string>({"Text:Hello", "Video:movie.mp4", "SWF:anim.SWF", "Youtube:abcdefghijk",
                                      "Image:photo.png", "Sound:tune.mp3", "Hotspot", "Image:spin.gif", "Element"}),
            sheet.editor.Elements().Items());
  EXPECT_EQ(-1, sheet.editor.Elements().Selected());
  // The id is what is left after the prefix's length and the last ten characters.
  EXPECT_EQ("xyz", YouTubeListId(YouTubePrefix() + "xyz&version=3"));
  EXPECT_EQ("https://www.example.org", YouTubeListId("https://www.example.org/v/abcdefg"));
}

TEST(ElementList, UpDownAndDeleteFollowTheSelection) {
  TSheet sheet(1);
  TMPage& page = sheet.Page(0);
  for (const char* content : {"a", "b", "c"}) Add<TMTxt>(page).content = content;
  TElementList& list = sheet.editor.Elements();
  sheet.editor.Current().SetIndex(0);
  list.FillElementList(0);
  struct State {
    int selected;
    bool up, down, del;
  };
  auto state = [&] { return State{list.Selected(), list.UpEnabled(), list.DownEnabled(), list.DeleteEnabled()}; };
  auto expect = [&](State want, const char* what) {
    const State got = state();
    EXPECT_EQ(want.selected, got.selected) << what;
    EXPECT_EQ(want.up, got.up) << what;
    EXPECT_EQ(want.down, got.down) << what;
    EXPECT_EQ(want.del, got.del) << what;
  };
  expect({-1, false, false, false}, "no selection");
  list.MoveUp();
  list.DeleteSelected();
  EXPECT_TRUE(sheet.TakeCalls().empty());
  EXPECT_FALSE(sheet.controller.Modified());

  list.ListClick(0);
  expect({0, false, true, true}, "first");
  EXPECT_EQ(std::vector<std::string>{"d_selectElem 1"}, Commands(sheet.TakeCalls()));
  list.ListClick(2);
  expect({2, true, false, true}, "last");
  sheet.TakeCalls();

  list.MoveUp();  // c moves before b
  expect({1, true, true, true}, "moved up");
  EXPECT_EQ(std::vector<std::string>({"Text:a", "Text:c", "Text:b"}), list.Items());
  EXPECT_EQ("c", static_cast<TMTxt*>(page.elem().GetItem(2))->content);
  EXPECT_EQ(std::vector<std::string>{"d_moveElem 3 2"}, Commands(sheet.TakeCalls()));
  EXPECT_TRUE(sheet.controller.Modified());
  EXPECT_TRUE(sheet.controller.PreviewStale());

  sheet.controller.SetModified(false);
  sheet.controller.SetPreviewStale(false);
  sheet.editor.KeyDown(kVkDecimal);  // deletes c
  expect({-1, false, false, false}, "deleted");
  EXPECT_EQ(std::vector<std::string>({"Text:a", "Text:b"}), list.Items());
  EXPECT_EQ(3, page.elem().Count());
  EXPECT_EQ(std::vector<std::string>{"d_removeElem 2"}, Commands(sheet.TakeCalls()));
  EXPECT_TRUE(sheet.controller.Modified());
  EXPECT_TRUE(sheet.controller.PreviewStale());
  sheet.editor.KeyDown(65);  // another key: nothing
  EXPECT_TRUE(sheet.TakeCalls().empty());
}

TEST(ElementList, AddRoutinesOpenTheirDialogAndKeepOrDropTheElement) {
  struct Row {
    TAddTool tool;
    const char* dialog;
    const char* command;
    const char* text;
  };
  const Row rows[] = {
      {TAddTool::Text, "text", "d_addTextElem", "Text:"},   {TAddTool::HyperLink, "link", "d_addTextElem", "Text:"},
      {TAddTool::Video, "video", "d_addVidElem", "Video:"}, {TAddTool::SWF, "swf", "d_addImgElem", "Image:"},
      {TAddTool::Image, "image", "d_addImgElem", "Image:"}, {TAddTool::Hotspot, "area", "d_addAreaElem", "Hotspot"},
  };
  for (const Row& row : rows) {
    for (int answer : {2, 1}) {
      TSheet sheet(1);
      sheet.editor.Current().SetIndex(0);
      TElementList& list = sheet.editor.Elements();
      list.SetAddTool(row.tool);
      sheet.dialogs.answers = {answer};
      // A press without a drag: the frame gets the default size.
      list.AddElementAt(10, 20, 0, 0);
      EXPECT_EQ(TAddTool::None, list.AddTool()) << row.dialog;
      EXPECT_EQ(std::vector<std::string>{row.dialog}, sheet.dialogs.opened);
      TMPage& page = sheet.Page(0);
      if (answer == 2) {
        EXPECT_EQ(1, page.elem().Count()) << row.dialog;
        EXPECT_TRUE(sheet.TakeCalls().empty()) << row.dialog;
        EXPECT_FALSE(sheet.controller.Modified()) << row.dialog;
        continue;
      }
      ASSERT_EQ(2, page.elem().Count()) << row.dialog;
      const TBasicVisualPageElement& added = *page.elem().GetItem(1);
      EXPECT_EQ(10, added.left);
      EXPECT_EQ(20, added.top);
      EXPECT_EQ(400, added.width);   // min(page width 400, 400)
      EXPECT_EQ(300, added.height);  // min(page height 500, 300)
      if (row.tool == TAddTool::HyperLink) {
        EXPECT_EQ("url", static_cast<const TMTxt&>(added).linktype);
      } else if (row.tool == TAddTool::Text) {
        EXPECT_EQ("none", static_cast<const TMTxt&>(added).linktype);
      } else if (row.tool == TAddTool::Hotspot) {
        EXPECT_EQ(400, static_cast<const TMArea&>(added).orgWidth);
      }
      const std::vector<std::string> calls = Commands(sheet.TakeCalls());
      ASSERT_EQ(1u, calls.size());
      EXPECT_EQ(row.command, calls[0].substr(0, calls[0].find(' '))) << row.dialog;
      ASSERT_EQ(1u, list.Items().size());
      EXPECT_EQ(0, list.Items()[0].rfind(row.text, 0)) << list.Items()[0];
      EXPECT_EQ(0, list.Selected());
      EXPECT_TRUE(sheet.controller.Modified());
      EXPECT_TRUE(sheet.controller.PreviewStale());
    }
  }
  // No tool down: nothing is added, the Elements tab still shows.
  TSheet sheet(1);
  sheet.editor.Current().SetIndex(0);
  sheet.editor.Elements().AddElementAt(1, 1, 5, 5);
  EXPECT_TRUE(sheet.dialogs.opened.empty());
  EXPECT_EQ("elements tab", sheet.view.events.at(sheet.view.events.size() - 2));
  // "Add Sound" needs no frame and is released afterwards.
  sheet.dialogs.answers = {1};
  sheet.editor.Elements().AddSoundClicked();
  EXPECT_EQ(std::vector<std::string>{"sound"}, sheet.dialogs.opened);
  EXPECT_EQ(TAddTool::None, sheet.editor.Elements().AddTool());
  EXPECT_EQ(std::vector<std::string>{"d_addSndElem"},
            std::vector<std::string>{Commands(sheet.TakeCalls())[0].substr(0, 12)});
}

TEST(ElementList, EditingByKindSendsTheChangeAndKeepsTheListText) {
  TSheet sheet(1);
  TMPage& page = sheet.Page(0);
  TMTxt& link = Add<TMTxt>(page);
  link.content = "old";
  link.linktype = "url";
  Add<TMImg>(page, "res/pages/a.swf");
  Add<TMImg>(page, YouTubeSrc("abcdefghijk")).yt = true;
  Add<TMImg>(page, "res/pages/a.png");
  Add<TMVid>(page, "res/pages/a.mp4");
  Add<TMArea>(page);
  Add<TMSnd>(page, "res/pages/a.mp3");
  Add<TMGif>(page, "res/pages/a.gif");
  sheet.editor.Current().SetIndex(0);
  sheet.editor.Elements().FillElementList(0);
  sheet.dialogs.answers = {1, 1, 1, 1, 1, 1, 1};
  sheet.dialogs.edit = [](TBasicVisualPageElement& e) {
    if (auto* t = dynamic_cast<TMTxt*>(&e)) t->content = "new";
  };
  for (int i = 1; i <= 8; ++i) sheet.Callback("f_onElemDClick", {std::to_string(i)});
  // A hyperlink opens the text dialog; a GIF read from a project has no dialog.
  EXPECT_EQ(std::vector<std::string>({"text", "swf", "youtube", "image", "video", "area", "sound"}),
            sheet.dialogs.opened);
  const std::vector<std::string> commands = Commands(sheet.TakeCalls());
  ASSERT_EQ(7u, commands.size());
  EXPECT_EQ(0u, commands[0].rfind("d_elemChanged 1 <txt ", 0)) << commands[0];
  EXPECT_EQ(0u, commands[5].rfind("d_elemChanged 6 <area", 0)) << commands[5];
  EXPECT_EQ("new", link.content);
  EXPECT_EQ("Text:old", sheet.editor.Elements().Items()[0]);
  EXPECT_TRUE(sheet.controller.Modified());
  // Cancel changes nothing; an index the page does not have is logged.
  sheet.controller.SetModified(false);
  sheet.Callback("f_onElemDClick", {"1"});
  sheet.Callback("f_onElemDClick", {"42"});
  EXPECT_TRUE(sheet.TakeCalls().empty());
  EXPECT_FALSE(sheet.controller.Modified());
  EXPECT_NE(std::string::npos, logictest::LogText().find("[MainForm.EditElement]: no element 42"));
}

// A link made with the link tool is edited in the link dialog again; a text box whose action is a
// link stays a text box. The list names a file element by the file the user chose.
TEST(ElementList, ALinkIsEditedInTheLinkDialogAndFilesKeepTheirChosenNames) {
  TSheet sheet(1);
  sheet.editor.Current().SetIndex(0);
  TElementList& list = sheet.editor.Elements();
  list.FillElementList(0);
  sheet.dialogs.answers = {1, 1};
  list.SetAddTool(TAddTool::HyperLink);
  list.AddElementAt(0, 0, 100, 20);
  list.SetAddTool(TAddTool::Text);
  list.AddElementAt(0, 30, 100, 20);
  TMPage& page = sheet.Page(0);
  ASSERT_EQ(page.elem().Count(), 3);
  EXPECT_TRUE(dynamic_cast<TMTxt&>(*page.elem().GetItem(1)).hyperlink);
  EXPECT_FALSE(dynamic_cast<TMTxt&>(*page.elem().GetItem(2)).hyperlink);
  dynamic_cast<TMTxt&>(*page.elem().GetItem(2)).linktype = "url";
  sheet.dialogs.opened.clear();
  sheet.dialogs.answers = {2, 2};
  sheet.Callback("f_onElemDClick", {"1"});
  sheet.Callback("f_onElemDClick", {"2"});
  EXPECT_EQ(std::vector<std::string>({"link", "text"}), sheet.dialogs.opened);

  TMImg& image = Add<TMImg>(page);
  image.ChooseSrc("/home/someone/Pictures/holiday photo.png");
  image.Setsrc("/tmp/work/files/res/pages/page_1_elem_3.png");  // as a project opened again names it
  list.FillElementList(0);
  EXPECT_EQ("Image:holiday photo.png", list.Items().back());
}

TEST(ElementList, YouTubeCheck) {
  struct Row {
    const char* what;
    std::vector<std::string> answer;  // f_youtubeEnd's argument, none for a movie that never answers
    bool kept;
  };
  for (const Row& row : {Row{"loaded", {"0"}, true}, Row{"failed", {"3"}, false}, Row{"no answer", {}, false}}) {
    TSheet sheet(1);
    sheet.editor.Current().SetIndex(0);
    TElementList& list = sheet.editor.Elements();
    Add<TMArea>(sheet.Page(0));
    list.FillElementList(0);
    list.SetAddTool(TAddTool::YouTube);
    sheet.dialogs.answers = {1};
    sheet.dialogs.edit = [](TBasicVisualPageElement& e) {
      auto& image = static_cast<TMImg&>(e);
      image.yt = true;
      image.Setsrc(YouTubeSrc("abcdefghijk"));
    };
    sheet.view.duringYouTubeWait = [&] {
      if (!row.answer.empty()) sheet.Callback("f_youtubeEnd", row.answer);
    };
    sheet.Callback("f_onFlashMouseUp", {"5", "6", "70", "80"});
    std::vector<std::string> expected = {"d_addImgElem"};
    if (!row.kept) expected.push_back("d_removeElem 2");
    std::vector<std::string> got = Commands(sheet.TakeCalls());
    if (!got.empty()) got[0] = got[0].substr(0, got[0].find(' '));
    EXPECT_EQ(expected, got) << row.what;
    EXPECT_EQ(row.kept ? 3 : 2, sheet.Page(0).elem().Count()) << row.what;
    EXPECT_EQ(row.kept ? 2u : 1u, list.Items().size()) << row.what;
    EXPECT_TRUE(sheet.controller.Modified()) << row.what;
    EXPECT_NE(sheet.view.events.end(), std::find(sheet.view.events.begin(), sheet.view.events.end(),
                                                 "wait " + std::to_string(TElementList::kYouTubeTimeoutMs)));
  }
  // An answer nobody waits for does nothing.
  TSheet sheet(1);
  sheet.Callback("f_youtubeEnd", {"0"});
  EXPECT_FALSE(sheet.view.youTubeClosed);
}

TEST(ElementList, ClipartAndEffects) {
  TSheet sheet(1);
  sheet.editor.Current().SetIndex(0);
  const std::vector<std::string> categories = ClipartCategories();
  ASSERT_NE(categories.end(), std::find(categories.begin(), categories.end(), kDefaultClipartCategory));
  const std::vector<std::string> clipart = ClipartFiles(kDefaultClipartCategory);
  const std::vector<std::string> effects = EffectFiles();
  ASSERT_FALSE(clipart.empty());
  ASSERT_FALSE(effects.empty());
  EXPECT_TRUE(ClipartFiles("../effect").empty());
  int w = 0, h = 0;
  ASSERT_TRUE(GetElementFileSize(PaletteElementOf(clipart[0]), w, h));
  // The library's files are pictures of their own (SVG), not movies.
  EXPECT_EQ(".svg", platform::ExtractFileExt(PaletteElementOf(clipart[0])));
  EXPECT_EQ(".svg", platform::ExtractFileExt(PaletteElementOf(effects[0])));

  // Clipart dropped in the middle of the editor keeps its stage size at the drop point.
  sheet.editor.DropPaletteCell(clipart[0], false, 100, 125, 200, 250);
  // An effect covers the page, with the scales of the size it is shown at.
  sheet.editor.PaletteDoubleClick(effects[0], true);
  const TMPage& page = sheet.Page(0);
  ASSERT_EQ(3, page.elem().Count());
  const auto& art = static_cast<const TMImg&>(*page.elem().GetItem(1));
  EXPECT_EQ(200, art.left);
  EXPECT_EQ(250, art.top);
  EXPECT_EQ(w, art.width);
  EXPECT_EQ(h, art.orght);
  EXPECT_DOUBLE_EQ(1, art.scaleX);
  EXPECT_TRUE(art.mouseenabled);
  EXPECT_EQ(ToWebPath(PaletteElementOf(clipart[0])), art.Getsrc());
  const auto& effect = static_cast<const TMImg&>(*page.elem().GetItem(2));
  int ew = 0, eh = 0;
  ASSERT_TRUE(GetElementFileSize(PaletteElementOf(effects[0]), ew, eh));
  const TLTWHRect fitted = FitRect(ew, eh, 400, 500);
  EXPECT_EQ(fitted, (TLTWHRect{effect.left, effect.top, effect.width, effect.height}));
  EXPECT_DOUBLE_EQ(RoundFloat(4, static_cast<double>(fitted.Width) / ew), effect.scaleX);
  EXPECT_DOUBLE_EQ(RoundFloat(4, static_cast<double>(fitted.Height) / eh), effect.scaleY);
  EXPECT_FALSE(effect.mouseenabled);
  EXPECT_EQ(std::vector<std::string>({"Image:" + platform::ExtractFileName(art.Getsrc()),
                                      "Image:" + platform::ExtractFileName(effect.Getsrc())}),
            sheet.editor.Elements().Items());
  std::vector<std::string> commands = Commands(sheet.TakeCalls());
  ASSERT_EQ(2u, commands.size());
  EXPECT_EQ(0u, commands[1].rfind("d_addImgElem", 0));
  EXPECT_TRUE(sheet.controller.Modified());
  EXPECT_TRUE(sheet.controller.PreviewStale());

  // On a landscape page the drop point spreads over twice the page width.
  sheet.Page(0).SetisSimplePage(true);
  sheet.editor.DropPaletteCell(clipart[0], false, 100, 0, 200, 250);
  EXPECT_EQ(400, page.elem().GetItem(3)->left);
  // A drop on an editor of no size adds nothing.
  sheet.editor.DropPaletteCell(clipart[0], false, 100, 0, 0, 0);
  EXPECT_EQ(4, page.elem().Count());
}

// The whole road of one session: the movie and the list drive the model, and each step leaves the
// book and the flags as the window's rules say.
TEST(ElementList, ScriptedSession) {
  TSheet sheet(2);
  TMPage& page = sheet.Page(1);
  TMTxt& title = Add<TMTxt>(page);
  title.content = "Title";
  Add<TMImg>(page, "res/pages/logo.png");
  sheet.editor.SelectPage(1);
  sheet.TakeCalls();
  EXPECT_EQ(std::vector<std::string>({"Text:Title", "Image:logo.png"}), sheet.editor.Elements().Items());
  EXPECT_FALSE(sheet.controller.Modified());

  // 1. The user clicks the logo in the editor: the list follows, nothing is sent, nothing is modified.
  sheet.Callback("f_onElemSelected", {"2"});
  EXPECT_EQ(1, sheet.editor.Elements().Selected());
  EXPECT_TRUE(sheet.TakeCalls().empty());
  EXPECT_FALSE(sheet.controller.Modified());

  // 2. The user drags it: the movie reports the new place.
  sheet.Callback("f_onElemChanged", {"2", "40", "50", "120", "60", "0.3", "0.25", "0"});
  const TBasicVisualPageElement& logo = *page.elem().GetItem(2);
  EXPECT_EQ((TLTWHRect{40, 50, 120, 60}), (TLTWHRect{logo.left, logo.top, logo.width, logo.height}));
  EXPECT_TRUE(sheet.TakeCalls().empty());
  EXPECT_TRUE(sheet.controller.Modified());
  EXPECT_TRUE(sheet.controller.PreviewStale());
  sheet.controller.SetModified(false);

  // 3. A double-click on the title opens the text dialog; OK sends the change.
  sheet.dialogs.answers = {1};
  sheet.dialogs.edit = [](TBasicVisualPageElement& e) { static_cast<TMTxt&>(e).content = "Welcome"; };
  sheet.Callback("f_onElemDClick", {"1"});
  EXPECT_EQ("Welcome", title.content);
  std::vector<std::string> commands = Commands(sheet.TakeCalls());
  ASSERT_EQ(1u, commands.size());
  EXPECT_EQ(0u, commands[0].rfind("d_elemChanged 1 <txt", 0)) << commands[0];
  EXPECT_TRUE(sheet.controller.Modified());
  sheet.controller.SetModified(false);

  // 4. "Add Text", a press on the editor and a frame drawn there: a new text element.
  sheet.editor.Elements().SetAddTool(TAddTool::Text);
  sheet.editor.EditorMouseDown(50, 50, 200, 250);
  EXPECT_EQ(std::vector<std::string>{"d_onPlayerMouseDown 100 100"}, Commands(sheet.TakeCalls()));
  sheet.dialogs.answers = {1};
  sheet.dialogs.edit = [](TBasicVisualPageElement& e) { static_cast<TMTxt&>(e).content = "Note"; };
  sheet.Callback("f_onFlashMouseUp", {"100", "100", "150", "40"});
  ASSERT_EQ(4, page.elem().Count());
  const auto& note = static_cast<const TMTxt&>(*page.elem().GetItem(3));
  EXPECT_EQ((TLTWHRect{100, 100, 150, 40}), (TLTWHRect{note.left, note.top, note.width, note.height}));
  EXPECT_EQ("Note", note.content);
  commands = Commands(sheet.TakeCalls());
  ASSERT_EQ(1u, commands.size());
  EXPECT_EQ(0u, commands[0].rfind("d_addTextElem <txt", 0)) << commands[0];
  EXPECT_EQ(std::vector<std::string>({"Text:Title", "Image:logo.png", "Text:Note"}), sheet.editor.Elements().Items());
  EXPECT_EQ(2, sheet.editor.Elements().Selected());
  EXPECT_EQ(TAddTool::None, sheet.editor.Elements().AddTool());
  EXPECT_TRUE(sheet.controller.Modified());
  sheet.controller.SetModified(false);
  sheet.controller.SetPreviewStale(false);

  // 5. Delete on the editor removes the selected note.
  sheet.editor.KeyDown(kVkDelete);
  EXPECT_EQ(3, page.elem().Count());
  EXPECT_EQ(std::vector<std::string>{"d_removeElem 3"}, Commands(sheet.TakeCalls()));
  EXPECT_EQ(std::vector<std::string>({"Text:Title", "Image:logo.png"}), sheet.editor.Elements().Items());
  EXPECT_TRUE(sheet.controller.Modified());
  EXPECT_TRUE(sheet.controller.PreviewStale());
  // The other page was never touched.
  EXPECT_EQ(1, sheet.Page(0).elem().Count());
}
