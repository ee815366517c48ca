#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <vector>

#include "platform/printing/printer_sheet.h"

namespace platform {

namespace {

// A PPD line is "*Keyword Option/Translation: value"; only the main keywords are read.
struct PpdLine {
  std::string_view keyword, option, value;
};

std::string_view Trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

bool SplitLine(std::string_view line, PpdLine& out) {
  if (line.size() < 2 || line[0] != '*' || line[1] == '%') return false;
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string_view head = line.substr(1, colon - 1);
  out.value = Trim(line.substr(colon + 1));
  if (out.value.size() >= 2 && out.value.front() == '"' && out.value.back() == '"')
    out.value = out.value.substr(1, out.value.size() - 2);
  const size_t space = head.find_first_of(" \t");
  out.keyword = head.substr(0, space);
  out.option = space == std::string_view::npos ? std::string_view() : Trim(head.substr(space));
  out.option = out.option.substr(0, out.option.find('/'));
  return true;
}

std::vector<double> Numbers(std::string_view text, size_t count) {
  std::vector<double> values;
  while (values.size() < count) {
    text = Trim(text);
    if (text.empty()) break;
    double v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || !std::isfinite(v)) break;
    values.push_back(v);
    text.remove_prefix(static_cast<size_t>(end - text.data()));
  }
  return values;
}

}  // namespace

bool ParsePpdSheet(std::string_view ppd, PrinterSheet& sheet, std::string& error) {
  // Keyword -> option -> value; a PPD holds a few hundred lines, never more than its size allows.
  std::map<std::string, std::map<std::string, std::string>, std::less<>> entries;
  std::map<std::string, std::string, std::less<>> defaults;
  size_t start = 0;
  while (start < ppd.size()) {
    size_t end = ppd.find('\n', start);
    if (end == std::string_view::npos) end = ppd.size();
    PpdLine line;
    if (SplitLine(ppd.substr(start, end - start), line)) {
      if (line.keyword.substr(0, 7) == "Default" && line.option.empty())
        defaults.emplace(std::string(line.keyword.substr(7)), std::string(line.value));
      else if (!line.option.empty())
        entries[std::string(line.keyword)].emplace(std::string(line.option), std::string(line.value));
    }
    start = end + 1;
  }
  if (ppd.substr(0, 11) != "*PPD-Adobe:") {
    error = "not a PPD file";
    return false;
  }
  auto option = [&](std::string_view keyword, std::string_view name) -> const std::string* {
    auto k = entries.find(keyword);
    if (k == entries.end()) return nullptr;
    auto o = k->second.find(std::string(name));
    return o == k->second.end() ? nullptr : &o->second;
  };
  const auto pageSize = defaults.find("PageSize");
  if (pageSize == defaults.end()) {
    error = "the PPD file names no default page size";
    return false;
  }
  const std::string& media = pageSize->second;
  const std::string* dimension = option("PaperDimension", media);
  const std::string* area = option("ImageableArea", media);
  const std::vector<double> size = dimension ? Numbers(*dimension, 2) : std::vector<double>();
  const std::vector<double> box = area ? Numbers(*area, 4) : std::vector<double>();
  if (size.size() != 2 || box.size() != 4 || !(size[0] > 0 && size[1] > 0) || size[0] > 14400 || size[1] > 14400) {
    error = "the PPD file gives no usable size for the page size \"" + media + "\"";
    return false;
  }
  const auto resolution = defaults.find("Resolution");
  std::vector<double> dpi;
  if (resolution != defaults.end()) {
    // "300dpi" or "300x600dpi".
    std::string text = resolution->second;
    std::replace(text.begin(), text.end(), 'x', ' ');
    dpi = Numbers(text, 2);
    if (dpi.size() == 1) dpi.push_back(dpi[0]);
  }
  if (dpi.size() != 2 || !(dpi[0] >= 1 && dpi[0] <= 9600 && dpi[1] >= 1 && dpi[1] <= 9600)) {
    error = "the PPD file gives no usable default resolution";
    return false;
  }
  sheet.media = media;
  sheet.width = size[0];
  sheet.height = size[1];
  // The imageable area is llx lly urx ury from the sheet's lower left corner; margins never go negative
  // and never cross.
  sheet.left = std::clamp(box[0], 0.0, sheet.width);
  sheet.bottom = std::clamp(box[1], 0.0, sheet.height);
  sheet.right = std::clamp(sheet.width - box[2], 0.0, sheet.width - sheet.left);
  sheet.top = std::clamp(sheet.height - box[3], 0.0, sheet.height - sheet.bottom);
  sheet.xdpi = static_cast<int>(dpi[0]);
  sheet.ydpi = static_cast<int>(dpi[1]);
  return true;
}

}  // namespace platform
