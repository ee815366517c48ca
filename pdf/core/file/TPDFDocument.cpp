#include "pdf/core/file/TPDFDocument.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "pdf/core/file/TPDFReaderRecords.h"
#include "pdf/core/file/TPDFXRefReader.h"
#include "pdf/core/file/TPDFXRefRepair.h"
#include "pdf/core/objects/VellixParser.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/core/page/TPDFFont.h"
#include "pdf/core/page/TPDFForm.h"
#include "pdf/core/page/TPDFPageTree.h"

namespace {

// Loading one object may load others (a stream's indirect Length, an object stream); deeper chains
// than this are not followed.
constexpr int kMaxLoadDepth = 32;
constexpr size_t kStartEntries = 1000;

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }
bool IsSkippable(char c) { return c == 0 || c == 9 || c == 12 || c == 32; }

void DropWhiteSpace(std::string_view& text) {
  size_t i = 0;
  while (i < text.size() && IsPDFWhiteSpace(text[i])) ++i;
  text.remove_prefix(i);
}

// Drops characters up to the next run of number characters and cuts that run off.
std::string_view TakeNumberText(std::string_view& text) {
  size_t i = 0;
  while (i < text.size() && !IsNumberChar(text[i])) ++i;
  size_t e = i;
  while (e < text.size() && IsNumberChar(text[e])) ++e;
  std::string_view run = text.substr(i, e - i);
  text.remove_prefix(e);
  return run;
}

bool NumberTextEquals(std::string_view text, int32_t value) {
  if (text.empty() || text.size() > 12 || !IsPDFNumber(text)) return false;
  return PDFStrToFloat(text) == static_cast<double>(value);
}

// Position of "endstream" at or after `from`, or npos.
size_t FindEndStream(std::string_view text, size_t from) {
  return from > text.size() ? std::string_view::npos : text.find("endstream", from);
}

}  // namespace

// ---- TPDFIndObj ----

TPDFObject* TPDFIndObj::GetObject() {
  if (!loaded) {
    if (document->loadDepth_ >= kMaxLoadDepth) return nullptr;
    ++document->loadDepth_;
    try {
      Load();
    } catch (...) {
      --document->loadDepth_;
      throw;
    }
    --document->loadDepth_;
  }
  return object;
}

std::string TPDFIndObj::RawText() { return document->GetObjectText(*this); }

void TPDFIndObj::SetObject(TPDFObject* newObject) {
  TPDFStructure& store = document->Store();
  TPDFObject* old = object;
  object = newObject;
  if (object) {
    store.HoldObject(object);
    object->SetIndirect(objectNumber, generation);
  }
  if (old && old != object) {
    store.UnholdObject(old);
    old->Release();
  }
}

void TPDFIndObj::Load() {
  loaded = 1;
  if (compressed) decrypted = 1;
  TPDFStructure& store = document->Store();
  // Uncompressed objects are read in place; the text of a compressed one is made for the call.
  std::string made;
  std::string_view text;
  if (compressed) {
    made = document->GetObjectText(*this);
    text = made;
  } else {
    const std::string& bytes = document->fileBytes_;
    if (offset > 0 && static_cast<size_t>(offset) < bytes.size())
      text = std::string_view(bytes).substr(static_cast<size_t>(offset), static_cast<size_t>(std::max(0, length)));
  }
  const std::string_view numberText = TakeNumberText(text);
  const std::string_view generationText = TakeNumberText(text);
  DropWhiteSpace(text);
  bool isObj = false;
  if (text.substr(0, 3) == "obj") {
    isObj = text.size() == 3 || IsPDFWhiteSpace(text[3]) || IsPDFDelimiter(text[3]);
    text.remove_prefix(3);
  }
  DropWhiteSpace(text);

  TPDFObject* result = nullptr;
  if (isObj && NumberTextEquals(numberText, objectNumber) && NumberTextEquals(generationText, generation)) {
    size_t used = 0;
    result = store.ParseObjectEx(text, used);
    auto* dictionary = PDFCast<TPDFDictionary>(result);
    if (dictionary && text.size() > used + 12) {
      size_t k = used;
      while (k < text.size() && IsPDFWhiteSpace(text[k])) ++k;
      // "stream" must follow the dictionary directly; text beyond belongs to something else.
      if (text.substr(k, 6) == "stream") {
        size_t d = 0;
        if (FindStreamDataStart(text, k, d)) {
          int64_t declared = -1;
          TPDFObject* lengthObject = dictionary->GetValue("Length");
          if (auto* ref = PDFCast<TPDFIndRef>(lengthObject)) {
            if (ref->GetNumber() != objectNumber) {
              if (TPDFIndObj* target = document->FindIndObj(ref->GetNumber()))
                lengthObject = target->GetObject();
              else
                lengthObject = nullptr;
            } else {
              lengthObject = nullptr;
            }
          }
          if (auto* number = PDFCast<TPDFNumeric>(lengthObject))
            if (std::isfinite(number->GetValue())) declared = std::llround(number->GetValue());
          size_t dataEnd = std::string_view::npos;
          if (declared >= 0 && static_cast<uint64_t>(declared) <= text.size() - d) {
            size_t e = d + static_cast<size_t>(declared);
            size_t a = e;
            while (a < text.size() && IsSkippable(text[a])) ++a;
            if (a < text.size() && text[a] == '\r') ++a;
            if (a < text.size() && text[a] == '\n') ++a;
            if (text.substr(a, 9) == "endstream") {
              dataEnd = e;
            } else {
              // Length too short: the data runs on up to "endstream"; too long: it ends at the
              // "endstream" inside the declared bytes.
              const size_t later = FindEndStream(text, e);
              const size_t first = FindEndStream(text, d);
              if (later != std::string_view::npos)
                dataEnd = StreamDataEndBefore(text, e, later);
              else if (first != std::string_view::npos && first < e)
                dataEnd = StreamDataEndBefore(text, d, first);
              else
                dataEnd = e;  // "endstream" damaged or missing: the declared bytes are the data
            }
          }
          if (dataEnd == std::string_view::npos) {
            // Length missing, not a number or too long: the data runs up to the first "endstream".
            const size_t end = FindEndStream(text, d);
            if (end != std::string_view::npos) dataEnd = StreamDataEndBefore(text, d, end);
          }
          // A file cut short inside the stream: the data is what is left of it.
          if (dataEnd == std::string_view::npos && !compressed &&
              static_cast<int64_t>(offset) + length >= static_cast<int64_t>(document->fileBytes_.size()))
            dataEnd = text.size();
          if (dataEnd != std::string_view::npos) {
            TPDFStream* stream = store.NewStreamOf(std::string(), dictionary);
            stream->SetRawData(std::string(text.substr(d, dataEnd - d)));
            result = stream;
          } else {
            damaged = 1;
          }
        }
      }
    }
  }
  if (!result) result = store.NewNull();
  SetObject(result);
}

// ---- TPDFDocument: life cycle ----

TPDFDocument::TPDFDocument() : store_(std::make_unique<TPDFStructure>()) {
  store_->OnResolveReference = [this](TPDFStructure&, int32_t number, int32_t) -> TPDFObject* {
    TPDFIndObj* indObj = FindIndObj(number);
    return indObj ? indObj->GetObject() : nullptr;
  };
  store_->OnNumberObject = [this](TPDFStructure&, TPDFObject* object, int32_t& number, int32_t& generation) {
    TPDFIndObj* indObj = NewIndObj(object);
    number = indObj->objectNumber;
    generation = indObj->generation;
  };
  trailer_ = store_->NewDictionary();
  NewPageTree(nullptr);
}

TPDFDocument::~TPDFDocument() {
  // The page tree, the form reader and the fonts refer to objects of the store, so they go first.
  pageTree_.reset();
  acroForm_.reset();
  fonts_.clear();
  indObjs_.clear();
  objectStreams_.clear();
}

void TPDFDocument::NewPageTree(TPDFDictionary* root, bool mendLostPages) {
  pageTree_.reset();
  pageTree_ = std::make_unique<TPDFPageTree>(root, mendLostPages);
  pageTree_->catalog = root && trailer_ ? PDFCast<TPDFDictionary>(trailer_->GetValue("Root", true)) : nullptr;
  if (root) {
    pageTree_->OnPageObjectNeeded = [this](uint32_t number, uint32_t generation) {
      DecryptPageGraph(static_cast<int32_t>(number), static_cast<int32_t>(generation));
    };
  }
  pageTree_->OnFindPageNumber = [this](TPDFIndRef* reference) { return PageNumberOf(reference); };
  pageTree_->OnResolveDestination = [this](TPDFObject* destination) { return DestinationArray(destination); };
  pageTree_->PageCountLimit = [this] { return IndObjCount(); };
}

void TPDFDocument::ResetParsed() {
  pageTree_.reset();
  acroForm_.reset();
  acroFormRead_ = 0;
  fonts_.clear();
  objectList_.clear();
  indObjs_.clear();
  numberIndex_.clear();
  positionIndex_.clear();
  objectStreams_.clear();
  store_->Clear();
  trailer_ = store_->NewDictionary();
  trailerTaken_ = false;
  seenNumbers_.Clear();
  entries_.clear();
  entryCount_ = 0;
  sectionOffsets_.clear();
  loadDepth_ = 0;
  graphWalked_.clear();
  repairNotes_.clear();
  scanned_.clear();
  definedAt_.clear();
  ClearSecurity();
  NewPageTree(nullptr);
}

void TPDFDocument::Clear() {
  ResetParsed();
  fileBytes_.clear();
  fileBytes_.shrink_to_fit();
  startXRef_ = -1;
}

bool TPDFDocument::LoadFromStream(TVellixStream& stream) {
  std::string bytes;
  try {
    stream.SetPosition(0);
    const int64_t size = stream.GetSize();
    if (size < 0 || size > INT32_MAX) {
      Clear();
      return Fail(TPDFLoadError::Unreadable);
    }
    bytes = stream.ReadBytes(size);
  } catch (...) {
    Clear();
    return Fail(TPDFLoadError::Unreadable);
  }
  return LoadFromString(std::move(bytes));
}

bool TPDFDocument::LoadFromString(std::string bytes) {
  bool ok = false;
  try {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) throw std::length_error("file too large");
    ResetParsed();
    fileBytes_ = std::move(bytes);
    startXRef_ = -1;
    ok = Parse();
    if (!ok) {
      // Files with bytes before the header (a mail header, say) read once the prefix is dropped.
      const size_t header = fileBytes_.find("%PDF-");
      if (header != std::string::npos && header > 0) {
        std::string rest = fileBytes_.substr(header);
        ResetParsed();
        fileBytes_ = std::move(rest);
        startXRef_ = -1;
        ok = Parse();
      }
    }
    // A cross-reference that cannot be read or does not fit the file, a catalog or page tree that
    // cannot be found: read again, rebuilding the cross-reference from the objects in the file. A file
    // that only lacks the right password is not damaged.
    for (ReadMode mode : {ReadMode::Moved, ReadMode::Rebuilt}) {
      if (ok || loadError_ == TPDFLoadError::PasswordRefused || loadError_ == TPDFLoadError::NoHeader) break;
      ResetParsed();
      ok = ParseWith(mode);
    }
    if (!ok) Clear();
  } catch (...) {
    Clear();
    ok = false;
    if (loadError_ == TPDFLoadError::None) Fail(TPDFLoadError::Unreadable);
  }
  try {
    ApplyPassword(std::string());
  } catch (...) {
  }
  return ok;
}

// ---- parsing ----

bool TPDFDocument::ReadHeader() {
  const std::string_view head = std::string_view(fileBytes_).substr(0, 1024);
  bool valid = false;
  auto versionAt = [&](size_t from) -> std::string {
    const std::string_view after = head.substr(std::min(from, head.size()), 10);
    size_t n = 0;
    while (n < after.size() && IsNumberChar(after[n])) ++n;
    return std::string(after.substr(0, n));
  };
  const size_t pdf = head.find("%PDF-");
  const size_t ps = head.find("%!PS-Adobe-");
  if (pdf == std::string_view::npos && ps == std::string_view::npos) return false;
  if (pdf != std::string_view::npos) {
    std::string v = versionAt(pdf + 5);
    if (IsPDFNumber(v)) {
      version_ = std::move(v);
      valid = true;
    }
  }
  if (ps != std::string_view::npos) {
    const size_t at = head.substr(ps + 11, 20).find("PDF-");
    if (at != std::string_view::npos) {
      std::string v = versionAt(ps + 11 + at + 4);
      if (IsPDFNumber(v)) {
        version_ = std::move(v);
        valid = true;
      }
    }
  }
  return valid;
}

void TPDFDocument::OnEntry(int32_t number, int32_t value1, char kind, int32_t value2) {
  if (kind != 'n' && kind != 'c') return;
  if (!seenNumbers_.Add(number)) return;
  if (entries_.size() - static_cast<size_t>(entryCount_) < 10)
    entries_.resize(std::max(kStartEntries, entries_.size() * 2));
  TPDFXRefEntry& e = entries_[static_cast<size_t>(entryCount_++)];
  e = TPDFXRefEntry();
  e.number = number;
  e.inUse = 1;
  if (kind == 'n') {
    e.generation = value2;
    e.offset = value1;
  } else {
    e.compressed = 1;
    e.streamNumber = value1;
    e.index = value2;
  }
}

void TPDFDocument::OnTrailer(const std::string& text) {
  if (trailerTaken_) return;
  trailerTaken_ = true;
  auto* dictionary = PDFCast<TPDFDictionary>(store_->ParseObject(text));
  if (!dictionary) return;
  for (std::string_view key : {"Prev", "Type", "W", "Index", "Length", "Filter", "DecodeParms"})
    dictionary->Remove(key);
  trailer_ = dictionary;
}

void TPDFDocument::OnSection(int32_t offset) {
  if (offset >= 0) {
    sectionOffsets_.push_back(offset);
  } else {
    for (int32_t& o : sectionOffsets_)
      if (o == -offset) o = 0;
  }
}

bool TPDFDocument::ReadXRef() {
  TPDFBytesStream stream(fileBytes_);
  TPDFXRefReader reader(stream);
  reader.OnEntry = [this](int32_t n, int32_t v1, char kind, int32_t v2) { OnEntry(n, v1, kind, v2); };
  reader.OnTrailer = [this](const std::string& text) { OnTrailer(text); };
  reader.OnSection = [this](int32_t offset) { OnSection(offset); };
  trailer_ = store_->NewDictionary();
  trailerTaken_ = false;
  entries_.assign(kStartEntries, TPDFXRefEntry());
  entryCount_ = 0;
  if (startXRef_ < 0) startXRef_ = reader.FindStartXRef();
  const bool result = reader.ReadSection(static_cast<int32_t>(startXRef_));
  entries_.resize(static_cast<size_t>(entryCount_));

  // Tables numbered from 1 instead of 0.
  if (!entries_.empty() && entries_[0].number == 2 && trailer_->GetInteger("Size", -1) == entryCount_ + 1 &&
      !entries_[0].compressed && entries_[0].offset >= 0 &&
      std::string_view(fileBytes_)
              .substr(std::min<size_t>(static_cast<size_t>(entries_[0].offset), fileBytes_.size()), 7) == "1 0 obj") {
    for (TPDFXRefEntry& e : entries_) --e.number;
  }
  BuildIndirectObjects();
  return result;
}

void TPDFDocument::BuildIndirectObjects() {
  // Each object's text runs up to the next known offset (another object or a section).
  struct Key {
    int32_t offset;
    int32_t entry;  // -1 for a section
  };
  std::vector<Key> keys;
  keys.reserve(sectionOffsets_.size() + entries_.size());
  for (int32_t o : sectionOffsets_) keys.push_back({std::max(0, o), -1});
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].inUse) keys.push_back({std::max(0, entries_[i].offset), static_cast<int32_t>(i)});
  std::stable_sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.offset < b.offset; });
  const auto fileSize = static_cast<int64_t>(fileBytes_.size());
  indObjs_.reserve(indObjs_.size() + entries_.size());
  size_t next = 0;
  for (size_t k = 0; k < keys.size(); ++k) {
    if (keys[k].entry < 0) continue;
    const TPDFXRefEntry& e = entries_[static_cast<size_t>(keys[k].entry)];
    if (e.generation < 0) continue;
    // The next key with a larger offset ends this one (equal offsets would give empty texts).
    if (next <= k) next = k + 1;
    while (next < keys.size() && keys[next].offset <= keys[k].offset) ++next;
    const int64_t end = next < keys.size() ? keys[next].offset : fileSize;
    auto indObj = std::make_unique<TPDFIndObj>(*this);
    indObj->objectNumber = e.number;
    indObj->generation = e.generation;
    indObj->offset = e.compressed ? 0 : e.offset;
    indObj->length =
        e.compressed ? 0 : static_cast<int32_t>(std::clamp<int64_t>(std::min(end, fileSize) - e.offset, 0, INT32_MAX));
    indObj->compressed = e.compressed;
    indObj->decrypted = e.compressed;
    indObj->objectStreamNumber = e.streamNumber;
    indObj->index = e.index;
    indObjs_.push_back(std::move(indObj));
  }
  RebuildIndex();
}

void TPDFDocument::RebuildIndex() {
  std::vector<std::pair<int32_t, int32_t>> pairs;
  pairs.reserve(indObjs_.size());
  for (size_t i = 0; i < indObjs_.size(); ++i) pairs.emplace_back(indObjs_[i]->objectNumber, static_cast<int32_t>(i));
  std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  numberIndex_.resize(pairs.size());
  positionIndex_.resize(pairs.size());
  for (size_t i = 0; i < pairs.size(); ++i) {
    numberIndex_[i] = pairs[i].first;
    positionIndex_[i] = pairs[i].second;
  }
}

TPDFIndObj* TPDFDocument::FindIndObj(int32_t number) const {
  const auto it = std::lower_bound(numberIndex_.begin(), numberIndex_.end(), number);
  if (it == numberIndex_.end() || *it != number) return nullptr;
  return indObjs_[static_cast<size_t>(positionIndex_[static_cast<size_t>(it - numberIndex_.begin())])].get();
}

TPDFIndObj* TPDFDocument::NewIndObj(TPDFObject* object) {
  if (!PDFCast<TPDFNumeric>(trailer_->GetValue("Size"))) trailer_->SetValue("Size", store_->NewNumeric(1));
  const int32_t highest = numberIndex_.empty() ? 0 : numberIndex_.back();
  auto indObj = std::make_unique<TPDFIndObj>(*this);
  indObj->objectNumber = highest + 1;
  indObj->generation = 0;
  indObj->loaded = 1;
  indObj->decrypted = 1;
  TPDFIndObj* raw = indObj.get();
  indObjs_.push_back(std::move(indObj));
  raw->SetObject(object);
  // The new number is the highest, so the index stays sorted by appending.
  numberIndex_.push_back(raw->objectNumber);
  positionIndex_.push_back(static_cast<int32_t>(indObjs_.size() - 1));
  trailer_->SetValue("Size", store_->NewNumeric(raw->objectNumber + 1));
  return raw;
}

void TPDFDocument::RemoveIndObj(TPDFIndObj* indObj) {
  for (size_t i = 0; i < indObjs_.size(); ++i) {
    if (indObjs_[i].get() != indObj) continue;
    if (indObj->object) store_->UnholdObject(indObj->object);
    indObjs_.erase(indObjs_.begin() + static_cast<std::ptrdiff_t>(i));
    RebuildIndex();
    return;
  }
}

TPDFObjectStream* TPDFDocument::ObjectStreamOf(TPDFIndObj& streamObj) {
  auto* stream = PDFCast<TPDFStream>(streamObj.GetObject());
  if (!stream || !IsObjectStreamDictionary(stream->GetDictionary())) return nullptr;
  if (TPDFObjectStream* cached = stream->GetLinkedObject()) return cached;
  if (EncryptionState() == 1 && !AcceptedPassword().empty()) streamObj.Decrypt();
  auto parsed = std::make_unique<TPDFObjectStream>();
  parsed->First = std::max(0, stream->GetDictionary()->GetInteger("First", 0));
  parsed->N = std::max(0, stream->GetDictionary()->GetInteger("N", 0));
  stream->Decode(parsed->data);
  const std::string_view head = std::string_view(parsed->data).substr(0, static_cast<size_t>(parsed->First));
  // The pairs are plain numbers; reading them directly keeps large object streams cheap.
  size_t i = 0;
  const size_t wanted = static_cast<size_t>(parsed->N) * 2;
  while (i < head.size() && parsed->offsets.size() < wanted) {
    while (i < head.size() && IsPDFWhiteSpace(head[i])) ++i;
    if (i >= head.size()) break;
    if (!(head[i] >= '0' && head[i] <= '9')) break;
    int64_t value = 0;
    while (i < head.size() && head[i] >= '0' && head[i] <= '9') {
      value = std::min<int64_t>(value * 10 + (head[i] - '0'), INT32_MAX);
      ++i;
    }
    parsed->offsets.push_back(value);
  }
  TPDFObjectStream* raw = parsed.get();
  objectStreams_.push_back(std::move(parsed));
  stream->SetLinkedObject(raw);
  return raw;
}

std::string TPDFDocument::GetObjectText(TPDFIndObj& indObj) {
  if (!indObj.compressed) {
    if (indObj.offset <= 0 || static_cast<size_t>(indObj.offset) >= fileBytes_.size()) return {};
    return fileBytes_.substr(static_cast<size_t>(indObj.offset), static_cast<size_t>(std::max(0, indObj.length)));
  }
  const std::string prefix = std::to_string(indObj.objectNumber) + " " + std::to_string(indObj.generation) + " obj\r";
  const std::string fallback = prefix + "null\rendobj";
  TPDFIndObj* streamObj = FindIndObj(indObj.objectStreamNumber);
  // An object stream that would hold itself gives nothing.
  if (!streamObj || streamObj == &indObj) return fallback;
  if (loadDepth_ >= kMaxLoadDepth) return fallback;
  ++loadDepth_;
  TPDFObjectStream* os = nullptr;
  try {
    os = ObjectStreamOf(*streamObj);
  } catch (...) {
    --loadDepth_;
    throw;
  }
  --loadDepth_;
  if (!os || os->First <= 0 || os->N <= 0 || indObj.index < 0 || indObj.index >= os->N) return fallback;
  const size_t idx = static_cast<size_t>(indObj.index);
  if (os->offsets.size() < static_cast<size_t>(os->N) * 2 || os->offsets[2 * idx] != indObj.objectNumber)
    return fallback;
  const size_t size = os->data.size();
  const size_t start = std::min(size, static_cast<size_t>(os->First) + static_cast<size_t>(os->offsets[2 * idx + 1]));
  size_t end = size;
  if (indObj.index < os->N - 1) end = static_cast<size_t>(os->First) + static_cast<size_t>(os->offsets[2 * idx + 3]);
  end = std::clamp(end, start, size);
  return prefix + os->data.substr(start, end - start);
}

void TPDFDocument::RemoveLinearization() {
  const std::string_view head = std::string_view(fileBytes_).substr(0, 1024);
  if (head.find("/Linearized") == std::string_view::npos) return;
  const size_t obj = head.find(" obj");
  if (obj == std::string_view::npos) return;
  // "<number> <generation> obj": step back over the generation to the number.
  size_t p = obj;
  while (p > 0 && head[p - 1] >= '0' && head[p - 1] <= '9') --p;
  while (p > 0 && IsPDFWhiteSpace(head[p - 1])) --p;
  const size_t end = p;
  while (p > 0 && head[p - 1] >= '0' && head[p - 1] <= '9') --p;
  const int32_t number = VLXStrToIntDef(head.substr(p, end - p), -1);
  if (number < 0) return;
  TPDFIndObj* indObj = FindIndObj(number);
  if (!indObj) return;
  auto* dictionary = PDFCast<TPDFDictionary>(indObj->GetObject());
  if (dictionary && dictionary->GetValue("Linearized")) dictionary->Clear();
}

bool TPDFDocument::Fail(TPDFLoadError error) {
  loadError_ = error;
  refused_ = error == TPDFLoadError::PasswordRefused ? 1 : 0;
  switch (error) {
    case TPDFLoadError::None:
      errorText_.clear();
      break;
    case TPDFLoadError::Unreadable:
      errorText_ = "the file cannot be read";
      break;
    case TPDFLoadError::NoHeader:
      errorText_ = "no PDF header";
      break;
    case TPDFLoadError::NoXRef:
      errorText_ = "no usable cross-reference";
      break;
    case TPDFLoadError::NoPageTree:
      errorText_ = "damaged object: the page tree cannot be read";
      break;
    case TPDFLoadError::PageUnreadable:
      errorText_ = "damaged object: page 1 cannot be read";
      break;
    case TPDFLoadError::PasswordRefused:
      errorText_ = "the password does not open the file";
      break;
  }
  return error == TPDFLoadError::None;
}

bool TPDFDocument::Parse() { return ParseWith(ReadMode::AsWritten); }

bool TPDFDocument::ParseWith(ReadMode mode) {
  Fail(TPDFLoadError::None);
  if (!ReadHeader()) return Fail(TPDFLoadError::NoHeader);
  const bool repair = mode != ReadMode::AsWritten;
  bool read = false;
  switch (mode) {
    case ReadMode::AsWritten:
      read = ReadXRef() && XRefFitsFile();
      break;
    case ReadMode::Moved:
      read = ReadMovedXRef();
      break;
    case ReadMode::Rebuilt:
      read = RebuildFromScan();
      break;
  }
  if (!read) return Fail(TPDFLoadError::NoXRef);
  // Without a password the empty user password is tried, so that files whose user password is empty
  // open without any step of the caller.
  const bool given = loadPassword_ != kNoLoadPassword;
  ApplyPassword(given ? loadPassword_ : std::string());
  // An encrypted file that no password opened is refused whatever its layout: read on, its strings
  // and streams would be taken as ciphertext, and saved copies of it would be damaged.
  if (EncryptionState() == 1 && AcceptedPassword().empty()) return Fail(TPDFLoadError::PasswordRefused);
  if (repair) {
    // Object streams can be read only now that their key is known.
    IndexRepairedObjectStreams();
    RecoverCatalog();
  }
  if (given) DecryptAll();
  TPDFDictionary* pagesRoot = GetPagesRoot();
  // A tree that claims pages but reaches none is no page tree; with repair, the pages of the file are
  // collected into a new one.
  bool reachesPages = false;
  if (pagesRoot) {
    // An empty tree is a document without pages; a repaired file without any page is no document.
    auto* count = PDFCast<TPDFNumeric>(pagesRoot->GetValue("Count", true));
    const bool empty = !count || count->GetInteger() <= 0;
    reachesPages = (!repair && empty) || TPDFPageTree::CountPagesUnder(pagesRoot, 1, false) > 0;
  }
  if (!reachesPages && repair) {
    if (TPDFDictionary* collected = CollectPages()) {
      pagesRoot = collected;
      reachesPages = true;
    }
  }
  if (!pagesRoot) return Fail(TPDFLoadError::NoPageTree);
  if (!reachesPages) return Fail(TPDFLoadError::PageUnreadable);
  NewPageTree(pagesRoot, true);
  if (PageCount() >= 1 && !pageTree_->GetPageDictionary(1)) return Fail(TPDFLoadError::PageUnreadable);
  pageTree_->SelectPage(1);
  RemoveLinearization();
  return true;
}

// ---- catalog and pages ----

TPDFDictionary* TPDFDocument::RootEntry(std::string_view key) {
  if (auto* dictionary = PDFCast<TPDFDictionary>(trailer_->GetValue(key, true))) return dictionary;
  TPDFDictionary* made = store_->NewDictionary();
  TPDFIndObj* indObj = NewIndObj(made);
  trailer_->SetValue(key, store_->NewIndRef(indObj->objectNumber, indObj->generation));
  return made;
}

TPDFDictionary* TPDFDocument::GetCatalog() { return RootEntry("Root"); }

TPDFDictionary* TPDFDocument::GetInfo() { return RootEntry("Info"); }

TPDFDictionary* TPDFDocument::GetPagesRoot() {
  auto* catalog = PDFCast<TPDFDictionary>(trailer_->GetValue("Root", true));
  if (!catalog) return nullptr;
  return PDFCast<TPDFDictionary>(catalog->GetValue("Pages", true));
}

int32_t TPDFDocument::PageCount() { return pageTree_ ? pageTree_->GetPageCount() : 0; }

int32_t TPDFDocument::PageNumberOf(TPDFIndRef* reference) {
  if (!reference || !pageTree_) return 0;
  const int32_t count = pageTree_->GetPageCount();
  for (int32_t page = 1; page <= count; ++page) {
    TPDFIndRef* r = pageTree_->GetPageReference(page);
    if (r && r->GetNumber() == reference->GetNumber() && r->GetGeneration() == reference->GetGeneration()) return page;
  }
  return 0;
}
