#pragma once
// One of the 14 standard Type 1 fonts added to a document: its font dictionary, the name under which
// pages refer to it, and the compiled-in metrics needed to measure text drawn with it.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class TPDFStructure;
class TPDFDictionary;
class TPDFIndRef;

using TWidthsArray = std::vector<int32_t>;

class TPDFFont {
 public:
  TPDFFont(TPDFStructure* store, std::string resourceName);
  TPDFFont(const TPDFFont&) = delete;
  TPDFFont& operator=(const TPDFFont&) = delete;

  // Makes the font dictionary and loads widths and metrics; index 1..14 (see the table in the .cpp).
  void SetupStandardFont(const std::string& baseFont, int32_t index);
  // Advance width in 1/1000 text-space units; 0 outside firstChar..lastChar.
  int32_t GetCharWidth(int32_t code) const;
  // The bytes of text that the font can show (in range and with a width), in order.
  std::string EncodeText(std::string_view text) const;
  // Writes /Name with that text into the font dictionary.
  void SetNameEntry(const std::string& name);

  TPDFStructure* store = nullptr;
  std::string resourceName;
  std::string baseFont;
  TPDFIndRef* reference = nullptr;
  uint8_t kind = 0;
  TWidthsArray widths;
  int32_t firstChar = 0;
  int32_t lastChar = 0;
  int32_t ascent = 0;
  int32_t descent = 0;
  int32_t bboxLeft = 0;
  int32_t bboxTop = 0;
  int32_t bboxRight = 0;
  int32_t bboxBottom = 0;
  TPDFDictionary* dictionary = nullptr;
};

// The base font name of a standard font index 1..14, empty outside.
std::string StandardFontName(int32_t index);
