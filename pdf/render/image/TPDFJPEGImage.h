#pragma once
// The JPEG picture of the PDF library: a JPEG file's bytes and its decoded bitmap, each made from the
// other on demand and kept. The image decoder decodes CMYK JPEG images with it in document mode; the
// page output encodes rendered pages with it.
//
// Decoding keeps the samples as they are: grey files become an 8-bit bitmap over the full grey ramp
// (never quantized, never inverted), colour files 24-bit, and four-component files go through the
// colour manager's CMYK to RGB conversion into 24-bit. In document mode the stored C, M, Y, K bytes
// are the ink values (v / 255); outside it they are read inverted (1 - v / 255), as Adobe writes them.
//
// Errors of the codec (a damaged, cut-off or foreign file) raise platform::ImageError.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/graphics/bitmap.h"

class TVellixStream;
class TPDFColorManager;
class TPDFSimpleColorManager;

// The bytes and header facts of one JPEG file, shared by the copies of a picture.
struct TJPEGData {
  std::string bytes;
  int width = 0;
  int height = 0;
  bool grey = false;  // the file's colour space is grey
};

class TPDFJPEGImage {
 public:
  static constexpr uint8_t kDefaultQuality = 90;
  // Files larger than this are refused when loaded.
  static constexpr int64_t kMaxFileBytes = 256LL * 1024 * 1024;

  TPDFJPEGImage();
  ~TPDFJPEGImage();
  TPDFJPEGImage(const TPDFJPEGImage&) = delete;
  TPDFJPEGImage& operator=(const TPDFJPEGImage&) = delete;

  // Uses the manager (not owned) instead of the picture's own; nullptr changes nothing.
  void SetColorManager(TPDFSimpleColorManager* manager);

  // 1..100; the quality of the next encoding.
  uint8_t CompressionQuality = kDefaultQuality;

  // From another picture: its bytes are shared, its bitmap (when it has one) copied.
  void Assign(const TPDFJPEGImage& source);
  // From a bitmap: no bytes, a copy of the bitmap; the bytes are made when needed.
  void Assign(const platform::Bitmap& source);
  // A copy of the decoded bitmap (decoding first when needed).
  void AssignTo(platform::Bitmap& dest);

  // The bytes from the stream's position to its end become the picture; the bitmap goes.
  void LoadFromStream(TVellixStream& stream);
  // Encodes first when there are no bytes yet, then writes the bytes. Nothing is written for a
  // picture without bitmap and bytes.
  void SaveToStream(TVellixStream& stream);
  // Unless document mode is already on: frees the bitmap, switches it on and decodes at once.
  void DecodeForDocument();

  // Form streaming: a 32-bit little-endian byte count, then the bytes.
  void ReadData(TVellixStream& stream);
  void WriteData(TVellixStream& stream);

  // The bitmap's size when there is one, else the header's.
  int GetWidth() const;
  int GetHeight() const;
  bool GetEmpty() const;
  // Both hold bytes: the saved forms are compared; otherwise whether both share one data object.
  bool Equals(const TPDFJPEGImage& other) const;

  bool DocumentMode() const { return documentMode_; }
  bool Progressive() const { return progressive_; }
  bool Grayscale() const { return data_->grey; }
  bool HasBitmap() const { return bitmap_ != nullptr; }
  const std::string& Bytes() const { return data_->bytes; }

 private:
  void SetBytes(std::string bytes);
  void Decode();
  void Encode();
  TPDFColorManager& Manager();

  std::shared_ptr<TJPEGData> data_;
  std::unique_ptr<platform::Bitmap> bitmap_;
  bool progressive_ = false;
  bool documentMode_ = false;
  std::unique_ptr<TPDFSimpleColorManager> ownManager_;
  TPDFSimpleColorManager* sharedManager_ = nullptr;
};
