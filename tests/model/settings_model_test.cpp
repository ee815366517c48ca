// The look-and-settings model: the settings document of a new project, round trips, the reading
// rules, locale independence and copies.
#include <gtest/gtest.h>

#include <clocale>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model/QBProjects.h"
#include "platform/xml.h"
#include "test_env.h"

using platform::XmlDocument;
using platform::XmlNode;

namespace {

// Writes the text to a temporary file and judges it only by the exit status of xmllint, which
// parses it and prints no tree. The ASSERT returns from this helper alone, so a calling test
// carries on after a missing tool, though it is marked as failed.
void ExpectXmllintAccepts(const std::string& xml) {
  ASSERT_TRUE(testenv::HaveTool("xmllint")) << "xmllint is missing: run scripts/setup";
  testenv::TempDir dir;
  testenv::WriteFile(dir / "p.xml", xml);
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + (dir / "p.xml").string() + "' 2>&1"), 0);
}

// Sets LC_NUMERIC for a scope and restores the previous one.
class NumericLocale {
 public:
  // The name must be copied into a string before the next setlocale call, because that call may
  // overwrite the buffer the returned pointer refers to. saved_ is initialised before the body
  // runs, which gives this order.
  explicit NumericLocale(const char* name) : saved_(std::setlocale(LC_NUMERIC, nullptr)) {
    // An unknown locale name makes setlocale return null and change nothing, so ok() has to be
    // checked before relying on the scope. The setting belongs to the whole process, not just this
    // thread.
    ok_ = std::setlocale(LC_NUMERIC, name) != nullptr;
  }
  ~NumericLocale() { std::setlocale(LC_NUMERIC, saved_.c_str()); }
  bool ok() const { return ok_; }

 private:
  std::string saved_;
  bool ok_ = false;
};

// Values away from every default, in every part and of every kind.
void FillProject(TQBProject& p) {
  p.booksizetype = 3;
  p.swfwd = 1024;
  // Holds the characters XML has to escape together with non-ASCII letters, so a round trip
  // exercises both escaping and UTF-8.
  p.templatename = "Grün & <blau> \"Ω\"";
  p.videoskincolor = 0x80112233;
  p.pagewidth = -7;
  p.pagethickness = 0.125;
  // A very small and, on the next line, a very large value bring the exponent form into play; this
  // one is expected in the file as 1E-5.
  p.spinecurvature = 1E-5;
  p.zoomminscale = 1E20;
  p.spinecolor = 4291611852u;
  p.hardcover = true;
  p.canclose = false;
  p.password = "pa ss";
  // The largest 32-bit value and, below it, the smallest with the top bit set. They exercise the
  // signed text form, in which 4294967295 is written as -1.
  p.pos_thumbswf_ = 4294967295u;
  p.size_mag_ = 2147483648u;
  p.exetitle = "日本語";
  p.title().value = "Title ✓";
  p.title().color = 0xFF000000;
  p.title().bold = true;
  p.pagination().font = "Arial";
  p.navbar().pos_ = -12;
  p.navbar().alpha = 55;
  p.navbtn().keyzoomout = 109;
  p.navbtn().download = true;
  p.background().alpha = 0.3;
  p.background().filename = "res\\other\\bg.jpg";
  p.logo().size_ = 77;
  p.preloader().filename = "pre.swf";
  p.toc().pos_ = 99;
  p.settings().genmobile = false;
}

// Keeps document order, so a test can check the position of an element as well as its presence.
std::vector<std::string> ChildNames(XmlNode node) {
  std::vector<std::string> names;
  for (XmlNode c : node.ChildElements()) names.push_back(c.Name());
  return names;
}

}  // namespace

TEST(SettingsDocument, NewProjectMatchesGoldenFile) {
  TQBProject project;
  testenv::TempDir dir;
  project.SaveToFile(dir / "proj.xml");
  const std::string written = testenv::ReadFile(dir / "proj.xml");
  // The comparison is byte for byte, so a changed default, element order, number format or line
  // break fails here until the golden file is updated too.
  EXPECT_EQ(written, testenv::ReadFile(testenv::SourceDir() / "tests/model/golden/new_project_settings.xml"));
  ExpectXmllintAccepts(written);

  XmlDocument doc = XmlDocument::Parse(written);
  XmlNode root = doc.Root();
  EXPECT_EQ(root.Name(), "project");
  EXPECT_TRUE(root.Attributes().empty());
  std::vector<std::string> names = ChildNames(root);
  // Counts only the direct children of the root. It is an ASSERT because names[49] below would
  // read out of range in a shorter list.
  ASSERT_EQ(names.size(), 75u);
  EXPECT_EQ(names.front(), "booksizetype");
  EXPECT_EQ(names[49], "pos_bookinfo_");
  EXPECT_EQ(names.back(), "settings");
  struct Part {
    const char* name;
    size_t children;
  };
  // A property added to a part changes that part's count and the golden file, but not the 75
  // above.
  for (const Part& part :
       {Part{"title", 8}, Part{"pagination", 7}, Part{"navbar", 17}, Part{"navbtn", 33}, Part{"background", 16},
        Part{"logo", 8}, Part{"preloader", 3}, Part{"toc", 3}, Part{"settings", 4}})
    EXPECT_EQ(root.FindChild(part.name).ChildElements().size(), part.children) << part.name;
  // Every scalar element holds text only; an empty value is an empty element.
  EXPECT_EQ(root.FindChild("templatename").Children().size(), 0u);
  // This colour is written unsigned although it is above 2147483647, unlike spinecolor, which the
  // filled project writes as a negative number.
  EXPECT_EQ(root.FindChild("videoskincolor").Text(), "3425907507");
}

TEST(SettingsDocument, NewProjectReadsBackItsDefaults) {
  TQBProject saved;
  TQBProject loaded;
  loaded.LoadFromXMLText(saved.SaveToXMLText());
  EXPECT_EQ(loaded.videoskincolor, 3425907507);
  EXPECT_EQ(loaded.templatename, "");
  EXPECT_DOUBLE_EQ(loaded.spinecurvature, -0.5);
  EXPECT_EQ(loaded.title().value, ProductSiteName());
  // Comparing the two texts covers the properties that are not checked by name above.
  EXPECT_EQ(loaded.SaveToXMLText(), saved.SaveToXMLText());
}

TEST(SettingsDocument, FilledProjectRoundTripsThroughFileAndStream) {
  TQBProject filled;
  FillProject(filled);
  const std::string text = filled.SaveToXMLText();
  ExpectXmllintAccepts(text);
  XmlDocument doc = XmlDocument::Parse(text);
  // Values from 2147483648 up are written here as signed 32-bit numbers: 4291611852 - 4294967296 =
  // -3355444. Reading has to add the 4294967296 back, which the file check below confirms.
  EXPECT_EQ(doc.Root().FindChild("spinecolor").Text(), "-3355444");
  EXPECT_EQ(doc.Root().FindChild("pos_thumbswf_").Text(), "-1");
  EXPECT_EQ(doc.Root().FindChild("spinecurvature").Text(), "1E-5");
  EXPECT_EQ(doc.Root().FindChild("hardcover").Text(), "True");

  testenv::TempDir dir;
  filled.SaveToFile(dir / "proj.xml");
  TQBProject fromFile;
  fromFile.LoadFromFile(dir / "proj.xml");
  EXPECT_EQ(fromFile.spinecolor, 4291611852u);
  EXPECT_EQ(fromFile.pos_thumbswf_, 4294967295u);
  EXPECT_EQ(fromFile.navbar().pos_, -12);
  EXPECT_EQ(fromFile.exetitle, "日本語");
  EXPECT_EQ(fromFile.templatename, filled.templatename);
  EXPECT_EQ(fromFile.SaveToXMLText(), text);

  std::stringstream stream;
  // Text already in the stream must survive: saving appends at the current position and neither
  // clears nor rewinds.
  stream << "prefix";
  filled.SaveToStream(stream);
  EXPECT_EQ(stream.str(), "prefix" + text);
  std::istringstream in(text);
  TQBProject fromStream;
  fromStream.LoadFromStream(in);
  EXPECT_EQ(fromStream.SaveToXMLText(), text);
}

// A project saved on a comma-decimal system opens unchanged on a dot-decimal one, and files written
// with a comma by older versions still read.
TEST(SettingsDocument, FloatsDoNotDependOnTheLocale) {
  TQBProject filled;
  FillProject(filled);
  std::string text;
  {
    NumericLocale comma("de_DE.UTF-8");
    ASSERT_TRUE(comma.ok()) << "the de_DE.UTF-8 locale is missing: run scripts/setup";
    // Saved while the C library formats decimals with a comma, so a writer that followed the
    // locale would produce 0,125. The text outlives the scope, and the load below runs under the C
    // locale.
    text = filled.SaveToXMLText();
  }
  EXPECT_NE(text.find("<pagethickness>0.125</pagethickness>"), std::string::npos);
  {
    NumericLocale dot("C");
    TQBProject loaded;
    loaded.LoadFromXMLText(text);
    EXPECT_DOUBLE_EQ(loaded.pagethickness, 0.125);
    EXPECT_DOUBLE_EQ(loaded.background().alpha, 0.3);
    EXPECT_DOUBLE_EQ(loaded.zoomminscale, 1E20);

    // Loads into the same object again. The comma is taken as the decimal point, also before an
    // exponent, so 2,5E-3 becomes 0.0025.
    loaded.LoadFromXMLText(
        "<project><dragspeed>0,75</dragspeed><background><alpha>2,5E-3</alpha></background></project>");
    EXPECT_DOUBLE_EQ(loaded.dragspeed, 0.75);
    EXPECT_DOUBLE_EQ(loaded.background().alpha, 0.0025);
  }
}

TEST(SettingsDocument, ReadingRules) {
  struct Case {
    const char* xml;
    std::function<bool(const TQBProject&)> check;
  };
  // Each row pairs a document with a check on the loaded project. Together they show that names
  // match in any letter case, attributes count as values, a child element wins over an attribute
  // of the same name, the last duplicate wins and unknown elements are skipped. A number element
  // that is unreadable or too large for 32 bits gives 0.
  const std::vector<Case> cases = {
      {"<project><swfwd>abc</swfwd></project>", [](auto& p) { return p.swfwd == 0; }},
      {"<project><SWFWD>1024</SWFWD></project>", [](auto& p) { return p.swfwd == 1024; }},
      {"<other swfwd=\"5\"><swfwd>7</swfwd></other>", [](auto& p) { return p.swfwd == 7; }},
      {"<project swfwd=\"12\" SpineColor=\"-1\"/>",
       [](auto& p) { return p.swfwd == 12 && p.spinecolor == 4294967295u; }},
      {"<project><swfwd>1</swfwd><swfwd>2</swfwd></project>", [](auto& p) { return p.swfwd == 2; }},
      {"<project><nosuch>1</nosuch><swfht>3</swfht></project>", [](auto& p) { return p.swfht == 3; }},
      {"<project><spinecolor>-3355444</spinecolor></project>", [](auto& p) { return p.spinecolor == 4291611852u; }},
      {"<project><spinecolor>4291611852</spinecolor></project>", [](auto& p) { return p.spinecolor == 4291611852u; }},
      {"<project><spinecolor>99999999999</spinecolor></project>", [](auto& p) { return p.spinecolor == 0; }},
      {"<project><videoskincolor>x</videoskincolor></project>", [](auto& p) { return p.videoskincolor == 0; }},
      {"<project><hardcover>TRUE</hardcover><canclose>false</canclose></project>",
       [](auto& p) { return p.hardcover && !p.canclose; }},
      {"<project><templatename/></project>", [](auto& p) { return p.templatename.empty(); }},
      {"<project><title size=\"20\"><SIZE>30</SIZE><font>Verdana</font></title></project>",
       [](auto& p) { return p.title().size == 30 && p.title().font == "Verdana"; }},
      {"<project><navbar><pos_>-5</pos_></navbar></project>", [](auto& p) { return p.navbar().pos_ == -5; }},
      // Elements a document lacks keep what the object held before.
      {"<project><swfwd>1</swfwd></project>", [](auto& p) { return p.marginleft == 99 && p.title().bold; }},
  };
  for (const Case& c : cases) {
    TQBProject project;
    // Values set before the load tell "written as 0" from "left alone": abc must turn 555 into 0,
    // while marginleft and bold must survive a document that does not mention them.
    project.swfwd = 555;
    project.marginleft = 99;
    project.title().bold = true;
    project.LoadFromXMLText(c.xml);
    EXPECT_TRUE(c.check(project)) << c.xml;
  }
}

// A load that fails leaves the object exactly as it was.
TEST(SettingsDocument, FailedLoadsRaiseAndChangeNothing) {
  struct Case {
    const char* xml;
    const char* message;  // expected in the error, when not empty
  };
  // The first two rows put a valid swfwd before the bad value, so a load that stored values as it
  // went would leave 1 in place of 1024. A bad number raises as an attribute, although the same
  // text in an element reads as 0. The last row is not well-formed XML, and its wording is left
  // open.
  const Case cases[] = {
      {"<project><swfwd>1</swfwd><hardcover>yes</hardcover></project>", "Invalid property element: yes"},
      {"<project><swfwd>1</swfwd><settings><genmobile/></settings></project>", "Invalid property element: "},
      {"<project swfwd=\"abc\"/>", "abc"},
      {"<project><swfwd>1</swfwd>", ""},
  };
  for (const Case& c : cases) {
    TQBProject project;
    FillProject(project);
    const std::string before = project.SaveToXMLText();
    try {
      project.LoadFromXMLText(c.xml);
      // ADD_FAILURE records the failure without throwing, so the comparison after the catch still
      // runs.
      ADD_FAILURE() << "no error for " << c.xml;
    } catch (const std::exception& error) {
      // Searching for an empty string finds it at position 0, so a row with no message accepts any
      // error text.
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << error.what();
    }
    EXPECT_EQ(project.SaveToXMLText(), before) << c.xml;
  }
  TQBProject project;
  testenv::TempDir dir;
  EXPECT_THROW(project.LoadFromFile(dir / "missing.xml"), std::exception);
}

TEST(SettingsDocument, AssignCopiesEverythingButTheProjectFile) {
  TQBProject source;
  FillProject(source);
  source.SetProjectFile("/a/source.vq");
  TQBProject target;
  target.SetProjectFile("/b/target.vq");
  // Remembers the address of the part, because code may hold a pointer to it across an Assign.
  TQBText* titleBefore = &target.title();
  target.Assign(source);
  EXPECT_EQ(target.SaveToXMLText(), source.SaveToXMLText());
  EXPECT_EQ(target.videoskincolor, source.videoskincolor);
  EXPECT_EQ(target.ProjectFile(), "/b/target.vq");
  EXPECT_EQ(&target.title(), titleBefore);  // parts are filled, never replaced
  // The owner link must still lead to the target; copying it along with the values would tie the
  // part to the source project.
  EXPECT_EQ(target.title().Owner, &target);
}

TEST(SettingsDocument, PlayerDefaults) {
  TQBProject project;
  // Has to come before the load: a load writes only what the document names, so the values set
  // here remain for everything except swfwd.
  project.UsePlayerDefaults();
  project.LoadFromXMLText("<project><swfwd>1</swfwd></project>");
  EXPECT_DOUBLE_EQ(project.pagethickness, 0.3);
  EXPECT_TRUE(project.reflection);
  EXPECT_EQ(project.zoomsnap, "3");
}

namespace {

// The look model has no list property today; a small class shows the generic code holding one.
class TQBTestItem : public TQBBasicProject {
 public:
  // An item that is never touched keeps n at 1, which the list test uses to recognise defaults.
  explicit TQBTestItem(TModelNode* owner) : TQBBasicProject(owner) {}
  TL_MODEL_CLASS(TQBTestItem)
  int32_t n = 1;
};

const TPropertyTable& TQBTestItem::StaticTable() {
  // Built once, on the first call, and shared by all instances. It starts from the base class
  // table, so inherited properties stay included.
  static const TPropertyTable table =
      TPropertyTableBuilder<TQBTestItem>(&TQBBasicProject::StaticTable()).Integer("n", &TQBTestItem::n).Build();
  return table;
}

class TQBTestItems : public TQBBasicProjects {
 public:
  // The factory set here decides the type of the items the list creates, and the static_casts in
  // the test below depend on it being TQBTestItem.
  explicit TQBTestItems(TModelNode* owner) : TQBBasicProjects(owner) { SetItemClass(MakeModelItem<TQBTestItem>); }
};

class TQBTestHolder : public TQBBasicProject {
 public:
  // The base class is complete before items_ is created, so the list can take this object as its
  // owner.
  explicit TQBTestHolder(TModelNode* owner) : TQBBasicProject(owner), items_(std::make_unique<TQBTestItems>(this)) {}
  TL_MODEL_CLASS(TQBTestHolder)
  TQBTestItems& items() const { return *items_; }

 private:
  // The holder owns the list; items() and the property table only lend it out.
  std::unique_ptr<TQBTestItems> items_;
};

const TPropertyTable& TQBTestHolder::StaticTable() {
  // The table belongs to the class, not to one object, so the list is reached through a function
  // that receives the holder. Being inside a member function, the lambda may use the private
  // items_.
  static const TPropertyTable table = TPropertyTableBuilder<TQBTestHolder>(&TQBBasicProject::StaticTable())
                                          .List("items", [](TQBTestHolder& o) { return o.items_.get(); })
                                          .Build();
  return table;
}

}  // namespace

TEST(SettingsDocument, ListPropertiesWriteOneElementPerItem) {
  TQBTestHolder holder(nullptr);
  static_cast<TQBTestItem*>(holder.items().Add())->n = 5;
  // Left at its default, to show that an item with nothing set is still written in full.
  holder.items().Add();
  XmlDocument doc;
  holder.SaveToXML(doc.CreateRoot("holder"));
  EXPECT_EQ(doc.Root().ToXml(),
            "<holder><items><TQBTestItem><n>5</n></TQBTestItem><TQBTestItem><n>1</n></TQBTestItem></items></holder>");

  // Reading empties the list and makes one item per child element, whatever its name.
  XmlDocument other = XmlDocument::Parse("<h><items><a><n>7</n></a><b n=\"8\"/><c/></items></h>");
  TXmlReadContext context;
  // The list holds two items at this point, so a count of 3 rather than 5 proves it was emptied
  // first. The three children give n as an element, as an attribute and not at all, the last
  // keeping 1.
  holder.LoadFromXML(other.Root(), context);
  ASSERT_EQ(holder.items().Count(), 3);
  EXPECT_EQ(static_cast<TQBTestItem*>(holder.items().Item(0))->n, 7);
  EXPECT_EQ(static_cast<TQBTestItem*>(holder.items().Item(1))->n, 8);
  EXPECT_EQ(static_cast<TQBTestItem*>(holder.items().Item(2))->n, 1);

  TXmlReadContext small;
  // The context limits how many items a load may create: with 2 allowed, the three children of
  // this document must raise an error.
  small.itemsLeft = 2;
  EXPECT_THROW(holder.LoadFromXML(other.Root(), small), std::runtime_error);
}
