#include "platform/graphics/ycbcr_image.h"

#include <algorithm>
#include <cstring>

namespace platform {

namespace {

int RoomFor(int size) { return (size + 15) / 16 * 16; }

uint8_t Clamp255(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// One row of a colour plane brought to the luma width, in sixteenths: each luma sample takes 3/4 of the
// colour sample it lies on and 1/4 of the nearer neighbour (the samples are centred on their blocks).
void ChromaRow(const SamplePlane& plane, int chromaX, int chromaY, int y, int width, std::vector<int>& column,
               int* out) {
  // Down first: the row in quarters.
  const int j = y / chromaY;
  const uint8_t* a = plane.Row(j);
  column.resize(size_t(plane.width));
  if (chromaY == 2) {
    const int other = std::clamp(y % 2 ? j + 1 : j - 1, 0, plane.height - 1);
    const uint8_t* b = plane.Row(other);
    for (int x = 0; x < plane.width; ++x) column[size_t(x)] = 3 * a[x] + b[x];
  } else {
    for (int x = 0; x < plane.width; ++x) column[size_t(x)] = 4 * a[x];
  }
  if (chromaX == 2) {
    for (int x = 0; x < width; ++x) {
      const int i = x / 2;
      const int other = std::clamp(x % 2 ? i + 1 : i - 1, 0, plane.width - 1);
      out[x] = 3 * column[size_t(i)] + column[size_t(other)];
    }
  } else {
    for (int x = 0; x < width; ++x) out[x] = 4 * column[size_t(x)];
  }
}

}  // namespace

void SamplePlane::Reshape(int w, int h) {
  CheckImageSize(w, h, PixelFormat::Indexed8);
  width = w;
  height = h;
  stride = size_t(RoomFor(w));
  const size_t bytes = stride * size_t(RoomFor(h));
  if (samples.size() < bytes) samples.resize(bytes);
}

void SamplePlane::PadRows(int from, int to) {
  if (width <= 0 || height <= 0) return;
  for (int y = from; y < to; ++y) {
    uint8_t* row = Row(y);
    if (y < height)
      std::memset(row + width, row[width - 1], stride - size_t(width));
    else
      std::memcpy(row, Row(height - 1), stride);
  }
}

void YCbCrImage::Reshape(ImageSize size, int across, int down, bool grey) {
  y.Reshape(size.width, size.height);
  if (grey) {
    cb.width = cb.height = cr.width = cr.height = 0;  // memory kept for the next image
    chromaX = chromaY = 1;
    return;
  }
  chromaX = across;
  chromaY = down;
  const ImageSize chroma = ChromaSize(size, across, down);
  cb.Reshape(chroma.width, chroma.height);
  cr.Reshape(chroma.width, chroma.height);
}

Bitmap YCbCrToBgr(const YCbCrImage& image) {
  const int w = image.y.width, h = image.y.height;
  if (w <= 0 || h <= 0) throw ImageError("Cannot convert an empty image");
  Bitmap out(w, h, PixelFormat::Bgr24);
  if (image.Grey()) {
    for (int y = 0; y < h; ++y) {
      const uint8_t* l = image.y.Row(y);
      uint8_t* d = out.Scanline(y);
      for (int x = 0; x < w; ++x, d += 3) d[0] = d[1] = d[2] = l[x];
    }
    return out;
  }
  std::vector<int> column, cb(static_cast<size_t>(w)), cr(static_cast<size_t>(w));
  // Fixed-point factors (2^16) of the JFIF equations: R = Y + 1.402 Cr', G = Y - 0.344136 Cb' -
  // 0.714136 Cr', B = Y + 1.772 Cb', with Cb' and Cr' the samples less 128.
  constexpr int kRCr = 91881, kGCb = 22554, kGCr = 46802, kBCb = 116130;
  constexpr int kHalf = 1 << 19;  // the colour rows are in sixteenths: 2^16 * 16 = 2^20
  for (int y = 0; y < h; ++y) {
    ChromaRow(image.cb, image.chromaX, image.chromaY, y, w, column, cb.data());
    ChromaRow(image.cr, image.chromaX, image.chromaY, y, w, column, cr.data());
    const uint8_t* l = image.y.Row(y);
    uint8_t* d = out.Scanline(y);
    for (int x = 0; x < w; ++x, d += 3) {
      const int u = cb[size_t(x)] - 128 * 16, v = cr[size_t(x)] - 128 * 16;
      const int luma = l[x];
      d[0] = Clamp255(luma + ((kBCb * u + kHalf) >> 20));
      d[1] = Clamp255(luma - ((kGCb * u + kGCr * v + kHalf) >> 20));
      d[2] = Clamp255(luma + ((kRCr * v + kHalf) >> 20));
    }
  }
  return out;
}

}  // namespace platform
