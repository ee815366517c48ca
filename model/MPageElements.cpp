/*
 * Describes the page element classes as property tables and turns the child nodes of a page into
 * objects of the matching class. The tables form a chain: a class names its parent's table as the
 * base and adds just its own properties, so geometry and link settings are listed once. When a
 * list is read, the name of a child node picks the class, the new object reads its own node, and
 * the list then takes it over. For elements shown from a file, the element name in turn follows
 * from the extension of src.
 */
#include "model/MPageElements.h"

#include "platform/paths.h"
#include "platform/text.h"

using platform::XmlNode;

const TPropertyTable& TMBasicPageElement::StaticTable() {
  // Adds no property of its own. It keeps this class as a step in the chain, so a property added
  // here would reach the visual elements derived from it.
  static const TPropertyTable table = TPropertyTableBuilder<TMBasicPageElement>(&TMBasicObject::StaticTable()).Build();
  return table;
}

const TPropertyTable& TBasicVisualPageElement::StaticTable() {
  using T = TBasicVisualPageElement;
  // The base of the whole visual branch: areas, text boxes and file elements get these entries
  // through TMBaseInteractive. The kind called must fit the type of the member, Integer for
  // int32_t and Double for double.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TMBasicPageElement::StaticTable())
                                          .Integer("left", &T::left)
                                          .Integer("top", &T::top)
                                          .Integer("width", &T::width)
                                          .Integer("height", &T::height)
                                          .Integer("orgwd", &T::orgwd)
                                          .Integer("orght", &T::orght)
                                          .Integer("rotation", &T::rotation)
                                          .Double("scaleX", &T::scaleX)
                                          .Double("scaleY", &T::scaleY)
                                          .Boolean("mouseenabled", &T::mouseenabled)
                                          .Integer("priority", &T::priority)
                                          .Build();
  return table;
}

const TPropertyTable& TMBaseInteractive::StaticTable() {
  using T = TMBaseInteractive;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicVisualPageElement::StaticTable())
                                          .Text("url", &T::url)
                                          .Text("target", &T::target)
                                          .Text("linktype", &T::linktype)
                                          .Integer("page", &T::page)
                                          .Text("email", &T::email)
                                          .Build();
  return table;
}

const TPropertyTable& TMArea::StaticTable() {
  using T = TMArea;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TMBaseInteractive::StaticTable())
                                          .Cardinal("bgcolor", &T::bgcolor)
                                          .Double("alpha", &T::alpha)
                                          .Double("orgWidth", &T::orgWidth)
                                          .Double("orgHeight", &T::orgHeight)
                                          .Build();
  return table;
}

const TPropertyTable& TMTxt::StaticTable() {
  using T = TMTxt;
  // &T::rotation names the member inherited from TBasicVisualPageElement, as TMTxt declares none
  // of its own.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TMBaseInteractive::StaticTable())
                                          .Text("align", &T::align)
                                          .Cardinal("color", &T::color)
                                          .Text("content", &T::content)
                                          .Boolean("rasterize", &T::rasterize)
                                          .Boolean("selectable", &T::selectable)
                                          .Boolean("bold", &T::bold)
                                          .Boolean("italic", &T::italic)
                                          .Boolean("underline", &T::underline)
                                          .Integer("rotation", &T::rotation)
                                          .Integer("size", &T::size)
                                          .Text("font", &T::font)
                                          .Boolean("hyperlink", &T::hyperlink)
                                          .Build();
  return table;
}

const TPropertyTable& TBasicVisualPageFileElement::StaticTable() {
  using T = TBasicVisualPageFileElement;
  // src is bound through Getsrc and Setsrc instead of a member pointer, so a value set through the
  // table also updates the element name. The setter leaves srcname alone, which has its own entry
  // here and so keeps the name stored with the project.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TMBaseInteractive::StaticTable())
                                          .Scalar<std::string>(
                                              "src", TPropKind::WideText, [](const T& e) { return e.Getsrc(); },
                                              [](T& e, std::string v) { e.Setsrc(v); })
                                          .Cardinal("pos_", &T::pos_)
                                          .Cardinal("size_", &T::size_)
                                          .WideText("thumb", &T::thumb)
                                          .Cardinal("pos_thumb_", &T::pos_thumb_)
                                          .Cardinal("size_thumb_", &T::size_thumb_)
                                          .WideText("srcname", &T::srcname)
                                          .Build();
  return table;
}

// Works out the extension on a copy in which slashes are backslashes, while src_ keeps the text
// exactly as given. For "pics/Anim.GIF" the separator is at 4 and the dot at 9, so the extension
// is ".gif" and the element name "gif".
void TBasicVisualPageFileElement::Setsrc(const std::string& value) {
  src_ = value;
  std::string path = platform::ReplaceAll(value, "/", "\\");
  // The colon counts as a separator too, for a drive-relative name such as "C:photo.png".
  size_t nameStart = path.find_last_of("\\:");
  size_t dot = path.rfind('.');
  std::string ext;
  // A dot counts only after the last separator, otherwise a folder name could pass for an
  // extension. In "a.gif/readme" the dot is at 1 and the separator at 5, so ext stays empty and
  // the name becomes "img".
  if (dot != std::string::npos && (nameStart == std::string::npos || dot > nameStart))
    ext = platform::AsciiLowerCase(path.substr(dot));
  SetElementName(ext == ".gif" ? "gif" : "img");
}

// The comparison is on the exact text: the same path with another letter case or slash direction
// counts as a new choice and replaces srcname.
void TBasicVisualPageFileElement::ChooseSrc(const std::string& file) {
  if (file == src_) return;
  Setsrc(file);
  srcname = platform::ExtractFileName(file);
}

// srcname is filled by ChooseSrc or by the table, so an element whose src was set through Setsrc
// alone falls back to the file name within src.
std::string TBasicVisualPageFileElement::DisplayName() const {
  if (!srcname.empty()) return srcname;
  return platform::ExtractFileName(src_);
}

const TPropertyTable& TMGif::StaticTable() {
  static const TPropertyTable table =
      TPropertyTableBuilder<TMGif>(&TBasicVisualPageFileElement::StaticTable()).Boolean("cache", &TMGif::cache).Build();
  return table;
}

const TPropertyTable& TMImg::StaticTable() {
  using T = TMImg;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicVisualPageFileElement::StaticTable())
                                          .Boolean("keepar", &T::keepar)
                                          .Boolean("yt", &T::yt)
                                          .Boolean("aa", &T::aa)
                                          .Boolean("rasterize", &T::rasterize)
                                          .Boolean("onlywhenactive", &T::onlywhenactive)
                                          .Boolean("sameappdomain", &T::sameappdomain)
                                          .Boolean("samesecdomain", &T::samesecdomain)
                                          .Build();
  return table;
}

const TPropertyTable& TMSnd::StaticTable() {
  using T = TMSnd;
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicVisualPageFileElement::StaticTable())
                                          .Integer("delay", &T::delay)
                                          .Integer("fade", &T::fade)
                                          .Boolean("loop", &T::loop)
                                          .Boolean("onlywhenactive", &T::onlywhenactive)
                                          .Boolean("restart", &T::restart)
                                          .Build();
  return table;
}

const TPropertyTable& TMVid::StaticTable() {
  using T = TMVid;
  // guicolor needs the 64-bit kind: its default 3425907507 is above 2147483647, the largest value
  // a signed 32-bit Integer can hold.
  static const TPropertyTable table = TPropertyTableBuilder<T>(&TBasicVisualPageFileElement::StaticTable())
                                          .Boolean("autoplay", &T::autoplay)
                                          .Integer("delay", &T::delay)
                                          .Integer("fade", &T::fade)
                                          .Text("gui", &T::gui)
                                          .Int64("guicolor", &T::guicolor)
                                          .Boolean("loop", &T::loop)
                                          .Boolean("nopause", &T::nopause)
                                          .Boolean("onlywhenactive", &T::onlywhenactive)
                                          .Text("preview", &T::preview)
                                          .Boolean("restart", &T::restart)
                                          .Cardinal("pos_pre_", &T::pos_pre_)
                                          .Cardinal("size_pre_", &T::size_pre_)
                                          .Build();
  return table;
}

// The item class set here is what Add() relies on, so Add() gives a plain element with geometry
// only. Elements of a specific class come from CreateByElementName and enter through AddItem.
TBasicVisualPageElements::TBasicVisualPageElements(TModelNode* owner) : TMBasicObjects(owner) {
  SetItemClass(MakeModelItem<TBasicVisualPageElement>);
}

// The result is never null, and the caller owns it until it is handed to a list. The class also
// decides the starting values: priority is 5 for "area" and "txt", 15 for "snd", 20 for "vid" and
// 10 for the rest. The comparison is exact, so "IMG" gives a plain element.
std::unique_ptr<TBasicVisualPageElement> TBasicVisualPageElements::CreateByElementName(std::string_view name,
                                                                                       TModelNode* owner) {
  if (name == "img") return std::make_unique<TMImg>(owner);
  if (name == "snd") return std::make_unique<TMSnd>(owner);
  if (name == "vid") return std::make_unique<TMVid>(owner);
  if (name == "gif") return std::make_unique<TMGif>(owner);
  if (name == "area") return std::make_unique<TMArea>(owner);
  if (name == "txt") return std::make_unique<TMTxt>(owner);
  return std::make_unique<TBasicVisualPageElement>(owner);
}

// Replaces the content of the list instead of adding to it, and keeps the order of the child
// nodes. It overrides the inherited reading because the items here differ in class from node to
// node.
void TBasicVisualPageElements::LoadFromXML(XmlNode node, TXmlReadContext& context) {
  Clear();
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    // Text and comments between the elements are nodes too and must not become items.
    if (!child.IsElement()) continue;
    // Called once per child element and before the object is created; skipped nodes are not
    // counted.
    TakeItemFromBudget(context);
    auto element = CreateByElementName(child.Name(), this);
    // The element is filled while this function still owns it. If reading throws, the half-read
    // element is freed and the list holds only those finished before it.
    element->LoadFromXML(child, context);
    AddItem(std::move(element));
  }
}
