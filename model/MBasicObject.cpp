/*
 * Saves and loads model objects and lists as XML, driven by their property tables. An object hands
 * its properties to the shared BookXmlRules, which decide what is written and how texts become
 * values, and lists call back into SaveToXML and LoadFromXML for each item. The flavour, project
 * file or published book, changes what the rules write, and a TFlavourScope sets it for the length
 * of an operation. Loading reads attributes before children and passes one context down through
 * the levels.
 */
#include "model/MBasicObject.h"

#include "model/NymLog.h"
#include "platform/numbers.h"
#include "platform/text.h"

using platform::XmlNode;

// Process-wide fallback, read by threads that have no TFlavourScope open.
std::atomic<bool> PublishFlavour{false};

namespace {
// -1: no document operation in progress on this thread; 0/1: its flavour.
thread_local int tlsFlavour = -1;
}  // namespace

bool CurrentPublishFlavour() { return tlsFlavour >= 0 ? tlsFlavour == 1 : PublishFlavour.load(); }

// Sets both the shared flag and this thread's value. The thread's value wins in
// CurrentPublishFlavour, so a scope opened on another thread cannot change the flavour of an
// operation under way here.
TFlavourScope::TFlavourScope(bool publish) : saved_(tlsFlavour) {
  PublishFlavour.store(publish);
  tlsFlavour = publish ? 1 : 0;
}

// Restores only this thread's value, so scopes nest if they close in reverse order on the thread
// that opened them. The shared flag keeps the value last stored.
TFlavourScope::~TFlavourScope() { tlsFlavour = saved_; }

std::string ElementNameFromClass(std::string_view className) {
  std::string_view name = className;
  // "TMPage" loses two characters and becomes "page"; a name without a leading T is only
  // lower-cased.
  if (!name.empty() && name[0] == 'T') name = name.size() >= 2 ? name.substr(2) : std::string_view();
  return platform::AsciiLowerCase(name);
}

// TMBasicObject

const TPropertyTable& TMBasicObject::StaticTable() {
  static const TPropertyTable table;
  return table;
}

std::unique_ptr<TReflectedObject> TMBasicObject::NewInstance(TModelNode* owner) const {
  return std::make_unique<TMBasicObject>(owner);
}

std::string TMBasicObject::GetElementName() const {
  // The flag, not the text, tells whether a name was set, so even an empty name that was set is
  // kept.
  if (elementNameSet_) return elementName_;
  std::string_view name = ClassName();
  return platform::AsciiLowerCase(name.size() >= 2 ? name.substr(2) : std::string_view());
}

void TMBasicObject::SetElementName(std::string name) {
  elementName_ = std::move(name);
  elementNameSet_ = true;
}

int TMBasicObject::IndexInOwner() const {
  auto* list = dynamic_cast<TReflectedList*>(Owner);
  return list ? list->IndexOf(this) : -1;
}

void TMBasicObject::SaveToXML(XmlNode node) const { WriteProperties(*this, node, BookXmlRules()); }

void TMBasicObject::SaveObjectProperty(XmlNode node, const TPropertyInfo& property) const {
  auto& self = const_cast<TMBasicObject&>(*this);
  if (property.kind == TPropKind::Object)
    BookXmlRules().WriteObject(node, *this, property, *property.object(self));
  else if (property.kind == TPropKind::List)
    BookXmlRules().WriteList(node, *this, property, *property.list(self));
}

// Texts are compared exactly: for startpage "1" is the default and "01" is not. A name outside the
// table has no default and gives false.
bool TMBasicObject::IsDefaultAttribute(std::string_view name, std::string_view value) {
  struct Rule {
    std::string_view name, value;
  };
  static constexpr Rule kRules[] = {
      {"password", ""},           {"zoominit", "0.5"}, {"zoomsnap", ""}, {"gaaccount", ""},
      {"turningenabled", "true"}, {"startpage", "1"},  {"gui", ""},      {"spinecolor", "13421772"},
  };
  for (const auto& rule : kRules)
    if (rule.name == name) return rule.value == value;
  return false;
}

void TMBasicObject::WriteAttribute(XmlNode node, std::string_view name, std::string_view value) {
  node.SetAttribute(name, value);
}

void TMBasicObject::LoadFromXML(XmlNode node) {
  // A fresh context starts a new item count, so nested loads use the overload that takes the
  // running one.
  TXmlReadContext context;
  LoadFromXML(node, context);
}

void TMBasicObject::LoadFromXML(XmlNode node, TXmlReadContext& context) {
  LoadXMLAttributes(node);
  LoadXMLChildren(node, context);
}

void TMBasicObject::LoadXMLAttributes(XmlNode node) { ReadAttributes(*this, node, BookXmlRules()); }

void TMBasicObject::LoadXMLChildren(XmlNode node, TXmlReadContext& context) {
  ReadChildren(*this, node, BookXmlRules(), context);
}

std::string TMBasicObject::ToXMLString(std::string_view elementName) const {
  platform::XmlDocument doc;
  XmlNode root = doc.CreateRoot(elementName);
  SaveToXML(root);
  // If child elements were written, only the first one's text is returned; an object that wrote
  // attributes alone gives the whole root.
  XmlNode first = root.FirstChild();
  return first ? first.ToXml() : root.ToXml();
}

// TMBasicObjects

bool TMBasicObjects::UsesInstanceElementName(std::string_view className) {
  // Items of these classes are written under their own element name, which SetElementName can
  // change; the others go by class name.
  return className == "TMPage" || className == "TMImg" || className == "TMArea";
}

void TMBasicObjects::SaveToXML(XmlNode node) const {
  for (int i = 0; i < Count(); ++i) {
    const TReflectedObject* item = Item(i);
    std::string name;
    auto* modelItem = dynamic_cast<const TMBasicObject*>(item);
    if (modelItem && UsesInstanceElementName(item->ClassName()))
      name = modelItem->GetElementName();
    else
      name = ElementNameFromClass(item->ClassName());
    item->SaveToXML(node.AppendChild(name));
  }
}

void TMBasicObjects::LoadFromXML(XmlNode node, TXmlReadContext& context) {
  // Loading replaces the content: old items go first, then each child element becomes one item,
  // whatever its name.
  Clear();
  for (XmlNode child = node.FirstChild(); child; child = child.NextSibling()) {
    if (!child.IsElement()) continue;
    // Charged before the item is built. The same context goes down into the item, so nested lists
    // draw on the same budget.
    TakeItemFromBudget(context);
    auto item = NewItem();
    item->LoadFromXML(child, context);
    // Added only once loaded, so an item whose loading throws does not enter the list.
    AddItem(std::move(item));
  }
}

// Rules

bool TMBookXmlRules::SkipValue(const TReflectedObject&, const TPropertyInfo& property, const std::string& text) const {
  // What only the authoring program reads back (how an element was made, the name of the file the
  // author chose): written into the project file when set, never into a published book.
  if (property.name == "hyperlink") return text != "true" || CurrentPublishFlavour();
  if (property.name == "srcname") return text.empty() || CurrentPublishFlavour();
  return TMBasicObject::IsDefaultAttribute(property.name, text);
}

void TMBookXmlRules::WriteList(XmlNode element, const TReflectedObject& object, const TPropertyInfo& property,
                               const TReflectedList& list) const {
  if (!CurrentPublishFlavour()) {
    TPropertyXmlRules::WriteList(element, object, property, list);
    return;
  }
  // A published book leaves out links altogether, while bookmarks keep the form they have in a
  // project file.
  if (platform::SameText(list.ClassName(), "TMLinks")) return;
  if (platform::SameText(list.ClassName(), "TMBookmarks")) {
    TPropertyXmlRules::WriteList(element, object, property, list);
    return;
  }
  list.SaveToXML(element);  // the items go straight into the owner's element
}

void TMBookXmlRules::AttributeFailed(const std::string& name, const std::string& text,
                                     const std::exception& error) const {
  // The name and text are logged here because the exception passed on carries only the message. A
  // bad attribute thus raises, whereas ChildValue turns a bad number into 0.
  WriteLog(std::string("Error on LoadXMLAttr:") + error.what() + "  PropName:" + name + "  PropValue:" + text);
  throw std::runtime_error(error.what());
}

std::optional<TPropValue> TMBookXmlRules::ChildValue(const TPropertyInfo& property, const std::string& text) const {
  switch (property.kind) {
    case TPropKind::Integer:
    case TPropKind::Cardinal: {
      int64_t value = 0;
      bool ok = platform::TryParseInteger(text, value);
      // A number out of range becomes 0 and is not clamped: "3000000000" gives 0 as Integer but is
      // kept as Cardinal, and "-1" gives 0 as Cardinal. Testing in 64 bits keeps the casts from
      // wrapping.
      if (property.kind == TPropKind::Integer)
        return static_cast<int32_t>(ok && value >= INT32_MIN && value <= INT32_MAX ? value : 0);
      return static_cast<uint32_t>(ok && value >= 0 && value <= UINT32_MAX ? value : 0);
    }
    case TPropKind::Double:
      return platform::TryTextToFloat(text).value_or(0.0);
    case TPropKind::Int64:
      return std::nullopt;  // 64-bit values are read from attributes only
    default:
      return TextToValue(property.kind, text, format);
  }
}

const TMBookXmlRules& BookXmlRules() {
  // Built on the first call and shared by all callers afterwards, hence const.
  static const TMBookXmlRules rules;
  return rules;
}
