#pragma once
// The box classes the authoring window uses to write one "box" element of a toolbar skin file.
#include <memory>
#include <string>

#include "model/MBasicObject.h"

class TMBasicGUI : public TMBasicObject {
 public:
  explicit TMBasicGUI(TModelNode* owner) : TMBasicObject(owner) {}
  static const TPropertyTable& StaticTable();
  const TPropertyTable& Properties() const override { return StaticTable(); }
  const char* ClassName() const override { return "TMBasicGUI"; }
  std::unique_ptr<TReflectedObject> NewInstance(TModelNode* owner) const override {
    return std::make_unique<TMBasicGUI>(owner);
  }

  int32_t width = 0;
  int32_t height = 0;
  std::string background;
};

class TMGUIBox : public TMBasicGUI {
 public:
  explicit TMGUIBox(TModelNode* owner) : TMBasicGUI(owner) {}
  static const TPropertyTable& StaticTable();
  const TPropertyTable& Properties() const override { return StaticTable(); }
  const char* ClassName() const override { return "TMGUIBox"; }
  std::unique_ptr<TReflectedObject> NewInstance(TModelNode* owner) const override {
    return std::make_unique<TMGUIBox>(owner);
  }

  // The compact XML of an element "box" holding WriteBoxAttributes.
  std::string GetBoxXML() const;
  // Every property as an attribute, with no default filter, except that scale9grid is left out
  // while backgroundrepeat is true and backgroundrepeat while it is false.
  void WriteBoxAttributes(platform::XmlNode node) const;

  std::string anchors;
  std::string scale9grid;
  bool backgroundrepeat = false;
  std::string alpha = "1";
};

class TMGUIBackground : public TMGUIBox {
 public:
  explicit TMGUIBackground(TModelNode* owner) : TMGUIBox(owner) {}
  const char* ClassName() const override { return "TMGUIBackground"; }
  std::unique_ptr<TReflectedObject> NewInstance(TModelNode* owner) const override {
    return std::make_unique<TMGUIBackground>(owner);
  }
};
