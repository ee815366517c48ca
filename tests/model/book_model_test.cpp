// The book model: its documents in both flavours, copies, page moves and the page elements.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "model/MBook.h"
#include "platform/xml.h"
#include "test_env.h"

using platform::XmlDocument;
using platform::XmlNode;

namespace {

const char kFixedUid[] = "{3F2504E0-4F89-41D3-9A0C-0305E82C3301}";

std::string ProjectXml(const TMBook& book) {
  std::ostringstream out;
  book.SaveToStream(out);
  return out.str();
}

std::string PublishXml(const TMBook& book) {
  std::ostringstream out;
  book.SavePublishXML(out);
  return out.str();
}

void ExpectXmllintAccepts(const std::string& xml) {
  ASSERT_TRUE(testenv::HaveTool("xmllint")) << "xmllint is missing: run scripts/setup";
  testenv::TempDir dir;
  testenv::WriteFile(dir / "b.xml", xml);
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + (dir / "b.xml").string() + "' 2>&1"), 0);
}

std::vector<std::string> ChildNames(XmlNode node) {
  std::vector<std::string> names;
  for (XmlNode c : node.ChildElements()) names.push_back(c.Name());
  return names;
}

// Two chapters; pages with every element kind, links with URLs, bookmarks and a background.
void FillBook(TMBook& book) {
  book.uid = kFixedUid;
  book.title = "Ünïcødé € title";
  book.password = "secret";
  book.zoominit = 0.75;
  book.startpage = 3;
  book.spinecolor = 4294967295u;
  book.dragspeed = 0.125;
  TMBox& box = book.background().box();
  box.background = "bg.jpg";
  box.alpha = 0.5;
  box.width = 800;
  box.backgroundrepeat = true;
  auto* mark = book.bookmarks().Add();
  mark->title = "Chapter one";
  mark->page = 2;
  mark->color = 123456;
  for (int c = 0; c < 2; ++c) {
    TMChapter* chapter = book.Chapters().Add();
    chapter->bgsound = "sound\\bg" + std::to_string(c) + ".mp3";
    chapter->bgcolor = 0x80112233LL + c;
    for (int p = 0; p < 2; ++p) {
      TMPage* page = chapter->Pages().Add();
      page->SetisSimplePage(p == 1);
      page->turningenabled = p == 0;
      page->bgcolor = 0xFF000000LL + p;
      page->searchtxt = "search\\p" + std::to_string(p) + ".txt";
      auto& elem = page->elem();
      auto img = std::make_unique<TMImg>(&elem);
      img->Setsrc("pages\\page1.jpg");
      img->keepar = true;
      img->scaleX = 0.3333333333333333;
      elem.AddItem(std::move(img));
      auto gif = std::make_unique<TMGif>(&elem);
      gif->Setsrc("pics/a.gif");
      gif->cache = false;
      elem.AddItem(std::move(gif));
      auto txt = std::make_unique<TMTxt>(&elem);
      txt->content = "line 1\nline 2 <&> \"q\"";
      txt->rotation = 90;
      txt->color = 0xFF00FF;
      elem.AddItem(std::move(txt));
      auto vid = std::make_unique<TMVid>(&elem);
      vid->Setsrc("video/v.mp4");
      vid->gui = "skins/v.swf";
      vid->guicolor = 0x7F123456;
      elem.AddItem(std::move(vid));
      auto snd = std::make_unique<TMSnd>(&elem);
      snd->Setsrc("s.mp3");
      snd->loop = false;
      elem.AddItem(std::move(snd));
      auto area = std::make_unique<TMArea>(&elem);
      area->url = "http://example.com/?a=1&b=2";
      area->orgWidth = 12.5;
      elem.AddItem(std::move(area));
      TMLink* link = page->links().Add();
      link->x = 10;
      link->width = 40;
      link->page = "7";
      link->urls().Add()->src = "http://example.com/one";
      link->urls().Add()->src = "mailto:a@b.c";
    }
  }
}

}  // namespace

TEST(BookDocument, NewBookMatchesGoldenFile) {
  TMBook book;
  EXPECT_EQ(book.uid.size(), 38u);
  book.uid = kFixedUid;
  testenv::TempDir dir;
  book.SaveToFile(dir / "book.xml");
  std::string written = testenv::ReadFile(dir / "book.xml");
  EXPECT_EQ(written, testenv::ReadFile(testenv::SourceDir() / "tests/model/golden/new_book_project.xml"));
  EXPECT_EQ(ProjectXml(book), written);
  ExpectXmllintAccepts(written);

  XmlDocument doc = XmlDocument::Parse(written);
  XmlNode root = doc.Root();
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"background", "bookmarks", "Chapters"}));
  for (const char* absent : {"password", "gaaccount", "zoominit", "startpage", "spinecolor"})
    EXPECT_FALSE(root.HasAttribute(absent)) << absent;
  EXPECT_EQ(root.Attribute("zoomsnap"), "1,2,3,5");

  TMBook again;
  again.LoadFromFile(dir / "book.xml");
  EXPECT_EQ(ProjectXml(again), written);
}

TEST(BookDocument, FullBookRoundTripsInTheProjectFlavour) {
  TMBook book;
  FillBook(book);
  std::string first = ProjectXml(book);
  ExpectXmllintAccepts(first);

  TMBook again;
  std::istringstream in(first);
  again.LoadFromStream(in);
  EXPECT_EQ(ProjectXml(again), first);

  // Spot checks of what went through the text forms.
  const TMPage* spread = again.Chapters().GetItem(1)->Pages().GetItem(1);
  EXPECT_TRUE(spread->GetisSimplePage());
  EXPECT_EQ(spread->GetElementName(), "spreadpage");
  EXPECT_EQ(spread->bgcolor, 0xFF000001LL);
  ASSERT_EQ(spread->elem().Count(), 6);
  EXPECT_STREQ(spread->elem().GetItem(1)->ClassName(), "TMGif");
  auto* txt = dynamic_cast<TMTxt*>(spread->elem().GetItem(2));
  ASSERT_NE(txt, nullptr);
  EXPECT_EQ(txt->content, "line 1\nline 2 <&> \"q\"");
  EXPECT_EQ(txt->rotation, 90);
  EXPECT_EQ(again.title, "Ünïcødé € title");
  EXPECT_EQ(again.password, "secret");
  EXPECT_EQ(again.spinecolor, 4294967295u);
  EXPECT_EQ(spread->links().GetItem(0)->urls().GetItem(1)->src, "mailto:a@b.c");

  XmlDocument doc = XmlDocument::Parse(first);
  XmlNode root = doc.Root();
  XmlNode page0 = root.FindChild("Chapters").FindChild("chapter").FindChild("Pages").FindChild("page");
  EXPECT_EQ(ChildNames(page0), (std::vector<std::string>{"elem", "links"}));
  EXPECT_EQ(ChildNames(page0.FindChild("elem")), (std::vector<std::string>{"img", "gif", "txt", "vid", "snd", "area"}));
  EXPECT_EQ(ChildNames(page0.FindChild("links").FindChild("link")), (std::vector<std::string>{"urls"}));
  EXPECT_FALSE(page0.HasAttribute("turningenabled"));
  XmlNode vid = page0.FindChild("elem").FindChild("vid");
  EXPECT_EQ(vid.Attribute("gui"), "skins/v.swf");
  EXPECT_EQ(vid.Attribute("guicolor"), std::to_string(0x7F123456));
  XmlNode box = root.FindChild("background").FindChild("box");
  EXPECT_EQ(box.Attribute("alpha"), "0.5");
  EXPECT_FALSE(box.HasAttribute("scale9grid"));
}

TEST(BookDocument, PublishFlavourFlattensListsAndDropsLinks) {
  TMBook book;
  FillBook(book);
  std::string xml = PublishXml(book);
  EXPECT_TRUE(PublishFlavour.load());
  ExpectXmllintAccepts(xml);
  XmlDocument doc = XmlDocument::Parse(xml);
  XmlNode root = doc.Root();
  EXPECT_EQ(ChildNames(root), (std::vector<std::string>{"background", "bookmarks", "chapter", "chapter"}));
  XmlNode chapter = root.FindChild("chapter");
  EXPECT_EQ(ChildNames(chapter), (std::vector<std::string>{"page", "spreadpage"}));
  EXPECT_EQ(ChildNames(chapter.FindChild("page")),
            (std::vector<std::string>{"img", "gif", "txt", "vid", "snd", "area"}));
  EXPECT_EQ(xml.find("<link"), std::string::npos);
  EXPECT_EQ(xml.find("<url"), std::string::npos);
  // The attributes of the book are those of the project flavour.
  EXPECT_EQ(XmlDocument::Parse(ProjectXml(book)).Root().Attributes(), root.Attributes());
  EXPECT_FALSE(PublishFlavour.load());

  // Page documents follow the switch as last set.
  TMPage* page = book.Chapters().GetItem(0)->Pages().GetItem(1);
  PublishFlavour = true;
  std::string publishPage = page->GetXMLText();
  EXPECT_EQ(publishPage.rfind("<page ", 0), 0u);
  EXPECT_EQ(publishPage.find("<elem"), std::string::npos);
  EXPECT_EQ(publishPage.find("<links"), std::string::npos);
  PublishFlavour = false;
  testenv::TempDir dir;
  page->SaveToFile(dir / "page.xml");
  std::string projectPage = testenv::ReadFile(dir / "page.xml");
  EXPECT_EQ(projectPage.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<page ", 0), 0u);
  EXPECT_NE(projectPage.find("<links>"), std::string::npos);
  ExpectXmllintAccepts(projectPage);
}

TEST(BookModel, AssignMakesADeepCopyKeepingClassesAndColours) {
  TMBook book;
  FillBook(book);
  TMBook copy;
  book.CopyTo(copy);
  EXPECT_EQ(ProjectXml(copy), ProjectXml(book));
  const TMPage* source = book.Chapters().GetItem(0)->Pages().GetItem(0);
  const TMPage* target = copy.Chapters().GetItem(0)->Pages().GetItem(0);
  EXPECT_NE(source, target);
  EXPECT_EQ(target->bgcolor, source->bgcolor);
  EXPECT_EQ(copy.Chapters().GetItem(1)->bgcolor, 0x80112234LL);
  for (int i = 0; i < source->elem().Count(); ++i) {
    EXPECT_NE(target->elem().GetItem(i), source->elem().GetItem(i));
    EXPECT_STREQ(target->elem().GetItem(i)->ClassName(), source->elem().GetItem(i)->ClassName());
    EXPECT_EQ(target->elem().GetItem(i)->Owner, &target->elem());
  }

  TMPage single(nullptr);
  single.Assign(*book.Chapters().GetItem(0)->Pages().GetItem(1));
  EXPECT_EQ(single.GetElementName(), "spreadpage");
  EXPECT_EQ(single.bgcolor, 0xFF000001LL);
}

TEST(BookModel, MovePages) {
  struct Case {
    std::vector<std::string> indices;
    int target;
    const char* expected;
  } cases[] = {
      {{"3", "0"}, 2, "BADCE"}, {{"1"}, 4, "ACDBE"}, {{"0", "1"}, 5, "CDEAB"},
      {{"4"}, 0, "EABCD"},      {{"2"}, 2, "ABCDE"}, {{"10", "1"}, 0, "BACDE"},
  };
  for (auto& c : cases) {
    TMPages pages(nullptr);
    for (char name = 'A'; name <= 'E'; ++name) {
      TMPage* page = pages.Add();
      page->print = std::string(1, name);
      page->bgcolor = 0x100000000LL + name;
    }
    if (c.indices[0] == "10") {  // a bad index changes nothing
      EXPECT_THROW(pages.MovePages(c.indices, c.target), std::out_of_range);
      c.expected = "ABCDE";
    } else {
      pages.MovePages(c.indices, c.target);
    }
    std::string order;
    for (int i = 0; i < pages.Count(); ++i) {
      order += pages.GetItem(i)->print;
      EXPECT_EQ(pages.GetItem(i)->bgcolor, 0x100000000LL + pages.GetItem(i)->print[0]);
      EXPECT_EQ(pages.GetItem(i)->Owner, &pages);
    }
    EXPECT_EQ(order, c.expected);
  }
  TMPages pages(nullptr);
  pages.Add();
  pages.Add();
  std::vector<std::string> twice{"1", "1"};
  EXPECT_THROW(pages.MovePages(twice, 0), std::out_of_range);
  std::vector<std::string> bad{"x"};
  EXPECT_THROW(pages.MovePages(bad, 0), std::exception);
  EXPECT_EQ(pages.Count(), 2);
}

TEST(PageElements, ImageElementNameFollowsTheFileAndGifReadsBackAsGif) {
  TBasicVisualPageElements elem(nullptr);
  auto img = std::make_unique<TMImg>(&elem);
  img->Setsrc("movie.swf");
  EXPECT_EQ(img->GetElementName(), "img");
  img->Setsrc("pics/anim.GIF");
  EXPECT_EQ(img->GetElementName(), "gif");
  img->Setsrc("x.gif/photo.jpg");
  EXPECT_EQ(img->GetElementName(), "img");
  img->Setsrc("c:anim.gif");
  EXPECT_EQ(img->GetElementName(), "gif");
  img->Setsrc("pics\\anim.Gif");
  img->keepar = true;
  elem.AddItem(std::move(img));
  auto unknown = std::make_unique<TBasicVisualPageElement>(&elem);
  unknown->priority = 3;
  elem.AddItem(std::move(unknown));

  XmlDocument doc;
  elem.SaveToXML(doc.CreateRoot("elem"));
  EXPECT_EQ(ChildNames(doc.Root()), (std::vector<std::string>{"gif", "asicvisualpageelement"}));
  TBasicVisualPageElements back(nullptr);
  back.LoadFromXML(doc.Root());
  ASSERT_EQ(back.Count(), 2);
  auto* gif = dynamic_cast<TMGif*>(back.GetItem(0));
  ASSERT_NE(gif, nullptr);
  EXPECT_TRUE(gif->cache);
  EXPECT_EQ(gif->Getsrc(), "pics\\anim.Gif");
  EXPECT_STREQ(back.GetItem(1)->ClassName(), "TBasicVisualPageElement");
  EXPECT_EQ(back.GetItem(1)->priority, 3);

  // Element names are matched with letter case.
  XmlDocument upper = XmlDocument::Parse("<elem><IMG src='a.jpg' left='4'/><vid/></elem>");
  back.LoadFromXML(upper.Root());
  EXPECT_STREQ(back.GetItem(0)->ClassName(), "TBasicVisualPageElement");
  EXPECT_EQ(back.GetItem(0)->left, 4);
  EXPECT_STREQ(back.GetItem(1)->ClassName(), "TMVid");
}

TEST(PageElements, DefaultsOfEachClass) {
  struct Case {
    std::unique_ptr<TBasicVisualPageElement> element;
    const char* name;
    int priority;
    const char* linktype;
  };
  Case cases[] = {
      {std::make_unique<TMImg>(nullptr), "img", 10, "none"}, {std::make_unique<TMGif>(nullptr), "gif", 10, ""},
      {std::make_unique<TMTxt>(nullptr), "txt", 5, "none"},  {std::make_unique<TMVid>(nullptr), "vid", 20, ""},
      {std::make_unique<TMSnd>(nullptr), "snd", 15, ""},     {std::make_unique<TMArea>(nullptr), "area", 5, ""},
  };
  for (auto& c : cases) {
    XmlDocument doc = XmlDocument::Parse(c.element->ToXMLString(c.name));
    XmlNode e = doc.Root();
    EXPECT_EQ(e.Attribute("priority"), std::to_string(c.priority)) << c.name;
    EXPECT_EQ(e.Attribute("linktype"), c.linktype) << c.name;
    EXPECT_EQ(e.Attribute("target"), "_blank") << c.name;
    EXPECT_EQ(e.Attribute("page"), "1") << c.name;
    EXPECT_EQ(e.Attribute("scaleX"), "1") << c.name;
  }
  TMVid vid(nullptr);
  XmlDocument vidDoc = XmlDocument::Parse(vid.ToXMLString("vid"));
  XmlNode v = vidDoc.Root();
  EXPECT_EQ(v.Attribute("gui"), "res/other/videoskin.swf");
  EXPECT_EQ(v.Attribute("guicolor"), "3425907507");
  TMArea area(nullptr);
  XmlDocument areaDoc = XmlDocument::Parse(area.ToXMLString("area"));
  XmlNode a = areaDoc.Root();
  EXPECT_EQ(a.Attribute("bgcolor"), "16777215");
  EXPECT_EQ(a.Attribute("alpha"), "0.2");
  // An empty video skin is one of the values the writer leaves out.
  vid.gui = "";
  EXPECT_EQ(vid.ToXMLString("vid").find("gui="), std::string::npos);

  TMBookmarks marks(nullptr);
  EXPECT_NE(marks.Add()->color, marks.Add()->color);
}

// How an element was made and the name of the file the author chose travel in the project file only:
// a link made with the link tool stays a link, a file element keeps the name the author knows it by
// although the saved project names its file after the page; an older project without them loads as
// before, and a published book carries neither.
TEST(PageElements, LinkKindAndChosenFileNameStayInTheProjectFile) {
  TMBook book;
  TMPage* page = book.Chapters().Add()->Pages().Add();
  auto link = std::make_unique<TMTxt>(&page->elem());
  link->hyperlink = true;
  link->linktype = "url";
  page->elem().AddItem(std::move(link));
  auto text = std::make_unique<TMTxt>(&page->elem());
  text->linktype = "url";  // a text box whose action is a link
  page->elem().AddItem(std::move(text));
  auto image = std::make_unique<TMImg>(&page->elem());
  image->ChooseSrc("/home/someone/Pictures/holiday photo.png");
  EXPECT_EQ(image->DisplayName(), "holiday photo.png");
  image->Setsrc("res\\pages\\page_1_elem_3.png");  // as a save names it
  EXPECT_EQ(image->DisplayName(), "holiday photo.png");
  image->ChooseSrc("res\\pages\\page_1_elem_3.png");  // the same file chosen again keeps the name
  EXPECT_EQ(image->DisplayName(), "holiday photo.png");
  page->elem().AddItem(std::move(image));
  auto sound = std::make_unique<TMSnd>(&page->elem());
  sound->Setsrc("res/pages/page_1_elem_4.mp3");  // from an older project: named by its file
  page->elem().AddItem(std::move(sound));

  const std::string xml = ProjectXml(book);
  TMBook again;
  std::istringstream in(xml);
  again.LoadFromStream(in);
  const TBasicVisualPageElements& elements = again.Chapters().GetItem(0)->Pages().GetItem(0)->elem();
  ASSERT_EQ(elements.Count(), 4);
  EXPECT_TRUE(dynamic_cast<TMTxt&>(*elements.GetItem(0)).hyperlink);
  EXPECT_FALSE(dynamic_cast<TMTxt&>(*elements.GetItem(1)).hyperlink);
  EXPECT_EQ(dynamic_cast<TMImg&>(*elements.GetItem(2)).DisplayName(), "holiday photo.png");
  EXPECT_EQ(dynamic_cast<TMSnd&>(*elements.GetItem(3)).DisplayName(), "page_1_elem_4.mp3");
  // Written only when set: a plain text box and an older element look as they always did.
  XmlDocument doc = XmlDocument::Parse(xml);
  XmlNode elem =
      doc.Root().FindChild("Chapters").FindChild("chapter").FindChild("Pages").FindChild("page").FindChild("elem");
  std::vector<XmlNode> nodes = elem.ChildElements();
  ASSERT_EQ(nodes.size(), 4u);
  EXPECT_EQ(nodes[0].Attribute("hyperlink"), "true");
  EXPECT_FALSE(nodes[1].HasAttribute("hyperlink"));
  EXPECT_EQ(nodes[2].Attribute("srcname"), "holiday photo.png");
  EXPECT_FALSE(nodes[3].HasAttribute("srcname"));

  const std::string published = PublishXml(book);
  EXPECT_EQ(published.find("hyperlink"), std::string::npos);
  EXPECT_EQ(published.find("srcname"), std::string::npos);
  EXPECT_EQ(published.find("holiday"), std::string::npos);
}
