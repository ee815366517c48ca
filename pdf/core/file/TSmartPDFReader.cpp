#include "pdf/core/file/TSmartPDFReader.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "pdf/core/file/TPDFXRefReader.h"
#include "pdf/core/file/TPDFXRefRepair.h"
#include "pdf/core/objects/VellixParser.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStreams.h"

namespace {

constexpr int kMaxLoadDepth = 16;
constexpr int kMaxResolveDepth = 32;
// The most bytes one object's text is read with (objects larger than this are streams whose data
// runs beyond; what this reader is asked for is small).
constexpr int64_t kMaxObjectText = int64_t{256} << 20;

bool IsSkippable(char c) { return c == 0 || c == 9 || c == 12 || c == 32; }

// A view of another stream that starts `base` bytes into it.
class TShiftedStream : public TVellixStream {
 public:
  TShiftedStream(TVellixStream& inner, int64_t base) : inner_(inner), base_(base) {}
  int64_t Read(void* buffer, int64_t count) override {
    if (inner_.Seek(base_ + position_, TSeekOrigin::Beginning) < 0) return 0;
    const int64_t got = inner_.Read(buffer, count);
    position_ += std::max<int64_t>(0, got);
    return got;
  }
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override {
    int64_t target = offset;
    if (origin == TSeekOrigin::Current) target = position_ + offset;
    if (origin == TSeekOrigin::End) target = GetSize() + offset;
    if (target < 0) return -1;
    position_ = target;
    return position_;
  }
  bool SetSize(int64_t) override { return false; }
  int64_t GetSize() override { return std::max<int64_t>(0, inner_.GetSize() - base_); }

 private:
  TVellixStream& inner_;
  int64_t base_;
  int64_t position_ = 0;
};

bool IsNumberChar(char c) { return (c >= '0' && c <= '9') || c == '.'; }

}  // namespace

TSmartPDFReader::TSmartPDFReader(TVellixStream& stream) : stream_(stream), store_(std::make_unique<TPDFStructure>()) {
  store_->OnResolveReference = [this](TPDFStructure&, int32_t number, int32_t) { return GetObject(number); };
  try {
    Open();
  } catch (...) {
    if (state_ == kRead) state_ = kNoXRef;
  }
}

TSmartPDFReader::~TSmartPDFReader() {
  cache_.clear();
  objectStreams_.clear();
}

std::string TSmartPDFReader::ReadAt(int64_t offset, int64_t count) {
  offset = std::max<int64_t>(0, offset);
  if (offset >= size_ || count <= 0) return {};
  count = std::min(count, size_ - offset);
  if (stream_.Seek(base_ + offset, TSeekOrigin::Beginning) != base_ + offset) return {};
  return stream_.ReadBytes(count);
}

void TSmartPDFReader::Open() {
  size_ = std::max<int64_t>(0, stream_.GetSize());
  if (!ReadHeader()) {
    state_ = kNoHeader;
    return;
  }
  bool ok = ReadXRef(0);
  // A cross-reference whose catalog cannot be read counts as misread, as the loader counts it.
  if (ok && !GetTrailerDictionary("Root")) ok = false;
  if (!ok) {
    // Bytes before the header (a mail header, say): the offsets count from the header, as the
    // document loader reads such files.
    const std::string head = ReadAt(0, 1024);
    const size_t at = head.find("%PDF-");
    if (at != std::string::npos && at > 0) {
      base_ = static_cast<int64_t>(at);
      size_ -= base_;
      ClearCaches();
      ok = ReadXRef(base_);
    }
  }
  if (!ok) {
    base_ = 0;
    size_ = std::max<int64_t>(0, stream_.GetSize());
    ClearCaches();
    ok = RebuildXRef();
  }
  if (!ok) {
    state_ = kNoXRef;
    return;
  }
  encrypted_ = trailer_->GetValue("Encrypt") != nullptr;
}

bool TSmartPDFReader::ReadHeader() {
  const std::string head = ReadAt(0, 1024);
  auto versionAt = [&](size_t from) {
    std::string run;
    for (size_t i = from; i < head.size() && run.size() < 10 && IsNumberChar(head[i]); ++i) run.push_back(head[i]);
    return run;
  };
  const size_t pdf = head.find("%PDF-");
  std::string version;
  if (pdf != std::string::npos) {
    version = versionAt(pdf + 5);
  } else {
    const size_t ps = head.find("%!PS-Adobe-");
    if (ps == std::string::npos) return false;
    const size_t at = head.substr(ps + 11, 20).find("PDF-");
    if (at == std::string::npos) return false;
    version = versionAt(ps + 11 + at + 4);
  }
  if (!IsPDFNumber(version)) return false;
  version_ = version;
  return true;
}

void TSmartPDFReader::OnEntry(int32_t number, int32_t value1, char kind, int32_t value2) {
  if (kind != 'n' && kind != 'c' && kind != 'f') return;
  // Sections are read newest first, so the first entry of a number stands.
  auto [it, added] = entries_.try_emplace(number);
  if (!added) return;
  it->second = Entry{value1, value2, kind};
  if (kind == 'n') offsets_.push_back(value1);
}

bool TSmartPDFReader::ReadXRef(int64_t base) {
  entries_.clear();
  offsets_.clear();
  trailers_.clear();
  trailer_ = nullptr;
  TShiftedStream view(stream_, base);
  TPDFXRefReader reader(view);
  reader.OnEntry = [this](int32_t n, int32_t v1, char kind, int32_t v2) { OnEntry(n, v1, kind, v2); };
  reader.OnTrailer = [this](const std::string& text) {
    trailers_.push_back(PDFCast<TPDFDictionary>(store_->ParseObject(text)));
  };
  reader.OnSection = [this](int32_t offset) {
    if (offset > 0) offsets_.push_back(offset);
  };
  int32_t start = 0;
  try {
    start = reader.FindStartXRef();
  } catch (...) {
    start = 0;
  }
  if (start <= 0) return false;
  if (!reader.ReadSection(start)) return false;
  for (TPDFDictionary* t : trailers_)
    if (t) {
      trailer_ = t;
      break;
    }
  if (!trailer_) return false;

  // A table numbered from 1: object 0's free entry listed as object 1, every object one place up.
  auto one = entries_.find(1);
  auto two = entries_.find(2);
  if (one != entries_.end() && one->second.value1 == 0 && one->second.value2 == 65535 && two != entries_.end() &&
      two->second.type == 'n' && ReadAt(two->second.value1, 7) == "1 0 obj") {
    std::unordered_map<int32_t, Entry> shifted;
    for (const auto& [number, entry] : entries_)
      if (number >= 1) shifted[number - 1] = entry;
    entries_ = std::move(shifted);
  }
  std::sort(offsets_.begin(), offsets_.end());
  return true;
}

bool TSmartPDFReader::RebuildXRef() {
  if (size_ <= 0 || size_ > INT32_MAX) return false;
  const std::string bytes = ReadAt(0, size_);
  const TPDFScanResult scan = ScanForObjects(bytes);
  entries_.clear();
  offsets_.clear();
  trailers_.clear();
  trailer_ = nullptr;
  definedAt_.clear();
  repairStreams_.clear();
  for (const TPDFScannedObject& o : scan.objects) {
    offsets_.push_back(o.offset);
    if (o.number <= 0) continue;
    entries_[o.number] = Entry{o.offset, o.generation, 'n'};
    definedAt_[o.number] = o.offset;
  }
  for (const TPDFScannedObject& o : scan.objects)
    if (o.objectStream && definedAt_[o.number] == o.offset) repairStreams_.emplace_back(o.number, o.offset);
  std::sort(offsets_.begin(), offsets_.end());
  // Newest first, as the cross-reference reader reports them.
  for (size_t i = scan.trailers.size(); i-- > 0;)
    if (auto* t = PDFCast<TPDFDictionary>(store_->ParseObject(scan.trailers[i]))) trailers_.push_back(t);
  const bool encrypted = std::any_of(trailers_.begin(), trailers_.end(),
                                     [](TPDFDictionary* t) { return t->GetValue("Encrypt") != nullptr; });
  if (!encrypted) IndexRepairedObjectStreams();
  for (TPDFDictionary* t : trailers_) {
    auto* root = PDFCast<TPDFIndRef>(t->GetValue("Root"));
    // The catalog of an encrypted file may lie in an object stream, unreadable before a password.
    if (encrypted && root && t->GetValue("Encrypt")) {
      trailer_ = t;
      break;
    }
    auto* catalog = root ? PDFCast<TPDFDictionary>(GetObject(root->GetNumber())) : nullptr;
    if (catalog && catalog->GetTypeName() == "Catalog") {
      trailer_ = t;
      break;
    }
  }
  if (!trailer_) {
    // No trailer names a catalog: the last catalog of the file, with what the newest trailer says
    // besides (its encryption and identifier).
    trailer_ = trailers_.empty() ? store_->NewDictionary() : trailers_.front();
    std::vector<int32_t> candidates;
    for (const TPDFScannedObject& o : scan.objects)
      if (o.catalog && definedAt_[o.number] == o.offset) candidates.push_back(o.number);
    for (const auto& [number, entry] : entries_)
      if (entry.type == 'c') candidates.push_back(number);
    bool found = false;
    for (size_t i = candidates.size(); i-- > 0 && !found;) {
      auto* catalog = PDFCast<TPDFDictionary>(GetObject(candidates[i]));
      if (catalog && catalog->GetTypeName() == "Catalog") {
        trailer_->SetValue("Root", store_->NewIndRef(candidates[i], 0));
        found = true;
      }
    }
    if (!found) return false;
    if (std::find(trailers_.begin(), trailers_.end(), trailer_) == trailers_.end())
      trailers_.insert(trailers_.begin(), trailer_);
  }
  return true;
}

void TSmartPDFReader::IndexRepairedObjectStreams() {
  for (const auto& [streamNumber, streamOffset] : repairStreams_) {
    const ObjectStream* os = ObjectStreamOf(streamNumber);
    if (!os) continue;
    for (int32_t k = 0; k < os->n; ++k) {
      const int64_t number = os->numbers[2 * static_cast<size_t>(k)];
      if (number <= 0 || number > INT32_MAX || number == streamNumber) continue;
      const auto n = static_cast<int32_t>(number);
      auto at = definedAt_.find(n);
      if (at != definedAt_.end() && at->second > streamOffset) continue;
      entries_[n] = Entry{streamNumber, k, 'c'};
      definedAt_[n] = streamOffset;
    }
  }
}

int64_t TSmartPDFReader::NextOffsetAbove(int64_t offset) const {
  const auto it = std::upper_bound(offsets_.begin(), offsets_.end(), offset);
  return it == offsets_.end() ? size_ : *it;
}

bool TSmartPDFReader::IsCompressedObject(int32_t number) const {
  const auto it = entries_.find(number);
  return it != entries_.end() && it->second.type == 'c';
}

std::string TSmartPDFReader::ReadObjectText(int32_t number) {
  if (number < 1) return {};
  const auto it = entries_.find(number);
  if (it == entries_.end()) return {};
  const Entry entry = it->second;
  if (entry.type == 'c') return ReadObjectFromStream(entry.value1, number, entry.value2);
  if (entry.type != 'n' || entry.value1 <= 0) return {};
  const int64_t end = NextOffsetAbove(entry.value1);
  const std::string bytes = ReadAt(entry.value1, std::min(end - entry.value1, kMaxObjectText));
  // The text must be this object's ("number generation obj"), as the document loader checks.
  size_t i = 0;
  auto number_at = [&](int64_t& value) {
    while (i < bytes.size() && IsPDFWhiteSpace(bytes[i])) ++i;
    const size_t from = i;
    value = 0;
    while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9' && i - from < 10)
      value = value * 10 + (bytes[i++] - '0');
    return i > from;
  };
  int64_t n = 0, g = 0;
  if (!number_at(n) || !number_at(g) || n != number || g != entry.value2) return {};
  while (i < bytes.size() && IsPDFWhiteSpace(bytes[i])) ++i;
  if (bytes.compare(i, 3, "obj") != 0) return {};
  return bytes.substr(i + 3);
}

const TSmartPDFReader::ObjectStream* TSmartPDFReader::ObjectStreamOf(int32_t number) {
  if (auto it = objectStreams_.find(number); it != objectStreams_.end()) return it->second.get();
  auto* stream = PDFCast<TPDFStream>(GetObject(number));
  if (!stream) return nullptr;
  auto* copy = static_cast<TPDFStream*>(store_->CopyObject(stream));
  if (encrypted_ && OnObjectStreamLoaded && !OnObjectStreamLoaded(number, copy)) return nullptr;
  TPDFDictionary* dict = copy->GetDictionary();
  if (!IsObjectStreamDictionary(dict)) return nullptr;
  auto os = std::make_unique<ObjectStream>();
  os->n = dict->GetInteger("N", 0);
  os->first = dict->GetInteger("First", -1);
  if (os->n <= 0 || os->first < 0) return nullptr;
  copy->Decode(os->data);
  const std::string_view head = std::string_view(os->data).substr(0, static_cast<size_t>(os->first));
  // The header holds N pairs of plain numbers; anything else counts as 0.
  size_t i = 0;
  const size_t wanted = static_cast<size_t>(os->n) * 2;
  while (os->numbers.size() < wanted && i < head.size()) {
    while (i < head.size() && IsPDFWhiteSpace(head[i])) ++i;
    if (i >= head.size()) break;
    int64_t value = 0;
    size_t from = i;
    while (i < head.size() && !IsPDFWhiteSpace(head[i])) {
      if (head[i] >= '0' && head[i] <= '9') value = std::min<int64_t>(value * 10 + (head[i] - '0'), INT32_MAX);
      ++i;
    }
    if (i == from) ++i;
    os->numbers.push_back(value);
  }
  if (os->numbers.size() < wanted) return nullptr;
  const ObjectStream* raw = os.get();
  objectStreams_[number] = std::move(os);
  return raw;
}

std::string TSmartPDFReader::ReadObjectFromStream(int32_t streamNumber, int32_t number, int32_t index) {
  const ObjectStream* os = ObjectStreamOf(streamNumber);
  if (!os || index < 0 || index >= os->n) return {};
  const auto k = static_cast<size_t>(index);
  if (os->numbers[2 * k] != number) return {};
  const size_t size = os->data.size();
  const size_t start = std::min(size, static_cast<size_t>(os->first + os->numbers[2 * k + 1]));
  size_t end = size;
  if (index + 1 < os->n) end = std::min(size, static_cast<size_t>(os->first + os->numbers[2 * k + 3]));
  if (end < start) end = size;
  return os->data.substr(start, end - start);
}

TPDFStream* TSmartPDFReader::FindStreamData(std::string_view text, size_t dictionaryEnd, TPDFDictionary* dictionary,
                                            TPDFStructure& store) {
  if (text.size() <= dictionaryEnd + 12) return nullptr;
  size_t k = dictionaryEnd;
  while (k < text.size() && IsPDFWhiteSpace(text[k])) ++k;
  if (text.substr(k, 6) != "stream") return nullptr;
  size_t d = 0;
  if (!FindStreamDataStart(text, k, d)) return nullptr;
  int64_t length = -1;
  TPDFObject* lengthObject = dictionary->GetValue("Length");
  if (auto* ref = PDFCast<TPDFIndRef>(lengthObject)) lengthObject = GetObject(ref->GetNumber());
  if (auto* n = PDFCast<TPDFNumeric>(lengthObject))
    if (std::isfinite(n->GetValue())) length = std::llround(n->GetValue());
  size_t dataEnd = std::string_view::npos;
  if (length >= 0 && static_cast<uint64_t>(length) <= text.size() - d) {
    size_t e = d + static_cast<size_t>(length);
    size_t a = e;
    if (a < text.size() && IsSkippable(text[a])) ++a;
    if (a < text.size() && text[a] == '\r') ++a;
    if (a < text.size() && text[a] == '\n') ++a;
    if (text.substr(a, 9) == "endstream") {
      dataEnd = e;
    } else {
      // The data runs on to a later "endstream".
      const size_t later = text.find("endstream", e);
      if (later != std::string_view::npos) dataEnd = later;
    }
  }
  if (dataEnd == std::string_view::npos) {
    // No usable Length: the data runs up to the first "endstream", as the document loader reads it.
    const size_t end = text.find("endstream", d);
    if (end == std::string_view::npos) return nullptr;
    dataEnd = StreamDataEndBefore(text, d, end);
  }
  TPDFStream* stream = store.NewStreamOf(std::string(), dictionary);
  stream->SetRawData(std::string(text.substr(d, dataEnd - d)));
  return stream;
}

TPDFObject* TSmartPDFReader::LoadObject(int32_t number, TPDFStructure& store) {
  if (loadDepth_ >= kMaxLoadDepth || !loading_.insert(number).second) return nullptr;
  ++loadDepth_;
  TPDFObject* result = nullptr;
  try {
    const std::string text = ReadObjectText(number);
    if (!text.empty()) {
      size_t used = 0;
      result = store.ParseObjectEx(text, used);
      if (auto* dict = PDFCast<TPDFDictionary>(result))
        if (TPDFStream* stream = FindStreamData(text, used, dict, store)) result = stream;
      if (PDFCast<TPDFNull>(result)) result = nullptr;
    }
  } catch (...) {
    result = nullptr;
  }
  --loadDepth_;
  loading_.erase(number);
  return result;
}

TPDFObject* TSmartPDFReader::GetObject(int32_t number, TPDFStructure* store) {
  if (store) return LoadObject(number, *store);
  for (const auto& [n, object] : cache_)
    if (n == number) return object;
  TPDFObject* object = LoadObject(number, *store_);
  if (!object) return nullptr;
  if (cache_.size() >= kCacheSize) cache_.pop_front();
  cache_.emplace_back(number, object);
  return object;
}

TPDFDictionary* TSmartPDFReader::GetTrailerDictionary(std::string_view key) {
  auto lookup = [&](TPDFDictionary* t) -> TPDFDictionary* {
    if (!t) return nullptr;
    TPDFObject* value = t->GetValue(key);
    if (auto* ref = PDFCast<TPDFIndRef>(value)) value = GetObject(ref->GetNumber());
    return PDFCast<TPDFDictionary>(value);
  };
  if (TPDFDictionary* d = lookup(trailer_)) return d;
  for (TPDFDictionary* t : trailers_)
    if (TPDFDictionary* d = lookup(t)) return d;
  return nullptr;
}

TPDFIndRef* TSmartPDFReader::GetTrailerReference(std::string_view key) {
  if (trailer_)
    if (TPDFObject* v = trailer_->GetValue(key)) return PDFCast<TPDFIndRef>(v);
  for (TPDFDictionary* t : trailers_)
    if (TPDFObject* v = t ? t->GetValue(key) : nullptr) return PDFCast<TPDFIndRef>(v);
  return nullptr;
}

void TSmartPDFReader::ClearCaches() {
  cache_.clear();
  objectStreams_.clear();
}

TPDFObject* TSmartPDFReader::ResolveDeep(TPDFObject* value) {
  std::function<TPDFObject*(TPDFObject*, int)> copy = [&](TPDFObject* v, int depth) -> TPDFObject* {
    if (!v || depth > kMaxResolveDepth) return store_->NewNull();
    if (auto* ref = PDFCast<TPDFIndRef>(v)) {
      TPDFObject* target = GetObject(ref->GetNumber());
      return target ? copy(target, depth + 1) : store_->NewNull();
    }
    if (auto* array = PDFCast<TPDFArray>(v)) {
      TPDFArray* out = store_->NewArray();
      for (int32_t i = 0; i < array->GetCount(); ++i) out->Add(copy(array->GetItem(i), depth + 1));
      return out;
    }
    if (auto* dict = PDFCast<TPDFDictionary>(v)) {
      TPDFDictionary* out = store_->NewDictionary();
      for (int32_t i = 0; i < dict->GetCount(); ++i) {
        TPDFName* key = nullptr;
        TPDFObject* item = nullptr;
        dict->GetEntry(i, key, item);
        if (key) out->SetValue(key->GetValue(), copy(item, depth + 1));
      }
      return out;
    }
    return store_->CopyObject(v);
  };
  return copy(value, 0);
}
