/*
 * Keeps the registered services in one process-wide slot guarded by a mutex, and writes bitmaps as
 * TIFF. The getter returns its own shared reference, so a replaced object lives on until its last
 * user lets go.
 */
#include "pdf/core/facade/TPDFRenderServices.h"

#include <mutex>

#include "pdf/core/objects/VellixStreams.h"
#include "platform/graphics/tiff_codec.h"

namespace {

std::mutex& ServicesMutex() {
  static std::mutex mutex;
  return mutex;
}

std::shared_ptr<TPDFRenderServices>& ServicesSlot() {
  static std::shared_ptr<TPDFRenderServices> services;
  return services;
}

}  // namespace

void RegisterPDFRenderServices(std::shared_ptr<TPDFRenderServices> services) {
  std::lock_guard<std::mutex> lock(ServicesMutex());
  ServicesSlot() = std::move(services);
}

std::shared_ptr<TPDFRenderServices> PDFRenderServices() {
  std::lock_guard<std::mutex> lock(ServicesMutex());
  return ServicesSlot();
}

// Encodes wholly in memory first, so an ImageError returns false with the stream untouched.
bool SaveBitmapAsTiff(const platform::Bitmap& bitmap, TVellixStream& stream, const TGDIPlusSettings&) {
  if (bitmap.Empty()) return false;
  std::string bytes;
  try {
    bytes = platform::EncodeTiff(bitmap.ConvertTo(platform::PixelFormat::Bgr24));
  } catch (const platform::ImageError&) {
    return false;
  }
  return !bytes.empty() && stream.WriteBytes(bytes);
}
