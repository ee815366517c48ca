#pragma once
// Inline images: the dictionary between "BI" and "ID" (long or abbreviated keys and names), the colour
// space looked up in the resources when it is a name, and the image data up to "EI", whose end is found
// from the filter in use. TPDFImageDecoder::LoadInlineImage then decodes what was read.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "pdf/render/color/VellixColorManagement.h"

class TPDFObject;
class TPDFDictionary;

struct TPDFInlineImage {
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t BitsPerComponent = 0;
  // A device name without "/", the text of an array, or a resource name with its "/" for the caller to
  // look up in the resources and hand over as ColorSpaceObject.
  std::string ColorSpace;
  TPDFObject* ColorSpaceObject = nullptr;  // not owned
  std::string Filter;                      // a name ("/FlateDecode") or an array text
  std::string DecodeParms;                 // always the text of an array
  std::string Data;
  int32_t DataStart = 0;  // 1-based index of the first data byte in the content
  int32_t DataEnd = 0;    // index of the last data byte
  bool ImageMask = false;
  std::string Decode;
};

// Reads the inline image that starts at Position (1-based, just after "BI") in Content. True when the
// image's "EI" was found; Position then lies just after it and Inline is complete. Resources are those
// of the content being drawn (nullptr for a glyph procedure).
bool ParseInlineImage(std::string_view Content, size_t& Position, TPDFInlineImage& Inline,
                      const TPDFFindObjectEvent& OnFindObject, TPDFDictionary* Resources);

// Where the content goes on after an inline image that could not be read: just after the first "EI"
// that stands alone from Position on, else the end (1-based).
size_t SkipInlineImageData(std::string_view Content, size_t Position);

// Where the content goes on after the inline image that starts at Position (1-based, just after "BI"),
// read or not (ParseInlineImage, else SkipInlineImageData, as the renderer goes on): the text
// extractor passes over an image's data by the same rule. Resources as for ParseInlineImage.
size_t InlineImageEnd(std::string_view Content, size_t Position, TPDFDictionary* Resources);
