// Times ResizeImage against ImageMagick's `convert -resize` on the same 4000 x 3000 JPEG, in the
// same run: a 200 x 200 thumbnail and an 800 x 800 image. Prints the median of several runs of each
// and the ratio (ours / ImageMagick; below 1 means faster).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "median_time.h"
#include "model/GDIUtils.h"
#include "platform/graphics/image_file.h"

namespace fs = std::filesystem;

namespace {

using bench::MedianSeconds;

// A photograph-like test image: smooth gradients with some texture.
platform::Bitmap MakePhoto(int w, int h) {
  platform::Bitmap b(w, h, platform::PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y) {
    uint8_t* p = b.Scanline(y);
    for (int x = 0; x < w; ++x, p += 3) {
      p[0] = uint8_t(128 + 100 * std::sin(x / 97.0) * std::cos(y / 53.0));
      p[1] = uint8_t((x * 255) / w);
      p[2] = uint8_t(((y * 255) / h + ((x ^ y) & 15)) & 255);
    }
  }
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path dir = fs::temp_directory_path() / "tl-bench-thumbnails";
  fs::create_directories(dir);
  const fs::path source = dir / "photo.jpg";
  platform::SaveImageFile(MakePhoto(4000, 3000), source, platform::ImageFormat::Jpeg, 90);

  std::printf("%-24s %12s %12s %8s\n", "case", "ours (ms)", "convert (ms)", "ratio");
  int slower = 0;
  for (int box : {200, 800}) {
    const std::string size = std::to_string(box);
    const fs::path ours = dir / ("ours-" + size + ".jpg"), theirs = dir / ("im-" + size + ".jpg");
    const double t1 = MedianSeconds(runs, [&] { ResizeImage(source.string(), ours.string(), box, box, 2); });
    const std::string command =
        "convert '" + source.string() + "' -resize " + size + "x" + size + " '" + theirs.string() + "'";
    const double t2 = MedianSeconds(runs, [&] {
      if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "convert failed: %s\n", command.c_str());
        std::exit(2);
      }
    });
    const auto got = GetImageSize(ours.string());
    std::printf("%-24s %12.1f %12.1f %8.2f   (%dx%d)\n", ("4000x3000 -> " + size + " box").c_str(), t1 * 1000,
                t2 * 1000, t1 / t2, got.width, got.height);
    if (t1 > t2) ++slower;
  }
  fs::remove_all(dir);
  return slower == 0 ? 0 : 1;
}
