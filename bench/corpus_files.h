#pragma once
// Picking the files of the corpus that a bench measures.
#include <cstdint>
#include <filesystem>

namespace bench {

// The largest PDF anywhere below the corpus folder; empty when there is none.
inline std::filesystem::path LargestCorpusPdf(const std::filesystem::path& corpus) {
  std::filesystem::path best;
  std::uintmax_t bestSize = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(corpus)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".pdf") continue;
    if (entry.file_size() > bestSize) {
      bestSize = entry.file_size();
      best = entry.path();
    }
  }
  return best;
}

}  // namespace bench
