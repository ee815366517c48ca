#pragma once
// PDF objects for the renderer's tests: a store whose references resolve to its indirect objects,
// parsed from PDF text, and one-colour pages rendered by an outside tool.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"

namespace rendertest {

class Objects {
 public:
  Objects();
  Objects(const Objects&) = delete;
  Objects& operator=(const Objects&) = delete;

  // A direct object parsed from the text.
  TPDFObject* Parse(const std::string& text);
  // The parsed text as indirect object `number`, which "number 0 R" then resolves to.
  TPDFObject* Add(int32_t number, const std::string& text);
  // A stream of the dictionary text and the (unfiltered) data; indirect when number > 0.
  TPDFStream* Stream(const std::string& dictionary, const std::string& data, int32_t number = 0);

  TPDFStructure store;
};

// A one-page PDF (8 x 8 points) whose page has /ColorSpace << /CS0 colorSpace >> in its resources
// and the content; `objects` are added as objects 5, 6, ... (their bodies as written in the file).
std::string OneColourPdf(const std::string& colorSpace, const std::string& content,
                         const std::vector<std::string>& objects = {});
// The colour of the page's middle pixel as pdftoppm draws it (R, G, B); test failure when it cannot.
std::array<int, 3> PdftoppmColour(const std::string& pdf);

}  // namespace rendertest
