#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "model/NymLog.h"
#include "model/uPathGetter.h"

namespace fs = std::filesystem;

namespace bench {

void WriteNoise(const fs::path& file, size_t size, uint32_t seed) {
  std::vector<char> bytes(size);
  uint32_t x = 2463534242u ^ seed;
  for (char& c : bytes) {
    x ^= x << 13, x ^= x >> 17, x ^= x << 5;
    c = static_cast<char>(x);
  }
  std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void RunCp(const fs::path& from, const fs::path& to) {
  const std::string command = "cp -r '" + from.string() + "' '" + to.string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "cp failed\n");
    std::exit(2);
  }
}

void UseStagedHome(const fs::path& stage, const fs::path& home) {
  fs::create_directories(home);
  fs::copy(stage / "res", home / "res", fs::copy_options::recursive);
  ::setenv("TURNLEAF_HOME", home.c_str(), 1);
  InitializePathGetter();
  InitializeAppLog();
}

}  // namespace bench
