#pragma once
// Requests into a hosted Flash movie, in the external-interface format the player understands:
//   <invoke name="F" returntype="xml"><arguments><string>..</string><number>..</number></arguments></invoke>
// without declaration and without white space between elements. Texts are UTF-8 and escaped as XML
// text, so whole page or element XML can travel as one string argument.
#include <string>

#include "platform/xml.h"

class TFlashParamMerger {
 public:
  // A request for `functionName` without arguments. An empty name is refused with a message box;
  // such a merger ignores arguments and yields an empty text.
  explicit TFlashParamMerger(const std::string& functionName);

  // Appends a "number" argument; the caller formats the number (for example a size in pixels).
  void AddNumber(const std::string& text);
  // Appends a "string" argument.
  void AddString(const std::string& text);

  // The request text handed to the movie.
  std::string GetXML() const;

 private:
  void Add(const char* kind, const std::string& text);

  platform::XmlDocument xml_;
  platform::XmlNode arguments_;
  platform::XmlNode invoke_;
};
