/*
 * Makes the PDF import dialog's decisions as plain functions that keep no state between calls.
 * Typed text, item numbers and worker messages go in; values for the dialog's controls and file
 * names come out. Only the pdf2swf check looks at the disk, and only ProgressFor fetches language
 * texts.
 */
#include "ui/logic/ImportFormState.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "model/AppMessages.h"
#include "model/FormatLangText.h"
#include "model/UILang.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace import_form {

int QualityForItem(int item) {
  static constexpr int kQualities[4] = {100, 85, 50, 30};
  // An item outside the list is clamped to its nearest end, so -1 gives 100 and 7 gives 30.
  return kQualities[std::clamp(item, 0, 3)];
}

// A value between two steps falls to the lower one, so the way back through QualityForItem can
// change it: 90 selects item 1, which stands for 85.
int ItemForQuality(int quality) {
  if (quality >= 100) return 0;
  if (quality >= 85) return 1;
  if (quality >= 50) return 2;
  return 3;
}

int ClampQuality(int value) { return std::clamp(value, 1, 100); }

static bool IsRangeCharacter(char32_t c) { return (c >= U'0' && c <= U'9') || c == U',' || c == U'-'; }

TRangeKey FilterRangeKey(char32_t key, bool backspace) {
  if (backspace) return {true, false, false};
  const bool allowed = IsRangeCharacter(key);
  return {allowed, true, !allowed};
}

std::string FilterRangeText(const std::string& text) {
  std::string kept;
  // Testing single bytes is enough for UTF-8 text: the bytes of a multi-byte character are all
  // above 0x7F and so cannot pass for a digit, comma or hyphen.
  for (char c : text)
    if (IsRangeCharacter(static_cast<unsigned char>(c))) kept += c;
  return kept;
}

bool RasterizeEnabled(int format) { return format == 0; }

bool Pdf2SwfAvailable(const fs::path& program) {
  std::error_code ec;
  // With the error code, a path that cannot be examined gives false instead of an exception.
  return fs::is_regular_file(program, ec) && ::access(program.c_str(), X_OK) == 0;
}

int InitialFormat(bool pdf2swfAvailable) { return pdf2swfAvailable ? 0 : 1; }

TProgressView ProgressFor(int message, long long wParam, long long lParam) {
  const char* key = nullptr;
  bool begin = false;
  switch (message) {
    case WM_IMPORT_SWF_BEGIN:
      key = "LANG_PROCESS_SWF";
      begin = true;
      break;
    case WM_IMPORT_SWF_PROGRESS:
      key = "LANG_PROCESS_SWF";
      break;
    case WM_IMPORT_IMAGE_BEGIN:
      key = "LANG_PROCESS_IMAGE";
      begin = true;
      break;
    case WM_IMPORT_IMAGE_PROGRESS:
      key = "LANG_PROCESS_IMAGE";
      break;
    case WM_IMPORT_SPLIT_BEGIN:
      key = "LANG_PROCESS_SPLITE";
      begin = true;
      break;
    case WM_IMPORT_SPLIT_PROGRESS:
      key = "LANG_PROCESS_SPLITE";
      break;
    case WM_IMPORT_DONE: {
      TProgressView view;
      // text stays empty and percent 0 here, so done must be looked at before the label and bar
      // are set.
      view.handled = view.done = true;
      return view;
    }
    default:
      return {};
  }
  TProgressView view;
  view.handled = true;
  const std::string pattern = GetLangConstant(key);
  if (begin) {
    view.text = FormatLangText(pattern, 0, 0);
    view.percent = 0;
  } else {
    // wParam counts from 0, hence the + 1: wParam 2 with lParam 8 puts 3 and 8 into the text and
    // gives 300 / 8 = 37 percent.
    view.text = FormatLangText(pattern, static_cast<int64_t>(wParam + 1), static_cast<int64_t>(lParam));
    // A count of 0 would divide by zero; such a message carries no progress.
    view.percent = lParam > 0 ? static_cast<int>(std::clamp<long long>((wParam + 1) * 100 / lParam, 0, 100)) : 0;
  }
  return view;
}

int PreviewPageFromText(const std::string& text, int pageCount) {
  int64_t value = 0;
  if (!platform::TryParseInteger(platform::Trim(text), value)) return 0;
  // Compared while still 64 bits wide, so a huge number is refused rather than cut down to some
  // valid page.
  if (value < 1 || value > pageCount) return 0;
  return static_cast<int>(value);
}

std::string PdfBaseName(const std::string& pdfPath) {
  const std::string name = platform::ExtractFileName(pdfPath);
  return platform::ChangeFileExt(name, "");
}

// Page 3 of a.b.pdf with the suffix x becomes a.b_3_x.jpg.
fs::path PreviewFile(const fs::path& folder, const std::string& pdfPath, int page, const std::string& suffix) {
  return folder / (PdfBaseName(pdfPath) + "_" + std::to_string(page) + "_" + suffix + ".jpg");
}

}  // namespace import_form
