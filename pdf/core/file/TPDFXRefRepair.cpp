#include "pdf/core/file/TPDFXRefRepair.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <unordered_set>

#include "pdf/core/file/TPDFXRefReader.h"
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixParser.h"
#include "pdf/core/objects/VellixStreams.h"

namespace {

// How much of a dictionary the scan looks at for its flags, and how much of a trailer it keeps.
constexpr size_t kHeadWindow = 4096;
constexpr size_t kTrailerText = 4096;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The next "stream" keyword at or after `from` that is not the tail of "endstream"; npos when none.
size_t FindStreamKeyword(std::string_view bytes, size_t from) {
  while (from < bytes.size()) {
    const size_t at = bytes.find("stream", from);
    if (at == std::string_view::npos) return at;
    if (at < 3 || bytes.substr(at - 3, 3) != "end") return at;
    from = at + 6;
  }
  return std::string_view::npos;
}

// A /Length written as a plain number in the dictionary text; -1 when it is missing or indirect.
int64_t DirectLength(std::string_view head) {
  size_t at = head.find("/Length");
  while (at != std::string_view::npos && at + 7 < head.size() && !IsPDFWhiteSpace(head[at + 7]) &&
         !IsPDFDelimiter(head[at + 7]) && !IsDigit(head[at + 7]))
    at = head.find("/Length", at + 7);  // /Length1 and the like
  if (at == std::string_view::npos) return -1;
  size_t i = at + 7;
  while (i < head.size() && IsPDFWhiteSpace(head[i])) ++i;
  int64_t value = 0;
  const size_t from = i;
  while (i < head.size() && IsDigit(head[i]) && i - from < 12) value = value * 10 + (head[i++] - '0');
  if (i == from) return -1;
  // "n g R" is a reference, not the length.
  size_t j = i;
  while (j < head.size() && IsPDFWhiteSpace(head[j])) ++j;
  size_t k = j;
  while (k < head.size() && IsDigit(head[k])) ++k;
  if (k > j) {
    while (k < head.size() && IsPDFWhiteSpace(head[k])) ++k;
    if (k < head.size() && head[k] == 'R') return -1;
  }
  return value;
}

bool Contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }

// The /Type name of the dictionary text is `type` (white space between key and value allowed).
bool TypeIs(std::string_view head, std::string_view type) {
  for (size_t at = head.find("/Type"); at != std::string_view::npos; at = head.find("/Type", at + 5)) {
    size_t i = at + 5;
    while (i < head.size() && IsPDFWhiteSpace(head[i])) ++i;
    if (i >= head.size() || head[i] != '/') continue;
    const std::string_view rest = head.substr(i + 1);
    if (rest.substr(0, type.size()) == type &&
        (rest.size() == type.size() || IsPDFWhiteSpace(rest[type.size()]) || IsPDFDelimiter(rest[type.size()])))
      return true;
  }
  return false;
}

// The dictionary text has the key with a number after it ("/N 12"; not "/Name").
bool HasNumberKey(std::string_view head, std::string_view key) {
  for (size_t at = head.find(key); at != std::string_view::npos; at = head.find(key, at + key.size())) {
    size_t i = at + key.size();
    if (i < head.size() && !IsPDFWhiteSpace(head[i]) && !IsPDFDelimiter(head[i]) && !IsDigit(head[i])) continue;
    while (i < head.size() && IsPDFWhiteSpace(head[i])) ++i;
    if (i < head.size() && IsDigit(head[i])) return true;
  }
  return false;
}

void SetFlags(TPDFScannedObject& object, std::string_view head) {
  object.objectStream = TypeIs(head, "ObjStm") || (HasNumberKey(head, "/N") && HasNumberKey(head, "/First"));
  object.catalog = Contains(head, "/Catalog");
  object.information = !Contains(head, "/Type") && !Contains(head, "/Subtype") && !Contains(head, "/Parent") &&
                       (Contains(head, "/Producer") || Contains(head, "/Creator") || Contains(head, "/Author") ||
                        Contains(head, "/CreationDate") || Contains(head, "/ModDate"));
}

// Reads the header whose "obj" keyword is at `keyword`, backwards; false when none ends there.
bool HeaderBefore(std::string_view bytes, size_t keyword, TPDFScannedObject& object) {
  size_t q = keyword;
  if (q == 0 || !IsPDFWhiteSpace(bytes[q - 1])) return false;
  size_t blanks = 0;
  while (q > 0 && IsPDFWhiteSpace(bytes[q - 1]) && blanks < 64) --q, ++blanks;
  const size_t genEnd = q;
  while (q > 0 && IsDigit(bytes[q - 1]) && genEnd - q < 10) --q;
  if (q == genEnd || q == 0 || !IsPDFWhiteSpace(bytes[q - 1])) return false;
  const size_t genStart = q;
  blanks = 0;
  while (q > 0 && IsPDFWhiteSpace(bytes[q - 1]) && blanks < 64) --q, ++blanks;
  const size_t numEnd = q;
  while (q > 0 && IsDigit(bytes[q - 1]) && numEnd - q < 10) --q;
  if (q == numEnd) return false;
  if (q > 0 && !IsPDFWhiteSpace(bytes[q - 1]) && !IsPDFDelimiter(bytes[q - 1])) return false;
  int64_t number = 0, generation = 0;
  for (size_t i = q; i < numEnd; ++i) number = number * 10 + (bytes[i] - '0');
  for (size_t i = genStart; i < genEnd; ++i) generation = generation * 10 + (bytes[i] - '0');
  if (number > INT32_MAX || generation > INT32_MAX || q > static_cast<size_t>(INT32_MAX)) return false;
  object.number = static_cast<int32_t>(number);
  object.generation = static_cast<int32_t>(generation);
  object.offset = static_cast<int32_t>(q);
  return true;
}

}  // namespace

int64_t TPDFBytesStream::GetSize() { return std::max<int64_t>(0, static_cast<int64_t>(bytes_.size()) - shift_); }

int64_t TPDFBytesStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t target = offset;
  if (origin == TSeekOrigin::Current) target = position_ + offset;
  if (origin == TSeekOrigin::End) target = GetSize() + offset;
  if (target < 0) return -1;
  position_ = target;
  return position_;
}

int64_t TPDFBytesStream::Read(void* buffer, int64_t count) {
  const int64_t size = GetSize();
  if (count <= 0 || position_ >= size) return 0;
  count = std::min(count, size - position_);
  auto* out = static_cast<char*>(buffer);
  int64_t done = 0;
  // Positions before the bytes (a negative shift) read as blanks; the rest is copied at once.
  while (done < count && position_ + done + shift_ < 0) out[done++] = ' ';
  if (done < count)
    std::memcpy(out + done, bytes_.data() + (position_ + done + shift_), static_cast<size_t>(count - done));
  position_ += count;
  return count;
}

TPDFScanResult ScanForObjects(std::string_view bytes) {
  TPDFScanResult result;
  struct Trailer {
    size_t position;
    std::string text;
  };
  std::vector<Trailer> trailers;
  const size_t n = bytes.size();
  size_t p = 0;
  size_t nextStream = FindStreamKeyword(bytes, 0);
  while (p < n) {
    const size_t keyword = bytes.find("obj", p);
    if (keyword == std::string_view::npos) break;
    const size_t after = keyword + 3;
    p = after;
    if (after < n && !IsPDFWhiteSpace(bytes[after]) && !IsPDFDelimiter(bytes[after])) continue;
    TPDFScannedObject object;
    if (!HeaderBefore(bytes, keyword, object)) continue;
    // Where the object's text ends for the flags: its "endobj" (the next "obj" word) or its stream.
    const size_t nextWord = bytes.find("obj", after);
    if (nextStream != std::string_view::npos && nextStream < after) nextStream = FindStreamKeyword(bytes, after);
    const bool isStream = nextStream != std::string_view::npos && nextStream < nextWord;
    const size_t headEnd = isStream ? nextStream : std::min(nextWord, n);
    const std::string_view head = bytes.substr(after, std::min(headEnd - after, kHeadWindow));
    SetFlags(object, head);
    // A cross-reference stream's dictionary is a trailer; so is one whose /Type was damaged but that
    // still names the catalog and the size.
    if (TypeIs(head, "XRef") || (isStream && Contains(head, "/Root") && Contains(head, "/Size")))
      trailers.push_back({static_cast<size_t>(object.offset), std::string(head)});
    result.objects.push_back(object);
    if (!isStream) continue;

    // Step over the data: by a direct /Length when "endstream" follows it, else up to "endstream".
    size_t dataStart = 0;
    if (!FindStreamDataStart(bytes, nextStream, dataStart)) dataStart = nextStream + 6;
    size_t end = std::string_view::npos;
    const int64_t length = DirectLength(head);
    if (length >= 0 && static_cast<uint64_t>(length) <= n - dataStart) {
      size_t a = dataStart + static_cast<size_t>(length);
      while (a < n && IsPDFWhiteSpace(bytes[a]) && a - dataStart - static_cast<size_t>(length) < 4) ++a;
      if (bytes.substr(a, 9) == "endstream") end = a + 9;
    }
    if (end == std::string_view::npos) {
      const size_t at = bytes.find("endstream", dataStart);
      if (at != std::string_view::npos) end = at + 9;
    }
    // A stream cut by the end of the file: nothing follows it.
    if (end == std::string_view::npos) break;
    p = end;
    nextStream = FindStreamKeyword(bytes, p);
  }

  for (size_t at = bytes.find("trailer"); at != std::string_view::npos; at = bytes.find("trailer", at + 7)) {
    const size_t open = bytes.find("<<", at + 7);
    if (open == std::string_view::npos || open > at + 7 + 64) continue;
    trailers.push_back({at, std::string(bytes.substr(open, kTrailerText))});
  }
  std::stable_sort(trailers.begin(), trailers.end(),
                   [](const Trailer& a, const Trailer& b) { return a.position < b.position; });
  for (Trailer& t : trailers) result.trailers.push_back(std::move(t.text));
  return result;
}

bool ObjectHeaderAt(std::string_view bytes, int64_t offset, int32_t number, int32_t generation) {
  if (offset < 0 || static_cast<uint64_t>(offset) >= bytes.size()) return false;
  size_t i = static_cast<size_t>(offset);
  const size_t limit = std::min(bytes.size(), i + 256);
  // White space and comments before the header.
  while (i < limit) {
    if (IsPDFWhiteSpace(bytes[i])) {
      ++i;
    } else if (bytes[i] == '%') {
      while (i < limit && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    } else {
      break;
    }
  }
  auto readNumber = [&](int64_t& value) {
    const size_t from = i;
    value = 0;
    while (i < bytes.size() && IsDigit(bytes[i]) && i - from < 10) value = value * 10 + (bytes[i++] - '0');
    return i > from;
  };
  auto skipBlanks = [&] {
    const size_t from = i;
    while (i < bytes.size() && IsPDFWhiteSpace(bytes[i]) && i - from < 64) ++i;
    return i > from;
  };
  int64_t n = 0, g = 0;
  if (!readNumber(n) || n != number || !skipBlanks() || !readNumber(g) || g != generation) return false;
  skipBlanks();
  return bytes.substr(i, 3) == "obj";
}

TPDFXRefReading ReadXRefShifted(std::string_view bytes, int64_t start, int64_t shift) {
  TPDFXRefReading reading;
  TPDFBytesStream view(bytes, shift);
  TPDFXRefReader reader(view);
  auto toFile = [&](int64_t value) { return static_cast<int32_t>(std::clamp<int64_t>(value + shift, 0, INT32_MAX)); };
  reader.OnEntry = [&](int32_t number, int32_t value1, char kind, int32_t value2) {
    if (kind == 'n') value1 = toFile(value1);
    reading.entries.push_back({number, value1, kind, value2});
  };
  reader.OnTrailer = [&](const std::string& text) { reading.trailers.push_back(text); };
  reader.OnSection = [&](int32_t offset) {
    if (offset >= 0) reading.sections.push_back(toFile(offset));
  };
  if (start < 0 || start > INT32_MAX) return reading;
  reading.read = reader.ReadSection(static_cast<int32_t>(start));
  return reading;
}

bool EntriesFitFile(std::string_view bytes, const std::vector<TPDFReadEntry>& entries) {
  std::unordered_set<int32_t> seen;
  size_t inUse = 0;
  for (const TPDFReadEntry& e : entries) {
    if (e.kind != 'n' && e.kind != 'c' && e.kind != 'f') continue;
    if (!seen.insert(e.number).second) continue;
    if (e.kind == 'c') {
      ++inUse;
      continue;
    }
    if (e.kind != 'n') continue;
    ++inUse;
    if (!ObjectHeaderAt(bytes, e.value1, e.number, e.value2)) return false;
  }
  return inUse > 0;
}

int64_t FindStartXRefValue(std::string_view bytes) {
  TPDFBytesStream view(bytes);
  TPDFXRefReader reader(view);
  return reader.FindStartXRef();
}

int64_t FindLastXRefSection(std::string_view bytes) {
  // One backward pass over the letter the three keywords share ('e' of "xref", "/XRef" and
  // "startxref"): a file without any of them, the usual case for a scan, costs one pass, not three.
  int64_t table = -1;
  size_t stream = std::string_view::npos;
  bool startxrefSeen = false;
  for (size_t limit = bytes.size(); limit > 0;) {
    const void* hit = memrchr(bytes.data(), 'e', limit);
    if (!hit) break;
    const auto e = static_cast<size_t>(static_cast<const char*>(hit) - bytes.data());
    limit = e;
    if (e >= 2 && bytes.substr(e - 2, 4) == "xref") {
      const size_t at = e - 2;
      if (at >= 5 && bytes.substr(at - 5, 5) == "start") {
        // The last "startxref" ends the search area: what was found after it does not count.
        if (!startxrefSeen) table = -1, stream = std::string_view::npos;
        startxrefSeen = true;
        continue;
      }
      if (table < 0) table = static_cast<int64_t>(at);
    } else if (e >= 3 && bytes.substr(e - 3, 5) == "/XRef" && bytes.substr(e - 3, 8) != "/XRefStm") {
      if (stream == std::string_view::npos) stream = e - 3;
    }
    if (startxrefSeen && table >= 0 && stream != std::string_view::npos) break;
  }
  int64_t streamHeader = -1;
  if (stream != std::string_view::npos) {
    // The header of the object whose dictionary this is.
    const size_t keyword = FindLast(bytes, "obj", stream);
    TPDFScannedObject object;
    if (keyword != std::string_view::npos && HeaderBefore(bytes, keyword, object)) streamHeader = object.offset;
  }
  return std::max(table, streamHeader);
}

int64_t FindHeaderShift(std::string_view bytes, int64_t offset, int32_t number, int32_t generation, int64_t window,
                        bool& found) {
  found = false;
  const std::string pattern = std::to_string(number) + " " + std::to_string(generation) + " obj";
  const int64_t size = static_cast<int64_t>(bytes.size());
  const int64_t from = std::clamp<int64_t>(offset - window, 0, size);
  const int64_t to = std::clamp<int64_t>(offset + window + static_cast<int64_t>(pattern.size()), 0, size);
  const std::string_view area = bytes.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
  int64_t best = 0;
  for (size_t at = area.find(pattern); at != std::string_view::npos; at = area.find(pattern, at + 1)) {
    const int64_t position = from + static_cast<int64_t>(at);
    if (position > 0 && IsDigit(bytes[static_cast<size_t>(position - 1)])) continue;
    const int64_t shift = position - offset;
    if (!found || std::llabs(shift) < std::llabs(best)) best = shift;
    found = true;
  }
  return best;
}

bool IsObjectStreamDictionary(const TPDFDictionary* dictionary) {
  if (!dictionary) return false;
  if (dictionary->GetTypeName() == "ObjStm") return true;
  return PDFCast<TPDFNumeric>(dictionary->GetValue("N", true)) &&
         PDFCast<TPDFNumeric>(dictionary->GetValue("First", true));
}
