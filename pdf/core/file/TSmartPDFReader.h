#pragma once
// Reads facts of a PDF file without loading it as a document: the header, the cross-reference (through
// the same TPDFXRefReader the document loader uses, so both see the same entries and trailers), and
// single objects on demand, also from object streams, into its own object store with a small cache.
// Only what is asked for is read from the stream; the whole file is never held in memory.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pdf/core/objects/VellixStructure.h"

class TVellixStream;

class TSmartPDFReader {
 public:
  // Reader states.
  static constexpr uint8_t kRead = 0, kNoHeader = 1, kNoXRef = 2;
  static constexpr size_t kCacheSize = 100;

  // One cross-reference entry: 'n' in use (offset, generation), 'c' compressed (object stream
  // number, index), 'f' free.
  struct Entry {
    int32_t value1 = 0;
    int32_t value2 = 0;
    char type = 0;
  };

  // (object number of an object stream, a copy of its stream as read) -> the stream deciphered in
  // place; false when it cannot be deciphered yet (no key), so that it is not kept.
  using TObjectStreamLoadedEvent = std::function<bool(int32_t number, TPDFStream* stream)>;

  // The stream stays the caller's; it must outlive the reader.
  explicit TSmartPDFReader(TVellixStream& stream);
  ~TSmartPDFReader();
  TSmartPDFReader(const TSmartPDFReader&) = delete;
  TSmartPDFReader& operator=(const TSmartPDFReader&) = delete;

  uint8_t State() const { return state_; }
  const std::string& Version() const { return version_; }
  bool Encrypted() const { return encrypted_; }
  TPDFDictionary* Trailer() const { return trailer_; }
  TPDFStructure& Store() { return *store_; }

  // The object with the number, from the cache (loaded into the reader's store when missing); with a
  // store, loaded afresh into that store. nullptr when there is none.
  TPDFObject* GetObject(int32_t number, TPDFStructure* store = nullptr);
  // The first trailer's value, else that of the older trailers in reading order; references resolved.
  TPDFDictionary* GetTrailerDictionary(std::string_view key);
  TPDFIndRef* GetTrailerReference(std::string_view key);
  bool IsCompressedObject(int32_t number) const;
  // After a rebuild (a damaged file): lists the objects of the object streams the scan found, where no
  // later definition holds. Those of an encrypted file can be read only once a password gave the key,
  // so the information reader calls this again then.
  void IndexRepairedObjectStreams();
  // Forgets cached objects and object streams (after a new key makes them read differently).
  void ClearCaches();
  // A value with its references resolved through the reader (to a bounded depth), as a new object
  // of the reader's store.
  TPDFObject* ResolveDeep(TPDFObject* value);

  TObjectStreamLoadedEvent OnObjectStreamLoaded;

 private:
  struct ObjectStream {
    std::string data;
    std::vector<int64_t> numbers;  // pairs: object number, offset relative to First
    int64_t first = 0;
    int32_t n = 0;
  };

  void Open();
  bool ReadHeader();
  bool ReadXRef(int64_t base);
  // The cross-reference rebuilt from the objects a scan of the whole file finds (a damaged file).
  bool RebuildXRef();
  void OnEntry(int32_t number, int32_t value1, char kind, int32_t value2);
  std::string ReadAt(int64_t offset, int64_t count);
  int64_t NextOffsetAbove(int64_t offset) const;
  std::string ReadObjectText(int32_t number);
  std::string ReadObjectFromStream(int32_t streamNumber, int32_t number, int32_t index);
  TPDFObject* LoadObject(int32_t number, TPDFStructure& store);
  // A stream of the text's dictionary when stream data follows it; nullptr otherwise.
  TPDFStream* FindStreamData(std::string_view text, size_t dictionaryEnd, TPDFDictionary* dictionary,
                             TPDFStructure& store);
  const ObjectStream* ObjectStreamOf(int32_t number);

  // The object streams a rebuild found (number, offset), and where each number's definition holds.
  std::vector<std::pair<int32_t, int32_t>> repairStreams_;
  std::unordered_map<int32_t, int32_t> definedAt_;
  TVellixStream& stream_;
  // The file proper may start after bytes that come before its header; every offset counts from there.
  int64_t base_ = 0;
  int64_t size_ = 0;
  std::string version_;
  std::unique_ptr<TPDFStructure> store_;
  TPDFDictionary* trailer_ = nullptr;
  uint8_t state_ = kRead;
  bool encrypted_ = false;
  std::unordered_map<int32_t, Entry> entries_;
  std::vector<int64_t> offsets_;
  std::vector<TPDFDictionary*> trailers_;
  std::unordered_map<int32_t, std::unique_ptr<ObjectStream>> objectStreams_;
  std::deque<std::pair<int32_t, TPDFObject*>> cache_;
  // Objects being loaded (a stream's Length or an object stream leading back to them).
  std::unordered_set<int32_t> loading_;
  int loadDepth_ = 0;
};
