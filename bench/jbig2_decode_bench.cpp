// Decodes the JBIG2 image of every PDF in tests/corpus/jbig2 with our decoder and with jbig2dec and
// compares the CPU time and the peak memory (resident set). The streams are pulled out once with
// `pdfimages -jbig2`.
// Each decode runs in a fresh process, ours in jbig2_decode_probe (the decoder alone) and jbig2dec as
// itself, both started by rusage_launcher, which reports what the kernel accounted to that
// process alone. Started from this process instead, they would be charged this process's peak (the
// kernel carries it across exec). The same run on an empty stream gives each side's cost of starting,
// reading its input and giving up, which is taken off: [runs] times (default 9), the two sides in
// turn, each run of a stream right after an empty run of the same side; the medians of the paired CPU
// differences and of the peaks count. Our decoding alone, in this process over repeated decodes, is
// shown beside it. Every page is checked against the right picture, and the targets hold for the
// streams both sides decode right.
// Then one large text-like page, MMR-coded and arithmetically coded (by the tests' JBIG2 encoder).
// Also prints the slowest decode over every truncation of every stream. The exit code is 1 when the
// targets (CPU at most 1.0x, peak memory at most 2x, after start-up costs) are missed.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "launched_usage.h"
#include "pdf/codecs/jbig2/VellixJBIG2.h"
#include "scan_pages.h"

extern char** environ;

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

struct Stream {
  std::string name;
  fs::path page;
  fs::path globals;  // empty when the image has none
  std::vector<uint8_t> data;
  std::vector<uint8_t> globalBytes;
};

struct Usage {
  double cpu = 0;     // user + system seconds
  double peakMb = 0;  // maximum resident set
};

Usage UsageOf(const rusage& r) {
  Usage u;
  u.cpu = double(r.ru_utime.tv_sec + r.ru_stime.tv_sec) + double(r.ru_utime.tv_usec + r.ru_stime.tv_usec) / 1e6;
  u.peakMb = double(r.ru_maxrss) / 1024.0;
  return u;
}

// Runs a program (stdout and stderr to /dev/null) and returns what the kernel accounted to it.
Usage Spawn(std::vector<std::string> args, int* exitCode = nullptr) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (exitCode) *exitCode = -1;
    return {};
  }
  int status = 0;
  rusage r{};
  wait4(pid, &status, 0, &r);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return UsageOf(r);
}

// Runs a program through rusage_launcher (beside this program) and returns what the kernel
// accounted to that program alone: its own CPU time and peak resident set.
Usage Measured(const std::vector<std::string>& command, int* exitCode = nullptr) {
  const bench::LaunchedUsage launched = bench::Launched(command);
  if (exitCode) *exitCode = launched.exitCode;
  return {launched.cpu, launched.peakMb};
}

// Runs work in a forked child and returns what the kernel accounted to it.
Usage Forked(const std::function<bool()>& work, bool* ok = nullptr) {
  const pid_t pid = fork();
  if (pid == 0) _exit(work() ? 0 : 1);
  int status = 0;
  rusage r{};
  wait4(pid, &status, 0, &r);
  if (ok) *ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return UsageOf(r);
}

double MedianOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// What one side's decode of a stream costs beyond the same side's run on an empty stream. A process
// start alone varies by milliseconds on a busy machine, more than a small stream's decoding takes, so
// every run of the stream is paired with an empty run just before it and the median of the paired
// differences counts; peak memory is the median of each.
struct Cost {
  double cpu = 0;       // seconds beyond the empty run
  double peakMb = 0;    // the whole process
  double beyondMb = 0;  // beyond the empty run
  double emptyCpu = 0, emptyMb = 0;
};

// Measures ours and theirs (each a pair of an empty run and a run of the stream) in turn, so that a
// change of the machine's load meets both sides alike.
std::pair<Cost, Cost> Compare(int runs, const std::function<Usage()>& ourEmpty, const std::function<Usage()>& ours,
                              const std::function<Usage()>& theirEmpty, const std::function<Usage()>& theirs) {
  struct Samples {
    std::vector<double> cpu, peak, emptyCpu, emptyPeak;
    void Add(const Usage& empty, const Usage& run) {
      cpu.push_back(run.cpu - empty.cpu);
      peak.push_back(run.peakMb);
      emptyCpu.push_back(empty.cpu);
      emptyPeak.push_back(empty.peakMb);
    }
    Cost Result() const {
      Cost c;
      c.cpu = MedianOf(cpu);
      c.peakMb = MedianOf(peak);
      c.emptyCpu = MedianOf(emptyCpu);
      c.emptyMb = MedianOf(emptyPeak);
      c.beyondMb = c.peakMb - c.emptyMb;
      return c;
    }
  } a, b;
  for (int i = 0; i < runs; ++i) {
    const Usage oe = ourEmpty();
    a.Add(oe, ours());
    const Usage te = theirEmpty();
    b.Add(te, theirs());
  }
  return {a.Result(), b.Result()};
}

// In one read: the large pages are read inside the measured process, as jbig2dec reads them.
std::vector<uint8_t> Read(const fs::path& file) {
  std::error_code error;
  const uintmax_t size = fs::file_size(file, error);
  if (error) return {};
  std::vector<uint8_t> bytes(size_t(size), 0);
  std::ifstream in(file, std::ios::binary);
  in.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
  bytes.resize(size_t(std::max<std::streamsize>(0, in.gcount())));
  return bytes;
}

// A page as packed rows (most significant bit first); empty when there is none.
struct Page {
  int width = 0, height = 0;
  std::vector<uint8_t> rows;
  bool operator==(const Page&) const = default;
};

// The page of a P4 PBM file, as jbig2dec writes it.
Page ReadPbm(const fs::path& file) {
  const std::vector<uint8_t> bytes = Read(file);
  size_t at = 2;
  auto number = [&](long& value) {
    while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
      if (bytes[at] == '#')
        while (at < bytes.size() && bytes[at] != '\n') ++at;
      else
        ++at;
    }
    const size_t start = at;
    value = 0;
    while (at < bytes.size() && std::isdigit(bytes[at]) && value < (1L << 20)) value = value * 10 + (bytes[at++] - '0');
    return at > start;
  };
  long w = 0, h = 0;
  if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '4' || !number(w) || !number(h) || at >= bytes.size())
    return {};
  ++at;  // the single white space before the rows
  const size_t size = size_t((w + 7) / 8) * size_t(h);
  if (bytes.size() - at < size) return {};
  return {int(w), int(h), std::vector<uint8_t>(bytes.begin() + long(at), bytes.begin() + long(at + size))};
}

// Our decoder's page of a stream.
Page OurPage(const Stream& s) {
  TVLXJBIG2Decoder decoder;
  if (!decoder.Decode(s.data, s.globalBytes)) return {};
  Page page{decoder.width(), decoder.height(), {}};
  const size_t stride = size_t(page.width + 7) / 8;
  page.rows.assign(stride * size_t(page.height), 0);
  std::vector<uint8_t> row;
  for (int y = 0; y < page.height; ++y) {
    decoder.ReadRow(y, row);
    for (int x = 0; x < page.width; ++x)
      if (row[size_t(x)]) page.rows[size_t(y) * stride + size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
  }
  return page;
}

// A letter-size page at 600 dpi (5100 x 6600) of text-like marks, packed one bit a pixel.
constexpr int kPageWidth = 5100, kPageHeight = 6600;

bench::OneBitPage TextLikePage() {
  bench::OneBitPage page{kPageWidth, kPageHeight, {}};
  const size_t stride = page.Stride();
  std::vector<uint8_t>& bits = page.bits;
  bits.assign(stride * kPageHeight, 0);
  uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int line = 300; line + 60 < kPageHeight - 300; line += 90)
    for (int x = 300; x < kPageWidth - 300;) {
      const int glyph = 20 + int(next() % 30), gap = 6 + int(next() % (next() % 8 == 0 ? 60 : 10));
      for (int y = line + int(next() % 12); y < line + 40 + int(next() % 20); ++y)
        for (int gx = x; gx < x + glyph && gx < kPageWidth; ++gx)
          if (next() % 3) bits[size_t(y) * stride + size_t(gx / 8)] |= uint8_t(0x80 >> (gx % 8));
      x += glyph + gap;
    }
  return page;
}

struct LargePage {
  std::string name;
  fs::path file;
  uintmax_t bytes = 0;
  Cost ours, theirs;
  bool ok = false;
  int theirExit = -1;
};

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  const fs::path folder = fs::path(TL_CORPUS_DIR) / "jbig2";
  const fs::path temp = fs::temp_directory_path() / ("jbig2_bench_" + std::to_string(::getpid()));
  fs::create_directories(temp);
  std::vector<Stream> streams;
  std::vector<fs::path> pdfs;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".pdf") pdfs.push_back(entry.path());
  std::sort(pdfs.begin(), pdfs.end());
  for (const fs::path& pdf : pdfs) {
    const std::string prefix = (temp / pdf.stem()).string();
    Spawn({"pdfimages", "-jbig2", "-f", "1", "-l", "1", pdf.string(), prefix});
    if (!fs::exists(prefix + "-000.jb2e")) continue;
    Stream s{pdf.stem().string(), prefix + "-000.jb2e", {}, Read(prefix + "-000.jb2e"), {}};
    if (fs::exists(prefix + "-000.jb2g")) {
      s.globals = prefix + "-000.jb2g";
      s.globalBytes = Read(s.globals);
    }
    streams.push_back(std::move(s));
  }
  int version = -1;
  Spawn({"jbig2dec", "--version"}, &version);
  const fs::path here = fs::read_symlink("/proc/self/exe").parent_path();
  if (streams.empty() || version != 0 || !fs::exists(here / "rusage_launcher") ||
      !fs::exists(here / "jbig2_decode_probe")) {
    std::fprintf(stderr,
                 "no JBIG2 images under %s, pdfimages or jbig2dec missing, or rusage_launcher or "
                 "jbig2_decode_probe not built\n",
                 folder.c_str());
    fs::remove_all(temp);
    return 2;
  }

  const fs::path probe = here / "jbig2_decode_probe";
  // jbig2dec is told that a stream is embedded (-e), unless it starts with the file header.
  auto theirCommand = [](const fs::path& page, const fs::path& globals, const fs::path& output) {
    static const char kFileHeader[8] = {'\x97', 'J', 'B', '2', '\r', '\n', '\x1a', '\n'};
    char start[8] = {};
    std::ifstream(page, std::ios::binary).read(start, 8);
    std::vector<std::string> args = {"jbig2dec", "-q", "-t", "pbm", "-o", output.string()};
    if (!std::equal(start, start + 8, kFileHeader)) args.insert(args.begin() + 2, "-e");
    if (!globals.empty()) args.push_back(globals.string());
    args.push_back(page.string());
    return args;
  };
  auto ourCommand = [&](const fs::path& page, const fs::path& globals) {
    std::vector<std::string> args = {probe.string(), page.string()};
    if (!globals.empty()) args.push_back(globals.string());
    return args;
  };
  // The run that starts, reads an empty stream and gives up: the same on both sides.
  const fs::path empty = temp / "empty.jb2e";
  std::ofstream(empty).close();
  auto ourEmpty = [&] { return Measured(ourCommand(empty, {})); };
  auto theirEmpty = [&] { return Measured(theirCommand(empty, {}, "/dev/null")); };
  std::vector<double> ourEmptyCpu, ourEmptyMb, theirEmptyCpu, theirEmptyMb;

  std::printf("%-48s %9s %9s %9s %8s %8s %6s %-6s\n", "stream", "ours ms", "(in proc)", "jbig2dec", "ours MB",
              "their MB", "ratio", "right");
  std::printf(
      "  (CPU beyond each side's empty run, in proc: ours in this process; peak memory of the whole process,\n"
      "   ratio of the memory beyond the empty run; right: which side made the right page)\n");
  Usage ours, theirs;
  double ourFairCpu = 0, theirFairCpu = 0, ourInProcessCpu = 0;
  int fairStreams = 0;
  // The target holds for streams both sides decode to the right page; every stream is shown.
  double worstMemoryRatio = 0, worstAnyRatio = 0;
  std::string worstMemoryStream, worstAnyStream;
  int decoded = 0, theirDecoded = 0, ourRightPages = 0, theirRightPages = 0;
  std::vector<std::string> wrong;
  Page reference;
  for (const Stream& s : streams)
    if (s.name == "bitmap-mmr") {
      Measured(theirCommand(s.page, s.globals, temp / "reference.pbm"));
      reference = ReadPbm(temp / "reference.pbm");
    }
  for (const Stream& s : streams) {
    int ourExit = -1, exitCode = -1;
    const auto [o, t] = Compare(
        runs, ourEmpty, [&] { return Measured(ourCommand(s.page, s.globals), &ourExit); }, theirEmpty,
        [&] { return Measured(theirCommand(s.page, s.globals, "/dev/null"), &exitCode); });
    ourEmptyCpu.push_back(o.emptyCpu), ourEmptyMb.push_back(o.emptyMb);
    theirEmptyCpu.push_back(t.emptyCpu), theirEmptyMb.push_back(t.emptyMb);
    decoded += ourExit == 0;
    // Our decoding alone, in this process over repeated decodes: no process start to take off.
    std::vector<double> inProcessRuns;
    for (int run = 0; run < runs; ++run) {
      constexpr int kRepeats = 20;
      rusage before{}, after{};
      getrusage(RUSAGE_SELF, &before);
      for (int i = 0; i < kRepeats; ++i) {
        TVLXJBIG2Decoder decoder;
        decoder.Decode(s.data, s.globalBytes);
      }
      getrusage(RUSAGE_SELF, &after);
      inProcessRuns.push_back((UsageOf(after).cpu - UsageOf(before).cpu) / kRepeats);
    }
    const double inProcess = MedianOf(inProcessRuns);
    theirDecoded += exitCode == 0;
    // Which side made the right page (outside the measuring): every bitmap-* stream codes the picture
    // of bitmap-mmr, which both sides read alike; for the others jbig2dec's page is taken as right.
    const fs::path pbm = temp / (s.name + ".pbm");
    Measured(theirCommand(s.page, s.globals, pbm));
    const Page ourPage = OurPage(s), theirPage = ReadPbm(pbm);
    const bool coded = s.name.rfind("bitmap-", 0) == 0 && !reference.rows.empty();
    const Page& right = coded ? reference : theirPage;
    const bool ourRight = !ourPage.rows.empty() && ourPage == right;
    const bool theirRight = !theirPage.rows.empty() && theirPage == right;
    ourRightPages += ourRight;
    theirRightPages += theirRight;
    if (!ourRight) wrong.push_back(s.name + " (ours)");
    if (!theirRight) wrong.push_back(s.name + " (jbig2dec)");
    // CPU beyond each side's empty run; summed over the streams both decode right and over all.
    const double ourCpu = o.cpu, theirCpu = t.cpu;
    if (ourRight && theirRight) ourFairCpu += ourCpu, theirFairCpu += theirCpu, ++fairStreams;
    ours.cpu += ourCpu;
    theirs.cpu += theirCpu;
    ourInProcessCpu += inProcess;
    ours.peakMb = std::max(ours.peakMb, o.peakMb);
    theirs.peakMb = std::max(theirs.peakMb, t.peakMb);
    // Memory beyond the empty run, with a floor so tiny images do not divide by nothing.
    const double ratio = std::max(0.0, o.beyondMb) / std::max(0.25, t.beyondMb);
    if (ourRight && theirRight && ratio > worstMemoryRatio) worstMemoryRatio = ratio, worstMemoryStream = s.name;
    if (ratio > worstAnyRatio) worstAnyRatio = ratio, worstAnyStream = s.name;
    std::printf("%-48s %9.2f %9.2f %9.2f %8.2f %8.2f %6.2f %-6s\n", s.name.c_str(), ourCpu * 1e3, inProcess * 1e3,
                theirCpu * 1e3, o.peakMb, t.peakMb, ratio,
                ourRight && theirRight ? "both"
                : ourRight             ? "ours"
                : theirRight           ? "theirs"
                                       : "none");
  }
  // One large page in two codings, where the decoding itself outweighs starting a process. The
  // streams are made in a forked child, so this process does not keep the memory of making them.
  std::vector<LargePage> large(2);
  large[0].name = "MMR";
  large[1].name = "arithmetic";
  Forked([&] {
    const bench::OneBitPage pageBits = TextLikePage();
    for (const LargePage& page : large) {
      const std::vector<uint8_t> region =
          page.name == "MMR" ? bench::Jbig2MmrRegion(pageBits, temp) : bench::Jbig2ArithmeticRegion(pageBits);
      if (region.empty()) continue;
      const std::vector<uint8_t> stream = bench::Jbig2PageStream(kPageWidth, kPageHeight, region);
      std::ofstream out(temp / (page.name + ".jb2e"), std::ios::binary);
      out.write(reinterpret_cast<const char*>(stream.data()), std::streamsize(stream.size()));
    }
    return true;
  });
  for (LargePage& page : large) {
    page.file = temp / (page.name + ".jb2e");
    if (!fs::exists(page.file)) continue;
    page.bytes = fs::file_size(page.file);
    int ourExit = -1;
    std::tie(page.ours, page.theirs) = Compare(
        runs, ourEmpty, [&] { return Measured(ourCommand(page.file, {}), &ourExit); }, theirEmpty,
        [&] { return Measured(theirCommand(page.file, {}, "/dev/null"), &page.theirExit); });
    page.ok = ourExit == 0;
  }

  double slowestCut = 0;
  for (const Stream& s : streams)
    for (size_t cut = 0; cut < s.data.size(); ++cut) {
      const auto start = Clock::now();
      TVLXJBIG2Decoder decoder;
      decoder.Decode(std::vector<uint8_t>(s.data.begin(), s.data.begin() + static_cast<long>(cut)), s.globalBytes);
      slowestCut = std::max(slowestCut, std::chrono::duration<double>(Clock::now() - start).count());
    }
  fs::remove_all(temp);

  std::printf("\n%zu JBIG2 images: decoded by us %d, by jbig2dec %d; the right page from us %d, from jbig2dec %d\n",
              streams.size(), decoded, theirDecoded, ourRightPages, theirRightPages);
  for (const std::string& name : wrong) std::printf("  not the right page: %s\n", name.c_str());
  std::printf("empty stream's run (median): ours %.2f ms %.2f MB, jbig2dec %.2f ms %.2f MB\n",
              MedianOf(ourEmptyCpu) * 1e3, MedianOf(ourEmptyMb), MedianOf(theirEmptyCpu) * 1e3, MedianOf(theirEmptyMb));
  const double fairCpuRatio = ourFairCpu / std::max(1e-6, theirFairCpu);
  std::printf(
      "CPU beyond the empty run, the %d streams both sides decode right: ours %.1f ms, jbig2dec %.1f ms, "
      "ratio %.2f\n",
      fairStreams, ourFairCpu * 1e3, theirFairCpu * 1e3, fairCpuRatio);
  std::printf(
      "CPU beyond the empty run, every stream: ours %.1f ms, jbig2dec %.1f ms, ratio %.2f; ours in this "
      "process %.1f ms\n",
      ours.cpu * 1e3, theirs.cpu * 1e3, ours.cpu / std::max(1e-6, theirs.cpu), ourInProcessCpu * 1e3);
  std::printf("peak memory:       ours %.1f MB, jbig2dec %.1f MB (largest of any stream)\n", ours.peakMb,
              theirs.peakMb);
  std::printf(
      "memory ratio beyond the empty stream's run, worst stream both sides decode right: %.2f (%s); "
      "worst of every stream: %.2f (%s)\n",
      worstMemoryRatio, worstMemoryStream.c_str(), worstAnyRatio, worstAnyStream.c_str());
  bool largeWithinTargets = true;
  for (const LargePage& page : large) {
    if (page.bytes == 0) continue;
    const double ourCpu = page.ours.cpu, theirCpu = page.theirs.cpu;
    const double cpuRatio = ourCpu / std::max(1e-6, theirCpu);
    const double memoryRatio = page.ours.peakMb / std::max(0.1, page.theirs.peakMb);
    const double beyondRatio = page.ours.beyondMb / std::max(0.1, page.theirs.beyondMb);
    largeWithinTargets = largeWithinTargets && page.ok && cpuRatio <= 1.0 && memoryRatio <= 2.0 && beyondRatio <= 2.0;
    std::printf(
        "5100 x 6600 %s page (%ju bytes, decoded: ours %d, jbig2dec %d): CPU beyond the empty run ours %.1f ms, "
        "jbig2dec "
        "%.1f ms, ratio %.3f; peak memory ours %.1f MB, jbig2dec %.1f MB, ratio %.2f (beyond the empty stream's "
        "run %.2f)\n",
        page.name.c_str(), page.bytes, int(page.ok), int(page.theirExit == 0), ourCpu * 1e3, theirCpu * 1e3, cpuRatio,
        page.ours.peakMb, page.theirs.peakMb, memoryRatio, beyondRatio);
  }
  std::printf("slowest truncated decode %.4f s\n", slowestCut);
  return fairCpuRatio <= 1.0 && worstMemoryRatio <= 2.0 && largeWithinTargets ? 0 : 1;
}
