#pragma once
// A supersampled reference for pictures drawn small: MuPDF's drawing at four times the resolution,
// averaged down 4 x 4, against which our drawing and MuPDF's own at 72 dpi are scored.
#include <string>

namespace supersampled {

// Page 1 of the PDF at 72 dpi: ours through the document facade with the picture quality the import
// asks for, and mutool's, each scored against the reference in dB (PSNR). A side that cannot be drawn,
// or a picture of another size, is a test failure and scores 0.
struct Scores {
  double ours = 0;
  double mutool = 0;
  std::string note;  // what our renderer noted about the page
};
Scores ScoreAt72Dpi(const std::string& pdf);

}  // namespace supersampled
