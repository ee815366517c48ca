// Times the fax and JPEG 2000 decoders against outside tools in the same run:
// - Group 4: a scanned-page-like A4 picture at 300 dpi (2480 x 3508), coded by tiffcp and wrapped into
//   a PDF by tiff2pdf; decoding plus writing the PNG against `pdfimages -png` on that PDF. (The corpus
//   CCITT images are too small to time.)
// - JPEG 2000: the largest codestream of the corpus (jpx/) loaded into a bitmap against
//   `opj_decompress` writing it as PPM.
// Prints the median of several runs and the ratio (ours / tool; below 1 means faster). The exit code is
// 1 when a case is slower than its tool, 2 when a tool or file is missing.
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "median_time.h"
#include "pdf/codecs/ccitt/VellixCCITT.h"
#include "pdf/codecs/jpx/VellixJpeg2000Bitmap.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/graphics/image_file.h"

namespace fs = std::filesystem;

namespace {

using bench::MedianSeconds;

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream buffer;
  buffer << in.rdbuf();
  return buffer.str();
}

bool Run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// Lines of text-like runs with white margins and blank lines between them.
bool WritePageTiff(const fs::path& file, int width, int height) {
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
  TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
  TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  std::mt19937 random(42);
  std::vector<uint8_t> row(size_t((width + 7) / 8));
  for (int y = 0; y < height; ++y) {
    std::fill(row.begin(), row.end(), 0);
    if ((y / 40) % 3 != 2 && y > 200 && y < height - 200) {
      for (int x = 150; x < width - 150;) {
        const int run = 1 + int(random() % 12);
        if (random() % 2)
          for (int i = x; i < std::min(x + run, width - 150); ++i) row[size_t(i / 8)] |= uint8_t(0x80 >> (i % 8));
        x += run + int(random() % 8);
      }
    }
    if (TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) != 1) {
      TIFFClose(tif);
      return false;
    }
  }
  TIFFClose(tif);
  return true;
}

std::string RawStrip(const fs::path& file) {
  TIFF* tif = TIFFOpen(file.c_str(), "r");
  if (!tif) return {};
  std::string data(size_t(TIFFRawStripSize(tif, 0)), '\0');
  if (TIFFReadRawStrip(tif, 0, data.data(), tmsize_t(data.size())) != tmsize_t(data.size())) data.clear();
  TIFFClose(tif);
  return data;
}

fs::path LargestCodestream(const fs::path& folder) {
  fs::path best;
  uintmax_t bestSize = 0;
  for (const auto& entry : fs::directory_iterator(folder))
    if (entry.path().extension() == ".j2k" && entry.file_size() > bestSize) {
      bestSize = entry.file_size();
      best = entry.path();
    }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path work = fs::temp_directory_path() / ("tl_image_codecs_bench_" + std::to_string(::getpid()));
  fs::create_directories(work);
  int result = 0;

  // Group 4 page.
  const int width = 2480, height = 3508;
  const fs::path plain = work / "page.tif", g4 = work / "page-g4.tif", pdf = work / "page.pdf";
  if (!WritePageTiff(plain, width, height) ||
      !Run("tiffcp -c g4 -r " + std::to_string(height) + " '" + plain.string() + "' '" + g4.string() + "'") ||
      !Run("tiff2pdf -o '" + pdf.string() + "' '" + g4.string() + "'")) {
    std::fprintf(stderr, "tiffcp or tiff2pdf failed\n");
    return 2;
  }
  const std::string fax = RawStrip(g4);
  bool faxSound = true;
  const double ours = MedianSeconds(runs, [&] {
    TVLXCCITTDecoder decoder(width, height, 1, false, false);
    std::vector<uint8_t> rows;
    decoder.DecodeGroup4(rows, fax);
    faxSound = faxSound && decoder.ErrorText().empty();
    platform::Bitmap bitmap(width, height, platform::PixelFormat::Mono1);
    bitmap.SetPalette({0xFFFFFFFFu, 0xFF000000u});
    for (int y = 0; y < height; ++y)
      std::copy_n(rows.data() + size_t(y) * decoder.RowBytes(), decoder.RowBytes(), bitmap.Scanline(y));
    platform::SaveImageFile(bitmap, work / "ours.png", platform::ImageFormat::Png);
  });
  const double tool =
      MedianSeconds(runs, [&] { Run("pdfimages -png '" + pdf.string() + "' '" + (work / "tool").string() + "'"); });
  if (!faxSound) {
    std::fprintf(stderr, "the Group 4 page did not decode cleanly\n");
    return 2;
  }
  std::printf("Group 4 page %d x %d (%zu bytes)\n", width, height, fax.size());
  std::printf("  decode and write PNG: %.4f s   pdfimages -png: %.4f s   ratio %.2f\n", ours, tool, ours / tool);
  if (ours > tool) result = 1;

  // JPEG 2000 codestream.
  const fs::path j2k = LargestCodestream(fs::path(TL_CORPUS_DIR) / "jpx");
  if (j2k.empty()) {
    std::fprintf(stderr, "no codestream in the corpus\n");
    return 2;
  }
  const std::string bytes = ReadAll(j2k);
  const double oursJpx = MedianSeconds(runs, [&] {
    TVellixMemoryStream stream(bytes);
    TJpeg2000Bitmap bitmap;
    bitmap.LoadFromStream(stream);
  });
  const fs::path ppm = work / "tool.ppm";
  const double toolJpx =
      MedianSeconds(runs, [&] { Run("opj_decompress -i '" + j2k.string() + "' -o '" + ppm.string() + "'"); });
  std::printf("%s (%zu bytes)\n", j2k.filename().c_str(), bytes.size());
  std::printf("  load into a bitmap: %.4f s   opj_decompress: %.4f s   ratio %.2f\n", oursJpx, toolJpx,
              oursJpx / toolJpx);
  if (oursJpx > toolJpx) result = 1;

  fs::remove_all(work);
  return result;
}
