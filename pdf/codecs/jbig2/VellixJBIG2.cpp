#include "pdf/codecs/jbig2/VellixJBIG2.h"

#include <new>

#include "pdf/codecs/jbig2/EJBIG2Error.h"
#include "pdf/codecs/jbig2/TJBIG2StreamDecoder.h"

bool TVLXJBIG2Decoder::Decode(const std::vector<uint8_t>& data, const std::vector<uint8_t>& globals) {
  width_ = 0;
  height_ = 0;
  stride_ = 0;
  packed_.clear();
  if (data.empty()) return false;
  try {
    TJBIG2StreamDecoder decoder;
    if (!globals.empty()) decoder.UseGlobals(globals);
    decoder.DecodeStream(data);
    // A header that leaves the page count open still delivers page 1 when the stream has it.
    if (decoder.PageCount() == 0 || decoder.PageCount() < -1) return false;
    TJBIG2Bitmap* page = decoder.FirstPageBitmap();
    if (!page || page->Width() <= 0 || page->Height() <= 0) return false;
    stride_ = page->Stride();
    packed_ = page->TakePixels();
    width_ = page->Width();
    height_ = page->Height();
    return true;
  } catch (const EJBIG2Error&) {
  } catch (const std::bad_alloc&) {
  }
  stride_ = 0;
  packed_.clear();
  return false;
}

bool TVLXJBIG2Decoder::ReadRow(int row, std::vector<uint8_t>& bytes) const {
  if (row < 0 || row >= height_) {
    bytes.assign(static_cast<size_t>(width_), 0);
    return false;
  }
  bytes.resize(static_cast<size_t>(width_));
  const uint8_t* packed = packed_.data() + static_cast<size_t>(row) * stride_;
  for (int x = 0; x < width_; ++x) bytes[static_cast<size_t>(x)] = (packed[x >> 3] >> (7 - (x & 7))) & 1;
  return true;
}
