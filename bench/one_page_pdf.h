#pragma once
// The one-page documents the benches draw: a Letter page whose content and resources they give, with
// the objects it uses, written with a classic cross-reference table.
#include <filesystem>
#include <string>
#include <vector>

namespace bench {

// A PDF object: a dictionary, with stream data when `stream` is set (its /Length is added).
struct PdfObject {
  std::string dictionary;
  std::string data;
  bool stream = false;
};

// One Letter page drawing `content` with `resources`; `objects` are numbered from 5 on.
bool WriteOnePagePdf(const std::filesystem::path& out, const std::string& resources, const std::string& content,
                     const std::vector<PdfObject>& objects);

}  // namespace bench
