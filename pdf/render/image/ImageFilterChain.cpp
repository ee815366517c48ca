// The filter chain of an image stream: the general filters run here, the image codec named last is
// left to the decoder with its parameters.
#include <cmath>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/TPDFLZWDecompressor.h"
#include "pdf/core/objects/VellixASCII85.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/render/image/VellixImageDecoder.h"

namespace {

// Longer chains do not occur in real files.
constexpr size_t kMaxImageFilters = 32;

// Gives back the first object that is not a reference. Seven references in a row still resolve; an
// eighth uses up the loop and the result is null, which is how a cycle ends.
TPDFObject* Resolved(TPDFObject* object, const TPDFFindObjectEvent& resolve) {
  // A reference to a reference is followed a few steps, never round a loop.
  for (int i = 0; i < 8; ++i) {
    auto* ref = PDFCast<TPDFIndRef>(object);
    if (!ref) return object;
    object = resolve ? resolve(ref) : ref->GetTarget();
  }
  return nullptr;
}

// Each entry falls back on its own, so a dictionary holding only Predictor 12 gives 12, 1, 8 and
// 1.
TPDFFlateParms PredictorParms(const TPDFDictionary* parms, const TPDFFindObjectEvent& resolve) {
  TPDFFlateParms p;
  p.Predictor = ImageParmInt(parms, "Predictor", 1, resolve);
  p.Colors = ImageParmInt(parms, "Colors", 1, resolve);
  p.BitsPerComponent = ImageParmInt(parms, "BitsPerComponent", 8, resolve);
  p.Columns = ImageParmInt(parms, "Columns", 1, resolve);
  return p;
}

}  // namespace

// Anything but a whole number in range counts as absent: 8.0 is read as 8, while 8.5 gives the
// default.
int32_t ImageParmInt(const TPDFDictionary* parms, const char* key, int32_t defaultValue,
                     const TPDFFindObjectEvent& resolve) {
  if (!parms) return defaultValue;
  auto* number = PDFCast<TPDFNumeric>(Resolved(parms->GetValue(key), resolve));
  if (!number) return defaultValue;
  const double v = number->GetValue();
  // These tests must come before the cast, because converting a NaN or an out-of-range double to
  // int32_t is undefined.
  if (!std::isfinite(v) || v != std::floor(v) || std::fabs(v) > 2147483647.0) return defaultValue;
  return static_cast<int32_t>(v);
}

bool ImageParmBool(const TPDFDictionary* parms, const char* key, const TPDFFindObjectEvent& resolve) {
  if (!parms) return false;
  auto* value = PDFCast<TPDFBoolean>(Resolved(parms->GetValue(key), resolve));
  return value && value->GetValue();
}

// The data passes through the named filters in array order, each output becoming the next input.
// An image codec is only recorded in finalStep with its parameters, and the data stays encoded for
// it. On failure error is set and data is empty, though finalStep may already be filled.
TImageFilterResult RunImageFilterChain(TPDFObject* filter, TPDFObject* decodeParms, std::string data,
                                       const TPDFFindObjectEvent& resolve, size_t limit) {
  TImageFilterResult result;
  std::vector<std::string> names;
  std::vector<TPDFObject*> parms;
  filter = Resolved(filter, resolve);
  decodeParms = Resolved(decodeParms, resolve);
  if (auto* name = PDFCast<TPDFName>(filter)) {
    names.push_back(name->GetValue());
  } else if (auto* array = PDFCast<TPDFArray>(filter)) {
    if (static_cast<size_t>(array->GetCount()) > kMaxImageFilters) {
      result.error = "too many filters";
      return result;
    }
    for (int32_t i = 0; i < array->GetCount(); ++i) {
      // An item that is not a name still takes a slot, so that index i means the same filter in
      // names and in parms.
      auto* item = PDFCast<TPDFName>(Resolved(array->GetItem(i), resolve));
      names.push_back(item ? item->GetValue() : std::string());
    }
  }
  // A single dictionary belongs to the first filter; a short array is padded with nulls.
  parms.assign(names.size(), nullptr);
  if (auto* array = PDFCast<TPDFArray>(decodeParms)) {
    for (size_t i = 0; i < names.size() && i < static_cast<size_t>(array->GetCount()); ++i)
      parms[i] = Resolved(array->GetItem(static_cast<int32_t>(i)), resolve);
  } else if (decodeParms && !names.empty()) {
    parms[0] = decodeParms;
  }

  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& f = names[i];
    auto* p = PDFCast<TPDFDictionary>(parms[i]);
    std::string next;
    bool applied = true;
    if (f == "LZWDecode" || f == "LZW") {
      TPDFLZWDecompressor lzw;
      lzw.BitOrder = 1;
      lzw.InitialCodeWidth = 9;
      lzw.EarlyChange = ImageParmInt(p, "EarlyChange", 1, resolve) == 1;
      TPDFLZWParms lp;
      // The default of 0 tells a missing Predictor from a given one: without it lp keeps its own
      // initial values.
      if (ImageParmInt(p, "Predictor", 0, resolve) >= 1) lp = PredictorParms(p, resolve);
      next = lzw.Decode(data, lp, limit);  // with its predictor undone
    } else if (f == "RunLengthDecode" || f == "RL") {
      next = RunLengthDecodeStr(data, limit);
    } else if (f == "FlateDecode" || f == "Fl") {
      next = p ? FlateDecompressPredictor(data, PredictorParms(p, resolve), limit) : FlateDecompressStr(data, limit);
    } else if (f == "ASCIIHexDecode" || f == "AHx") {
      next = ASCIIHexDecodeStr(data);
    } else if (f == "ASCII85Decode" || f == "A85") {
      next = ASCII85DecodeStr(data);
    } else if (f == "DCTDecode" || f == "DCT" || f == "CCITTFaxDecode" || f == "CCF" || f == "JPXDecode") {
      // Short names are turned into the full ones, so the decoder has one spelling to compare
      // with.
      result.finalStep = f == "DCT" ? "DCTDecode" : f == "CCF" ? "CCITTFaxDecode" : f;
      result.finalParms = p;
      applied = false;
    } else if (f == "JBIG2Decode") {
      result.finalStep = f;
      result.finalParms = p;
      // The reference itself is kept here, not the object it leads to.
      result.globals = p ? PDFCast<TPDFIndRef>(p->GetValue("JBIG2Globals")) : nullptr;
      applied = false;
    } else {
      applied = false;  // Crypt and unknown names leave the data as it is
    }
    if (!applied) continue;
    // An empty output is a failure only if there was input; empty data may pass through the whole
    // chain.
    if (next.empty() && !data.empty()) {
      result.error = "filter " + f + " failed";
      result.data.clear();
      return result;
    }
    // The ASCII filters above are called without the limit, so their output is measured here.
    if (next.size() > limit) {
      result.error = "filter " + f + " gives more data than the image can hold";
      result.data.clear();
      return result;
    }
    data = std::move(next);
  }
  result.data = std::move(data);
  return result;
}
