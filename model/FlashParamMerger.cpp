/*
 * Builds the call as a small XML tree: the constructor makes the root and its argument list, each
 * added argument becomes one child there in call order, and GetXML serialises the root.
 */
#include "model/FlashParamMerger.h"

#include "platform/ui_services.h"

TFlashParamMerger::TFlashParamMerger(const std::string& functionName) {
  if (functionName.empty()) {
    platform::Ui().ShowMessage("No support space name function.", "", platform::MessageButtons::Ok,
                               platform::MessageIcon::None);
    // Leaves the argument node null, which is what Add tests before appending.
    return;
  }
  invoke_ = xml_.CreateRoot("invoke");
  invoke_.SetAttribute("name", functionName);
  invoke_.SetAttribute("returntype", "xml");
  arguments_ = invoke_.AppendChild("arguments");
}

void TFlashParamMerger::Add(const char* kind, const std::string& text) {
  if (arguments_) arguments_.AppendChild(kind).SetText(text);
}

void TFlashParamMerger::AddNumber(const std::string& text) { Add("number", text); }
void TFlashParamMerger::AddString(const std::string& text) { Add("string", text); }

std::string TFlashParamMerger::GetXML() const { return invoke_.ToXml(); }
