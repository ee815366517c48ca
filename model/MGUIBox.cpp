/*
 * Describes a GUI box to the shared property code and turns it into XML, either as attributes on a
 * node supplied by the caller or as text of its own. Both ways go through WriteBoxAttributes, so
 * they leave out the same values.
 */
#include "model/MGUIBox.h"

using platform::XmlNode;

const TPropertyTable& TMBasicGUI::StaticTable() {
  static const TPropertyTable table = TPropertyTableBuilder<TMBasicGUI>(&TMBasicObject::StaticTable())
                                          .Integer("width", &TMBasicGUI::width)
                                          .Integer("height", &TMBasicGUI::height)
                                          .Text("background", &TMBasicGUI::background)
                                          .Build();
  return table;
}

const TPropertyTable& TMGUIBox::StaticTable() {
  static const TPropertyTable table = TPropertyTableBuilder<TMGUIBox>(&TMBasicGUI::StaticTable())
                                          .Text("anchors", &TMGUIBox::anchors)
                                          .Text("scale9grid", &TMGUIBox::scale9grid)
                                          .Boolean("backgroundrepeat", &TMGUIBox::backgroundrepeat)
                                          .Text("alpha", &TMGUIBox::alpha)
                                          .Build();
  return table;
}

namespace {

class TGUIBoxRules : public TMBookXmlRules {
 public:
  // Exactly one of the two attributes is written: backgroundrepeat when it is true, otherwise
  // scale9grid, even if empty. The cast requires that these rules are used only with a TMGUIBox,
  // as WriteBoxAttributes does.
  bool SkipValue(const TReflectedObject& object, const TPropertyInfo& property, const std::string&) const override {
    const auto& box = static_cast<const TMGUIBox&>(object);
    if (property.name == "scale9grid") return box.backgroundrepeat;
    if (property.name == "backgroundrepeat") return !box.backgroundrepeat;
    return false;
  }
};

}  // namespace

void TMGUIBox::WriteBoxAttributes(XmlNode node) const {
  static const TGUIBoxRules rules;
  WriteProperties(*this, node, rules);
}

std::string TMGUIBox::GetBoxXML() const {
  platform::XmlDocument doc;
  XmlNode root = doc.CreateRoot("box");
  WriteBoxAttributes(root);
  XmlNode first = root.FirstChild();
  // Attributes create no child elements, so a box with nothing but scalars gives the "box" element
  // itself.
  return first ? first.ToXml() : root.ToXml();
}
