#pragma once
// The words of a PDF page with their boxes, as poppler's `pdftotext -bbox` finds them: the judge of
// where a page's text stands.
#include <filesystem>
#include <string>
#include <vector>

namespace testenv {

struct PdfWord {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // points from the page's top-left corner
  std::string text;
  double cx() const { return (x0 + x1) / 2; }
  double cy() const { return (y0 + y1) / 2; }
};

struct PdfPageWords {
  double width = 0, height = 0;  // points; 0 when pdftotext gave no page
  std::vector<PdfWord> words;
};

// Page `page` (from 1) of the file, measured on its crop box when `cropBox`, else on its media box.
PdfPageWords PdftotextWords(const std::filesystem::path& pdf, int page, bool cropBox = false);

}  // namespace testenv
