#include "scan_pages.h"

#include <tiffio.h>

#include <algorithm>

#include "jbig2_test_encoder.h"

namespace bench {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

}  // namespace

std::vector<uint8_t> Group4Coded(const OneBitPage& page, const std::filesystem::path& folder) {
  const std::string tiffPath = (folder / "page-g4.tif").string();
  TIFF* tiff = TIFFOpen(tiffPath.c_str(), "w");
  if (!tiff) return {};
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, page.width);
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, page.height);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, page.height);
  TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
  TIFFSetField(tiff, TIFFTAG_FILLORDER, FILLORDER_MSB2LSB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  std::vector<uint8_t> row(page.Stride());
  for (int y = 0; y < page.height; ++y) {
    std::copy_n(page.bits.begin() + long(y) * long(page.Stride()), page.Stride(), row.begin());
    TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0);
  }
  TIFFClose(tiff);
  tiff = TIFFOpen(tiffPath.c_str(), "r");
  if (!tiff) return {};
  std::vector<uint8_t> coded(size_t(TIFFRawStripSize(tiff, 0)));
  const tmsize_t got = TIFFReadRawStrip(tiff, 0, coded.data(), tmsize_t(coded.size()));
  TIFFClose(tiff);
  std::filesystem::remove(tiffPath);
  if (got <= 0) return {};
  coded.resize(size_t(got));
  return coded;
}

std::vector<uint8_t> Jbig2PageStream(int width, int height, const std::vector<uint8_t>& region) {
  std::vector<uint8_t> out;
  out.reserve(64 + region.size());
  Put32(out, 0);  // page information
  out.insert(out.end(), {48, 0, 1});
  Put32(out, 19);
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put32(out, 0);
  Put32(out, 0);
  out.insert(out.end(), {0, 0, 0});
  Put32(out, 1);  // immediate generic region
  out.insert(out.end(), {38, 0, 1});
  Put32(out, uint32_t(17 + region.size()));
  Put32(out, uint32_t(width));
  Put32(out, uint32_t(height));
  Put32(out, 0);
  Put32(out, 0);
  out.push_back(0);
  out.insert(out.end(), region.begin(), region.end());
  Put32(out, 2);  // end of page
  out.insert(out.end(), {49, 0, 1});
  Put32(out, 0);
  return out;
}

std::vector<uint8_t> Jbig2MmrRegion(const OneBitPage& page, const std::filesystem::path& folder) {
  const std::vector<uint8_t> mmr = Group4Coded(page, folder);
  if (mmr.empty()) return {};
  std::vector<uint8_t> region = {1};  // MMR
  region.insert(region.end(), mmr.begin(), mmr.end());
  return region;
}

std::vector<uint8_t> Jbig2ArithmeticRegion(const OneBitPage& page) {
  jbig2test::MQEncoder mq;
  jbig2test::Stats stats(65536, 0);
  const size_t stride = page.Stride();
  jbig2test::EncodeGenericTemplate0(mq, stats, page.width, page.height, [&](int y, uint8_t* pixels) {
    for (int x = 0; x < page.width; ++x) pixels[x] = (page.bits[size_t(y) * stride + size_t(x / 8)] >> (7 - x % 8)) & 1;
  });
  const std::vector<uint8_t> coded = mq.Finish();
  std::vector<uint8_t> region = {0};  // arithmetic, template 0, no typical prediction
  for (int v : {3, -1, -3, -1, 2, -2, -2, -2}) region.push_back(uint8_t(v));
  region.insert(region.end(), coded.begin(), coded.end());
  return region;
}

}  // namespace bench
