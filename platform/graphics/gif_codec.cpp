/*
 * Converts GIF data in memory to an indexed bitmap and back through giflib, which reaches the
 * buffers through callbacks and its UserData pointer. Decoding walks the records up to the first
 * image, picking up the transparent index from control extensions on the way, and then paints that
 * frame onto a screen-sized bitmap. Encoding first settles one index per pixel and a palette, and
 * only then writes the screen, an optional control block, the image descriptor and the rows, in
 * that order. If an ImageError is thrown midway, unique_ptr deleters release the giflib objects.
 */
#include "platform/graphics/gif_codec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include <gif_lib.h>

namespace platform {
namespace {

std::string GifError(int code) {
  // giflib returns null for a code it does not know.
  const char* text = GifErrorString(code);
  return std::string("GIF: ") + (text ? text : "unknown error");
}

// The read cursor over the caller's bytes. It holds a view only, and must outlive the giflib
// handle that points to it.
struct Reader {
  std::string_view input;
  size_t position = 0;
};

// Near the end of the data this returns fewer bytes than asked for, which giflib takes as a failed
// read. position never passes the input size, so the subtraction cannot wrap.
int ReadInput(GifFileType* gif, GifByteType* buffer, int length) {
  auto* r = static_cast<Reader*>(gif->UserData);
  const size_t n = std::min(size_t(std::max(length, 0)), r->input.size() - r->position);
  std::memcpy(buffer, r->input.data() + r->position, n);
  r->position += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* gif) const {
    // The close result is dropped, since a deleter has nobody to report it to.
    int error = 0;
    DGifCloseFile(gif, &error);
  }
};

}  // namespace

Bitmap DecodeGif(std::string_view bytes) {
  if (bytes.empty()) throw ImageError("GIF file is empty");
  Reader reader{bytes, 0};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&reader, ReadInput, &error));
  if (!gif) throw ImageError(GifError(error));

  // -1 matches no palette index, so without a control block every entry stays opaque. A later
  // control block before the image replaces the value of an earlier one.
  int transparent = -1;
  for (;;) {
    GifRecordType record;
    if (DGifGetRecordType(gif.get(), &record) == GIF_ERROR) throw ImageError(GifError(gif->Error));
    if (record == TERMINATE_RECORD_TYPE) throw ImageError("GIF: file holds no image");
    if (record == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(gif.get(), &code, &block) == GIF_ERROR) throw ImageError(GifError(gif->Error));
      bool first = true;
      while (block) {
        // block[0] is the length of the sub-block and the data follows it. Only the first
        // sub-block of a graphics control extension carries the fields, and they take four bytes.
        if (first && code == GRAPHICS_EXT_FUNC_CODE && block[0] >= 4) {
          GraphicsControlBlock gcb;
          DGifExtensionToGCB(block[0], block + 1, &gcb);
          transparent = gcb.TransparentColor;
        }
        first = false;
        // The sub-blocks of every extension, even an ignored one, must be read to the end before
        // the next record can be read. giflib sets block to null at the terminator.
        if (DGifGetExtensionNext(gif.get(), &block) == GIF_ERROR) throw ImageError(GifError(gif->Error));
      }
      continue;
    }
    if (record != IMAGE_DESC_RECORD_TYPE) continue;

    if (DGifGetImageDesc(gif.get()) == GIF_ERROR) throw ImageError(GifError(gif->Error));
    const GifImageDesc& desc = gif->Image;
    // A colour table of the frame itself takes precedence over the file's global one.
    const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
    if (!map) throw ImageError("GIF: image has no colour table");
    CheckImageSize(desc.Width, desc.Height, PixelFormat::Indexed8);
    int screenW = gif->SWidth, screenH = gif->SHeight;
    // Without a usable screen size the screen is made just large enough for the frame: left 10 and
    // width 50 give a width of 60.
    if (screenW <= 0 || screenH <= 0) screenW = desc.Left + desc.Width, screenH = desc.Top + desc.Height;
    CheckImageSize(screenW, screenH, PixelFormat::Indexed8);

    std::vector<uint32_t> palette;
    for (int i = 0; i < std::min(map->ColorCount, 256); ++i) {
      const GifColorType& c = map->Colors[i];
      // The transparent entry keeps its RGB values and only its alpha becomes 0.
      palette.push_back(MakeArgb(i == transparent ? 0 : 255, c.Red, c.Green, c.Blue));
    }
    Bitmap out(screenW, screenH, PixelFormat::Indexed8);
    out.SetPalette(palette);
    // Outside the first frame the screen shows through: transparent when the frame has a transparent
    // colour, else the background colour.
    const int fill = transparent >= 0 ? transparent : gif->SBackGroundColor;
    for (int y = 0; y < screenH; ++y) std::memset(out.Scanline(y), fill & 0xFF, size_t(screenW));

    // The buffer takes a full frame row, because giflib delivers whole rows even when part of one
    // lies off the screen.
    std::vector<GifPixelType> line(size_t(desc.Width));
    auto storeLine = [&](int row) {
      // The row is read before its position is tested: the compressed data is sequential, so
      // skipping the read of an off-screen row would shift the rows after it.
      if (DGifGetLine(gif.get(), line.data(), desc.Width) == GIF_ERROR) throw ImageError(GifError(gif->Error));
      const int y = desc.Top + row;
      if (y < 0 || y >= screenH) return;
      for (int x = 0; x < desc.Width; ++x) {
        const int sx = desc.Left + x;
        if (sx >= 0 && sx < screenW) out.Scanline(y)[sx] = line[size_t(x)];
      }
    };
    if (desc.Interlace) {
      // Interlaced rows arrive in four passes. For a height of 10 the order is 0, 8, then 4, then
      // 2, 6, then 1, 3, 5, 7, 9.
      static const int kStart[4] = {0, 4, 2, 1}, kStep[4] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int row = kStart[pass]; row < desc.Height; row += kStep[pass]) storeLine(row);
    } else {
      for (int row = 0; row < desc.Height; ++row) storeLine(row);
    }
    return out;
  }
}

namespace {

// Returning the full length tells giflib that the write succeeded.
int WriteOutput(GifFileType* gif, const GifByteType* data, int length) {
  static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size_t(length));
  return length;
}

// Closes the handle only when encoding is abandoned by an exception; a finished encode releases it
// and checks the close itself.
struct GifWriterCloser {
  void operator()(GifFileType* gif) const {
    int error = 0;
    EGifCloseFile(gif, &error);
  }
};

struct ColorMapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};

}  // namespace

// Indexed bitmaps take their indices and palette over directly. Other formats first try an exact
// palette and fall back to quantization on the 257th distinct colour.
std::string EncodeGif(const Bitmap& bitmap) {
  if (bitmap.Empty()) throw ImageError("GIF: cannot encode an empty image");
  const int w = bitmap.Width(), h = bitmap.Height();
  std::vector<GifPixelType> pixels(size_t(w) * size_t(h));
  std::vector<uint32_t> palette;
  int transparent = -1;

  if (bitmap.Format() == PixelFormat::Mono1 || bitmap.Format() == PixelFormat::Indexed8) {
    palette = bitmap.Palette();
    int used = 1;  // every index in use needs an entry
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const int index = bitmap.GetIndex(x, y);
        used = std::max(used, index + 1);
        pixels[size_t(y) * size_t(w) + size_t(x)] = GifPixelType(index);
      }
    // A pixel may use an index beyond the palette. Index 200 with a palette of 16 entries extends
    // it to 201, the new entries being opaque black.
    if (palette.size() < size_t(used)) palette.resize(size_t(used), 0xFF000000u);
    // GIF has a single transparent index, so the search stops at the first entry that qualifies.
    for (size_t i = 0; i < palette.size(); ++i)
      if (AlphaOf(palette[i]) < 128) {
        transparent = int(i);
        break;
      }
  } else {
    // Exact palette while the image has at most 256 colours (transparent pixels count as one).
    std::map<uint32_t, int> seen;
    bool exact = true;
    for (int y = 0; y < h && exact; ++y)
      for (int x = 0; x < w; ++x) {
        uint32_t c = bitmap.GetPixel(x, y);
        // Folding alpha to two states makes 0 the one key for transparent pixels. It cannot clash
        // with opaque black, which is 0xFF000000.
        c = AlphaOf(c) < 128 ? 0 : (c | 0xFF000000u);
        // The index offered is the map's size before insertion, so colours are numbered 0, 1, 2 in
        // order of first appearance; a known colour keeps its number.
        auto [it, added] = seen.emplace(c, int(seen.size()));
        if (added && seen.size() > 256) {
          // Leaving here abandons a half-filled pixels array, which the quantizer then overwrites
          // in full.
          exact = false;
          break;
        }
        pixels[size_t(y) * size_t(w) + size_t(x)] = GifPixelType(it->second);
      }
    if (exact) {
      palette.resize(seen.size());
      // The map iterates in colour order, so each colour is placed by its stored index.
      for (auto& [c, i] : seen) palette[size_t(i)] = c;
      if (auto it = seen.find(0); it != seen.end()) transparent = it->second;
    } else {
      // Median cut over the opaque pixels; the last entry is kept for transparency when needed.
      const bool needsTransparency = bitmap.HasTransparency();
      // Asking for 255 colours leaves room for the transparent entry within the 256 that a
      // one-byte index can address.
      int colours = needsTransparency ? 255 : 256;
      std::vector<GifByteType> r(pixels.size()), g(pixels.size()), b(pixels.size());
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          const uint32_t c = bitmap.GetPixel(x, y);
          const size_t i = size_t(y) * size_t(w) + size_t(x);
          // Transparent pixels go into the planes with their RGB values too; the index they
          // receive is replaced further down.
          r[i] = RedOf(c), g[i] = GreenOf(c), b[i] = BlueOf(c);
        }
      std::vector<GifColorType> map(256);
      if (GifQuantizeBuffer(unsigned(w), unsigned(h), &colours, r.data(), g.data(), b.data(), pixels.data(),
                            map.data()) == GIF_ERROR)
        throw ImageError("GIF: colour quantization failed");
      // The quantizer updates colours to the number of entries it filled, which can be lower than
      // requested.
      for (int i = 0; i < colours; ++i)
        palette.push_back(MakeArgb(255, map[size_t(i)].Red, map[size_t(i)].Green, map[size_t(i)].Blue));
      if (needsTransparency) {
        transparent = int(palette.size());
        palette.push_back(0);
        for (int y = 0; y < h; ++y)
          for (int x = 0; x < w; ++x)
            if (AlphaOf(bitmap.GetPixel(x, y)) < 128)
              pixels[size_t(y) * size_t(w) + size_t(x)] = GifPixelType(transparent);
      }
    }
  }

  // GIF colour tables hold a power of two entries.
  int tableSize = 2;
  while (tableSize < int(palette.size())) tableSize *= 2;
  std::unique_ptr<ColorMapObject, ColorMapDeleter> map(GifMakeMapObject(tableSize, nullptr));
  if (!map) throw ImageError("GIF: out of memory");
  // Entries past the palette are filled with black: 100 colours give a table of 128 with 28
  // fillers.
  for (int i = 0; i < tableSize; ++i) {
    const uint32_t c = i < int(palette.size()) ? palette[size_t(i)] : 0;
    map->Colors[i] = GifColorType{RedOf(c), GreenOf(c), BlueOf(c)};
  }

  // Declared before the handle so that it is destroyed after it, as closing the handle may still
  // write here.
  std::string out;
  int error = 0;
  std::unique_ptr<GifFileType, GifWriterCloser> gif(EGifOpen(&out, WriteOutput, &error));
  if (!gif) throw ImageError(GifError(error));
  // The control extension belongs to GIF89a, and the version has to be chosen before the screen
  // descriptor call writes the file header.
  EGifSetGifVersion(gif.get(), transparent >= 0);
  if (EGifPutScreenDesc(gif.get(), w, h, 8, 0, map.get()) == GIF_ERROR) throw ImageError(GifError(gif->Error));
  // A control block applies to the image that follows it, so it goes out before the image
  // descriptor.
  if (transparent >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.DelayTime = 0;
    gcb.TransparentColor = transparent;
    GifByteType block[4];
    const size_t n = EGifGCBToExtension(&gcb, block);
    if (EGifPutExtension(gif.get(), GRAPHICS_EXT_FUNC_CODE, int(n), block) == GIF_ERROR)
      throw ImageError(GifError(gif->Error));
  }
  // No local colour table is given, so the frame uses the global one. It is not interlaced, so the
  // rows follow from top to bottom.
  if (EGifPutImageDesc(gif.get(), 0, 0, w, h, false, nullptr) == GIF_ERROR) throw ImageError(GifError(gif->Error));
  for (int y = 0; y < h; ++y)
    if (EGifPutLine(gif.get(), pixels.data() + size_t(y) * size_t(w), w) == GIF_ERROR)
      throw ImageError(GifError(gif->Error));
  // Closing writes the end of the file, so its result has to be checked. The handle is released
  // first, or the deleter would close it a second time.
  GifFileType* raw = gif.release();
  if (EGifCloseFile(raw, &error) == GIF_ERROR) throw ImageError(GifError(error));
  return out;
}

}  // namespace platform
