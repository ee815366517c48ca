#pragma once
// Finds the cross-reference of a PDF file and reads its sections: classic tables, cross-reference
// streams, hybrid files (a table with an XRefStm stream) and the chain of earlier sections through
// Prev. It keeps nothing of what it reads: every entry, trailer and section is reported through the
// three events, whose handlers record them.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

class TVellixStream;
class TPDFDictionary;

class TPDFXRefReader {
 public:
  // (object number, value 1, kind, value 2): kind 'n' (offset, generation), 'c' (number of the object
  // stream, index in it), 'f' (free) or ' ' (any other entry type).
  using TEntryEvent = std::function<void(int32_t number, int32_t value1, char kind, int32_t value2)>;
  // The PDF text of a trailer dictionary or of a cross-reference stream's dictionary.
  using TTrailerEvent = std::function<void(const std::string& text)>;
  // A section's offset before it is read; the negated offset when the section failed.
  using TSectionEvent = std::function<void(int32_t offset)>;

  // Sections read in one ReadSection call at most; a chain that is longer is cut there.
  static constexpr size_t kMaxSections = 10000;

  explicit TPDFXRefReader(TVellixStream& stream);

  // The offset named after the last "startxref" of the file; 0 when there is none.
  int32_t FindStartXRef();
  // Up to count bytes from the offset (a negative offset counts as 0); nothing past the end.
  std::string ReadAt(int64_t offset, int64_t count);
  // Reads the table or stream at the offset and, through Prev (and XRefStm), every earlier one. A chain
  // that comes back to a section already read ends there; what was read before stands.
  bool ReadSection(int32_t offset);

  TEntryEvent OnEntry;
  TTrailerEvent OnTrailer;
  TSectionEvent OnSection;

 private:
  bool ReadChain(int64_t offset, int depth);
  // One section; Prev and XRefStm (or -1) are handed back.
  bool ReadOne(int64_t offset, int64_t& prev, int64_t& xrefStm);
  bool ReadTable(int64_t p, int64_t& prev, int64_t& xrefStm);
  bool ReadStream(int64_t s, int64_t& prev);
  // Position of the last occurrence of the pattern before `end`, searched backwards in 1,024-byte
  // windows that overlap by `overlap` bytes; -1 when none.
  int64_t FindLastBefore(std::string_view pattern, int64_t end, int64_t overlap);
  // Position of the first occurrence at or after `from`; -1 when none.
  int64_t FindForward(std::string_view pattern, int64_t from);
  int64_t Size();
  void FireEntry(int64_t number, int64_t value1, char kind, int64_t value2);

  TVellixStream& stream_;
  int64_t size_ = -1;
  std::unordered_set<int64_t> visited_;
};
