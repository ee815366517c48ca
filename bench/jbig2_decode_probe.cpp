// Decodes one JBIG2 stream (an embedded page stream and, optionally, its globals) in a process of its
// own, for the memory comparison of bench_jbig2_decode: it links only the codecs and reads the files as
// jbig2dec does. Without arguments it does nothing, which gives the cost of an empty process.
// Exit code 0 when a page was decoded, 1 when not, 2 when a file cannot be read.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "pdf/codecs/jbig2/VellixJBIG2.h"

namespace {
bool ReadFile(const char* path, std::vector<uint8_t>& bytes) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) return false;
  bool ok = std::fseek(file, 0, SEEK_END) == 0;
  const long size = ok ? std::ftell(file) : -1;
  ok = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
  if (ok) {
    bytes.resize(static_cast<size_t>(size));
    ok = std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
  }
  std::fclose(file);
  return ok;
}
}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  std::vector<uint8_t> page, globals;
  if (!ReadFile(argv[1], page) || (argc > 2 && !ReadFile(argv[2], globals))) return 2;
  TVLXJBIG2Decoder decoder;
  return decoder.Decode(page, globals) ? 0 : 1;
}
