#pragma once
// Picking the files of the corpus that a bench measures.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

namespace bench {

// The largest PDF anywhere below the corpus folder (only in folders named `folder` when one is given, so
// a speed test can keep to plain documents rather than encrypted or damaged samples);
// empty when there is none.
inline std::filesystem::path LargestCorpusPdf(const std::filesystem::path& corpus, const char* folder = nullptr) {
  std::filesystem::path best;
  std::uintmax_t bestSize = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
    if (folder && entry.path().parent_path().filename() != folder) continue;
    if (entry.file_size() > bestSize) {
      bestSize = entry.file_size();
      best = entry.path();
    }
  }
  return best;
}

// A path in single quotes for the shell.
inline std::string Quote(const std::filesystem::path& p) {
  std::string quoted = "'";
  quoted += p.string();
  quoted += '\'';
  return quoted;
}

// The page count qpdf gives (a damaged file repaired); 0 when it cannot read the file.
inline int CountPages(const std::filesystem::path& pdf, const std::string& password = {}) {
  const std::string option = password.empty() ? "" : " --password=" + Quote(password);
  FILE* pipe = ::popen(("qpdf --show-npages" + option + " " + Quote(pdf) + " 2>/dev/null").c_str(), "r");
  if (!pipe) return 0;
  int pages = 0;
  if (std::fscanf(pipe, "%d", &pages) != 1) pages = 0;
  ::pclose(pipe);
  return pages;
}

}  // namespace bench
