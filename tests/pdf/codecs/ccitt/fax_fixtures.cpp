#include "tests/pdf/codecs/ccitt/fax_fixtures.h"

#include <tiffio.h>

#include <random>

#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace fs = std::filesystem;

namespace faxtest {
namespace {

Picture Blank(std::string name, int width, int height) {
  Picture p;
  p.name = std::move(name);
  p.width = width;
  p.height = height;
  p.bits.assign(size_t(p.RowBytes()) * height, 0);
  return p;
}

// An uncompressed single-strip TIFF, 0 white and 1 black as in the picture.
bool WriteTiff(const Picture& picture, const fs::path& file) {
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(picture.width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(picture.height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(picture.height));
  std::vector<uint8_t> row(size_t(picture.RowBytes()));
  bool ok = true;
  for (int y = 0; y < picture.height && ok; ++y) {
    std::copy_n(picture.bits.begin() + ptrdiff_t(y) * picture.RowBytes(), row.size(), row.begin());
    ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) == 1;
  }
  TIFFClose(tif);
  return ok;
}

std::string ReadSingleStrip(const fs::path& file) {
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  if (!tif) return {};
  std::string data;
  if (TIFFNumberOfStrips(tif) == 1) {
    const tmsize_t size = TIFFRawStripSize(tif, 0);
    if (size > 0) {
      data.resize(size_t(size));
      if (TIFFReadRawStrip(tif, 0, data.data(), size) != size) data.clear();
    }
  }
  TIFFClose(tif);
  return data;
}

}  // namespace

Picture AllWhite(int width, int height) { return Blank("white" + std::to_string(width), width, height); }

Picture Dither(int width, int height) {
  Picture p = Blank("dither" + std::to_string(width), width, height);
  for (int y = 0; y < height; ++y)
    for (int x = (y & 1); x < width; x += 2) p.SetBlack(x, y);
  return p;
}

Picture Scan(int width, int height, uint32_t seed) {
  Picture p = Blank("scan" + std::to_string(width), width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y) {
    const uint32_t kind = random() % 8;
    if (kind == 0) continue;  // blank row
    if (kind == 1) {
      for (int x = 0; x < width; ++x) p.SetBlack(x, y);
      continue;
    }
    bool black = random() % 2 == 0;
    for (int x = 0; x < width;) {
      const uint32_t pick = random() % 10;
      int run = pick < 6 ? 1 + int(random() % 70) : pick < 9 ? 64 + int(random() % 1800) : 1700 + int(random() % 1000);
      run = std::min(run, width - x);
      if (black)
        for (int i = 0; i < run; ++i) p.SetBlack(x + i, y);
      x += run;
      black = !black;
    }
  }
  return p;
}

Picture Noise(int width, int height, uint32_t seed) {
  Picture p = Blank("noise" + std::to_string(width), width, height);
  std::mt19937 random(seed);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (random() % 2) p.SetBlack(x, y);
  return p;
}

int FirstDifferentRow(const Picture& expected, const std::vector<uint8_t>& decoded) {
  const size_t rowBytes = size_t(expected.RowBytes());
  if (decoded.size() < expected.bits.size()) return 0;
  for (int y = 0; y < expected.height; ++y)
    if (!std::equal(expected.bits.begin() + ptrdiff_t(y * rowBytes),
                    expected.bits.begin() + ptrdiff_t((y + 1) * rowBytes), decoded.begin() + ptrdiff_t(y * rowBytes)))
      return y;
  return -1;
}

std::string CodeWithTiffcp(const Picture& picture, const std::string& compression, bool lsbFirst,
                           const fs::path& folder) {
  const fs::path plain = folder / (picture.name + ".tif");
  const fs::path coded = folder / (picture.name + "-" + compression + (lsbFirst ? "-lsb" : "") + ".tif");
  if (!WriteTiff(picture, plain)) return {};
  std::vector<std::string> argv = {"tiffcp", "-c", compression, "-r", std::to_string(picture.height)};
  if (lsbFirst) argv.insert(argv.end(), {"-f", "lsb2msb"});
  argv.insert(argv.end(), {plain.string(), coded.string()});
  if (testenv::RunJudge(argv).exitCode != 0) return {};
  return ReadSingleStrip(coded);
}

std::string CodeWithPbmtog3(const Picture& picture, const std::vector<std::string>& options, const fs::path& folder) {
  const fs::path pbm = folder / (picture.name + ".pbm");
  const fs::path g3 = folder / (picture.name + ".g3");
  std::string header = "P4\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n";
  testenv::WriteFile(pbm, header + std::string(picture.bits.begin(), picture.bits.end()));
  std::vector<std::string> argv = {"pbmtog3", "-nofixedwidth"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.push_back(pbm.string());
  if (testenv::RunJudge(argv, {.input = {}, .output = g3}).exitCode != 0) return {};
  return testenv::ReadFile(g3);
}

std::string WithoutEndOfLines(std::string_view data, bool alignRows) {
  BitWriter out;
  const uint64_t total = uint64_t(data.size()) * 8;
  auto bit = [&](uint64_t p) { return (uint8_t(data[size_t(p / 8)]) >> (7 - p % 8)) & 1; };
  uint64_t zeros = 0;  // zero bits read but not yet written
  for (uint64_t p = 0; p < total; ++p) {
    if (!bit(p)) {
      ++zeros;
      continue;
    }
    if (zeros >= 11) {
      // An end-of-line code: its eleven zero bits and its 1 bit go; zero bits before them end the
      // previous row's last code. The next row starts here.
      out.Put(std::string(size_t(zeros - 11), '0'));
      zeros = 0;
      if (alignRows) out.Align();
      continue;
    }
    out.Put(std::string(size_t(zeros), '0') + "1");
    zeros = 0;
  }
  return out.Bytes();
}

std::vector<uint64_t> RowStarts(std::string_view data) {
  std::vector<uint64_t> starts;
  uint64_t zeros = 0;
  for (uint64_t p = 0; p < uint64_t(data.size()) * 8; ++p) {
    if (!((uint8_t(data[size_t(p / 8)]) >> (7 - p % 8)) & 1)) {
      ++zeros;
      continue;
    }
    if (zeros >= 11) starts.push_back(p + 1);
    zeros = 0;
  }
  return starts;
}

BitWriter& BitWriter::Put(std::string_view bits) {
  for (char c : bits) {
    if (c != '0' && c != '1') continue;
    if (used_ == 8) {
      bytes_.push_back('\0');
      used_ = 0;
    }
    if (c == '1') bytes_.back() = char(uint8_t(bytes_.back()) | (0x80 >> used_));
    ++used_;
  }
  return *this;
}

BitWriter& BitWriter::Align() {
  used_ = 8;
  return *this;
}

std::string BitWriter::Bytes() const { return bytes_; }

}  // namespace faxtest
