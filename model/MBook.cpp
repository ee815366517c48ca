/*
 * Gives the book, chapter, page, background and box classes their property tables, and implements
 * the moving of pages within a chapter's list. Each table ties an XML name to a member or
 * accessor, so that the shared property code can read and write an object without knowing its
 * class; a new member takes no part in that until it has an entry. A book owns its background,
 * bookmarks and chapters, a chapter its pages, and a page its elements and links. The tables lend
 * these sub-objects out as raw pointers, while the unique_ptr members keep the ownership. Boxes
 * alone bring their own rule for which values to leave out.
 */
#include "model/MBook.h"

#include <algorithm>
#include <set>

#include "platform/guid.h"
#include "platform/numbers.h"

using platform::XmlNode;

std::string NewBookUID() { return platform::NewGuidText(); }

// TMBox

const TPropertyTable& TMBox::StaticTable() {
  using T = TMBox;
  // Built once, on the first call, and shared by every box after that; the language makes this
  // first initialisation safe between threads. The parent table is passed in so that the entries
  // of TMBasicObject belong to this table too. Scalars are written in table order, so moving an
  // entry changes the order of the attributes in the XML. The other tables below follow the same
  // pattern.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TMBasicObject::StaticTable())
                                          .Text("anchors", &T::anchors)
                                          .Integer("width", &T::width)
                                          .Integer("height", &T::height)
                                          .Text("background", &T::background)
                                          .Boolean("backgroundrepeat", &T::backgroundrepeat)
                                          .Text("scale9grid", &T::scale9grid)
                                          .Double("alpha", &T::alpha)
                                          .Integer("pos", &T::pos)
                                          .Build();
  return table;
}

namespace {

class TBoxXmlRules : public TMBookXmlRules {
 public:
  // Replaces the general rule instead of adding to it: the base version is not called, so anchors,
  // background and pos are written even when they are empty or 0. Each value skipped here equals
  // the initial value of its member in TMBox, so a new box that finds no attribute already holds
  // the right value. Keep the two in step: if width started at 100, a box saved with width 0 would
  // come back as 100.
  bool SkipValue(const TReflectedObject&, const TPropertyInfo& property, const std::string& text) const override {
    const std::string& n = property.name;
    // The test is on the text of the value, not on the number, so it depends on how numbers are
    // formatted: an alpha of 1 is recognised only as "1", while "0.5" matches nothing and is
    // written.
    return (n == "width" && text == "0") || (n == "height" && text == "0") ||
           (n == "backgroundrepeat" && text == "false") || (n == "scale9grid" && text.empty()) ||
           (n == "alpha" && text == "1");
  }
};

}  // namespace

void TMBox::SaveToXML(XmlNode node) const {
  static const TBoxXmlRules rules;
  // Calls WriteProperties directly, not TMBasicObject::SaveToXML, because this is where the box's
  // own rules can be handed in.
  WriteProperties(*this, node, rules);
}

// TMBackground

const TPropertyTable& TMBackground::StaticTable() {
  // The box is an Object entry, so it becomes a child element instead of an attribute. The lambda
  // only lends the pointer; box_ is made in the constructor and stays the property of the
  // background.
  static const TPropertyTable table = TPropertyTableBuilder<TMBackground>(&TMBasicObject::StaticTable())
                                          .Object("box", [](TMBackground& o) { return o.box_.get(); })
                                          .Build();
  return table;
}

// TMPage

TMPage::TMPage(TModelNode* owner)
    : TMBasicObject(owner),
      elem_(std::make_unique<TBasicVisualPageElements>(this)),
      links_(std::make_unique<TMLinks>(this)) {}

// Flag and element name must change together, because the list writer takes the name of a page
// from GetElementName. A page whose flag was never set needs no call: its name comes from the
// class, and "TMPage" without its first two characters is already "page".
void TMPage::SetisSimplePage(bool value) {
  isSimplePage_ = value;
  SetElementName(value ? "spreadpage" : "page");
}

const TPropertyTable& TMPage::StaticTable() {
  using T = TMPage;
  // isSimplePage is registered with getter and setter, not with a member pointer, so that setting
  // it through the table also updates the element name. The list reader makes a page from a child
  // element whatever its name, so "spreadpage" alone does not bring the flag back; the attribute
  // has to. A plain member pointer would restore the flag but leave the page to be written as
  // "page".
  static const TPropertyTable table =
      TPropertyTableBuilder<T>(&TMBasicObject::StaticTable())
          .Scalar<bool>(
              "isSimplePage", TPropKind::Boolean, [](const T& p) { return p.GetisSimplePage(); },
              [](T& p, bool v) { p.SetisSimplePage(v); })
          .Int64("bgcolor", &T::bgcolor)
          .Double("foldfx", &T::foldfx)
          .Double("shadows", &T::shadows)
          .Boolean("stiff", &T::stiff)
          .Boolean("turningenabled", &T::turningenabled)
          .Text("print", &T::print)
          .Text("searchtxt", &T::searchtxt)
          .Text("download", &T::download)
          .List("elem", [](T& p) { return p.elem_.get(); })
          .Cardinal("pos_print_", &T::pos_print_)
          .Cardinal("size_print_", &T::size_print_)
          .Cardinal("pos_search_", &T::pos_search_)
          .Cardinal("size_search_", &T::size_search_)
          .Cardinal("pos_download_", &T::pos_download_)
          .Cardinal("size_download_", &T::size_download_)
          .WideText("mobilefile1", &T::mobilefile1)
          .WideText("mobilefile2", &T::mobilefile2)
          .Cardinal("pos_mobilefile2", &T::pos_mobilefile2)
          .Cardinal("size_mobilefile2", &T::size_mobilefile2)
          .WideText("pagethumb", &T::pagethumb)
          .WideText("photoviewthumb", &T::photoviewthumb)
          .List("links", [](T& p) { return p.links_.get(); })
          .Build();
  return table;
}

// TMPages

void TMPages::MovePages(std::vector<std::string>& indices, int targetIndex) {
  // Pairs each number with its original text, so the sort can go by number while the caller gets
  // the same texts back. "10" and "9" come out as "9", "10"; sorting the texts themselves would
  // put "10" first.
  std::vector<std::pair<int64_t, std::string>> keyed;
  keyed.reserve(indices.size());
  for (auto& text : indices) keyed.emplace_back(platform::TextToInt(text), std::move(text));
  std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  // The caller's vector is refilled before the checks below, so after a rejected index it is
  // already sorted although no page has moved.
  indices.clear();
  for (auto& k : keyed) indices.push_back(std::move(k.second));

  // Checked before anything changes: a repeated or missing index would delete the wrong pages.
  std::set<int64_t> seen;
  for (const auto& k : keyed) {
    // Tested on the 64-bit number, so a value too large for int is refused here and the later
    // casts to int cannot alter it. With 5 pages, 0 to 4 pass, while -1 and 5 raise.
    if (k.first < 0 || k.first >= Count())
      throw std::out_of_range("List index out of bounds (" + std::to_string(k.first) + ")");
    if (!seen.insert(k.first).second)
      throw std::out_of_range("Page index given twice (" + std::to_string(k.first) + ")");
  }
  // Unlike a page index, the target may equal Count(), which means behind the last page. It is
  // checked even when no indices are given; with a valid target such a call then changes nothing.
  if (targetIndex < 0 || targetIndex > Count())
    throw std::out_of_range("List index out of bounds (" + std::to_string(targetIndex) + ")");

  // All copies are made before the first Insert, since inserting shifts the positions that GetItem
  // is asked for. Until then the unique_ptrs own them, so an exception while copying leaves the
  // list as it was.
  std::vector<std::unique_ptr<TMPage>> copies;
  for (const auto& k : keyed) {
    auto copy = std::make_unique<TMPage>(this);
    copy->Assign(*GetItem(static_cast<int>(k.first)));
    copies.push_back(std::move(copy));
  }
  const int moved = static_cast<int>(copies.size());
  // Each insertion at the same position pushes the earlier ones back, so going from last to first
  // leaves the copies in ascending order.
  for (auto it = copies.rbegin(); it != copies.rend(); ++it) Insert(targetIndex, std::move(*it));
  // The originals go from the highest index down, so that a deletion never shifts one still to be
  // deleted. Example: pages A B C D E, indices 1 and 3, target 2. After the insertions the list is
  // A B B' D' C D E; index 3 is not below 2, so D is deleted at 3 + 2 = 5, then B at 1, which
  // leaves A B' D' C E.
  for (auto it = keyed.rbegin(); it != keyed.rend(); ++it) {
    int index = static_cast<int>(it->first);
    Delete(index < targetIndex ? index : index + moved);
  }
}

// TMChapter

const TPropertyTable& TMChapter::StaticTable() {
  using T = TMChapter;
  // bgcolor needs the 64-bit entry: its initial value 4291611852 is above 2147483647, the largest
  // int32_t. The list accessor has to return the chapter's own TMPages, because reading fills that
  // list in place.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TMBasicObject::StaticTable())
                                          .List("Pages", [](T& c) { return c.pages_.get(); })
                                          .WideText("bgsound", &T::bgsound)
                                          .Integer("fade", &T::fade)
                                          .Int64("bgcolor", &T::bgcolor)
                                          .Cardinal("pos_", &T::pos_)
                                          .Cardinal("size_", &T::size_)
                                          .Build();
  return table;
}

// TMBook

TMBook::TMBook(TModelNode* owner)
    : TMBasicObject(owner),
      uid(NewBookUID()),
      background_(std::make_unique<TMBackground>(this)),
      bookmarks_(std::make_unique<TMBookmarks>(this)),
      chapters_(std::make_unique<TMChapters>(this)) {}

const TPropertyTable& TMBook::StaticTable() {
  using T = TMBook;
  // An attribute missing from a document leaves its member alone, so for a new book the initial
  // values in the class decide what the omission means; changing one changes how such documents
  // are read. The same goes for uid: the GUID made by the constructor stays until a document that
  // carries a uid is loaded.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TMBasicObject::StaticTable())
                                          .Text("version", &T::version)
                                          .Text("title", &T::title)
                                          .Text("uid", &T::uid)
                                          .Text("asulextension", &T::asulextension)
                                          .Int64("bgcolor", &T::bgcolor)
                                          .Double("foldfx", &T::foldfx)
                                          .Text("plugins", &T::plugins)
                                          .Text("guipath", &T::guipath)
                                          .Text("flagpath", &T::flagpath)
                                          .Boolean("ignoresyslang", &T::ignoresyslang)
                                          .Text("gaaccount", &T::gaaccount)
                                          .Text("lang", &T::lang)
                                          .Boolean("handcursor", &T::handcursor)
                                          .Boolean("ltr", &T::ltr)
                                          .Double("pagethickness", &T::pagethickness)
                                          .Boolean("pagesounds", &T::pagesounds)
                                          .Integer("pagewidth", &T::pagewidth)
                                          .Integer("pageheight", &T::pageheight)
                                          .Boolean("reflection", &T::reflection)
                                          .Double("reflectionalpha", &T::reflectionalpha)
                                          .Boolean("reflectionfade", &T::reflectionfade)
                                          .Integer("reflectionoffset", &T::reflectionoffset)
                                          .Boolean("minimode", &T::minimode)
                                          .Integer("miniwidth", &T::miniwidth)
                                          .Integer("miniheight", &T::miniheight)
                                          .Integer("marginleft", &T::marginleft)
                                          .Integer("marginright", &T::marginright)
                                          .Integer("margintop", &T::margintop)
                                          .Integer("marginbottom", &T::marginbottom)
                                          .Integer("rotate", &T::rotate)
                                          .Integer("startpage", &T::startpage)
                                          .Double("slidedelay", &T::slidedelay)
                                          .Boolean("sliderepeat", &T::sliderepeat)
                                          .Boolean("slidestart", &T::slidestart)
                                          .Boolean("centercovers", &T::centercovers)
                                          .Boolean("cornerhint", &T::cornerhint)
                                          .Text("pluginpath", &T::pluginpath)
                                          .Double("dragspeed", &T::dragspeed)
                                          .Text("dragarea", &T::dragarea)
                                          .Text("dragrange", &T::dragrange)
                                          .Double("zoominit", &T::zoominit)
                                          .Double("zoomminscale", &T::zoomminscale)
                                          .Double("zoommaxscale", &T::zoommaxscale)
                                          .Boolean("zoomliquidscaling", &T::zoomliquidscaling)
                                          .Integer("zoomsteps", &T::zoomsteps)
                                          .Text("zoomsnap", &T::zoomsnap)
                                          .Boolean("zoomwheel", &T::zoomwheel)
                                          .Boolean("zoomdoubleclick", &T::zoomdoubleclick)
                                          .Boolean("useminfixzoom", &T::useminfixzoom)
                                          .Boolean("zoombar", &T::zoombar)
                                          .Double("spinecurvature", &T::spinecurvature)
                                          .Cardinal("spinecolor", &T::spinecolor)
                                          .Integer("maxloaded", &T::maxloaded)
                                          .Boolean("bggradient", &T::bggradient)
                                          .Text("password", &T::password)
                                          .Integer("pwstart", &T::pwstart)
                                          .Boolean("simplepage", &T::simplepage)
                                          .Text("searchindex", &T::searchindex)
                                          .Boolean("searchclear", &T::searchclear)
                                          .Integer("printmaxpages", &T::printmaxpages)
                                          .Integer("printthumbsperpage", &T::printthumbsperpage)
                                          .Boolean("printselectcurrent", &T::printselectcurrent)
                                          .Boolean("printstretch", &T::printstretch)
                                          .Integer("keyfullscreen", &T::keyfullscreen)
                                          .Integer("keyprevpage", &T::keyprevpage)
                                          .Integer("keynextpage", &T::keynextpage)
                                          .Integer("keyfirstpage", &T::keyfirstpage)
                                          .Integer("keylastpage", &T::keylastpage)
                                          .Integer("keyzoomin", &T::keyzoomin)
                                          .Integer("keyzoomout", &T::keyzoomout)
                                          .Text("thumbloadtext", &T::thumbloadtext)
                                          .WideText("thumbpath", &T::thumbpath)
                                          .Boolean("thumbstatic", &T::thumbstatic)
                                          .Boolean("thumbauto", &T::thumbauto)
                                          .Boolean("pagepreview", &T::pagepreview)
                                          .Double("thumbscale", &T::thumbscale)
                                          .Boolean("alwayshowthumb", &T::alwayshowthumb)
                                          .Boolean("autoMove", &T::autoMove)
                                          .Boolean("fullscreenopened", &T::fullscreenopened)
                                          .Text("langpath", &T::langpath)
                                          .Text("download", &T::download)
                                          .Object("background", [](T& o) { return o.background_.get(); })
                                          .List("bookmarks", [](T& o) { return o.bookmarks_.get(); })
                                          .List("Chapters", [](T& o) { return o.chapters_.get(); })
                                          .Cardinal("pos_search_", &T::pos_search_)
                                          .Cardinal("size_search_", &T::size_search_)
                                          .Cardinal("pos_download_", &T::pos_download_)
                                          .Cardinal("size_download_", &T::size_download_)
                                          .Cardinal("pos_langs_", &T::pos_langs_)
                                          .Cardinal("size_langs_", &T::size_langs_)
                                          .Text("bookmarktype", &T::bookmarktype)
                                          .Text("errorlevel", &T::errorlevel)
                                          .Build();
  return table;
}
