#pragma once
// What the PDF import dialog decides, apart from its widgets: the range box's key filter, the linked
// quality controls, the format and rasterize coupling, whether pdf2swf can be used, the progress
// labels of the import worker's messages, and the names of the preview files.
#include <filesystem>
#include <string>

namespace import_form {

// The quality drop-down's items, trailing blanks included (they are the items' texts).
inline constexpr const char* kQualityItems[4] = {"Maximum ", "High Quality ", "Medium Quality ", "Low Quality "};
inline constexpr int kDefaultQuality = 85;

// The quality an item stands for: 100, 85, 50, 30.
int QualityForItem(int item);
// The item a quality selects: 100 item 0, 85 and above item 1, 50 and above item 2, below item 3.
int ItemForQuality(int quality);
// The number box's value as a track bar position, clamped to 1..100.
int ClampQuality(int value);

// A key typed into the range box. Backspace passes and selects nothing; every other key selects
// "Custom"; only "0"-"9", "," and "-" are inserted, the rest is swallowed with a beep.
struct TRangeKey {
  bool insert;
  bool selectCustom;
  bool beep;
};
TRangeKey FilterRangeKey(char32_t key, bool backspace);
// Text pasted or dropped into the range box keeps only the characters a key could have typed.
std::string FilterRangeText(const std::string& text);

// The rasterize drop-down is usable only while the format is SWF (0).
bool RasterizeEnabled(int format);

// pdf2swf is usable when the file exists and may be executed.
bool Pdf2SwfAvailable(const std::filesystem::path& program);
// The format the dialog starts with: SWF (0) when pdf2swf is there, else JPEG (1).
int InitialFormat(bool pdf2swfAvailable);

// The status line and progress bar for one of the worker's messages; handled is false for messages
// the dialog ignores (the text progress among them).
struct TProgressView {
  bool handled = false;
  bool done = false;
  std::string text;
  int percent = 0;
};
TProgressView ProgressFor(int message, long long wParam, long long lParam);

// A page number typed into the page box: the page to show, or 0 when the text is no page of the
// document (not a number, 0 or below, above the page count).
int PreviewPageFromText(const std::string& text, int pageCount);

// B: the PDF's file name without folder and last extension (report.pdf -> report, a.b.pdf -> a.b).
std::string PdfBaseName(const std::string& pdfPath);
// The file a preview of a page is rendered to: B_page_suffix.jpg in the folder.
std::filesystem::path PreviewFile(const std::filesystem::path& folder, const std::string& pdfPath, int page,
                                  const std::string& suffix);

}  // namespace import_form
