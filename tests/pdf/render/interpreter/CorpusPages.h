#pragma once
// The corpus PDFs as the page renderer's test material: which files, with which password, and their
// pages drawn by us through the document facade and by the outside judges (mutool, pdftoppm).
#include <filesystem>
#include <string>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace corpuspages {

struct CorpusFile {
  std::string path;      // relative to the corpus folder, e.g. "pdf/rotation.pdf"
  std::string password;  // the one that opens it (empty when none is needed)
};

// The PDFs of MANIFEST.tsv in the given folder ("pdf", "encrypted"), in manifest order, each with the
// first password its row names (the user password, else the owner password).
std::vector<CorpusFile> ManifestFiles(const std::string& folder);

// Our picture of a page through TVellix::RasterizePageToFile as PNG at `dpi`, as Bgr24; empty with
// `failure` set when the file does not open or the page does not render. `note` receives the
// renderer's note, `pages` the page count.
struct OurPage {
  platform::Bitmap picture;
  std::string failure;
  std::string note;
};
int PageCount(const CorpusFile& file);
OurPage RenderOurs(const CorpusFile& file, int page, int dpi);

// `mutool draw -r dpi` and `pdftoppm -r dpi` of a page as Bgr24; empty when the judge failed.
platform::Bitmap RenderMutool(const CorpusFile& file, int page, int dpi);
platform::Bitmap RenderPdftoppm(const CorpusFile& file, int page, int dpi);

// The median of the values (the upper one of the middle two); 0 for none.
double Median(std::vector<double> values);

// True when every pixel of the picture has the colour of its first pixel.
bool IsOneColour(const platform::Bitmap& picture);

}  // namespace corpuspages
