#include "pdf/render/color/VellixFunctions.h"

#include <cmath>
#include <limits>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"

namespace {

// Hostile files: stitching functions nest, hold the same function many times, and reference chains
// may loop back on themselves.
constexpr size_t kMaxSubFunctions = 256;
// More inputs or outputs than any colour space has colorants.
constexpr int kMaxChannels = 32;
// Inputs of a sampled function blended between samples; the cell has 2^k corners.
constexpr size_t kMaxBlendedInputs = 12;

TPDFObject* Resolved(TPDFObject* object) {
  // A reference to a reference is followed a few steps, never round a loop.
  for (int i = 0; i < 8; ++i) {
    TPDFIndRef* ref = PDFCast<TPDFIndRef>(object);
    if (!ref) return object;
    object = ref->GetTarget();
  }
  return nullptr;
}

double At(const TPDFDoubleArray& values, size_t index, double fallback) {
  return index < values.size() ? values[index] : fallback;
}

// An interval of no width (a Domain or a stitching sub-domain that is one point) maps onto the low
// end of the range, as other readers map it.
double InterpolateOrLow(double x, double xmin, double xmax, double ymin, double ymax) {
  return xmax == xmin ? ymin : PDFInterpolate(x, xmin, xmax, ymin, ymax);
}

// Inputs outside the Domain are clipped to it; outputs outside the Range (when given) too.
double InputInDomain(const TPDFDoubleArray& domain, size_t i, double x) {
  return 2 * i + 1 < domain.size() ? PDFClip(x, domain[2 * i], domain[2 * i + 1]) : x;
}

void ClipToRange(const TPDFDoubleArray& range, TPDFDoubleArray& outputs) {
  for (size_t i = 0; i < outputs.size() && 2 * i + 1 < range.size(); ++i)
    outputs[i] = PDFClip(outputs[i], range[2 * i], range[2 * i + 1]);
}

std::unique_ptr<TPDFFunction> CreateAtDepth(TPDFObject* object, int depth, int& budget) {
  if (budget <= 0) return nullptr;
  --budget;
  TPDFDictionary* dictionary = PDFCast<TPDFDictionary>(object);
  if (TPDFStream* stream = PDFCast<TPDFStream>(object)) dictionary = stream->GetDictionary();
  if (!dictionary) return nullptr;
  TPDFNumeric* type = PDFCast<TPDFNumeric>(dictionary->GetValue("FunctionType", true));
  if (!type) return nullptr;
  std::unique_ptr<TPDFFunction> function;
  switch (type->GetInteger()) {
    case 0: {
      auto sampled = std::make_unique<TPDFType0Function>(object);
      if (sampled->IsUsable()) function = std::move(sampled);
      break;
    }
    case 2:
      function = std::make_unique<TPDFType2Function>(object);
      break;
    case 3: {
      if (depth >= kMaxStitchingDepth) return nullptr;
      auto stitching = std::make_unique<TPDFType3Function>(object, depth, budget);
      if (stitching->IsUsable()) function = std::move(stitching);
      break;
    }
    case 4: {
      auto calculator = std::make_unique<TPDFType4Function>(object);
      if (calculator->IsUsable()) function = std::move(calculator);
      break;
    }
    default:
      return nullptr;
  }
  if (function && (function->InputCount() > kMaxChannels || function->OutputCount() > kMaxChannels)) return nullptr;
  return function;
}

}  // namespace

double PDFInterpolate(double x, double xmin, double xmax, double ymin, double ymax) {
  if (xmax == xmin) throw EPDFFunctionError("Floating point division by zero");
  return ymin + (x - xmin) * (ymax - ymin) / (xmax - xmin);
}

double PDFClip(double x, double a, double b) {
  double result = x <= a ? a : x;
  if (result >= b) result = b;
  return result;
}

double PDFPower(double x, double e) {
  double result;
  if (e == std::trunc(e)) {
    if (x == 0 && e < 0) throw EPDFFunctionError("Floating point division by zero");
    result = std::pow(x, e);
  } else {
    if (x == 0) return 0;
    if (x < 0) throw EPDFFunctionError("Invalid floating point operation");
    result = std::exp(e * std::log(x));
  }
  if (!std::isfinite(result)) throw EPDFFunctionError("Floating point overflow");
  return result;
}

std::unique_ptr<TPDFFunction> CreatePDFFunction(TPDFObject* object) {
  int budget = kMaxFunctionsBuilt;
  return CreateAtDepth(object, 0, budget);
}

// ---- base ----

TPDFFunction::TPDFFunction(TPDFObject* object) {
  if (TPDFStream* stream = PDFCast<TPDFStream>(object)) {
    dictionary_ = stream->GetDictionary();
    if (!stream->Decode(data_)) data_.clear();
  } else {
    dictionary_ = PDFCast<TPDFDictionary>(object);
  }
  Domain = ReadNumbers("Domain");
  Range = ReadNumbers("Range");
}

TPDFObject* TPDFFunction::ReadValue(std::string_view key) const {
  return dictionary_ ? Resolved(dictionary_->GetValue(key)) : nullptr;
}

TPDFDoubleArray TPDFFunction::ReadNumbers(std::string_view key) const {
  TPDFDoubleArray values;
  TPDFArray* array = PDFCast<TPDFArray>(ReadValue(key));
  if (!array) return values;
  values.reserve(static_cast<size_t>(array->GetCount()));
  for (int32_t i = 0; i < array->GetCount(); ++i) {
    TPDFNumeric* number = PDFCast<TPDFNumeric>(Resolved(array->GetItem(i)));
    values.push_back(number ? number->GetValue() : 0.0);
  }
  return values;
}

double TPDFFunction::ReadNumber(std::string_view key, double defaultValue) const {
  TPDFNumeric* number = PDFCast<TPDFNumeric>(ReadValue(key));
  return number ? number->GetValue() : defaultValue;
}

int32_t TPDFFunction::ReadInteger(std::string_view key, int32_t defaultValue) const {
  TPDFNumeric* number = PDFCast<TPDFNumeric>(ReadValue(key));
  return number ? number->GetInteger() : defaultValue;
}

// ---- type 0: sampled ----

TPDFType0Function::TPDFType0Function(TPDFObject* object) : TPDFFunction(object) {
  Size = ReadNumbers("Size");
  BitsPerSample = ReadInteger("BitsPerSample", 0);
  Encode = ReadNumbers("Encode");
  if (Encode.empty())
    for (double size : Size) Encode.insert(Encode.end(), {0.0, size - 1});
  Decode = ReadNumbers("Decode");
  if (Decode.empty()) Decode = Range;
}

bool TPDFType0Function::IsUsable() const {
  if (Size.size() < static_cast<size_t>(InputCount())) return false;
  for (int i = 0; i < InputCount(); ++i)
    if (!(std::nearbyint(Size[static_cast<size_t>(i)]) >= 1)) return false;
  return true;
}

double TPDFType0Function::Sample(double index, int output) const {
  const int n = OutputCount();
  const double dataBits = static_cast<double>(data_.size()) * 8;
  double position = (index * n + output) * BitsPerSample;
  uint64_t sample = 0;
  for (int b = 0; b < BitsPerSample; ++b, position += 1) {
    uint64_t bit = 0;
    if (position < dataBits) {
      const uint64_t p = static_cast<uint64_t>(position);
      bit = (static_cast<uint8_t>(data_[p >> 3]) >> (7 - (p & 7))) & 1u;
    }
    sample = (sample << 1) | bit;
  }
  return static_cast<double>(sample);
}

void TPDFType0Function::Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  const int m = InputCount();
  const int n = OutputCount();
  if (inputs.size() < static_cast<size_t>(m)) inputs.resize(static_cast<size_t>(m), 0.0);
  if (BitsPerSample < 0 || BitsPerSample > 32) throw EPDFFunctionError("Invalid floating point operation");

  // The samples are a grid; a point between grid points takes the multilinear blend of the corners of
  // its cell (Order 3 asks for a cubic spline; like other readers this draws it linearly). Indexes
  // are kept in doubles, exact far beyond any data a file can hold, so a hostile Size cannot overflow.
  double base = 0;
  double stride = 1;
  struct Axis {
    double step;
    double fraction;
  };
  std::vector<Axis> blended;
  for (int i = 0; i < m; ++i) {
    const size_t k = static_cast<size_t>(i);
    const double x = PDFClip(inputs[k], Domain[2 * k], Domain[2 * k + 1]);
    inputs[k] = x;
    const double size = std::nearbyint(Size[k]);
    const double low = At(Encode, 2 * k, 0.0), high = At(Encode, 2 * k + 1, size - 1);
    double e = InterpolateOrLow(x, Domain[2 * k], Domain[2 * k + 1], low, high);
    e = PDFClip(e, 0, size - 1);
    double cell = std::floor(e);
    double fraction = e - cell;
    if (cell >= size - 1) {
      cell = size - 1;
      fraction = 0;
    }
    // Past a dozen blended inputs the corners would number thousands: the nearer sample serves.
    if (fraction > 0 && blended.size() >= kMaxBlendedInputs) {
      if (fraction >= 0.5) cell += 1;
      fraction = 0;
    }
    base += cell * stride;
    if (fraction > 0) blended.push_back({stride, fraction});
    stride *= size;
  }

  const double maxSample = std::ldexp(1.0, BitsPerSample) - 1;
  outputs.assign(static_cast<size_t>(n), 0.0);
  const size_t corners = size_t{1} << blended.size();
  for (int j = 0; j < n; ++j) {
    const size_t k = static_cast<size_t>(j);
    double sample = 0;
    for (size_t corner = 0; corner < corners; ++corner) {
      double weight = 1;
      double index = base;
      for (size_t a = 0; a < blended.size(); ++a) {
        if (corner & (size_t{1} << a)) {
          weight *= blended[a].fraction;
          index += blended[a].step;
        } else {
          weight *= 1 - blended[a].fraction;
        }
      }
      if (weight != 0) sample += weight * Sample(index, j);
    }
    const double value = PDFInterpolate(sample, 0, maxSample, At(Decode, 2 * k, At(Range, 2 * k, 0)),
                                        At(Decode, 2 * k + 1, At(Range, 2 * k + 1, 1)));
    outputs[k] = PDFClip(value, Range[2 * k], Range[2 * k + 1]);
  }
}

// ---- type 2: exponential ----

TPDFType2Function::TPDFType2Function(TPDFObject* object) : TPDFFunction(object) {
  C0 = ReadNumbers("C0");
  if (C0.empty()) C0 = {0.0};
  C1 = ReadNumbers("C1");
  if (C1.empty()) C1 = {1.0};
  N = ReadNumber("N", 1);
}

int TPDFType2Function::OutputCount() const {
  return Range.empty() ? static_cast<int>(C0.size()) : TPDFFunction::OutputCount();
}

void TPDFType2Function::Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  const double x = InputInDomain(Domain, 0, inputs.empty() ? 0.0 : inputs[0]);
  const double power = PDFPower(x, N);
  const size_t n = static_cast<size_t>(OutputCount());
  outputs.assign(n, 0.0);
  // C0 and C1 shorter than the output count stand for their defaults, 0 and 1.
  for (size_t i = 0; i < n; ++i) {
    const double c0 = At(C0, i, 0.0), c1 = At(C1, i, 1.0);
    outputs[i] = c0 + power * (c1 - c0);
  }
  ClipToRange(Range, outputs);
}

// ---- type 3: stitching ----

TPDFType3Function::TPDFType3Function(TPDFObject* object, int depth, int& budget) : TPDFFunction(object) {
  Bounds = ReadNumbers("Bounds");
  // The last sub-domain ends at the upper end of the Domain.
  Bounds.push_back(At(Domain, 1, 1.0));
  double previous = At(Domain, 0, 0.0);
  for (double bound : Bounds) {
    if (!(bound >= previous)) boundsInOrder_ = false;
    previous = bound;
  }
  Encode = ReadNumbers("Encode");
  if (Encode.empty()) Encode = {0.0, 1.0};
  TPDFArray* functions = PDFCast<TPDFArray>(ReadValue("Functions"));
  if (!functions || static_cast<size_t>(functions->GetCount()) > kMaxSubFunctions) return;
  for (int32_t i = 0; i < functions->GetCount(); ++i)
    Functions.push_back(CreateAtDepth(Resolved(functions->GetItem(i)), depth + 1, budget));
}

bool TPDFType3Function::IsUsable() const { return Domain.size() >= 2 && boundsInOrder_ && !Functions.empty(); }

int TPDFType3Function::OutputCount() const {
  if (!Range.empty()) return TPDFFunction::OutputCount();
  for (const auto& function : Functions)
    if (function) return function->OutputCount();
  return 0;
}

void TPDFType3Function::Evaluate(TPDFDoubleArray& inputs, TPDFDoubleArray& outputs) {
  if (inputs.empty()) inputs.push_back(0.0);
  const double x = PDFClip(inputs[0], Domain[0], Domain[1]);
  const size_t last = Bounds.size() - 1;
  size_t chosen = last;
  double low = Domain[0];
  for (size_t i = 0; i < Bounds.size(); ++i) {
    const double from = i == 0 ? Domain[0] : Bounds[i - 1];
    if (from <= x && (x < Bounds[i] || (i == last && x <= Bounds[i]))) {
      chosen = i;
      low = from;
      break;
    }
    if (i == last) low = from;
  }
  // A sub-domain without its own Encode pair maps onto 0 ... 1; one of no width (a last bound at the
  // Domain's end) onto the start of its Encode pair.
  inputs[0] = InterpolateOrLow(x, low, Bounds[chosen], At(Encode, 2 * chosen, 0.0), At(Encode, 2 * chosen + 1, 1.0));
  TPDFFunction* function = chosen < Functions.size() ? Functions[chosen].get() : nullptr;
  if (!function) {
    // A sub-function that is missing or could not be built gives zeros.
    outputs.assign(static_cast<size_t>(OutputCount()), 0.0);
    return;
  }
  function->Evaluate(inputs, outputs);
  ClipToRange(Range, outputs);
}
