/*
 * Gives the mobile properties model its property tables, sets the item classes of its lists and
 * writes the finished tree as XML. A table names a class's own properties in file order and
 * reaches nested parts through getters, so saving the root can walk from the book down to the URLs
 * of a link. Lists and parts are created by the constructors, which means a getter finds an object
 * even when nothing was filled in. Both save methods build the same document under the root
 * "Properties" and differ only in where it goes.
 */
#include "model/MobileProjects.h"

using platform::XmlDocument;

// The item class must match the type that Add() and GetItem() of the same list cast to, since
// static_cast does not check it. This holds for the four lists here.
Turls::Turls(TModelNode* owner) : TBasicMobileProjects(owner) { SetItemClass(MakeModelItem<Turl>); }
Tlinks::Tlinks(TModelNode* owner) : TBasicMobileProjects(owner) { SetItemClass(MakeModelItem<Tlink>); }
Telements::Telements(TModelNode* owner) : TBasicMobileProjects(owner) { SetItemClass(MakeModelItem<Tpage>); }
Tchildren::Tchildren(TModelNode* owner) : TBasicMobileProjects(owner) { SetItemClass(MakeModelItem<TtocData>); }

// Defined here and not in the class because the cast from the base needs the full definition of
// TtocData, which the header gives only after Tchildren.
TtocData* Tchildren::Add() { return static_cast<TtocData*>(AddNew()); }
TtocData* Tchildren::GetItem(int index) const { return static_cast<TtocData*>(Item(index)); }

// The five parts get this object as their owner and exist from the start, so pages(), skin() and
// the other accessors can dereference without a null check. The initialisers stand in the order in
// which the header declares the members, which is the order C++ runs them in.
TbookProperties::TbookProperties(TModelNode* owner)
    : TBasicMobileProject(owner),
      pages_(std::make_unique<Tpages>(this)),
      searchIndex_(std::make_unique<TsearchIndex>(this)),
      bookBG_(std::make_unique<TbookBG>(this)),
      hardCover_(std::make_unique<ThardCover>(this)),
      skin_(std::make_unique<TSkin>(this)) {}

// Tables, in the order of the file.

const TPropertyTable& Turl::StaticTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<Turl>(&TBasicMobileProject::StaticTable()).Text("src", &Turl::src).Build();
  return table;
}

const TPropertyTable& Tlink::StaticTable() {
  using T = Tlink;
  // The order of the calls is the order in the file, so urls stands between height and page,
  // although the class declares urls_ last.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .Integer("x", &T::x)
                                          .Integer("y", &T::y)
                                          .Integer("width", &T::width)
                                          .Integer("height", &T::height)
                                          .List("urls", [](T& o) { return o.urls_.get(); })
                                          .Text("page", &T::page)
                                          .Build();
  return table;
}

const TPropertyTable& Tpage::StaticTable() {
  using T = Tpage;
  // links comes before id in the file; moving a call here changes the file, while moving a member
  // in the header does not.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .List("links", [](T& o) { return o.links_.get(); })
                                          .Integer("id", &T::id)
                                          .Build();
  return table;
}

const TPropertyTable& TtocData::StaticTable() {
  using T = TtocData;
  // An entry contains a list of entries of its own class. The table holds just one getter for that
  // list, so the same table serves all levels of nesting, and an entry without sub-entries simply
  // has an empty list.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .Integer("pageNumber", &T::pageNumber)
                                          .WideText("title", &T::title)
                                          .List("children", [](T& o) { return o.children_.get(); })
                                          .Build();
  return table;
}

const TPropertyTable& TtableOfContent::StaticTable() {
  using T = TtableOfContent;
  // Object stands for one nested part and List for a container of items; tocData is a single
  // entry, so it is bound with Object.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .Object("tocData", [](T& o) { return o.tocData_.get(); })
                                          .Build();
  return table;
}

const TPropertyTable& TdefaultValue::StaticTable() {
  using T = TdefaultValue;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .Cardinal("BGColor", &T::BGColor)
                                          .Integer("width", &T::width)
                                          .Integer("height", &T::height)
                                          .Integer("slideshowDelay", &T::slideshowDelay)
                                          .Build();
  return table;
}

const TPropertyTable& Tpages::StaticTable() {
  using T = Tpages;
  // defaultValue is a single part with the settings, elements the list of Tpage items. The
  // settings come first in the file.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .Object("defaultValue", [](T& o) { return o.defaultValue_.get(); })
                                          .List("elements", [](T& o) { return o.elements_.get(); })
                                          .Build();
  return table;
}

const TPropertyTable& TsearchIndex::StaticTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<TsearchIndex>(&TBasicMobileProject::StaticTable()).Text("ext", &TsearchIndex::ext).Build();
  return table;
}

const TPropertyTable& TbookBG::StaticTable() {
  using T = TbookBG;
  // The two kinds of whole number follow the members: Integer for the signed sizes, Cardinal for
  // the unsigned colour. A colour with its top bit set would not fit the signed kind.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .Text("src", &T::src)
                                          .Text("scale", &T::scale)
                                          .Integer("width", &T::width)
                                          .Integer("height", &T::height)
                                          .Cardinal("color", &T::color)
                                          .Build();
  return table;
}

const TPropertyTable& ThardCover::StaticTable() {
  using T = ThardCover;
  // Unlike TbookBG, this table puts color before width and height; the order belongs to the file
  // and is not to be evened out.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .Boolean("value", &T::value)
                                          .Boolean("border", &T::border)
                                          .Cardinal("color", &T::color)
                                          .Integer("width", &T::width)
                                          .Integer("height", &T::height)
                                          .Build();
  return table;
}

const TPropertyTable& TSkin::StaticTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<TSkin>(&TBasicMobileProject::StaticTable()).Text("style", &TSkin::style).Build();
  return table;
}

const TPropertyTable& TbookProperties::StaticTable() {
  using T = TbookProperties;
  // Parts and plain values are mixed on purpose of the file order: pages and searchIndex lead,
  // bookBG and hardCover follow bookName, and skin comes just before sessionRestore. The header
  // groups its members differently, so a new property has to be placed here by its position in the
  // file.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .Object("pages", [](T& o) { return o.pages_.get(); })
                                          .Object("searchIndex", [](T& o) { return o.searchIndex_.get(); })
                                          .Text("bookId", &T::bookId)
                                          .Integer("bookWidth", &T::bookWidth)
                                          .Integer("bookHeight", &T::bookHeight)
                                          .Text("bookName", &T::bookName)
                                          .Object("bookBG", [](T& o) { return o.bookBG_.get(); })
                                          .Object("hardCover", [](T& o) { return o.hardCover_.get(); })
                                          .Text("bookLang", &T::bookLang)
                                          .Boolean("tocVisible", &T::tocVisible)
                                          .Boolean("slideshowVisible", &T::slideshowVisible)
                                          .Boolean("bookmarksVisible", &T::bookmarksVisible)
                                          .Boolean("searchVisible", &T::searchVisible)
                                          .Boolean("navigationVisible", &T::navigationVisible)
                                          .Boolean("singlePageMode", &T::singlePageMode)
                                          .Boolean("rightToLeftMode", &T::rightToLeftMode)
                                          .Object("skin", [](T& o) { return o.skin_.get(); })
                                          .Boolean("sessionRestore", &T::sessionRestore)
                                          .Build();
  return table;
}

const TPropertyTable& TMobileProject::StaticTable() {
  using T = TMobileProject;
  // The table of contents is written before the book properties.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicMobileProject::StaticTable())
                                          .Object("tableOfContent", [](T& o) { return o.tableOfContent_.get(); })
                                          .Object("bookProperties", [](T& o) { return o.bookProperties_.get(); })
                                          .Build();
  return table;
}

// Document

std::string TMobileProject::SaveToXMLText() const {
  // The root node passed to SaveToXML belongs to this local document, so the document has to live
  // until the text has been produced. The returned string is independent of it.
  XmlDocument doc;
  SaveToXML(doc.CreateRoot("Properties"));
  return doc.SaveToString(platform::kXmlFile);
}

// Uses the same root name and the same kXmlFile format as SaveToXMLText; a change to one has to be
// made in the other if text and file are to stay the same.
void TMobileProject::SaveToFile(const std::filesystem::path& fileName) const {
  XmlDocument doc;
  // The whole tree is built in memory before the file is written, so an exception while building
  // it leaves an existing file as it was.
  SaveToXML(doc.CreateRoot("Properties"));
  doc.SaveToFile(fileName, platform::kXmlFile);
}
