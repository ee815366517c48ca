#pragma once
// Page elements: images, SWF movies and YouTube videos (TMImg), animated GIFs (TMGif), text boxes
// (TMTxt), videos (TMVid), sounds (TMSnd) and clickable areas (TMArea), and the element list of a
// page, which creates each element's class from its element name when reading.
#include <memory>
#include <string>

#include "model/MBasicObject.h"

class TMBasicPageElement : public TMBasicObject {
 public:
  explicit TMBasicPageElement(TModelNode* owner) : TMBasicObject(owner) {}
  TL_MODEL_CLASS(TMBasicPageElement)
};

// Geometry and drawing priority; the item class of the element list.
class TBasicVisualPageElement : public TMBasicPageElement {
 public:
  explicit TBasicVisualPageElement(TModelNode* owner) : TMBasicPageElement(owner) {}
  TL_MODEL_CLASS(TBasicVisualPageElement)

  int32_t left = 0;
  int32_t top = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t orgwd = 0;
  int32_t orght = 0;
  int32_t rotation = 0;
  double scaleX = 1;
  double scaleY = 1;
  bool mouseenabled = true;
  int32_t priority = 10;
};

// Link settings.
class TMBaseInteractive : public TBasicVisualPageElement {
 public:
  explicit TMBaseInteractive(TModelNode* owner) : TBasicVisualPageElement(owner) {}
  TL_MODEL_CLASS(TMBaseInteractive)

  std::string url;
  std::string target = "_blank";
  std::string linktype;
  int32_t page = 1;
  std::string email;
};

class TMArea : public TMBaseInteractive {
 public:
  explicit TMArea(TModelNode* owner) : TMBaseInteractive(owner) { priority = 5; }
  TL_MODEL_CLASS(TMArea)

  uint32_t bgcolor = 16777215;
  double alpha = 0.2;
  double orgWidth = 0;
  double orgHeight = 0;
};

class TMTxt : public TMBaseInteractive {
 public:
  explicit TMTxt(TModelNode* owner) : TMBaseInteractive(owner) {
    priority = 5;
    linktype = "none";
  }
  TL_MODEL_CLASS(TMTxt)

  std::string align = "left";
  uint32_t color = 0;
  std::string content;
  bool rasterize = true;
  bool selectable = false;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  // `rotation` is declared again by the text box (its own rotation); it keeps the inherited place in
  // the table and shares the inherited storage, so it is written once.
  int32_t size = 12;
  std::string font = "Tahoma";
  // Made with the hyperlink tool: edited in the link dialog again. A text box whose action is a link
  // stays a text box. Kept in the project file only.
  bool hyperlink = false;
};

// An element shown from a file.
class TBasicVisualPageFileElement : public TMBaseInteractive {
 public:
  explicit TBasicVisualPageFileElement(TModelNode* owner) : TMBaseInteractive(owner) {}
  TL_MODEL_CLASS(TBasicVisualPageFileElement)

  const std::string& Getsrc() const { return src_; }
  // Stores the name and sets the element name to "gif" for a .gif file (any letter case), "img" otherwise.
  void Setsrc(const std::string& value);
  // A file the user chose: stored as src, and its name kept as the name the user knows it by, since a
  // saved project stores the file under a name of its own. Choosing the file src already names keeps
  // the name known so far.
  void ChooseSrc(const std::string& file);
  // The name the element is shown by: the chosen file's name, else the name of src.
  std::string DisplayName() const;

  uint32_t pos_ = 0;
  uint32_t size_ = 0;
  std::string thumb;
  uint32_t pos_thumb_ = 0;
  uint32_t size_thumb_ = 0;
  // The file name (without folder) of the file the user chose; kept in the project file only.
  std::string srcname;

 private:
  std::string src_;
};

class TMGif : public TBasicVisualPageFileElement {
 public:
  explicit TMGif(TModelNode* owner) : TBasicVisualPageFileElement(owner) {}
  TL_MODEL_CLASS(TMGif)

  bool cache = true;
};

class TMImg : public TBasicVisualPageFileElement {
 public:
  explicit TMImg(TModelNode* owner) : TBasicVisualPageFileElement(owner) { linktype = "none"; }
  TL_MODEL_CLASS(TMImg)

  bool keepar = false;
  bool yt = false;
  bool aa = false;
  bool rasterize = false;
  bool onlywhenactive = false;
  bool sameappdomain = false;
  bool samesecdomain = false;
};

class TMSnd : public TBasicVisualPageFileElement {
 public:
  explicit TMSnd(TModelNode* owner) : TBasicVisualPageFileElement(owner) { priority = 15; }
  TL_MODEL_CLASS(TMSnd)

  int32_t delay = 0;
  int32_t fade = 2000;
  bool loop = true;
  bool onlywhenactive = true;
  bool restart = false;
};

class TMVid : public TBasicVisualPageFileElement {
 public:
  explicit TMVid(TModelNode* owner) : TBasicVisualPageFileElement(owner) { priority = 20; }
  TL_MODEL_CLASS(TMVid)

  bool autoplay = true;
  int32_t delay = 0;
  int32_t fade = 2000;
  std::string gui = "res/other/videoskin.swf";
  int64_t guicolor = 3425907507;  // 0xCC333333: alpha above the colour
  bool loop = true;
  bool nopause = false;
  bool onlywhenactive = true;
  std::string preview;
  bool restart = false;
  uint32_t pos_pre_ = 0;
  uint32_t size_pre_ = 0;
};

// The element list of a page.
class TBasicVisualPageElements : public TMBasicObjects {
 public:
  explicit TBasicVisualPageElements(TModelNode* owner);
  const char* ClassName() const override { return "TBasicVisualPageElements"; }

  TBasicVisualPageElement* Add() { return static_cast<TBasicVisualPageElement*>(AddNew()); }
  TBasicVisualPageElement* GetItem(int index) const { return static_cast<TBasicVisualPageElement*>(Item(index)); }
  using TMBasicObjects::AddItem;

  // Frees all elements, then creates one per child element by its name (with letter case): "img",
  // "snd", "vid", "gif", "area", "txt"; any other name gives a plain TBasicVisualPageElement.
  using TMBasicObjects::LoadFromXML;
  void LoadFromXML(platform::XmlNode node, TXmlReadContext& context) override;

  // A new element of the class an element name stands for (see LoadFromXML).
  static std::unique_ptr<TBasicVisualPageElement> CreateByElementName(std::string_view name, TModelNode* owner);
};
