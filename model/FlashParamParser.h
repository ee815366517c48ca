#pragma once
// Reads a request that a hosted Flash movie sends out (the text of its FlashCall event):
//   <invoke name="F" ...><arguments><string>..</string><number>..</number></arguments></invoke>
// Never fails: a text that is not such a request gives an empty function name and no arguments, and
// a request broken part-way keeps what was read before the fault.
#include <string>
#include <vector>

#include "platform/xml.h"

class TFlashParamParser {
 public:
  explicit TFlashParamParser(const std::string& request);

  // The "name" attribute of the request; empty when there was no "invoke" element.
  std::string GetFunctionName() const;

  // The argument texts in order (UTF-8, unescaped), whatever the argument element's name. An
  // argument holding elements (an array or object) contributes the texts below it joined; an empty
  // argument contributes an empty text.
  std::vector<std::string> Params;

 private:
  platform::XmlDocument xml_;
  platform::XmlNode invoke_;
  platform::XmlNode arguments_;
};
