#include <array>

#include "pdf/render/device/TPDFDevice.h"

TPDFBlendMode BlendModeFromName(std::string_view name) {
  static constexpr std::array<std::string_view, 16> kNames = {
      "Normal",    "Multiply",  "Screen",     "Overlay",   "Darken", "Lighten",    "ColorDodge", "ColorBurn",
      "HardLight", "SoftLight", "Difference", "Exclusion", "Hue",    "Saturation", "Color",      "Luminosity"};
  if (!name.empty() && name.front() == '/') name.remove_prefix(1);
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<TPDFBlendMode>(i);
  return TPDFBlendMode::Normal;
}
