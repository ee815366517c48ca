#pragma once
// Appearances for annotations that bring none: content drawn in page space from the annotation's own
// entries (/C, /IC, /CA, /BS or /Border, /QuadPoints, /InkList, /Vertices, /L), as PDF readers draw
// highlight, underline, strike-out, squiggly, square, circle, line (with its /LE endings), polygon,
// polyline, ink, free text (from /Contents in the font, size and colour of /DA, aligned by /Q), the
// text-note icon, and the form fields that show text: text fields, combo boxes and list boxes.
#include <string>

#include "pdf/render/device/TPDFDevice.h"

class TPDFDictionary;

struct TGeneratedAppearance {
  std::string content;  // empty: the subtype has no appearance of its own here
  double alpha = 1;     // /CA, for fills and strokes alike
  TPDFBlendMode blend = TPDFBlendMode::Normal;
  // The standard font the content selects as /F (free text); empty when it shows no text.
  std::string baseFont;
};

// acroForm (the document's /AcroForm, or nullptr) gives fields without a /DA of their own theirs.
TGeneratedAppearance GenerateAppearance(TPDFDictionary* annotation, TPDFDictionary* acroForm);
