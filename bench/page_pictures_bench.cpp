// Times our own share of a PDF page import's pictures on one thread, away from Ghostscript's load: the
// pages of the largest plain PDF of the corpus are drawn once by gs as the import draws them (200 dpi
// JPEG, quality 85, crop box), then each page's pictures (photo-view thumbnail, both mobile images,
// the page thumbnail's source) are made from its JPEG as the import's workers make them, several
// rounds. Reported: processor time per page (this thread only) for the whole, and for its parts done
// alone on the same pages (reading and decoding, the largest scaling, its encoding), on the colour
// road and on the planar one the import takes for plain YCbCr pages. No target: the
// import benchmark holds the targets; this one says where our part of them goes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "corpus_files.h"
#include "model/GDIUtils.h"
#include "platform/cpu_time.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/paths.h"
#include "production/PageImages.h"
#include "production/PageScaler.h"

namespace fs = std::filesystem;
using platform::Bitmap;

namespace {

// The least processor time per page of `rounds` rounds over the pages, in milliseconds.
template <typename Work>
double MsPerPage(int rounds, size_t pages, Work work) {
  double best = 1e30;
  for (int r = 0; r < rounds; ++r) {
    const auto begin = platform::ThreadCpuTime();
    for (size_t i = 0; i < pages; ++i) work(i);
    best = std::min(best, std::chrono::duration<double, std::milli>(platform::ThreadCpuTime() - begin).count());
  }
  return best / double(pages);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path pdf = argc > 2 ? fs::path(argv[2]) : bench::LargestCorpusPdf(fs::path(TL_CORPUS_DIR), "pdf");
  const fs::path folder = platform::MakeUniqueFolder(platform::SystemTempFolder(), "tl-bench-pictures-");
  const std::string command =
      "gs -q -dBATCH -dNOPAUSE -dTextAlphaBits=4 -sDEVICE=jpeg -r200 -dJPEGQ=85 -dUseCropBox "
      "-sOutputFile='" +
      (folder / "page%d.jpg").string() + "' '" + pdf.string() + "'";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "gs could not draw %s\n", pdf.c_str());
    return 2;
  }
  std::vector<std::string> pages;
  for (int n = 1; fs::exists(folder / ("page" + std::to_string(n) + ".jpg")); ++n)
    pages.push_back((folder / ("page" + std::to_string(n) + ".jpg")).string());
  if (pages.empty()) return 2;

  TPageImageFiles files;
  files.photoViewThumb = (folder / "view.jpg").string();
  files.mobile1 = (folder / "i1.jpg").string();
  files.mobile2 = (folder / "i2.jpg").string();
  files.thumbBox = {160, 160};
  KeepPageBuffersForReuse();
  // The import writes new files; writing over the last page's would have the file system flush them
  // first, at our expense.
  const double whole = MsPerPage(rounds, pages.size(), [&](size_t i) {
    for (const std::string* file : {&files.photoViewThumb, &files.mobile1, &files.mobile2})
      platform::DeleteFileAt(*file);
    MakePagePictures(pages[i], files);
  });

  std::vector<std::string> bytes;
  for (const std::string& page : pages) bytes.push_back(platform::ReadFileBytes(page));
  Bitmap decoded, large;
  const double decode = MsPerPage(rounds, pages.size(), [&](size_t i) {
    platform::DecodeJpegInto(bytes[i], decoded, {}, platform::JpegUpsampling::Plain);
  });
  const double smoothDecode = MsPerPage(rounds, pages.size(), [&](size_t i) { platform::DecodeJpeg(bytes[i]); });
  platform::DecodeJpegInto(bytes[0], decoded, {}, platform::JpegUpsampling::Plain);
  const platform::ImageSize s2 = FitSize(decoded.Width(), decoded.Height(), 1600, 1600);
  const double scale =
      MsPerPage(rounds, pages.size(), [&](size_t) { ScalePageImageInto(decoded, s2.width, s2.height, large); });
  const double encode = MsPerPage(rounds, pages.size(), [&](size_t) { platform::EncodeJpeg(large, 75); });
  platform::YCbCrImage planes, largePlanes;
  const double planesDecode =
      MsPerPage(rounds, pages.size(), [&](size_t i) { platform::DecodeJpegPlanesInto(bytes[i], planes); });
  platform::DecodeJpegPlanesInto(bytes[0], planes);
  const double planesScale =
      MsPerPage(rounds, pages.size(), [&](size_t) { ScalePagePlanesInto(planes, s2.width, s2.height, largePlanes); });
  const double planesEncode =
      MsPerPage(rounds, pages.size(), [&](size_t) { platform::EncodeJpegPlanes(largePlanes, 75); });
  platform::DeleteTree(folder);

  std::printf("%s: %zu pages of %d x %d, best of %d rounds, processor time of one thread\n", pdf.filename().c_str(),
              pages.size(), decoded.Width(), decoded.Height(), rounds);
  std::printf("  pictures of a page (read, decode, scale, encode, write): %.1f ms/page\n", whole);
  std::printf("  parts: decode %.1f (smooth upsampling %.1f), scale to %d x %d %.1f, encode it %.1f ms/page\n", decode,
              smoothDecode, s2.width, s2.height, scale, encode);
  std::printf("  the same by planes (the import's road for such pages): decode %.1f, scale %.1f, encode %.1f ms/page\n",
              planesDecode, planesScale, planesEncode);
  return 0;
}
