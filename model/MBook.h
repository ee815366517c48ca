#pragma once
// The book's content model: TMBook with its background, bookmarks and chapters; chapters hold
// pages; pages hold page elements and links. Document operations turn a whole book or one page
// into XML and back.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "model/MBasicObject.h"
#include "model/MLinks.h"
#include "model/MPageElements.h"

// A new GUID as text: braces, upper-case hexadecimal groups of 8-4-4-4-12 digits.
std::string NewBookUID();

class TMBox : public TMBasicObject {
 public:
  explicit TMBox(TModelNode* owner) : TMBasicObject(owner) {}
  TL_MODEL_CLASS(TMBox)

  // Every property as an attribute, leaving out width 0, height 0, backgroundrepeat false, an empty
  // scale9grid and alpha 1; anchors, background and pos are always written.
  void SaveToXML(platform::XmlNode node) const override;

  std::string anchors = "0, 0, pw, ph";
  int32_t width = 0;
  int32_t height = 0;
  std::string background;
  bool backgroundrepeat = false;
  std::string scale9grid;
  double alpha = 1;
  int32_t pos = 0;
};

class TMBackground : public TMBasicObject {
 public:
  explicit TMBackground(TModelNode* owner) : TMBasicObject(owner), box_(std::make_unique<TMBox>(this)) {}
  TL_MODEL_CLASS(TMBackground)

  TMBox& box() const { return *box_; }

 private:
  std::unique_ptr<TMBox> box_;
};

class TMPage : public TMBasicObject {
 public:
  explicit TMPage(TModelNode* owner);
  TL_MODEL_CLASS(TMPage)

  bool GetisSimplePage() const { return isSimplePage_; }
  // Stores the value; the page is written as "spreadpage" while it is true and "page" otherwise.
  void SetisSimplePage(bool value);

  TBasicVisualPageElements& elem() const { return *elem_; }
  TMLinks& links() const { return *links_; }

  int64_t bgcolor = 4291611852;  // 0xFFCCCCCC: opaque light grey
  double foldfx = 0.5;
  double shadows = 0.5;
  bool stiff = false;
  bool turningenabled = true;
  std::string print;
  std::string searchtxt;
  std::string download;
  uint32_t pos_print_ = 0;
  uint32_t size_print_ = 0;
  uint32_t pos_search_ = 0;
  uint32_t size_search_ = 0;
  uint32_t pos_download_ = 0;
  uint32_t size_download_ = 0;
  std::string mobilefile1;
  std::string mobilefile2;
  uint32_t pos_mobilefile2 = 0;
  uint32_t size_mobilefile2 = 0;
  std::string pagethumb;
  std::string photoviewthumb;

  // One page as an XML document whose element is "page", in the flavour the switch holds.
  void SaveToFile(const std::filesystem::path& fileName) const;
  // The same, as the compact XML text of the "page" element.
  std::string GetXMLText() const;

 private:
  bool isSimplePage_ = false;
  std::unique_ptr<TBasicVisualPageElements> elem_;
  std::unique_ptr<TMLinks> links_;
};

class TMPages : public TMBasicObjects {
 public:
  explicit TMPages(TModelNode* owner) : TMBasicObjects(owner) { SetItemClass(MakeModelItem<TMPage>); }
  const char* ClassName() const override { return "TMPages"; }
  TMPage* Add() { return static_cast<TMPage*>(AddNew()); }
  TMPage* GetItem(int index) const { return static_cast<TMPage*>(Item(index)); }

  // Moves the pages at the given indices (decimal texts; sorted in place by their numbers) so that
  // they stand, as new copies in their old order, before the page at targetIndex (at the end when
  // targetIndex is the page count). All indices are checked before anything changes.
  virtual void MovePages(std::vector<std::string>& indices, int targetIndex);
};

class TMChapter : public TMBasicObject {
 public:
  explicit TMChapter(TModelNode* owner) : TMBasicObject(owner), pages_(std::make_unique<TMPages>(this)) {}
  TL_MODEL_CLASS(TMChapter)

  TMPages& Pages() const { return *pages_; }
  std::string bgsound;
  int32_t fade = 1000;
  int64_t bgcolor = 4291611852;
  uint32_t pos_ = 0;
  uint32_t size_ = 0;

 private:
  std::unique_ptr<TMPages> pages_;
};

class TMChapters : public TMBasicObjects {
 public:
  explicit TMChapters(TModelNode* owner) : TMBasicObjects(owner) { SetItemClass(MakeModelItem<TMChapter>); }
  const char* ClassName() const override { return "TMChapters"; }
  TMChapter* Add() { return static_cast<TMChapter*>(AddNew()); }
  TMChapter* GetItem(int index) const { return static_cast<TMChapter*>(Item(index)); }
};

class TMBook : public TMBasicObject {
 public:
  explicit TMBook(TModelNode* owner = nullptr);
  TL_MODEL_CLASS(TMBook)

  TMBackground& background() const { return *background_; }
  TMBookmarks& bookmarks() const { return *bookmarks_; }
  TMChapters& Chapters() const { return *chapters_; }

  // Document operations. Loading reads into this book without resetting it first: what the document
  // does not mention keeps its value; every list it mentions is replaced. Loading raises
  // platform::XmlError, platform::IOError or the attribute failure; saving raises platform::IOError.
  void LoadFromFile(const std::filesystem::path& fileName);
  void LoadFromStream(std::istream& stream);
  // The project flavour, with declaration and indentation.
  void SaveToFile(const std::filesystem::path& fileName) const;
  void SaveToStream(std::ostream& stream) const;
  // The publish flavour for the book viewer; leaves PublishFlavour set.
  void SavePublishXML(std::ostream& stream) const;
  // Makes the destination a deep copy of this book.
  void CopyTo(TMBook& destination) const { destination.Assign(*this); }

  std::string version;
  std::string title;
  std::string uid;
  std::string asulextension = "swf";
  int64_t bgcolor = 13421772;
  double foldfx = 0.5;
  std::string plugins;
  std::string guipath = "res/other/";
  std::string flagpath = "res/flags/";
  bool ignoresyslang = false;
  std::string gaaccount;
  std::string lang;
  bool handcursor = true;
  bool ltr = true;
  double pagethickness = 0.3;
  bool pagesounds = true;
  int32_t pagewidth = 0;
  int32_t pageheight = 0;
  bool reflection = false;
  double reflectionalpha = 0.25;
  bool reflectionfade = false;
  int32_t reflectionoffset = 0;
  bool minimode = false;
  int32_t miniwidth = 400;
  int32_t miniheight = 300;
  int32_t marginleft = 20;
  int32_t marginright = 20;
  int32_t margintop = 70;
  int32_t marginbottom = 75;
  int32_t rotate = 0;
  int32_t startpage = 1;
  double slidedelay = 3;
  bool sliderepeat = false;
  bool slidestart = false;
  bool centercovers = true;
  bool cornerhint = false;
  std::string pluginpath = "plugins/";
  double dragspeed = 0.5;
  std::string dragarea = "top,middle,bottom";
  std::string dragrange = "auto";
  double zoominit = 0.5;
  double zoomminscale = 0.1;
  double zoommaxscale = 5;
  bool zoomliquidscaling = true;
  int32_t zoomsteps = 1;
  std::string zoomsnap = "1,2,3,5";
  bool zoomwheel = false;
  bool zoomdoubleclick = false;
  bool useminfixzoom = true;
  bool zoombar = true;
  double spinecurvature = -0.5;
  uint32_t spinecolor = 13421772;
  int32_t maxloaded = 30;
  bool bggradient = false;
  // The viewer's password; the viewer reads it from the book XML, so it is stored as it is.
  std::string password;
  int32_t pwstart = 1;
  bool simplepage = false;
  std::string searchindex;
  bool searchclear = false;
  int32_t printmaxpages = 100;
  int32_t printthumbsperpage = 30;
  bool printselectcurrent = true;
  bool printstretch = true;
  int32_t keyfullscreen = 0;
  int32_t keyprevpage = 0;
  int32_t keynextpage = 0;
  int32_t keyfirstpage = 0;
  int32_t keylastpage = 0;
  int32_t keyzoomin = 0;
  int32_t keyzoomout = 0;
  std::string thumbloadtext;
  std::string thumbpath = "res/thumbnails/thumb_{{num}}.png";
  bool thumbstatic = true;
  bool thumbauto = true;
  bool pagepreview = true;
  double thumbscale = 0.2;
  bool alwayshowthumb = false;
  bool autoMove = false;
  bool fullscreenopened = false;
  std::string langpath = "res/languages/";
  std::string download;
  uint32_t pos_search_ = 0;
  uint32_t size_search_ = 0;
  uint32_t pos_download_ = 0;
  uint32_t size_download_ = 0;
  uint32_t pos_langs_ = 0;
  uint32_t size_langs_ = 0;
  std::string bookmarktype = "tag";
  std::string errorlevel = "NONE";

 private:
  std::unique_ptr<TMBackground> background_;
  std::unique_ptr<TMBookmarks> bookmarks_;
  std::unique_ptr<TMChapters> chapters_;
};
