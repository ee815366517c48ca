// Times decoding every JBIG2 image of the corpus (tests/corpus/jbig2) with our decoder
// against `pdfimages` extracting the same images, in the same run. The streams are pulled out once
// with `pdfimages -jbig2` before timing. Also prints the slowest decode over every truncation of every
// stream. Prints medians and the ratio (ours / pdfimages); the exit code is 1 when we are slower.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "median_time.h"
#include "pdf/codecs/jbig2/VellixJBIG2.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Stream {
  fs::path pdf;
  std::vector<uint8_t> data;
  std::vector<uint8_t> globals;
};

int Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<uint8_t> Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

using bench::MedianSeconds;

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path folder = fs::path(TL_CORPUS_DIR) / "jbig2";
  const fs::path temp = fs::temp_directory_path() / ("jbig2_bench_" + std::to_string(::getpid()));
  fs::create_directories(temp);
  std::vector<Stream> streams;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.path().extension() != ".pdf") continue;
    const std::string prefix = (temp / entry.path().stem()).string();
    Run({"pdfimages", "-jbig2", "-f", "1", "-l", "1", entry.path().string(), prefix});
    if (!fs::exists(prefix + "-000.jb2e")) continue;
    Stream s{entry.path(), Read(prefix + "-000.jb2e"), {}};
    if (fs::exists(prefix + "-000.jb2g")) s.globals = Read(prefix + "-000.jb2g");
    streams.push_back(std::move(s));
  }
  if (streams.empty()) {
    std::fprintf(stderr, "no JBIG2 images under %s (is pdfimages installed?)\n", folder.c_str());
    fs::remove_all(temp);
    return 2;
  }

  int decoded = 0;
  const double ours = MedianSeconds(runs, [&] {
    decoded = 0;
    for (const Stream& s : streams) {
      TVLXJBIG2Decoder decoder;
      decoded += decoder.Decode(s.data, s.globals);
    }
  });
  const double theirs = MedianSeconds(runs, [&] {
    for (const Stream& s : streams) Run({"pdfimages", "-f", "1", "-l", "1", s.pdf.string(), (temp / "x").string()});
  });

  double slowestCut = 0;
  for (const Stream& s : streams)
    for (size_t cut = 0; cut < s.data.size(); ++cut) {
      const auto start = Clock::now();
      TVLXJBIG2Decoder decoder;
      decoder.Decode(std::vector<uint8_t>(s.data.begin(), s.data.begin() + static_cast<long>(cut)), s.globals);
      slowestCut = std::max(slowestCut, std::chrono::duration<double>(Clock::now() - start).count());
    }
  fs::remove_all(temp);

  std::printf("%zu JBIG2 images, %d decoded\n", streams.size(), decoded);
  std::printf("ours      %.4f s\npdfimages %.4f s\nratio     %.3f\n", ours, theirs, ours / theirs);
  std::printf("slowest truncated decode %.4f s\n", slowestCut);
  return ours <= theirs ? 0 : 1;
}
