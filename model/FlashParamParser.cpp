#include "model/FlashParamParser.h"

TFlashParamParser::TFlashParamParser(const std::string& request) {
  try {
    // The movie sends the bare element; the declaration states that its text is UTF-8.
    xml_ = platform::XmlDocument::Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?> " + request, "Flash call");
    platform::XmlNode root = xml_.Root();
    if (root.Name() != "invoke") return;
    invoke_ = root;
    arguments_ = invoke_.FindChild("arguments");
    for (platform::XmlNode argument : arguments_.Children()) Params.push_back(argument.Text());
  } catch (const std::exception&) {
    // A request that is not XML is ignored, as the movie cannot be told.
  }
}

std::string TFlashParamParser::GetFunctionName() const { return invoke_.Attribute("name"); }
