// Separation and DeviceN colour spaces: a tint transform into an alternate space, with every result
// cached by its tint.
#include <algorithm>
#include <cmath>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/color/VellixColorManagement.h"

namespace {

constexpr const char* kDefaultText = "0.5 setgray";

double Clip01(double v) { return v <= 0 ? 0 : v >= 1 ? 1 : v; }

TColor Byte(double v) { return static_cast<TColor>(std::nearbyint(Clip01(v) * 255)); }

// A colorant name inside a PostScript string: the characters that would end the string or start an
// escape are escaped, so a name from a file cannot add commands to the EPS output.
std::string PostScriptString(const std::string& text) {
  std::string out = "(";
  for (char c : text) {
    if (c == '(' || c == ')' || c == '\\') out += '\\';
    out += c;
  }
  return out + ")";
}

std::string NameOf(TPDFObject* object) {
  TPDFName* name = PDFCast<TPDFName>(object);
  return name ? name->GetValue() : std::string();
}

void ClipAll(TPDFDoubleArray& values) {
  for (double& v : values) v = Clip01(v);
}

}  // namespace

TPDFObject* TPDFTintSpace::Find(TPDFObject* object) const {
  if (OnFindObject) return OnFindObject(object);
  for (int i = 0; i < 8; ++i) {
    TPDFIndRef* ref = PDFCast<TPDFIndRef>(object);
    if (!ref) return object;
    object = ref->GetTarget();
  }
  return nullptr;
}

void TPDFTintSpace::LoadAlternateAndTransform(TPDFArray* colorSpace) {
  if (colorSpace->GetCount() > 2) {
    TPDFObject* alternate = Find(colorSpace->GetItem(2));
    if (PDFCast<TPDFName>(alternate)) {
      AlternateName = NameOf(alternate);
    } else if (TPDFArray* array = PDFCast<TPDFArray>(alternate); array && array->GetCount() > 0) {
      AlternateName = NameOf(Find(array->GetItem(0)));
      if (AlternateName == "ICCBased" && array->GetCount() > 1) {
        if (TPDFStream* profile = PDFCast<TPDFStream>(Find(array->GetItem(1)))) {
          TPDFDictionary* dictionary = profile->GetDictionary();
          const std::string named = NameOf(Find(dictionary->GetValue("Alternate")));
          if (!named.empty()) {
            AlternateName = named;
          } else {
            TPDFNumeric* n = PDFCast<TPDFNumeric>(Find(dictionary->GetValue("N")));
            const int32_t count = n ? n->GetInteger() : 0;
            if (count == 1) AlternateName = "DeviceGray";
            if (count == 3) AlternateName = "DeviceRGB";
            if (count == 4) AlternateName = "DeviceCMYK";
          }
        }
      }
    }
  }
  if (colorSpace->GetCount() > 3) TintTransform = CreatePDFFunction(Find(colorSpace->GetItem(3)));
}

bool TPDFTintSpace::ThreeOutputColor(const TPDFDoubleArray& out, TColor& color, std::string& text) {
  double rgb[3] = {out[0], out[1], out[2]};
  if (AlternateName == "DeviceRGB" || AlternateName == "CalRGB" || AlternateName == "ICCBased") {
    for (double& v : rgb) v = Clip01(v);
    color = Byte(rgb[2]) * 65536 + Byte(rgb[1]) * 256 + Byte(rgb[0]);
  } else if (AlternateName == "Lab") {
    const double lab[3] = {out[0], out[1], out[2]};
    manager_->LabToRGB(lab, rgb);
    color = manager_->RGBToColor(rgb);
  } else {
    return false;
  }
  text = FormatColorNumber(rgb[0]) + FormatColorNumber(rgb[1]) + FormatColorNumber(rgb[2]) + "setrgbcolor";
  return true;
}

// ---- Separation ----

void TPDFSeparationColorSpace::LoadFromArray(TPDFArray* colorSpace, const std::string& resourceName) {
  ResourceName = resourceName;
  if (!colorSpace) return;
  if (colorSpace->GetCount() > 1) ColorantName = NameOf(Find(colorSpace->GetItem(1)));
  LoadAlternateAndTransform(colorSpace);
}

void TPDFSeparationColorSpace::SelectTint(double tint) {
  if (auto hit = cache_.find(tint); hit != cache_.end()) {
    CurrentColor = hit->second.color;
    CurrentText = hit->second.text;
    return;
  }
  TColor color = 0;
  std::string text = kDefaultText;
  if (TintTransform && TintTransform->InputCount() == 1) {
    TPDFDoubleArray in{tint}, out;
    TintTransform->Evaluate(in, out);
    ++Evaluations;
    if (out.size() == 4 && AlternateName == "DeviceCMYK") {
      ClipAll(out);
      double rgb[3];
      manager_->CMYKToRGB(out.data(), rgb);
      color = manager_->RGBToColor(rgb);
      TPDFDoubleArray fullIn{1.0}, full;
      TintTransform->Evaluate(fullIn, full);
      ClipAll(full);
      text.clear();
      for (double v : full) text += FormatColorNumber(v);
      text += PostScriptString(ColorantName) + " findcmykcustomcolor " + FormatColorNumber(tint) + "setcustomcolor";
    } else if (out.size() == 3) {
      if (!ThreeOutputColor(out, color, text)) color = 0, text = kDefaultText;
    } else if (out.size() == 1 && AlternateName == "DeviceGray") {
      const double g = Clip01(out[0]);
      const TColor grey = Byte(g);
      color = grey * 65536 + grey * 256 + grey;
      text = FormatColorNumber(g) + FormatColorNumber(g) + FormatColorNumber(g) + "setrgbcolor";
    }
  }
  CurrentColor = color;
  CurrentText = text;
  if (cache_.size() >= kMaxSeparationCache) cache_.clear();
  cache_.emplace(tint, Result{color, text});
}

// ---- DeviceN ----

void TPDFDeviceNColorSpace::LoadFromArray(TPDFArray* colorSpace, const std::string& resourceName) {
  ResourceName = resourceName;
  if (!colorSpace) return;
  if (colorSpace->GetCount() > 1) {
    if (TPDFArray* names = PDFCast<TPDFArray>(Find(colorSpace->GetItem(1)))) {
      ColorantCount = names->GetCount();
      ColorantNames = "[";
      for (int32_t i = 0; i < names->GetCount(); ++i) {
        TPDFName* name = PDFCast<TPDFName>(Find(names->GetItem(i)));
        if (!name) continue;
        ColorantNames += name->GetValue();
        if (i != names->GetCount() - 1) ColorantNames += ",";
      }
      ColorantNames += "]";
    }
  }
  LoadAlternateAndTransform(colorSpace);
}

void TPDFDeviceNColorSpace::SelectTints(const TPDFDoubleArray& tints) {
  std::string key;
  for (double t : tints) key += FormatColorNumber(t);
  if (auto hit = cache_.find(key); hit != cache_.end()) {
    CurrentColor = hit->second.color;
    CurrentText = hit->second.text;
    return;
  }
  TColor color = 0;
  std::string text = kDefaultText;
  if (TintTransform && static_cast<size_t>(TintTransform->InputCount()) == tints.size()) {
    TPDFDoubleArray in = tints, out;
    TintTransform->Evaluate(in, out);
    ++Evaluations;
    if (out.size() == 4 && AlternateName == "DeviceCMYK") {
      ClipAll(out);
      const double k = out[3];
      const double r = 1 - std::min(1.0, k + out[0] * (1 - k));
      const double g = 1 - std::min(1.0, k + out[1] * (1 - k));
      const double b = 1 - std::min(1.0, k + out[2] * (1 - k));
      color = Byte(b) * 65536 + Byte(g) * 256 + Byte(r);
      TPDFDoubleArray fullIn = tints, full;
      if (!fullIn.empty()) fullIn[0] = 1.0;
      TintTransform->Evaluate(fullIn, full);
      ClipAll(full);
      text.clear();
      for (double v : full) text += FormatColorNumber(v);
      text += PostScriptString(ColorantNames) + " findcmykcustomcolor ";
      for (double t : tints) text += FormatColorNumber(t);
      text += "setcustomcolor";
    } else if (out.size() == 3) {
      if (!ThreeOutputColor(out, color, text)) color = 0, text = kDefaultText;
    }
  }
  CurrentColor = color;
  CurrentText = text;
  if (cache_.size() > kMaxDeviceNCache) cache_.clear();
  cache_.emplace(std::move(key), Result{color, text});
}
