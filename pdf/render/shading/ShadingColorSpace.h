#pragma once
// The colour space of a shading or pattern: turns a colour of its components into an RGB colour.
// Device, calibrated and ICCBased spaces (through their profile, or by their alternate or component
// count when the profile cannot be used), Separation, DeviceN, Lab and Indexed (over any of the others)
// are understood; Pattern is not.
#include <cstdint>
#include <memory>
#include <string>

#include "pdf/codecs/icc/TPDFIccTransform.h"
#include "pdf/render/color/VellixColorManagement.h"

class TPDFObject;

class TShadingColorSpace {
 public:
  explicit TShadingColorSpace(TPDFColorManager& manager) : manager_(manager) {}
  ~TShadingColorSpace();
  TShadingColorSpace(const TShadingColorSpace&) = delete;
  TShadingColorSpace& operator=(const TShadingColorSpace&) = delete;

  // A colour-space name or array (references resolved); false when it is none the renderer paints.
  bool Load(TPDFObject* space);
  int Components() const { return components_; }
  // Opaque 0xFFRRGGBB of the components (Components() values; values beyond 0 ... 1 are clipped by
  // the conversions). Raises EPDFFunctionError when a tint transform fails.
  uint32_t ToArgb(const double* values);

 private:
  bool Load(TPDFObject* space, int depth);
  bool LoadDevice(const std::string& name);

  enum class Family { None, Gray, RGB, CMYK, Separation, DeviceN, Lab, Indexed };
  TPDFColorManager& manager_;
  Family family_ = Family::None;
  int components_ = 0;
  std::unique_ptr<TPDFSeparationColorSpace> separation_;
  std::unique_ptr<TPDFDeviceNColorSpace> deviceN_;
  std::unique_ptr<TPDFLabColorSpace> lab_;
  // ICCBased with a usable profile: converts the device family's components.
  // Kept per thread across shadings and pages (TPDFIccTransform::Shared).
  std::shared_ptr<const TPDFIccTransform> icc_;
  // Indexed: the base space and its table, (highest + 1) × base components bytes.
  std::unique_ptr<TShadingColorSpace> base_;
  std::string table_;
  int highest_ = 0;
};

// 0xFFRRGGBB of a TColor.
uint32_t OpaqueArgb(TColor color);
