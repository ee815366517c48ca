#pragma once
// What the loader falls back on when a file's cross-reference cannot be read or does not fit the file:
// a check of the entries against the bytes they point at, a re-reading of the cross-reference with
// every offset moved by one amount (a line inserted near the header, bytes lost before the table),
// and a scan of the whole file for "n g obj" headers and trailers. Everything here reads the file's
// bytes only; the document turns the results into its objects.
//
// The scan is one pass over the file: stream data is stepped over (by a direct /Length when it fits,
// else up to "endstream"), so a header-like text inside a stream is not taken for an object.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/core/objects/VellixStreams.h"

// The bytes of a string as a read-only stream, seen `shift` bytes later: position x of the stream is
// x + shift of the bytes. Positions before the bytes read as blanks, so a reading may start before the
// file does. Nothing is copied.
class TPDFBytesStream : public TVellixStream {
 public:
  explicit TPDFBytesStream(std::string_view bytes, int64_t shift = 0) : bytes_(bytes), shift_(shift) {}
  int64_t Read(void* buffer, int64_t count) override;
  int64_t Write(const void*, int64_t) override { return 0; }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  bool SetSize(int64_t) override { return false; }
  int64_t GetSize() override;

 private:
  std::string_view bytes_;
  int64_t shift_;
  int64_t position_ = 0;
};

// One "n g obj" header met by the scan.
struct TPDFScannedObject {
  int32_t number = 0;
  int32_t generation = 0;
  int32_t offset = 0;         // where the object number begins
  bool objectStream = false;  // its dictionary marks an object stream (IsObjectStreamDictionary)
  bool catalog = false;       // its text names /Catalog
  bool information = false;   // a dictionary without /Type that holds document-information keys
};

struct TPDFScanResult {
  // Every header in file order; for a number defined more than once the last one holds.
  std::vector<TPDFScannedObject> objects;
  // The text of every trailer dictionary and cross-reference stream dictionary, in file order.
  std::vector<std::string> trailers;
};

TPDFScanResult ScanForObjects(std::string_view bytes);

class TPDFDictionary;
// Whether a stream's dictionary marks an object stream: /Type /ObjStm, or, under another /Type or none
// (damaged files have both, and other readers take them), /N and /First as numbers. Whether its data
// holds the objects is checked where they are read.
bool IsObjectStreamDictionary(const TPDFDictionary* dictionary);

// True when "number generation obj" (after white space or comments) starts at the offset.
bool ObjectHeaderAt(std::string_view bytes, int64_t offset, int32_t number, int32_t generation);

// One cross-reference entry as read, in the reader's order (newest section first).
struct TPDFReadEntry {
  int32_t number = 0;
  int32_t value1 = 0;
  char kind = 0;
  int32_t value2 = 0;
};

// The cross-reference read from the section at `start`, every offset of the file taken `shift` bytes
// later than written (positions in the results are those of the file).
struct TPDFXRefReading {
  bool read = false;
  std::vector<TPDFReadEntry> entries;
  std::vector<std::string> trailers;
  std::vector<int32_t> sections;
};
TPDFXRefReading ReadXRefShifted(std::string_view bytes, int64_t start, int64_t shift);

// True when the reading names at least one object in use and the first entry of every number in use
// points at that object's header.
bool EntriesFitFile(std::string_view bytes, const std::vector<TPDFReadEntry>& entries);

// The offset named after the last "startxref" (0 when none), and where the last cross-reference
// section really begins: the last "xref" keyword before that "startxref", else the header of the last
// cross-reference stream before it; -1 when neither is found.
int64_t FindStartXRefValue(std::string_view bytes);
int64_t FindLastXRefSection(std::string_view bytes);

// How far the object's header lies from `offset` (searched within `window` bytes either way); 0 with
// `found` false when it is not there.
int64_t FindHeaderShift(std::string_view bytes, int64_t offset, int32_t number, int32_t generation, int64_t window,
                        bool& found);
