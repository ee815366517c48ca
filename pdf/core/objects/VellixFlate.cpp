/*
 * Compresses and inflates zlib data and reverses the row predictors applied before compression.
 * The Buf and Raw forms throw on failure, while the Str forms wrap them and turn any exception
 * into an empty string. Inflating either fills one growing buffer or passes fixed-size pieces to a
 * sink, with the same tolerance for damaged data. Predictor removal is a separate step on the
 * inflated rows, so it has to run after inflation, as FlateDecompressPredictor does.
 */
#include "pdf/core/objects/VellixFlate.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// Code 2 and unknown codes share the default level.
int ZlibLevel(int levelCode) {
  switch (levelCode) {
    case 0:
      return 0;
    case 1:
      return 1;
    case 3:
      return 9;
    default:
      return Z_DEFAULT_COMPRESSION;
  }
}

// A zlib header zlib itself would accept, without a preset dictionary: the deflate data after it can be
// inflated raw. The check value at the end is then not computed: a wrong one keeps the data anyway (see
// below), so computing it was a second pass over the output for nothing.
bool PlainZlibHeader(const unsigned char* input, size_t length) {
  if (length < 2) return false;
  const unsigned cmf = input[0], flg = input[1];
  const bool presetDictionary = (flg & 0x20) != 0;
  // For example 0x78 0x9C passes: the method is 8, the window code is 7, and 0x789C is 30876,
  // which is 31 * 996.
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0 && !presetDictionary;
}

// Inflates incrementally into a buffer that grows geometrically up to the limit. The buffer is not
// cleared first (decoding fills it), and the result is cut to size in the one copy that ends.
std::string Inflate(const unsigned char* input, size_t length, size_t sizeEstimate, size_t limit) {
  // Zeroed fields make zlib use its own allocator.
  z_stream z{};
  const bool raw = PlainZlibHeader(input, length);
  if (raw) {
    input += 2;
    length -= 2;
  }
  // Negative window bits select raw deflate, which is why the two header bytes were skipped.
  // Otherwise zlib reads the header itself and reports what is wrong with it.
  if ((raw ? inflateInit2(&z, -MAX_WBITS) : inflateInit(&z)) != Z_OK) throw EVellixFilterError("inflateInit failed");
  std::unique_ptr<char[]> out;
  size_t capacity = 0;
  size_t produced = 0;
  try {
    // Without an estimate the guess is four times the input: 5000 bytes start with 20000, while
    // 1000 bytes start with the minimum of 4096. The limit caps both.
    capacity = std::min(limit, std::max<size_t>(sizeEstimate ? sizeEstimate : length * 4, 4096));
    out.reset(new char[capacity]);
    size_t consumed = 0;
    for (;;) {
      // Growing before the call means inflate always has room to write, so a lack of progress
      // points to the input.
      if (produced == capacity) {
        if (capacity >= limit) throw EVellixFilterError("decoded data exceeds the limit");
        const size_t larger = std::min(limit, capacity * 2);
        std::unique_ptr<char[]> grown(new char[larger]);
        std::memcpy(grown.get(), out.get(), produced);
        out = std::move(grown);
        capacity = larger;
      }
      // zlib counts in uInt, so larger buffers are offered in pieces of at most 1 GiB.
      const size_t inChunk = std::min<size_t>(length - consumed, 1u << 30);
      const size_t outChunk = std::min<size_t>(capacity - produced, 1u << 30);
      z.next_in = const_cast<unsigned char*>(input + consumed);
      z.avail_in = static_cast<uInt>(inChunk);
      z.next_out = reinterpret_cast<unsigned char*>(out.get() + produced);
      z.avail_out = static_cast<uInt>(outChunk);
      const int r = inflate(&z, Z_NO_FLUSH);
      consumed += inChunk - z.avail_in;
      produced += outChunk - z.avail_out;
      if (r == Z_STREAM_END) break;
      if (r == Z_NEED_DICT) throw EVellixFilterError("preset dictionary requested");
      if (r == Z_BUF_ERROR) {
        // No progress possible: either the input ended early (keep what we have) or the buffer is full.
        if (consumed >= length) break;
        if (produced < capacity) throw EVellixFilterError("inflate stalled");
        continue;
      }
      if (r < 0) {
        // Damage after real output (a bad check value, a broken last block) keeps the output so far.
        if (r == Z_DATA_ERROR && produced > 0) break;
        throw EVellixFilterError("corrupt zlib data");
      }
      // A full output buffer may mean that zlib still holds decoded bytes, so the loop goes round
      // once more with a larger buffer even though the input is used up.
      if (consumed >= length && z.avail_out != 0) break;  // input ended without the end mark
    }
  } catch (...) {
    // z_stream has no destructor; its memory must be released on this path too.
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
  return std::string(out.get(), produced);
}

}  // namespace

// The output buffer is reused for each piece, so the sink must copy what it wants to keep. An
// exception from the sink passes to the caller after the zlib state is released.
bool FlateDecompressToSink(std::string_view data, size_t limit, const std::function<void(const char*, size_t)>& sink) {
  if (data.empty()) return false;
  const auto* input = reinterpret_cast<const unsigned char*>(data.data());
  size_t length = data.size();
  z_stream z{};
  const bool raw = PlainZlibHeader(input, length);
  if (raw) {
    input += 2;
    length -= 2;
  }
  if ((raw ? inflateInit2(&z, -MAX_WBITS) : inflateInit(&z)) != Z_OK) return false;
  // The same tolerance as Inflate: damage after real output keeps the output so far.
  constexpr size_t kChunk = 1 << 16;
  std::unique_ptr<unsigned char[]> out(new unsigned char[kChunk]);
  size_t consumed = 0, produced = 0;
  bool ok = true;
  try {
    for (;;) {
      const size_t inChunk = std::min<size_t>(length - consumed, 1u << 30);
      z.next_in = const_cast<unsigned char*>(input + consumed);
      z.avail_in = static_cast<uInt>(inChunk);
      z.next_out = out.get();
      z.avail_out = static_cast<uInt>(kChunk);
      const int r = inflate(&z, Z_NO_FLUSH);
      consumed += inChunk - z.avail_in;
      const size_t made = kChunk - z.avail_out;
      // Checked before the sink is called, so the sink never receives more than the limit; the
      // piece that would pass it is withheld whole.
      if (produced + made > limit) {
        ok = false;
        break;
      }
      produced += made;
      if (made > 0) sink(reinterpret_cast<const char*>(out.get()), made);
      if (r == Z_STREAM_END) break;
      if (r == Z_NEED_DICT) {
        ok = false;
        break;
      }
      if (r == Z_BUF_ERROR) {
        // Input that ended early is not a failure here; the result then depends on whether
        // anything was produced.
        if (consumed >= length) break;
        if (made == 0) {
          ok = false;
          break;
        }
        continue;
      }
      if (r < 0) {
        // Only damaged data after some output is tolerated; other zlib errors, such as lack of
        // memory, fail even then.
        ok = r == Z_DATA_ERROR && produced > 0;
        break;
      }
      if (consumed >= length && z.avail_out != 0) break;
    }
  } catch (...) {
    inflateEnd(&z);
    throw;
  }
  inflateEnd(&z);
  // A valid stream that inflates to nothing also gives false.
  return ok && produced > 0;
}

// Compresses in a single deflate call, so the length must fit zlib's uInt; FlateCompressRaw checks
// the size before coming here.
std::string FlateCompressBuf(const void* input, size_t length, int levelCode) {
  z_stream z{};
  if (deflateInit(&z, ZlibLevel(levelCode)) != Z_OK) throw EVellixFilterError("deflateInit failed");
  std::string out;
  try {
    // deflateBound gives the worst case for this stream, which lets Z_FINISH complete in one call.
    // Anything but Z_STREAM_END is therefore an error.
    out.resize(deflateBound(&z, static_cast<uLong>(length)) + 16);
    z.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(input));
    z.avail_in = static_cast<uInt>(length);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int r = deflate(&z, Z_FINISH);
    if (r != Z_STREAM_END) throw EVellixFilterError("deflate failed");
    out.resize(z.total_out);
  } catch (...) {
    deflateEnd(&z);
    throw;
  }
  deflateEnd(&z);
  return out;
}

std::string FlateCompressRaw(std::string_view data, int levelCode) {
  if (data.size() > (size_t{1} << 31)) throw EVellixFilterError("data too large to compress");
  return FlateCompressBuf(data.data(), data.size(), levelCode);
}

std::string FlateDecompressBuf(const void* input, size_t length, size_t sizeEstimate, size_t limit) {
  return Inflate(static_cast<const unsigned char*>(input), length, sizeEstimate, limit);
}

std::string FlateDecompressRaw(std::string_view data, size_t limit) {
  return FlateDecompressBuf(data.data(), data.size(), 0, limit);
}

std::string FlateCompressStr(std::string_view data) {
  // Empty input stays empty instead of becoming a zlib stream of no data, and FlateDecompressStr
  // mirrors this.
  if (data.empty()) return {};
  try {
    return FlateCompressRaw(data, 2);
  } catch (...) {
    return {};
  }
}

// An empty result can mean failure or a stream that holds no data; callers needing the difference
// must use the Raw form, which throws.
std::string FlateDecompressStr(std::string_view data, size_t limit) {
  if (data.empty()) return {};
  try {
    return FlateDecompressRaw(data, limit);
  } catch (...) {
    return {};
  }
}

// Picks the neighbour closest to left + up - upperLeft, with ties going to left, then up, as PNG
// requires. Left 10, up 20 and upperLeft 15 give p = 15, so upperLeft wins with distance 0.
uint8_t PaethPredictor(uint8_t left, uint8_t up, uint8_t upperLeft) {
  const int p = int{left} + up - upperLeft;
  const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - upperLeft);
  if (pa <= pb && pa <= pc) return left;
  return pb <= pc ? up : upperLeft;
}

namespace {

// TIFF predictor 2: each sample adds the same sample of the pixel to its left, with the sample's width.
void UndoTiffRow(uint8_t* row, size_t rowLength, int colors, int bits, int columns) {
  if (bits == 8) {
    // Going left to right matters: the sample being added must already be restored. Sums wrap
    // modulo 256.
    for (size_t j = static_cast<size_t>(colors); j < rowLength; ++j)
      row[j] = static_cast<uint8_t>(row[j] + row[j - static_cast<size_t>(colors)]);
  } else if (bits == 16) {
    const size_t step = static_cast<size_t>(colors) * 2;
    for (size_t j = step; j + 1 < rowLength; j += 2) {
      // Samples of 16 bits are stored high byte first, and the carry out of the top is discarded.
      const unsigned v = ((row[j] << 8) | row[j + 1]) + ((row[j - step] << 8) | row[j - step + 1]);
      row[j] = static_cast<uint8_t>(v >> 8);
      row[j + 1] = static_cast<uint8_t>(v);
    }
  } else if (bits == 1 || bits == 2 || bits == 4) {
    const unsigned mask = (1u << bits) - 1;
    const size_t samples = static_cast<size_t>(colors) * static_cast<size_t>(columns);
    // Samples are packed from the high bit down: with 4 bits, sample 3 is the low half of byte 1.
    auto get = [&](size_t k) { return (row[k * bits / 8] >> (8 - bits - (k * bits) % 8)) & mask; };
    auto put = [&](size_t k, unsigned v) {
      const unsigned shift = 8 - bits - (k * bits) % 8;
      uint8_t& b = row[k * bits / 8];
      b = static_cast<uint8_t>((b & ~(mask << shift)) | ((v & mask) << shift));
    };
    for (size_t k = static_cast<size_t>(colors); k < samples; ++k)
      put(k, get(k) + get(k - static_cast<size_t>(colors)));
  }
}

}  // namespace

std::string UndoPredictor(std::string_view data, const TPDFFlateParms& parms) {
  const int P = parms.Predictor;
  if (P < 2) return std::string(data);
  const int64_t C = parms.Colors, B = parms.BitsPerComponent, W = parms.Columns;
  // These bounds keep the product below at 2^37 or less, far inside 64 bits.
  if (C <= 0 || B <= 0 || W <= 0 || C > 256 || B > 32 || W > (int64_t{1} << 24)) return {};
  const int64_t rowLength64 = (B * C * W + 7) / 8;
  if (rowLength64 <= 0 || rowLength64 > (int64_t{1} << 30)) return {};
  const size_t rowLength = static_cast<size_t>(rowLength64);
  // Values 3 to 9 undo nothing but still cut off an incomplete last row.
  if (P < 10 && P != 2) {
    const size_t rows = data.size() / rowLength;
    return std::string(data.substr(0, rows * rowLength));
  }
  // The distance to the pixel on the left in whole bytes, at least 1 even when several pixels
  // share a byte.
  const size_t bpp = static_cast<size_t>(std::max<int64_t>(1, (B * C + 7) / 8));
  // A PNG row starts with a byte for its filter type: 3 colours of 8 bits in 100 columns take 301
  // bytes and yield 300. An incomplete last row is dropped.
  const size_t stride = P >= 10 ? rowLength + 1 : rowLength;
  const size_t rows = data.size() / stride;
  std::string out(rows * rowLength, '\0');
  std::vector<uint8_t> previous(rowLength, 0);
  for (size_t r = 0; r < rows; ++r) {
    const auto* src = reinterpret_cast<const uint8_t*>(data.data()) + r * stride;
    auto* row = reinterpret_cast<uint8_t*>(out.data()) + r * rowLength;
    if (P == 2) {
      std::memcpy(row, src, rowLength);
      UndoTiffRow(row, rowLength, static_cast<int>(C), static_cast<int>(B), static_cast<int>(W));
      continue;
    }
    // The type byte of each row decides the filter, so predictors from 10 up are handled alike.
    const uint8_t type = src[0];
    std::memcpy(row, src + 1, rowLength);
    for (size_t j = 0; j < rowLength; ++j) {
      // Neighbours outside the image count as 0. The left one is read from the row being restored,
      // so j must ascend.
      const uint8_t left = j >= bpp ? row[j - bpp] : 0;
      const uint8_t up = r > 0 ? previous[j] : 0;
      const uint8_t upperLeft = (r > 0 && j >= bpp) ? previous[j - bpp] : 0;
      switch (type) {
        case 1:
          row[j] = static_cast<uint8_t>(row[j] + left);
          break;
        case 2:
          row[j] = static_cast<uint8_t>(row[j] + up);
          break;
        case 3:
          // The sum is an int and does not wrap before halving: 200 and 100 average to 150.
          row[j] = static_cast<uint8_t>(row[j] + (left + up) / 2);
          break;
        case 4:
          row[j] = static_cast<uint8_t>(row[j] + PaethPredictor(left, up, upperLeft));
          break;
        // Type 0 and unknown types leave the bytes as copied.
        default:
          break;
      }
    }
    std::memcpy(previous.data(), row, rowLength);
  }
  return out;
}

std::string FlateDecompressPredictor(std::string_view data, const TPDFFlateParms& parms, size_t limit) {
  // Failed inflation passes on as empty data, and undoing a predictor never lengthens it, so the
  // limit covers both steps.
  return UndoPredictor(FlateDecompressStr(data, limit), parms);
}
