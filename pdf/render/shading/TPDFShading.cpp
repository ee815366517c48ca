#include "pdf/render/shading/TPDFShading.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "pdf/core/objects/PDFObjects.h"

namespace {

// A colour has at most this many components (DeviceN's limit), so as many functions at most.
constexpr int32_t kMaxFunctions = 32;

TPDFObject* Resolved(TPDFObject* object) {
  if (TPDFIndRef* ref = PDFCast<TPDFIndRef>(object)) return ref->GetTarget();
  return object;
}

// Exactly `count` finite numbers of the array into `out`.
bool ReadNumbers(TPDFObject* object, int count, double* out) {
  TPDFArray* array = PDFCast<TPDFArray>(Resolved(object));
  return array && array->GetFiniteNumbers(count, out);
}

// Calculator program text the function may run in one evaluation (a stitching function runs one of
// its functions); `visits` bounds the functions looked at, as the function builder bounds those built.
size_t ProgramBytes(TPDFObject* function, int depth, int& visits) {
  function = Resolved(function);
  if (depth > kMaxStitchingDepth || !function || --visits < 0) return 0;
  if (TPDFStream* stream = PDFCast<TPDFStream>(function)) {
    TPDFDictionary* dict = stream->GetDictionary();
    return dict && dict->GetInteger("FunctionType", 0) == 4 ? stream->GetData().size() : 0;
  }
  TPDFDictionary* dict = PDFCast<TPDFDictionary>(function);
  TPDFArray* parts = dict && dict->GetInteger("FunctionType", 0) == 3
                         ? PDFCast<TPDFArray>(dict->GetValue("Functions", true))
                         : nullptr;
  size_t most = 0;
  for (int32_t i = 0; parts && i < parts->GetCount() && visits > 0; ++i)
    most = std::max(most, ProgramBytes(parts->GetItem(i), depth + 1, visits));
  return most;
}

}  // namespace

int TPDFShading::SampleBudget(int wanted) const {
  // About this much program text is read for one shading before its sampling gets coarser.
  constexpr size_t kProgramWork = size_t(1) << 24;
  const size_t affordable = kProgramWork / std::max<size_t>(CalculatorBytes, 1);
  return int(std::clamp<size_t>(affordable, 16, size_t(std::max(wanted, 16))));
}

bool TPDFShading::LoadFunctions(TPDFObject* entry) {
  entry = Resolved(entry);
  if (TPDFArray* array = PDFCast<TPDFArray>(entry)) {
    if (array->GetCount() < 1 || array->GetCount() > kMaxFunctions) return false;
    for (int32_t i = 0; i < array->GetCount(); ++i) {
      int visits = kMaxFunctionsBuilt;
      CalculatorBytes += ProgramBytes(array->GetItem(i), 0, visits);
      std::unique_ptr<TPDFFunction> f = CreatePDFFunction(array->GetItemResolved(i));
      if (!f) return false;
      Functions.push_back(std::move(f));
    }
    return int(Functions.size()) == colors.Components();
  }
  std::unique_ptr<TPDFFunction> f = CreatePDFFunction(entry);
  if (!f) return false;
  Functions.push_back(std::move(f));
  int visits = kMaxFunctionsBuilt;
  CalculatorBytes = ProgramBytes(entry, 0, visits);
  return true;
}

bool TPDFShading::Load(TPDFObject* shading) {
  shading = Resolved(shading);
  TPDFDictionary* dict = PDFCast<TPDFDictionary>(shading);
  if (TPDFStream* stream = PDFCast<TPDFStream>(shading)) dict = stream->GetDictionary();
  if (!dict) return Fail("no shading dictionary");
  TPDFNumeric* type = PDFCast<TPDFNumeric>(dict->GetValue("ShadingType", true));
  if (!type) return Fail("no ShadingType");
  Type = type->GetInteger();
  if (Type < 1 || Type > 7) return Fail("unknown ShadingType " + std::to_string(Type));
  if (!colors.Load(dict->GetValue("ColorSpace"))) return Fail("unusable ColorSpace");
  HasBBox = ReadNumbers(dict->GetValue("BBox"), 4, BBox);
  if (HasBBox) {
    if (BBox[0] > BBox[2]) std::swap(BBox[0], BBox[2]);
    if (BBox[1] > BBox[3]) std::swap(BBox[1], BBox[3]);
  }
  if (TPDFArray* background = PDFCast<TPDFArray>(dict->GetValue("Background", true));
      background && background->GetCount() == colors.Components()) {
    double values[kMaxFunctions] = {};
    for (int32_t i = 0; i < background->GetCount(); ++i)
      if (TPDFNumeric* n = PDFCast<TPDFNumeric>(background->GetItemResolved(i)); n && std::isfinite(n->GetValue()))
        values[i] = n->GetValue();
    try {
      Background = colors.ToArgb(values);
      HasBackground = true;
    } catch (const std::exception&) {
    }
  }
  if (Type >= 4) {
    // A mesh's vertices carry either colours or the input of its Function.
    if (dict->GetValue("Function") && !LoadFunctions(dict->GetValue("Function"))) return Fail("unusable Function");
    return true;
  }

  if (!LoadFunctions(dict->GetValue("Function"))) return Fail("missing or unusable Function");
  if (Type == 1) {
    if (TPDFObject* domain = dict->GetValue("Domain"); domain && !ReadNumbers(domain, 4, Domain))
      return Fail("unusable Domain");
    double m[6];
    if (ReadNumbers(dict->GetValue("Matrix"), 6, m)) Matrix = {m[0], m[1], m[2], m[3], m[4], m[5]};
    TPDFMatrix inverse;
    if (!InvertMatrix(Matrix, inverse)) return Fail("Matrix cannot be inverted");
    if (!(Domain[0] < Domain[1]) || !(Domain[2] < Domain[3])) return Fail("empty Domain");
    return true;
  }
  if (!ReadNumbers(dict->GetValue("Coords"), Type == 2 ? 4 : 6, Coords)) return Fail("unusable Coords");
  if (Type == 3 && (Coords[2] < 0 || Coords[5] < 0)) return Fail("negative radius");
  if (TPDFObject* domain = dict->GetValue("Domain"); domain && !ReadNumbers(domain, 2, Domain))
    return Fail("unusable Domain");
  if (TPDFArray* extend = PDFCast<TPDFArray>(dict->GetValue("Extend", true)); extend && extend->GetCount() == 2) {
    for (int i = 0; i < 2; ++i)
      if (TPDFBoolean* b = PDFCast<TPDFBoolean>(extend->GetItemResolved(i))) Extend[i] = b->GetValue();
  }
  return true;
}

bool TPDFShading::ColorAt(double t0, double t1, uint32_t& argb) {
  double components[kMaxFunctions] = {};
  const int n = colors.Components();
  TPDFDoubleArray inputs, outputs;
  try {
    if (Functions.size() == 1) {
      inputs = {t0, t1};
      Functions[0]->Evaluate(inputs, outputs);
      for (int k = 0; k < n && size_t(k) < outputs.size(); ++k) components[k] = outputs[size_t(k)];
    } else {
      for (size_t k = 0; k < Functions.size() && int(k) < n; ++k) {
        inputs = {t0, t1};
        Functions[k]->Evaluate(inputs, outputs);
        if (!outputs.empty()) components[k] = outputs[0];
      }
    }
    for (int k = 0; k < n; ++k)
      if (!std::isfinite(components[k])) components[k] = 0;
    argb = colors.ToArgb(components);
    return true;
  } catch (const std::exception&) {
    // A function without a result here (a division by zero, say) leaves this colour out.
    return false;
  }
}

uint32_t TPDFShading::RepresentativeColor() {
  uint32_t argb = 0xFF808080u;
  if (Type >= 4 || Functions.empty()) return HasBackground ? Background : argb;
  const double t0 = (Domain[0] + Domain[1]) / 2;
  const double t1 = Type == 1 ? (Domain[2] + Domain[3]) / 2 : 0;
  if (!ColorAt(t0, t1, argb)) argb = 0xFF808080u;
  return argb;
}
