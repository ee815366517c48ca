#pragma once
// Helpers the benchmarks share: the files they make and the outside tool they compare against.
#include <cstddef>
#include <cstdint>
#include <filesystem>

namespace bench {

// `size` bytes that do not compress, the same for the same seed.
void WriteNoise(const std::filesystem::path& file, size_t size, uint32_t seed);

// `cp -r from to`, the outside tool a copy of ours is compared with; ends the benchmark when it fails.
void RunCp(const std::filesystem::path& from, const std::filesystem::path& to);

// Makes `home` (a fresh folder) the program folder with the staged resources and starts the paths
// and the log from it.
void UseStagedHome(const std::filesystem::path& stage, const std::filesystem::path& home);

}  // namespace bench
