/*
 * Holds the tree as nested objects, in which a parent creates its parts in its constructor and
 * owns them through unique_ptr. Code that fills the tree never creates a part itself: it takes the
 * reference from an accessor and sets fields, or calls Add() on a list and fills the item it gets
 * back. One branch runs from tableOfContent through tocData to nested children, the other from
 * bookProperties through pages and elements to links and urls. TL_MODEL_CLASS ties a class to its
 * StaticTable, so a new field reaches the file only when it is entered there as well.
 */
#pragma once
// The mobile properties model: what the HTML5 variant of a published book reads from
// res/mobile/properties.xml (root "Properties"). Publishing creates the root, fills it from the book
// and the look model, writes it once and frees it. Every property is public and stored plainly; the
// table order is the order of the file. Text is UTF-8 throughout.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "model/BaseMobileProjects.h"
#include "model/MBasicObject.h"

// TtocData is the one that needs declaring ahead: Tchildren uses it as a return type before its
// definition.
class TtocData;
class Tpage;
class Tlink;
class Turl;

class Turl : public TBasicMobileProject {
 public:
  explicit Turl(TModelNode* owner) : TBasicMobileProject(owner) {}
  TL_MODEL_CLASS(Turl)

  std::string src;
};

class Turls : public TBasicMobileProjects {
 public:
  explicit Turls(TModelNode* owner);
  const char* ClassName() const override { return "Turls"; }
  // The cast is unchecked and relies on the item class set in the constructor.
  Turl* Add() { return static_cast<Turl*>(AddNew()); }
  Turl* GetItem(int index) const { return static_cast<Turl*>(Item(index)); }
};

// The accessor is const yet returns a modifiable list: constness of a link does not extend to its
// URLs.
class Tlink : public TBasicMobileProject {
 public:
  explicit Tlink(TModelNode* owner) : TBasicMobileProject(owner), urls_(std::make_unique<Turls>(this)) {}
  TL_MODEL_CLASS(Tlink)

  Turls& urls() const { return *urls_; }

  int32_t x = 0;
  int32_t y = 0;
  int32_t width = 0;
  int32_t height = 0;
  // Text and not a number, so it can stay empty, which is how it starts.
  std::string page;

 private:
  // A unique_ptr member rules out copying a link; add a new one and fill its fields instead.
  std::unique_ptr<Turls> urls_;
};

class Tlinks : public TBasicMobileProjects {
 public:
  explicit Tlinks(TModelNode* owner);
  const char* ClassName() const override { return "Tlinks"; }
  Tlink* Add() { return static_cast<Tlink*>(AddNew()); }
  Tlink* GetItem(int index) const { return static_cast<Tlink*>(Item(index)); }
};

class Tpage : public TBasicMobileProject {
 public:
  explicit Tpage(TModelNode* owner) : TBasicMobileProject(owner), links_(std::make_unique<Tlinks>(this)) {}
  TL_MODEL_CLASS(Tpage)

  Tlinks& links() const { return *links_; }

  int32_t id = 0;

 private:
  std::unique_ptr<Tlinks> links_;
};

// The items are pages, one Tpage for each, in spite of the general name.
class Telements : public TBasicMobileProjects {
 public:
  explicit Telements(TModelNode* owner);
  const char* ClassName() const override { return "Telements"; }
  Tpage* Add() { return static_cast<Tpage*>(AddNew()); }
  Tpage* GetItem(int index) const { return static_cast<Tpage*>(Item(index)); }
};

class Tchildren : public TBasicMobileProjects {
 public:
  explicit Tchildren(TModelNode* owner);
  const char* ClassName() const override { return "Tchildren"; }
  TtocData* Add();
  TtocData* GetItem(int index) const;
};

// One entry of the table of contents, with its sub-entries.
class TtocData : public TBasicMobileProject {
 public:
  // Creates an empty list and no entry. Creating a TtocData here would construct another inside it
  // without end.
  explicit TtocData(TModelNode* owner) : TBasicMobileProject(owner), children_(std::make_unique<Tchildren>(this)) {}
  TL_MODEL_CLASS(TtocData)

  Tchildren& children() const { return *children_; }

  int32_t pageNumber = 0;
  std::string title;

 private:
  std::unique_ptr<Tchildren> children_;
};

// Has room for exactly one entry; several entries side by side can only be held in
// tocData().children().
class TtableOfContent : public TBasicMobileProject {
 public:
  explicit TtableOfContent(TModelNode* owner)
      : TBasicMobileProject(owner), tocData_(std::make_unique<TtocData>(this)) {}
  TL_MODEL_CLASS(TtableOfContent)

  TtocData& tocData() const { return *tocData_; }

 private:
  std::unique_ptr<TtocData> tocData_;
};

class TdefaultValue : public TBasicMobileProject {
 public:
  explicit TdefaultValue(TModelNode* owner) : TBasicMobileProject(owner) {}
  TL_MODEL_CLASS(TdefaultValue)

  uint32_t BGColor = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t slideshowDelay = 3000;  // milliseconds
};

// Joins settings held once for the book with the list of its pages. Both parts exist from
// construction, so the list may be empty but is never absent.
class Tpages : public TBasicMobileProject {
 public:
  explicit Tpages(TModelNode* owner)
      : TBasicMobileProject(owner),
        defaultValue_(std::make_unique<TdefaultValue>(this)),
        elements_(std::make_unique<Telements>(this)) {}
  TL_MODEL_CLASS(Tpages)

  TdefaultValue& defaultValue() const { return *defaultValue_; }
  Telements& elements() const { return *elements_; }

 private:
  std::unique_ptr<TdefaultValue> defaultValue_;
  std::unique_ptr<Telements> elements_;
};

class TsearchIndex : public TBasicMobileProject {
 public:
  explicit TsearchIndex(TModelNode* owner) : TBasicMobileProject(owner) {}
  TL_MODEL_CLASS(TsearchIndex)

  std::string ext = "other/search.txt";
};

class TbookBG : public TBasicMobileProject {
 public:
  explicit TbookBG(TModelNode* owner) : TBasicMobileProject(owner) {}
  TL_MODEL_CLASS(TbookBG)

  std::string src = "other/background.jpg";
  std::string scale = "scale";
  int32_t width = 0;
  int32_t height = 0;
  uint32_t color = 0;
};

class ThardCover : public TBasicMobileProject {
 public:
  explicit ThardCover(TModelNode* owner) : TBasicMobileProject(owner) {}
  TL_MODEL_CLASS(ThardCover)

  bool value = false;
  bool border = false;
  // The top byte is zero, so only the lower 24 bits carry the colour.
  uint32_t color = 0x00F5AB6E;
  int32_t width = 15;
  int32_t height = 15;
};

class TSkin : public TBasicMobileProject {
 public:
  explicit TSkin(TModelNode* owner) : TBasicMobileProject(owner) {}
  TL_MODEL_CLASS(TSkin)

  std::string style = "ClassicGrey";
};

// The defaults describe a book with nothing configured: language "en", sizes 0 and an empty bookId
// and bookName, which the code filling the model has to supply.
class TbookProperties : public TBasicMobileProject {
 public:
  explicit TbookProperties(TModelNode* owner);
  TL_MODEL_CLASS(TbookProperties)

  Tpages& pages() const { return *pages_; }
  TsearchIndex& searchIndex() const { return *searchIndex_; }
  TbookBG& bookBG() const { return *bookBG_; }
  ThardCover& hardCover() const { return *hardCover_; }
  TSkin& skin() const { return *skin_; }

  std::string bookId;
  int32_t bookWidth = 0;
  int32_t bookHeight = 0;
  std::string bookName;
  std::string bookLang = "en";
  bool tocVisible = true;
  bool slideshowVisible = true;
  bool bookmarksVisible = true;
  // The only one of the five visibility flags that starts as false, so search has to be switched
  // on explicitly.
  bool searchVisible = false;
  bool navigationVisible = true;
  bool singlePageMode = false;
  bool rightToLeftMode = false;
  bool sessionRestore = false;

 private:
  // Members are destroyed in reverse order, and before the base part of this object, which they
  // were given as their owner.
  std::unique_ptr<Tpages> pages_;
  std::unique_ptr<TsearchIndex> searchIndex_;
  std::unique_ptr<TbookBG> bookBG_;
  std::unique_ptr<ThardCover> hardCover_;
  std::unique_ptr<TSkin> skin_;
};

class TMobileProject : public TBasicMobileProject {
 public:
  // The owner defaults to null because this object is the root of the tree; the parts below it get
  // their parent as owner.
  explicit TMobileProject(TModelNode* owner = nullptr)
      : TBasicMobileProject(owner),
        tableOfContent_(std::make_unique<TtableOfContent>(this)),
        bookProperties_(std::make_unique<TbookProperties>(this)) {}
  TL_MODEL_CLASS(TMobileProject)

  TtableOfContent& tableOfContent() const { return *tableOfContent_; }
  TbookProperties& bookProperties() const { return *bookProperties_; }

  // Writes the whole tree as an XML file (declaration, indented; root "Properties"), replacing an
  // existing file. Raises platform::IOError when the file cannot be written.
  void SaveToFile(const std::filesystem::path& fileName) const;
  // The same document as text.
  std::string SaveToXMLText() const;

 private:
  std::unique_ptr<TtableOfContent> tableOfContent_;
  std::unique_ptr<TbookProperties> bookProperties_;
};
