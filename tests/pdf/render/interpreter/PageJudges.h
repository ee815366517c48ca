#pragma once
// One small PDF drawn by us through the document facade and by the outside judges: mutool (the judge of
// pictures), pdftoppm (the peer whose agreement with mutool bounds what can be asked) and pdftotext
// (the judge of page text).
#include <gtest/gtest.h>

#include <string>

#include "platform/graphics/bitmap.h"

namespace pagejudges {

struct Pictures {
  platform::Bitmap ours;
  platform::Bitmap mutool;
  platform::Bitmap pdftoppm;
  std::string failure;  // why ours is missing
  std::string note;     // what the renderer noted about the page
};

// Page `page` of the PDF at `dpi` by us (PNG through RasterizePageToFile), mutool and pdftoppm (crop box).
Pictures Render(const std::string& pdf, int dpi, int page = 1);

// Ours within the bound of the judges: at least `least` dB against mutool, or within 1 dB of what
// pdftoppm reaches against mutool; and ink wherever mutool has ink (testenv::InkWhereJudgeHasInk), so
// that a blank page fails however sparse the judge's drawing is. The scores are in the message either way.
::testing::AssertionResult LikeMutool(const Pictures& pictures, double least = 30);

// Ours against pdftoppm alone, at least `least` dB and with ink wherever pdftoppm has ink: the judge of
// text drawn with an installed stand-in face, which pdftoppm takes from fontconfig as we do (mutool
// draws such text with faces of its own, of another family).
::testing::AssertionResult LikePdftoppm(const Pictures& pictures, double least = 28);

// The page text of page 1: ours (the facade's plain text) and `pdftotext -raw`'s (or, with raw false,
// pdftotext's reading order, which reads a column of vertical writing as one line), each as its words
// joined by single spaces.
std::string OurText(const std::string& pdf);
std::string PdftotextText(const std::string& pdf, bool raw = true);

// For a person looking into a difference: when the environment variable `variable` names a folder, the
// case's PDF and the pictures drawn of it go there, named after the case.
void Dump(const char* variable, const std::string& name, const std::string& pdf, const Pictures& pictures);

}  // namespace pagejudges
