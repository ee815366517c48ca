/*
 * Walks the chunks of a PNG stream and prepares its pixels as compressed colour and alpha data.
 * LoadFromStream fills the header fields and joins the IDAT data, then hands over to Decode.
 * Decode either passes the compressed data on unchanged or inflates it, undoes row filters and
 * interlacing, splits off alpha and compresses the results again. Nothing here reports failure: a
 * bad signature, a cut-off chunk or an unsupported format simply ends the work, so callers have to
 * look at the fields that were filled.
 */
#include "pdf/core/facade/TPNGReader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/graphics/bitmap.h"

namespace {

uint32_t BigEndian32(const std::string& bytes, size_t at) {
  return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
         (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint32_t(uint8_t(bytes[at + 3]));
}

// Bytes to read exactly; false (nothing kept) on a short read.
bool ReadExactly(TVellixStream& stream, int64_t count, std::string& out) {
  out = stream.ReadBytes(count);
  return static_cast<int64_t>(out.size()) == count;
}

// First column and row of an interlace pass, and its steps across and down.
struct Pass {
  uint32_t x0, y0, dx, dy;
};
// In an 8 x 8 picture the first pass holds one pixel, the last one four full rows (1, 3, 5 and 7).
constexpr std::array<Pass, 7> kAdam7 = {
    {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4}, {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}}};

// Picks whichever of left (a), above (b) and upper left (c) lies nearest to a + b - c. With 10, 20
// and 15 the estimate is 15, so c wins. The order of the tests settles ties and must stay left,
// above, upper left, or rows decode differently from how they were encoded.
uint8_t Paeth(int a, int b, int c) {
  const int p = a + b - c;
  const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  if (pb <= pc) return static_cast<uint8_t>(b);
  return static_cast<uint8_t>(c);
}

// Restores a row in place, running forwards because the bytes to the left must already be
// restored. Sums wrap at 256 (200 + 100 gives 44). Filter 0 and unknown values leave the row as it
// is.
void Unfilter(uint8_t filter, std::vector<uint8_t>& row, const std::vector<uint8_t>& prior, size_t distance) {
  const size_t n = row.size();
  switch (filter) {
    case 1:
      for (size_t i = distance; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - distance]);
      break;
    case 2:
      for (size_t i = 0; i < n; ++i) row[i] = static_cast<uint8_t>(row[i] + prior[i]);
      break;
    case 3:
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= distance ? row[i - distance] : 0;
        row[i] = static_cast<uint8_t>(row[i] + ((left + prior[i]) >> 1));
      }
      break;
    case 4:
      for (size_t i = 0; i < n; ++i) {
        const int left = i >= distance ? row[i - distance] : 0;
        const int upperLeft = i >= distance ? prior[i - distance] : 0;
        row[i] = static_cast<uint8_t>(row[i] + Paeth(left, prior[i], upperLeft));
      }
      break;
    default:
      break;
  }
}

// Keeps the high byte of every 16-bit sample.
std::string HighBytes(const std::string& samples) {
  std::string out(samples.size() / 2, '\0');
  // Samples are stored high byte first, so the even index is the one to keep; the low byte is
  // dropped without rounding.
  for (size_t i = 0; i < out.size(); ++i) out[i] = samples[2 * i];
  return out;
}

}  // namespace

void TPNGReader::LoadFromStream(TVellixStream& stream) {
  static const std::string kSignature("\x89PNG\r\n\x1A\n", 8);
  std::string bytes;
  if (!ReadExactly(stream, 8, bytes) || bytes != kSignature) return;
  const int64_t streamSize = stream.GetSize();
  bool first = true;
  for (;;) {
    const int64_t chunkPosition = stream.GetPosition();
    if (!ReadExactly(stream, 8, bytes)) break;
    const uint32_t length = BigEndian32(bytes, 0);
    const std::string type = bytes.substr(4, 4);
    if (first && type != "IHDR") break;
    first = false;
    if (type == "IEND") break;
    const int64_t dataPosition = stream.GetPosition();
    // A length that reaches past the end of the stream is a cut-off chunk: the reading ends there.
    if (streamSize >= 0 && dataPosition + int64_t{length} > streamSize) break;
    // Counts the data bytes a branch has dealt with; the rest is skipped before the CRC. Chunks of
    // other types leave it at 0 and are skipped whole.
    int64_t consumed = 0;
    std::string data;
    if (type == "IHDR") {
      if (length < 13 || !ReadExactly(stream, 13, data)) break;
      consumed = 13;
      width = BigEndian32(data, 0);
      height = BigEndian32(data, 4);
      bitDepth = uint8_t(data[8]);
      colorType = uint8_t(data[9]);
      compressionMethod = uint8_t(data[10]);
      filterMethod = uint8_t(data[11]);
      interlaceMethod = uint8_t(data[12]);
    } else if (type == "PLTE") {
      palettePosition = static_cast<int32_t>(dataPosition);
      if (!ReadExactly(stream, length, palette)) break;
      consumed = length;
      paletteEntries = static_cast<int32_t>(length / 3);
    } else if (type == "tRNS") {
      // Points at the chunk's length field, whereas palettePosition points at the palette data
      // itself.
      transparencyPosition = static_cast<int32_t>(dataPosition - 8);
      if (!ReadExactly(stream, length, transparency)) break;
      consumed = length;
    } else if (type == "IDAT") {
      // Zero means not found yet; it cannot be a real position, since the signature comes first.
      if (firstDataPosition == 0) firstDataPosition = static_cast<int32_t>(chunkPosition);
      if (chunkScanOnly) {
        stream.Seek(length, TSeekOrigin::Current);
      } else {
        if (!ReadExactly(stream, length, data)) break;
        // The IDAT chunks together carry one zlib stream, split at arbitrary places, so the pieces
        // are joined in file order before inflating.
        imageData += data;
      }
      consumed = length;
    } else if (type == "pHYs") {
      if (length < 9 || !ReadExactly(stream, 9, data)) break;
      consumed = 9;
      uint32_t x = BigEndian32(data, 0), y = BigEndian32(data, 4);
      if (x == 0 || y == 0) {
        xResolution = yResolution = 96;
      } else if (uint8_t(data[8]) == 1) {
        // Pixels per metre become dots per inch, rounded down: 2835 * 254 / 10000 gives 72. The
        // 64-bit product cannot overflow.
        xResolution = static_cast<uint32_t>(uint64_t{x} * 254 / 10000);
        yResolution = static_cast<uint32_t>(uint64_t{y} * 254 / 10000);
      } else {
        // Without a unit only the aspect ratio counts.
        yResolution = static_cast<uint32_t>(uint64_t{y} * 96 / x);
        // The horizontal value is the reference: x = 1 and y = 2 give 96 and 192.
        xResolution = 96;
      }
    }
    if (consumed < length && stream.Seek(length - consumed, TSeekOrigin::Current) < 0) break;
    if (!ReadExactly(stream, 4, bytes)) break;  // CRC, not compared
  }
  // The breaks above lead here too, so a truncated file is still decoded from the IDAT data
  // gathered so far.
  if (!chunkScanOnly && width != 0 && height != 0 && compressionMethod == 0 && filterMethod == 0 && !imageData.empty())
    Decode();
}

void TPNGReader::Decode() {
  colorOutput.clear();
  alphaOutput.clear();
  direct = 0;
  const bool hasAlpha = colorType == 4 || colorType == 6;
  // Without alpha, interlacing or a depth reduction the zlib data can be used as it is. Its rows
  // then still carry their filter bytes, which direct = 1 tells the user of colorOutput.
  if (!hasAlpha && interlaceMethod != 1 && !(reduceColor && bitDepth == 16)) {
    colorOutput = imageData;
    outputBitDepth = bitDepth;
    direct = 1;
    return;
  }
  uint32_t samples = 0, colorSamples = 0;
  switch (colorType) {
    case 0:
      samples = 1, colorSamples = 1;
      break;
    case 2:
      samples = 3, colorSamples = 3;
      break;
    case 3:
      samples = 1, colorSamples = 1;
      break;
    case 4:
      samples = 2, colorSamples = 1;
      break;
    case 6:
      samples = 4, colorSamples = 3;
      break;
    default:
      return;
  }
  const uint32_t depth = bitDepth;
  if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) return;
  // Leaves one sample per pixel for depths below 8, which the bit copying further down relies on.
  if (depth < 8 && colorType != 0 && colorType != 3) return;
  if (width == 0 || height == 0) return;

  // Every size below is bounded before it sizes a buffer.
  const uint64_t colorRow = (uint64_t{colorSamples} * width * depth + 7) / 8;
  // Needs no rounding up: alpha gets this far only with 8 or 16 bits.
  const uint64_t alphaRow = hasAlpha ? uint64_t{width} * depth / 8 : 0;
  const uint64_t limit = static_cast<uint64_t>(platform::kMaxImageBytes);
  if (colorRow * height > limit || alphaRow * height > limit) return;
  uint64_t expected = 0;
  const bool interlaced = interlaceMethod == 1;
  for (size_t p = 0; p < (interlaced ? kAdam7.size() : 1); ++p) {
    const Pass pass = interlaced ? kAdam7[p] : Pass{0, 0, 1, 1};
    if (pass.x0 >= width || pass.y0 >= height) continue;
    const uint64_t pw = (width - pass.x0 + pass.dx - 1) / pass.dx;
    const uint64_t ph = (height - pass.y0 + pass.dy - 1) / pass.dy;
    // Each row is preceded by one filter byte. An interlaced 8 x 8 grey picture of 8 bits has 64
    // pixel bytes in 15 pass rows, 79 bytes in all. Passes without pixels have no rows, hence the
    // skip above, which the decoding loop must repeat exactly.
    expected += ph * (1 + (uint64_t{samples} * pw * depth + 7) / 8);
  }
  if (expected > limit) return;

  const std::string raw = FlateDecompressStr(imageData, static_cast<size_t>(expected));
  std::string color(static_cast<size_t>(colorRow * height), '\0');
  std::string alpha(static_cast<size_t>(alphaRow * height), '\0');
  outputBitDepth = depth;
  alphaBitDepth = hasAlpha ? depth : 0;
  // Filters look back one whole pixel, but at least one byte: 3 for 8-bit RGB, 8 for 16-bit RGBA,
  // 1 for packed pixels.
  const size_t distance = colorType == 3 || depth < 8 ? 1 : (depth == 16 ? 2 * samples : samples);
  const size_t sampleBytes = depth == 16 ? 2 : 1;

  size_t at = 0;
  for (size_t p = 0; p < (interlaced ? kAdam7.size() : 1); ++p) {
    const Pass pass = interlaced ? kAdam7[p] : Pass{0, 0, 1, 1};
    if (pass.x0 >= width || pass.y0 >= height) continue;
    const uint32_t pw = (width - pass.x0 + pass.dx - 1) / pass.dx;
    const uint32_t ph = (height - pass.y0 + pass.dy - 1) / pass.dy;
    const size_t rowBytes = static_cast<size_t>((uint64_t{samples} * pw * depth + 7) / 8);
    // Every pass is filtered as a picture of its own, so the row above its first one counts as
    // zeros.
    std::vector<uint8_t> prior(rowBytes, 0), row(rowBytes);
    for (uint32_t r = 0; r < ph; ++r) {
      uint8_t filter = 0;
      if (at + 1 + rowBytes <= raw.size()) {
        filter = uint8_t(raw[at]);
        std::memcpy(row.data(), raw.data() + at + 1, rowBytes);
        at += 1 + rowBytes;
      } else {
        // Missing data: the row reads as all bytes 255.
        std::fill(row.begin(), row.end(), uint8_t{255});
        // Sends the remaining rows down this branch as well; a leftover tail could otherwise pass
        // for a shorter row of a later pass.
        at = raw.size();
      }
      Unfilter(filter, row, prior, distance);
      const size_t y = pass.y0 + size_t{r} * pass.dy;
      char* colorLine = color.data() + y * colorRow;
      char* alphaLine = hasAlpha ? alpha.data() + y * alphaRow : nullptr;
      for (uint32_t i = 0; i < pw; ++i) {
        const size_t x = pass.x0 + size_t{i} * pass.dx;
        if (depth >= 8) {
          const uint8_t* pixel = row.data() + size_t{i} * samples * sampleBytes;
          std::memcpy(colorLine + x * colorSamples * sampleBytes, pixel, colorSamples * sampleBytes);
          if (hasAlpha) std::memcpy(alphaLine + x * sampleBytes, pixel + colorSamples * sampleBytes, sampleBytes);
        } else {
          const size_t bit = size_t{i} * depth;
          // Pixels are packed from the high bits down. At depth 2, pixel 1 starts at bit 2 and is
          // shifted right by 4, so a byte of 0xB4 yields 3.
          const unsigned value = (row[bit / 8] >> (8 - depth - bit % 8)) & ((1u << depth) - 1);
          const size_t target = x * depth;
          auto& byte = reinterpret_cast<uint8_t&>(colorLine[target / 8]);
          const unsigned shift = 8 - depth - target % 8;
          // Replaces only this pixel's bits, because neighbours in the same byte may have been
          // written by an earlier pass.
          byte = static_cast<uint8_t>((byte & ~(((1u << depth) - 1) << shift)) | (value << shift));
        }
      }
      // The restored row becomes the reference for the next; the other buffer is overwritten in
      // full before it is read.
      std::swap(prior, row);
    }
  }
  if (reduceColor && outputBitDepth == 16) {
    color = HighBytes(color);
    outputBitDepth = 8;
  }
  if (reduceAlpha && alphaBitDepth == 16) {
    alpha = HighBytes(alpha);
    alphaBitDepth = 8;
  }
  // These rows carry no filter bytes, unlike the direct output, and direct stays 0 to tell the two
  // apart.
  colorOutput = FlateCompressStr(color);
  if (hasAlpha) alphaOutput = FlateCompressStr(alpha);
}
