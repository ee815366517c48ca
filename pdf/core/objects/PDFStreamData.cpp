// The stream operations on data: the /Filter decoding chain and setting new data.
#include <vector>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/objects/TPDFLZWDecompressor.h"
#include "pdf/core/objects/VellixASCII85.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf/core/objects/VellixStructure.h"

namespace {

// Longer chains do not occur in real files; a file that lists more is not decoded.
constexpr size_t kMaxFilters = 32;

// A filter without a parameter dictionary has a null parms pointer, so the default covers both a
// missing dictionary and a missing key.
int32_t ParmValue(const TPDFDictionary* parms, std::string_view key, int32_t defaultValue) {
  return parms ? parms->GetInteger(key, defaultValue) : defaultValue;
}

}  // namespace

// Works on a copy, so the stored bytes stay as they are. On false, data is empty; with no filter
// named, the stored bytes come back unchanged and the result is true.
bool TPDFStream::Decode(std::string& data) const {
  data = data_;
  std::vector<std::string> filters;
  TPDFObject* filter = dictionary_->GetValue("Filter", true);
  if (auto* name = PDFCast<TPDFName>(filter)) {
    filters.push_back(name->GetValue());
  } else if (auto* array = PDFCast<TPDFArray>(filter)) {
    for (int32_t i = 0; i < array->GetCount(); ++i)
      if (auto* item = PDFCast<TPDFName>(array->GetItem(i))) filters.push_back(item->GetValue());
  }
  if (filters.empty()) return true;
  if (filters.size() > kMaxFilters) {
    data.clear();
    return false;
  }
  // One slot per filter name; a slot left null means that filter runs on default parameters.
  std::vector<const TPDFDictionary*> parms(filters.size(), nullptr);
  TPDFObject* parmsObject = dictionary_->GetValue("DecodeParms", true);
  if (!parmsObject) parmsObject = dictionary_->GetValue("DP", true);
  // A lone dictionary goes to the first filter. An array is matched to the filters by position,
  // and the shorter of the two lists ends the matching.
  if (auto* single = PDFCast<TPDFDictionary>(parmsObject)) {
    parms[0] = single;
  } else if (auto* list = PDFCast<TPDFArray>(parmsObject)) {
    for (size_t i = 0; i < filters.size() && i < static_cast<size_t>(list->GetCount()); ++i)
      parms[i] = PDFCast<TPDFDictionary>(list->GetItemResolved(static_cast<int32_t>(i)));
  }
  const size_t limit = Owner().GetDecodeLimit();
  bool ok = true;
  for (size_t i = 0; i < filters.size(); ++i) {
    const std::string& f = filters[i];
    const TPDFDictionary* p = parms[i];
    std::string next;
    bool applied = true;
    if (f == "FlateDecode" || f == "Fl") {
      TPDFFlateParms fp;
      fp.Predictor = ParmValue(p, "Predictor", 1);
      fp.Colors = ParmValue(p, "Colors", 1);
      fp.BitsPerComponent = ParmValue(p, "BitsPerComponent", 8);
      fp.Columns = ParmValue(p, "Columns", 1);
      // Predictor 1 means no prediction, so the predictor path starts at 2.
      next = (p && fp.Predictor >= 2) ? FlateDecompressPredictor(data, fp, limit) : FlateDecompressStr(data, limit);
    } else if (f == "ASCII85Decode" || f == "A85") {
      next = ASCII85DecodeStr(data);
    } else if (f == "LZWDecode" || f == "LZW") {
      TPDFLZWDecompressor lzw;
      TPDFLZWParms lp;
      // Without a dictionary all four values are 0, which the decompressor takes as no predictor
      // since it undoes prediction from 2 upwards.
      lp.Colors = ParmValue(p, "Colors", p ? 1 : 0);
      lp.BitsPerComponent = ParmValue(p, "BitsPerComponent", p ? 8 : 0);
      lp.Columns = ParmValue(p, "Columns", p ? 1 : 0);
      lp.Predictor = ParmValue(p, "Predictor", p ? 1 : 0);
      // A missing EarlyChange counts as 1, so it must be set here: the decompressor's own field
      // starts out false.
      lzw.EarlyChange = ParmValue(p, "EarlyChange", 1) == 1;
      next = lzw.Decode(data, lp, limit);
    } else if (f == "ASCIIHexDecode" || f == "AHx") {
      next = ASCIIHexDecodeStr(data);
    } else if (f == "RunLengthDecode" || f == "RL") {
      next = RunLengthDecodeStr(data, limit);
    } else {
      applied = false;  // image filters and unknown names leave the data to their users
    }
    // A filter that is passed over is no failure: data goes on unchanged to the next name and ok
    // keeps its value.
    if (!applied) continue;
    // The decoders' results carry no error flag here, so empty output from non-empty input is
    // taken as failure. The loop still goes on, and data is cleared after it so that no later
    // filter's output is returned with false.
    if (next.empty() && !data.empty()) ok = false;
    data = std::move(next);
  }
  if (!ok) data.clear();
  return ok;
}

std::string TPDFStream::Decode() const {
  std::string data;
  Decode(data);
  return data;
}

std::u16string TPDFStream::DecodeText() const { return PDFTextToWide(Decode()); }

// Replaces the bytes exactly as given, leaves Filter alone and keeps Length equal to the stored
// byte count. An existing number object is changed in place; otherwise a new one is entered.
void TPDFStream::SetRawData(std::string data) {
  data_ = std::move(data);
  ++revision_;
  const double length = static_cast<double>(data_.size());
  if (auto* number = PDFCast<TPDFNumeric>(dictionary_->GetValue("Length")))
    number->SetValue(length);
  else
    dictionary_->SetValue("Length", Owner().NewNumeric(length));
}

// The old Filter entry goes first because the new bytes are either plain or Flate-compressed.
// SetRawData receives the compressed form, so Length counts the compressed bytes, not data.size().
void TPDFStream::SetData(std::string_view data, bool compress) {
  dictionary_->Remove("Filter");
  // Parameters of the former filters would be applied to the new data by every later decode.
  dictionary_->Remove("DecodeParms");
  dictionary_->Remove("DP");
  if (compress) {
    SetRawData(FlateCompressStr(data));
    dictionary_->SetValue("Filter", Owner().NewName("FlateDecode"));
  } else {
    SetRawData(std::string(data));
  }
}
