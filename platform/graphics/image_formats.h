#pragma once
// Picture formats added to the image loader at program start by the libraries that decode them (the
// PDF library's JPEG 2000 pictures): data that none of the built-in decoders knows is offered to each
// registered format in turn, found by its content like every other format.
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/bitmap.h"

namespace platform {

struct RegisteredImageFormat {
  std::vector<std::string> extensions;  // the file name extensions, without the dot
  std::string description;              // what a file chooser calls them; names the registration
  bool (*detect)(std::string_view bytes) = nullptr;
  Bitmap (*decode)(std::string_view bytes) = nullptr;  // raises ImageError
};

// Adds a format, or replaces the one of the same description. Any thread.
void RegisterImageFormat(const RegisteredImageFormat& format);
void UnregisterImageFormat(const std::string& description);
std::vector<RegisteredImageFormat> RegisteredImageFormats();

// The registered format that knows `bytes`, when one does.
bool FindRegisteredImageFormat(std::string_view bytes, RegisteredImageFormat& found);

}  // namespace platform
