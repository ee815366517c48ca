// Colour spaces and colour operators of content streams.
#include <algorithm>
#include <cmath>
#include <memory>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/color/ColorSpaceObjects.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/TDocumentDrawCaches.h"
#include "pdf/render/interpreter/TIccColorSpace.h"
#include "pdf/render/interpreter/TIndexedColorSpace.h"
#include "pdf/render/interpreter/VellixRenderer.h"

namespace {

bool IsDeviceName(std::string_view name) { return name == "DeviceRGB" || name == "DeviceGray" || name == "DeviceCMYK"; }

// The number after a family prefix, or -1.
long SpaceIndex(const std::string& name, std::string_view family, size_t count) {
  if (name.size() <= family.size() || name.compare(0, family.size(), family) != 0) return -1;
  const long index = std::strtol(name.c_str() + family.size(), nullptr, 10);
  return index >= 0 && size_t(index) < count ? index : -1;
}

std::string_view ArrayFamily(TPDFArray* array) {
  TPDFName* first = array && array->GetCount() > 0 ? PDFCast<TPDFName>(array->GetItemResolved(0)) : nullptr;
  return first ? std::string_view(first->GetValue()) : std::string_view();
}

}  // namespace

std::string TContentRun::SelectColorSpace(std::string_view name) {
  std::string_view key = name;
  if (!key.empty() && key.front() == '/') key.remove_prefix(1);
  if (IsDeviceName(key) && name.front() == '/') return std::string(key);
  if (key == "Pattern" && name.front() == '/') return "Pattern";
  if (!resources_) return "DeviceRGB";
  TPDFDictionary* spaces = PDFCast<TPDFDictionary>(resources_->GetValue("ColorSpace", true));
  if (!spaces) return "DeviceRGB";
  // A space is built once per page: a content stream that selects it again and again must not make
  // a new table each time.
  TPDFObject* object = spaces->GetValue(key, true);
  auto& known = renderer_.resolvedSpaces;
  const auto found = known.find({object, std::string(name)});
  if (found != known.end()) return found->second;
  std::string result = ResolveSpace(object, name, 0);
  if (result.empty()) result = "DeviceRGB";
  known.emplace(std::make_pair(object, std::string(name)), result);
  return result;
}

// The space name of a colour-space object; empty when it is not one the renderer paints.
std::string TContentRun::ResolveSpace(TPDFObject* object, std::string_view resourceName, int depth) {
  if (depth > 2) return {};
  if (TPDFIndRef* ref = PDFCast<TPDFIndRef>(object)) object = ref->GetTarget();
  object = PlainColorSpace(object);
  if (TPDFName* n = PDFCast<TPDFName>(object)) {
    if (IsDeviceName(n->GetValue())) return n->GetValue();
    if (n->GetValue() == "CalRGB") return "DeviceRGB";
    if (n->GetValue() == "CalGray") return "DeviceGray";
    if (n->GetValue() == "Pattern") return "Pattern";
    return {};
  }
  TPDFArray* array = PDFCast<TPDFArray>(object);
  const std::string_view family = ArrayFamily(array);
  if (family == "ICCBased") {
    TPDFStream* stream = array->GetCount() > 1 ? PDFCast<TPDFStream>(array->GetItemResolved(1)) : nullptr;
    if (!stream || !stream->GetDictionary()) return {};
    TPDFDictionary* dict = stream->GetDictionary();
    const int n = dict->GetInteger("N", 0);
    std::string alternate = n == 1 ? "DeviceGray" : n == 3 ? "DeviceRGB" : n == 4 ? "DeviceCMYK" : "";
    if (TPDFName* name = PDFCast<TPDFName>(dict->GetValue("Alternate", true)); name && IsDeviceName(name->GetValue()))
      alternate = name->GetValue();
    const int components = alternate == "DeviceGray"   ? 1
                           : alternate == "DeviceRGB"  ? 3
                           : alternate == "DeviceCMYK" ? 4
                                                       : 0;
    if (components == 0 || components != n) return alternate;
    // The profile gives the colours; its alternate stands in where the profile cannot be used.
    // Every selection of the space reads the profile: its decoded bytes are kept for the document.
    const std::shared_ptr<const std::string> profile = renderer_.DocumentCaches().Decoded(*stream);
    auto& spaces = renderer_.iccSpaces;
    for (size_t i = 0; i < spaces.size(); ++i)
      if (spaces[i]->components == components && spaces[i]->profile == *profile) return "ICC" + std::to_string(i);
    if (spaces.size() >= TVellixRenderer::kMaxIccSpaces) return alternate;
    auto space = std::make_unique<TIccColorSpace>();
    space->transform = TPDFIccTransform::Shared(*profile, components);
    if (!space->transform) return alternate;
    space->profile = *profile;
    space->alternate = alternate;
    space->components = components;
    spaces.push_back(std::move(space));
    return "ICC" + std::to_string(spaces.size() - 1);
  }
  // The calibrated spaces have the device spaces' components; they are painted as those.
  if (family == "CalRGB") return "DeviceRGB";
  if (family == "CalGray") return "DeviceGray";
  if (family == "Pattern") return "Pattern";
  if (family == "Separation") {
    auto space = std::make_unique<TPDFSeparationColorSpace>(&renderer_.colorManager);
    space->LoadFromArray(array, std::string(resourceName));
    space->ResourceName = std::string(resourceName);
    renderer_.separationSpaces.push_back(std::move(space));
    return "Separation" + std::to_string(renderer_.separationSpaces.size() - 1);
  }
  if (family == "Lab") {
    auto space = std::make_unique<TPDFLabColorSpace>();
    space->LoadFromArray(array);
    renderer_.labSpaces.push_back(std::move(space));
    return "Lab" + std::to_string(renderer_.labSpaces.size() - 1);
  }
  if (family == "DeviceN") {
    auto space = std::make_unique<TPDFDeviceNColorSpace>(&renderer_.colorManager);
    space->LoadFromArray(array, std::string(resourceName));
    if (space->ColorantCount < 1 || space->ColorantCount > 32) return {};
    renderer_.deviceNSpaces.push_back(std::move(space));
    return "DeviceN" + std::to_string(renderer_.deviceNSpaces.size() - 1);
  }
  if (family == "Indexed" && array->GetCount() >= 4) {
    auto space = std::make_unique<TIndexedColorSpace>();
    space->baseName = ResolveSpace(array->GetItemResolved(1), resourceName, depth + 1);
    const long icc = SpaceIndex(space->baseName, "ICC", renderer_.iccSpaces.size());
    if (icc >= 0) space->baseName = renderer_.iccSpaces[size_t(icc)]->alternate;
    if (!IsDeviceName(space->baseName)) return {};
    space->components = space->baseName == "DeviceGray" ? 1 : space->baseName == "DeviceRGB" ? 3 : 4;
    TPDFNumeric* highest = PDFCast<TPDFNumeric>(array->GetItemResolved(2));
    space->highest = highest ? std::clamp(highest->GetInteger(), 0, 255) : 0;
    TPDFObject* lookup = array->GetItemResolved(3);
    if (TPDFString* s = PDFCast<TPDFString>(lookup)) space->table = s->GetValue();
    if (TPDFStream* s = PDFCast<TPDFStream>(lookup)) space->table = s->Decode();
    space->table.resize(size_t(space->highest + 1) * size_t(space->components), '\0');
    // Over a profile the table's entries are converted once, into an RGB table.
    if (icc >= 0 && renderer_.iccSpaces[size_t(icc)]->transform) {
      const size_t entries = size_t(space->highest + 1);
      std::string rgb(entries * 3, '\0');
      renderer_.iccSpaces[size_t(icc)]->transform->ToRgb(reinterpret_cast<const uint8_t*>(space->table.data()),
                                                         reinterpret_cast<uint8_t*>(rgb.data()), entries);
      space->table = std::move(rgb);
      space->baseName = "DeviceRGB";
      space->components = 3;
    }
    renderer_.indexedSpaces.push_back(std::move(space));
    return "Indexed" + std::to_string(renderer_.indexedSpaces.size() - 1);
  }
  return {};
}

void TContentRun::SetColor(bool fill) {
  const std::string& space = fill ? state_.FillColorSpace : state_.StrokeColorSpace;
  TColor& color = fill ? state_.FillColor : state_.StrokeColor;
  std::string& command = fill ? state_.FillPSColor : state_.StrokePSColor;
  TPDFColorManager& manager = renderer_.colorManager;

  auto setDevice = [&](const std::string& name, const double* v) {
    if (name == "DeviceGray") {
      const double byte = std::clamp(std::nearbyint(v[0] * 255), 0.0, 255.0);
      color = static_cast<TColor>(byte) * 65793u;
      command = FormatColorNumber(v[0]) + "setgray";
    } else if (name == "DeviceRGB") {
      color = manager.RGBToColor(v);
      command = FormatColorNumber(v[0]) + FormatColorNumber(v[1]) + FormatColorNumber(v[2]) + "setrgbcolor";
    } else {
      double rgb[3];
      manager.CMYKToRGB(v, rgb);
      color = manager.RGBToColor(rgb);
      command = FormatColorNumber(v[0]) + FormatColorNumber(v[1]) + FormatColorNumber(v[2]) + FormatColorNumber(v[3]) +
                "setcmykcolor";
    }
  };

  if (IsDeviceName(space)) {
    double v[4] = {0, 0, 0, 0};
    const int count = space == "DeviceGray" ? 1 : space == "DeviceRGB" ? 3 : 4;
    for (int i = count; i-- > 0;) v[i] = PopNumber();
    setDevice(space, v);
  } else if (long i = SpaceIndex(space, "Separation", renderer_.separationSpaces.size()); i >= 0) {
    auto& s = *renderer_.separationSpaces[size_t(i)];
    s.SelectTint(PopNumber());
    color = s.CurrentColor;
    command = s.CurrentText;
  } else if (long i = SpaceIndex(space, "DeviceN", renderer_.deviceNSpaces.size()); i >= 0) {
    auto& s = *renderer_.deviceNSpaces[size_t(i)];
    TPDFDoubleArray tints(size_t(s.ColorantCount));
    for (size_t k = tints.size(); k-- > 0;) tints[k] = PopNumber();
    s.SelectTints(tints);
    color = s.CurrentColor;
    command = s.CurrentText;
  } else if (long i = SpaceIndex(space, "Lab", renderer_.labSpaces.size()); i >= 0) {
    const double b = PopNumber(), a = PopNumber(), l = PopNumber();
    color = renderer_.labSpaces[size_t(i)]->ToColor(l, a, b, manager);
  } else if (long i = SpaceIndex(space, "ICC", renderer_.iccSpaces.size()); i >= 0) {
    const TIccColorSpace& s = *renderer_.iccSpaces[size_t(i)];
    double v[4] = {0, 0, 0, 0};
    for (int k = s.components; k-- > 0;) v[k] = PopNumber();
    setDevice(s.alternate, v);  // the EPS output's command
    if (s.transform) {
      uint8_t in[4] = {0, 0, 0, 0}, rgb[3];
      for (int k = 0; k < s.components; ++k)
        in[k] = static_cast<uint8_t>(std::clamp(std::nearbyint(v[k] * 255), 0.0, 255.0));
      s.transform->ToRgb(in, rgb, 1);
      color = TColor(rgb[0]) | (TColor(rgb[1]) << 8) | (TColor(rgb[2]) << 16);
    }
  } else if (long i = SpaceIndex(space, "Indexed", renderer_.indexedSpaces.size()); i >= 0) {
    const TIndexedColorSpace& s = *renderer_.indexedSpaces[size_t(i)];
    const double picked = std::clamp(std::nearbyint(PopNumber()), 0.0, double(s.highest));
    double v[4] = {0, 0, 0, 0};
    for (int k = 0; k < s.components; ++k)
      v[k] = static_cast<uint8_t>(s.table[size_t(picked) * size_t(s.components) + size_t(k)]) / 255.0;
    setDevice(s.baseName, v);
  } else if (space == "Pattern") {
    SelectPattern(fill);
  }
}
