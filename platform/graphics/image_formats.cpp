/*
 * Keeps one mutex-guarded list of image formats, unique by description, and finds the first whose
 * detector accepts the given bytes.
 */
#include "platform/graphics/image_formats.h"

#include <algorithm>
#include <mutex>

namespace platform {

namespace {
// Built on first call, so a registration made during static initialisation finds it ready.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}
std::vector<RegisteredImageFormat>& Formats() {
  static std::vector<RegisteredImageFormat> formats;
  return formats;
}
}  // namespace

void RegisterImageFormat(const RegisteredImageFormat& format) {
  std::lock_guard<std::mutex> guard(Lock());
  auto& formats = Formats();
  // A replaced format moves to the end, behind the others in detection order.
  std::erase_if(formats, [&](const RegisteredImageFormat& f) { return f.description == format.description; });
  formats.push_back(format);
}

void UnregisterImageFormat(const std::string& description) {
  std::lock_guard<std::mutex> guard(Lock());
  std::erase_if(Formats(), [&](const RegisteredImageFormat& f) { return f.description == description; });
}

std::vector<RegisteredImageFormat> RegisteredImageFormats() {
  std::lock_guard<std::mutex> guard(Lock());
  return Formats();
}

bool FindRegisteredImageFormat(std::string_view bytes, RegisteredImageFormat& found) {
  // Loops over a copy, so detectors run unlocked and may register formats themselves without
  // deadlock.
  for (const RegisteredImageFormat& format : RegisteredImageFormats()) {
    if (format.detect && format.decode && format.detect(bytes)) {
      found = format;
      return true;
    }
  }
  return false;
}

}  // namespace platform
