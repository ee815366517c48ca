#include "pdf/render/shading/ShadingColorSpace.h"

#include <algorithm>
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/color/ColorSpaceObjects.h"

namespace {

// Indexed over ICCBased over a name is as deep as real files go.
constexpr int kMaxSpaceDepth = 3;
constexpr int kMaxDeviceNColorants = 32;

TPDFObject* Resolved(TPDFObject* object) {
  if (TPDFIndRef* ref = PDFCast<TPDFIndRef>(object)) return ref->GetTarget();
  return object;
}

uint8_t Byte(double v) { return static_cast<uint8_t>(std::clamp(std::nearbyint(v * 255), 0.0, 255.0)); }

}  // namespace

uint32_t OpaqueArgb(TColor color) {
  return 0xFF000000u | (uint32_t(ColorRed(color)) << 16) | (uint32_t(ColorGreen(color)) << 8) | ColorBlue(color);
}

TShadingColorSpace::~TShadingColorSpace() = default;

bool TShadingColorSpace::Load(TPDFObject* space) { return Load(space, 0); }

bool TShadingColorSpace::LoadDevice(const std::string& name) {
  if (name == "DeviceGray" || name == "G" || name == "CalGray") {
    family_ = Family::Gray;
    components_ = 1;
  } else if (name == "DeviceRGB" || name == "RGB" || name == "CalRGB") {
    family_ = Family::RGB;
    components_ = 3;
  } else if (name == "DeviceCMYK" || name == "CMYK") {
    family_ = Family::CMYK;
    components_ = 4;
  } else {
    return false;
  }
  return true;
}

bool TShadingColorSpace::Load(TPDFObject* space, int depth) {
  if (depth > kMaxSpaceDepth) return false;
  space = PlainColorSpace(Resolved(space));
  if (TPDFName* name = PDFCast<TPDFName>(space)) return LoadDevice(name->GetValue());
  TPDFArray* array = PDFCast<TPDFArray>(space);
  if (!array || array->GetCount() < 1) return false;
  TPDFName* first = PDFCast<TPDFName>(array->GetItemResolved(0));
  if (!first) return false;
  const std::string& family = first->GetValue();
  if (family == "CalRGB" || family == "CalGray") return LoadDevice(family);
  if (family == "ICCBased") {
    TPDFStream* profile = array->GetCount() > 1 ? PDFCast<TPDFStream>(array->GetItemResolved(1)) : nullptr;
    if (!profile || !profile->GetDictionary()) return false;
    TPDFDictionary* dict = profile->GetDictionary();
    const int n = dict->GetInteger("N", 0);
    bool loaded = false;
    if (TPDFObject* alternate = dict->GetValue("Alternate", true); alternate && Load(alternate, depth + 1))
      loaded = true;
    else if (n == 1 || n == 3 || n == 4)
      loaded = LoadDevice(n == 1 ? "DeviceGray" : n == 3 ? "DeviceRGB" : "DeviceCMYK");
    // The profile gives the colours; the alternate stands in only when it cannot be used.
    if (loaded && components_ == n && (family_ == Family::Gray || family_ == Family::RGB || family_ == Family::CMYK))
      icc_ = TPDFIccTransform::Shared(profile->Decode(), n);
    return loaded;
  }
  if (family == "Separation") {
    separation_ = std::make_unique<TPDFSeparationColorSpace>(&manager_);
    separation_->LoadFromArray(array, std::string());
    family_ = Family::Separation;
    components_ = 1;
    return true;
  }
  if (family == "DeviceN") {
    deviceN_ = std::make_unique<TPDFDeviceNColorSpace>(&manager_);
    deviceN_->LoadFromArray(array, std::string());
    if (deviceN_->ColorantCount < 1 || deviceN_->ColorantCount > kMaxDeviceNColorants) return false;
    family_ = Family::DeviceN;
    components_ = deviceN_->ColorantCount;
    return true;
  }
  if (family == "Lab") {
    lab_ = std::make_unique<TPDFLabColorSpace>();
    if (!lab_->LoadFromArray(array)) return false;
    family_ = Family::Lab;
    components_ = 3;
    return true;
  }
  if (family == "Indexed" && array->GetCount() >= 4) {
    base_ = std::make_unique<TShadingColorSpace>(manager_);
    if (!base_->Load(array->GetItem(1), depth + 1) || base_->family_ == Family::Indexed || base_->components_ > 4)
      return false;
    TPDFNumeric* highest = PDFCast<TPDFNumeric>(array->GetItemResolved(2));
    highest_ = highest ? std::clamp(highest->GetInteger(), 0, 255) : 0;
    TPDFObject* lookup = array->GetItemResolved(3);
    if (TPDFString* s = PDFCast<TPDFString>(lookup)) table_ = s->GetValue();
    if (TPDFStream* s = PDFCast<TPDFStream>(lookup)) table_ = s->Decode();
    table_.resize(size_t(highest_ + 1) * size_t(base_->components_), '\0');
    family_ = Family::Indexed;
    components_ = 1;
    return true;
  }
  return false;
}

uint32_t TShadingColorSpace::ToArgb(const double* v) {
  if (icc_) {
    uint8_t in[4] = {0, 0, 0, 0}, rgb[3];
    for (int k = 0; k < components_ && k < 4; ++k) in[k] = Byte(std::isfinite(v[k]) ? v[k] : 0);
    icc_->ToRgb(in, rgb, 1);
    return 0xFF000000u | (uint32_t(rgb[0]) << 16) | (uint32_t(rgb[1]) << 8) | rgb[2];
  }
  switch (family_) {
    case Family::Gray: {
      const uint32_t g = Byte(v[0]);
      return 0xFF000000u | (g << 16) | (g << 8) | g;
    }
    case Family::RGB:
      return OpaqueArgb(manager_.RGBToColor(v));
    case Family::CMYK: {
      double rgb[3];
      manager_.CMYKToRGB(v, rgb);
      return OpaqueArgb(manager_.RGBToColor(rgb));
    }
    case Family::Separation:
      separation_->SelectTint(v[0]);
      return OpaqueArgb(separation_->CurrentColor);
    case Family::DeviceN: {
      const TPDFDoubleArray tints(v, v + components_);
      deviceN_->SelectTints(tints);
      return OpaqueArgb(deviceN_->CurrentColor);
    }
    case Family::Lab:
      return OpaqueArgb(lab_->ToColor(v[0], v[1], v[2], manager_));
    case Family::Indexed: {
      const double index = std::isfinite(v[0]) ? std::clamp(std::nearbyint(v[0]), 0.0, double(highest_)) : 0;
      double base[4] = {0, 0, 0, 0};
      const size_t n = size_t(base_->components_);
      for (size_t k = 0; k < n && k < 4; ++k) base[k] = static_cast<uint8_t>(table_[size_t(index) * n + k]) / 255.0;
      return base_->ToArgb(base);
    }
    case Family::None:
      break;
  }
  return 0xFF000000u;
}
