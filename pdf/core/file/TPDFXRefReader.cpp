/*
 * Locates the cross-reference sections of a PDF and reports their contents through the callbacks
 * OnSection, OnEntry and OnTrailer, keeping no table of its own. FindStartXRef searches back from
 * the end of the file for the first offset, and ReadSection follows the chain from there. ReadOne
 * decides whether an offset leads to a classic table or a cross-reference stream; either reader
 * passes its entries through FireEntry and hands back the next offset. Sections are visited from
 * the given one back through Prev, so an object number may be reported several times, and the
 * receiver has to choose. The file size and the set of visited offsets are shared by the methods.
 */
#include "pdf/core/file/TPDFXRefReader.h"

#include <algorithm>
#include <climits>

#include "pdf/core/objects/VellixParser.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/core/objects/VellixStructure.h"

namespace {

// The first window of a backward search, and the most that is read after "startxref" when looking
// for its number.
constexpr int64_t kWindow = 1024;
constexpr int64_t kMaxSearchWindow = 1 << 20;
// The trailer keyword and dictionary are parsed from this many bytes at most.
constexpr int64_t kTrailerWindow = 2048;
// The stream's dictionary and its "stream" keyword must lie within this many bytes; the data
// itself is read separately and may be longer.
constexpr int64_t kStreamWindow = 20480;
// XRefStm sections nest (a hybrid table names a stream, which may name a Prev of its own).
constexpr int kMaxNesting = 16;
// Entry field widths beyond this do not fit any offset of a file this library reads.
constexpr int64_t kMaxFieldWidth = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The value of the leading run of digits after leading blanks; 0 when there is none. Saturates.
int64_t LeadingNumber(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  int64_t value = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    // The value returned on overflow, 2 to the power of 40, lies above INT32_MAX, so FireEntry
    // recognises it as out of range instead of taking a wrapped number for an offset.
    if (value > INT32_MAX) return INT64_C(1) << 40;
  }
  return value;
}

// "nnnnnnnnnn ggggg n" (or f): one cross-reference table entry.
bool LooksLikeEntry(std::string_view text) {
  // The length is tested first, as the fixed positions are read without further checks.
  // "0000000017 00000 n" fits: blanks at 10 and 16, the letter at 17, digits in between.
  if (text.size() < 18 || text[10] != ' ' || text[16] != ' ' || (text[17] != 'n' && text[17] != 'f')) return false;
  for (size_t i = 0; i < 16; ++i)
    if (i != 10 && !IsDigit(text[i])) return false;
  return true;
}

// A number entry of the dictionary, or -1 when it is missing or not a number.
int64_t NumberEntry(const TPDFDictionary* dictionary, std::string_view key) {
  // A stored -1 looks the same as a missing entry, so for Prev the callers test the type
  // separately.
  auto* number = PDFCast<TPDFNumeric>(dictionary->GetValue(key));
  return number ? number->GetInteger() : -1;
}

}  // namespace

TPDFXRefReader::TPDFXRefReader(TVellixStream& stream) : stream_(stream) {}

int64_t TPDFXRefReader::Size() {
  // A negative size_ means that the stream has not been asked yet; a negative answer is stored as
  // 0, so the question is put only once.
  if (size_ < 0) size_ = std::max<int64_t>(0, stream_.GetSize());
  return size_;
}

// May return fewer bytes than asked for, or none, so callers must check the length. A negative
// offset is moved to 0 without shortening the count: ReadAt(-4, 10) gives the first 10 bytes of
// the file.
std::string TPDFXRefReader::ReadAt(int64_t offset, int64_t count) {
  if (offset < 0) offset = 0;
  const int64_t size = Size();
  if (offset >= size) return {};
  count = std::min(count, size - offset);
  if (count <= 0) return {};
  std::string out(static_cast<size_t>(count), '\0');
  if (stream_.Seek(offset, TSeekOrigin::Beginning) != offset) return {};
  const int64_t got = stream_.Read(out.data(), count);
  out.resize(static_cast<size_t>(std::max<int64_t>(0, got)));
  return out;
}

// Returns the last match that ends at or before end, or -1. The overlap must be the pattern's
// length less one, 4 for "%%EOF" and 8 for "startxref", so that a match split between two windows
// is still found.
int64_t TPDFXRefReader::FindLastBefore(std::string_view pattern, int64_t end, int64_t overlap) {
  int64_t windowEnd = std::min(end, Size());
  // The keyword is nearly always in the first window; a file without it is searched in growing
  // windows, so that its whole length costs a few reads rather than one per kilobyte.
  int64_t window = kWindow;
  while (windowEnd > 0) {
    const int64_t start = std::max<int64_t>(0, windowEnd - window);
    const std::string text = ReadAt(start, windowEnd - start);
    const size_t at = FindLast(text, pattern);
    if (at != std::string::npos) return start + static_cast<int64_t>(at);
    if (start == 0) break;
    // With end at 5000 and overlap 4, the first window covers 3976 to 5000 and the next, twice as
    // large, 1932 to 3980.
    windowEnd = start + overlap;
    window = std::min<int64_t>(window * 2, kMaxSearchWindow);
  }
  return -1;
}

int64_t TPDFXRefReader::FindForward(std::string_view pattern, int64_t from) {
  const int64_t size = Size();
  const int64_t chunk = 64 * 1024;
  from = std::max<int64_t>(0, from);
  while (from < size) {
    // Each read extends past the chunk by the pattern's length, so a match that begins at the very
    // end of a chunk is seen whole before the search moves on.
    const std::string window = ReadAt(from, chunk + static_cast<int64_t>(pattern.size()));
    const size_t at = window.find(pattern);
    if (at != std::string::npos) return from + static_cast<int64_t>(at);
    if (static_cast<int64_t>(window.size()) < chunk) break;
    from += chunk;
  }
  return -1;
}

// Returns 0 when no marker, keyword or positive number is found.
int32_t TPDFXRefReader::FindStartXRef() {
  const int64_t size = Size();
  int64_t endMarker = -1;
  const std::string tail = ReadAt(size - 10, 10);
  const size_t cut = tail.find("%%E");
  // Catches endings such as "%%EO". Without this, the search below would settle on the marker of
  // an earlier revision of the file, or on none.
  if (cut != std::string::npos && tail.substr(cut, 5) != "%%EOF") {
    // A file cut inside its final "%%EOF": the last "%%E" is the end marker.
    for (int64_t p = size - 3; p >= size - 10 && p >= 0; --p)
      if (ReadAt(p, 3) == "%%E") {
        endMarker = p;
        break;
      }
  }
  if (endMarker < 0) endMarker = FindLastBefore("%%EOF", size, 4);
  if (endMarker < 0) return 0;
  const int64_t keyword = FindLastBefore("startxref", endMarker, 8);
  if (keyword < 0) return 0;
  const int64_t from = keyword + 9;
  const std::string between = ReadAt(from, std::min<int64_t>(endMarker - from, kWindow));
  int32_t result = 0;
  size_t lineStart = 0;
  // Runs one step past the end so that a last line without a line break is handled too. A later
  // positive number replaces an earlier one, and text after "%" is dropped, so "1234 % note" gives
  // 1234.
  for (size_t i = 0; i <= between.size(); ++i) {
    if (i < between.size() && between[i] != '\r' && between[i] != '\n' && between[i] != '\0') continue;
    std::string line = VLXTrim(std::string_view(between).substr(lineStart, i - lineStart));
    const size_t comment = line.find('%');
    if (comment != std::string::npos) line = VLXTrim(line.substr(0, comment));
    const int32_t value = VLXStrToIntDef(line, 0);
    if (value > 0) result = value;
    lineStart = i + 1;
  }
  return result;
}

bool TPDFXRefReader::ReadSection(int32_t offset) {
  // Cleared here and not in ReadChain, because the nested calls must share the set to notice a
  // loop that runs through XRefStm.
  visited_.clear();
  return ReadChain(offset, 0);
}

bool TPDFXRefReader::ReadChain(int64_t offset, int depth) {
  for (;;) {
    // A chain that returns to a section already read (or runs on without end) stops here.
    if (visited_.size() >= kMaxSections || !visited_.insert(offset).second) return true;
    // The lower bound is INT32_MIN + 1 because the value is negated below to report a failure, and
    // INT32_MIN has no positive counterpart.
    const auto reported = static_cast<int32_t>(std::clamp<int64_t>(offset, INT32_MIN + 1, INT32_MAX));
    if (OnSection) OnSection(reported);
    int64_t prev = -1, xrefStm = -1;
    if (!ReadOne(offset, prev, xrefStm)) {
      if (OnSection) OnSection(-reported);
      return false;
    }
    // The stream of a hybrid table is read before the older section in Prev, so its entries are
    // reported ahead of older ones. Its result is ignored: a failure there does not fail the table
    // that named it.
    if (xrefStm >= 0 && depth < kMaxNesting) ReadChain(xrefStm, depth + 1);
    if (prev < 0) return true;
    offset = prev;
  }
}

bool TPDFXRefReader::ReadOne(int64_t offset, int64_t& prev, int64_t& xrefStm) {
  // Starts 10 bytes early and looks at 40, so an offset a little before or after the section still
  // finds it. For offset 500 the window is 490 to 530.
  const int64_t base = std::max<int64_t>(0, offset - 10);
  const std::string head = ReadAt(base, 40);
  const size_t txref = head.find("txref");
  size_t xref = head.find("xref");
  const size_t obj = head.find(" obj");
  // An "xref" that directly follows a "t" is the tail of "startxref" and does not begin a table.
  if (xref != std::string::npos && txref != std::string::npos && xref == txref + 1) xref = std::string::npos;
  if (xref == std::string::npos && obj != std::string::npos)
    return ReadStream(base + static_cast<int64_t>(obj) + 4, prev);
  // If both keywords are present, the table is read only when it comes first. The 4 added in
  // either case moves past the keyword, as both readers expect.
  if (xref != std::string::npos && (obj == std::string::npos || obj > xref))
    return ReadTable(base + static_cast<int64_t>(xref) + 4, prev, xrefStm);
  return false;
}

void TPDFXRefReader::FireEntry(int64_t number, int64_t value1, char kind, int64_t value2) {
  if (!OnEntry || number < 0 || number > INT32_MAX) return;
  // A value outside the int32_t range turns the entry into a blank one of kind ' ' with zeros, so
  // the receiver still learns that the number was listed. A number that is itself out of range is
  // dropped.
  if (value1 < 0 || value1 > INT32_MAX || value2 < 0 || value2 > INT32_MAX) {
    kind = ' ';
    value1 = value2 = 0;
  }
  OnEntry(static_cast<int32_t>(number), static_cast<int32_t>(value1), kind, static_cast<int32_t>(value2));
}

bool TPDFXRefReader::ReadTable(int64_t p, int64_t& prev, int64_t& xrefStm) {
  const int64_t size = Size();
  for (;;) {
    // Subsection header: first object number and entry count.
    const std::string header = ReadAt(p, 20);
    // The usual way out of the loop: the next 20 bytes hold the trailer keyword, or a comment
    // begins where a header should.
    if (header.substr(0, 3).find('%') != std::string::npos || header.find("trailer") != std::string::npos) break;
    // An entry line where a subsection header belongs: the subsection before it counted too few
    // entries, so the table cannot be trusted.
    if (LooksLikeEntry(header)) return false;
    size_t i = 0;
    while (i < header.size() && !IsDigit(header[i])) ++i;
    if (i >= header.size()) break;
    int64_t first = 0, count = 0;
    bool anyFirst = false;
    for (; i < header.size() && IsDigit(header[i]); ++i) {
      anyFirst = true;
      // Held at 2 to the power of 40, so that a long run of digits cannot overflow; the test below
      // then refuses it as a first number.
      first = std::min<int64_t>(first * 10 + (header[i] - '0'), INT64_C(1) << 40);
    }
    while (i < header.size() && !IsDigit(header[i])) ++i;
    for (; i < header.size() && IsDigit(header[i]); ++i)
      count = std::min<int64_t>(count * 10 + (header[i] - '0'), INT64_C(1) << 40);
    while (i < header.size() && !IsDigit(header[i])) ++i;
    if (!anyFirst || first > INT32_MAX || count <= 0) break;
    // By now i stands on the first digit of the first entry. For "0 6" and a line feed that is 4
    // bytes on.
    p += static_cast<int64_t>(i);
    // Every entry takes at least 18 bytes, so a count larger than the rest of the file allows is cut.
    count = std::min(count, (size - p) / 18 + 1);
    // Reads 20 bytes for each entry, the regular size; the loop steps by what it finds, so entries
    // with shorter line ends also fit.
    std::string data = ReadAt(p, count * 20);
    const size_t dataSize = data.size();
    // The letters appended here stop the skipping of blanks and line breaks at the end of the
    // data; dataSize keeps them from being read as an entry.
    data += "trailer";
    size_t j = 0;
    for (int64_t k = 0; k < count; ++k) {
      // An entry must start with its offset digits and lie inside the bytes read.
      if (j + 18 > dataSize || !(IsDigit(data[j]) || data[j] == ' ')) break;
      const int64_t offset = LeadingNumber(std::string_view(data).substr(j, 10));
      const int64_t generation = LeadingNumber(std::string_view(data).substr(j + 11, 5));
      // The line "0000000017 00007 n" is reported as value 17, kind 'n' and generation 7.
      FireEntry(first + k, offset, data[j + 17], generation);
      j += 18;
      while (j < data.size() && (data[j] == '\r' || data[j] == '\n' || data[j] == ' ')) ++j;
    }
    // Moves past the entries actually consumed, not past the count given, so the next header is
    // looked for right behind the last entry read.
    p += static_cast<int64_t>(std::min(j, dataSize));
  }
  const int64_t at = FindForward("trailer", p);
  if (at < 0) return false;
  std::string text = ReadAt(at, kTrailerWindow).substr(7);
  // A dictionary whose closing brackets lie beyond the window is refused before parsing.
  if (text.find("<<") == std::string::npos || text.find(">>") == std::string::npos) return false;
  TPDFStructure store;
  auto* trailer = PDFCast<TPDFDictionary>(store.ParseObject(text));
  if (!trailer) return false;
  if (OnTrailer) OnTrailer(trailer->ToText());
  const int64_t stm = NumberEntry(trailer, "XRefStm");
  if (stm >= 0) xrefStm = stm;
  // Left at -1 when there is no numeric Prev, which ends the chain in ReadChain; a negative number
  // is raised to 0.
  if (PDFCast<TPDFNumeric>(trailer->GetValue("Prev"))) prev = std::max<int64_t>(0, NumberEntry(trailer, "Prev"));
  return true;
}

// Expects s just behind "obj". A wrong type or a missing Size returns false; data that cannot be
// decoded still returns true, with the trailer reported but no entries.
bool TPDFXRefReader::ReadStream(int64_t s, int64_t& prev) {
  std::string text = ReadAt(s, kStreamWindow);
  TPDFStructure store;
  size_t used = 0;
  auto* dictionary = PDFCast<TPDFDictionary>(store.ParseObjectEx(text, used));
  if (!dictionary || dictionary->GetTypeName() != "XRef" || !PDFCast<TPDFNumeric>(dictionary->GetValue("Size")))
    return false;
  const int64_t size = std::max<int64_t>(0, NumberEntry(dictionary, "Size"));
  std::vector<std::pair<int64_t, int64_t>> pairs;
  if (auto* index = PDFCast<TPDFArray>(dictionary->GetValue("Index"))) {
    auto item = [&](int32_t n) -> int64_t {
      auto* number = PDFCast<TPDFNumeric>(index->GetItem(n));
      return number ? number->GetInteger() : 0;
    };
    // An Index of [0 3 10 2] stands for objects 0 to 2 and 10 to 11. A single number left at the
    // end is ignored.
    for (int32_t n = 0; n + 1 < index->GetCount(); n += 2) pairs.emplace_back(item(n), item(n + 1));
  } else {
    pairs.emplace_back(0, size);
  }
  const int64_t prevValue = PDFCast<TPDFNumeric>(dictionary->GetValue("Prev")) ? NumberEntry(dictionary, "Prev") : 0;

  int64_t widths[3] = {0, 0, 0};
  bool haveWidths = false;
  if (auto* w = PDFCast<TPDFArray>(dictionary->GetValue("W")); w && w->GetCount() >= 3) {
    haveWidths = true;
    for (int32_t n = 0; n < 3; ++n) {
      auto* number = PDFCast<TPDFNumeric>(w->GetItem(n));
      widths[n] = number ? number->GetInteger() : 0;
      // Wider fields would also shift bytes out of the 64-bit value that collects them.
      if (widths[n] < 0 || widths[n] > kMaxFieldWidth) haveWidths = false;
    }
  }

  std::string decoded;
  bool haveData = false;
  if (haveWidths) {
    // Find the data after the dictionary: blank what the dictionary used and any closing brackets of
    // nested dictionaries before "stream".
    std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(std::min(used, text.size())), ' ');
    size_t keyword = text.find("stream");
    for (size_t close = text.find(">>"); close != std::string::npos && keyword != std::string::npos && close < keyword;
         close = text.find(">>")) {
      std::fill(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(close + 2), ' ');
      keyword = text.find("stream");
    }
    if (keyword != std::string::npos) {
      size_t d = 0;
      const bool lineEnd = FindStreamDataStart(text, keyword, d);
      auto* length = PDFCast<TPDFNumeric>(dictionary->GetValue("Length"));
      if (lineEnd && length && length->GetInteger() >= 0) {
        // The data is read from the file again, not cut from text, because it may extend past the
        // window.
        TPDFStream* stream = store.NewStreamOf(ReadAt(s + static_cast<int64_t>(d), length->GetInteger()), dictionary);
        haveData = stream->Decode(decoded);
      }
    }
  }

  if (haveData) {
    const int64_t entryWidth = widths[0] + widths[1] + widths[2];
    size_t pos = 0;
    auto field = [&](int64_t width, int64_t defaultValue) -> int64_t {
      // A field of width 0 is absent and takes its default, which makes entries without a type
      // field type 1, in use.
      if (width == 0) return defaultValue;
      uint64_t value = 0;
      for (int64_t b = 0; b < width; ++b) value = (value << 8) | static_cast<uint8_t>(decoded[pos++]);
      // The -1 for a value that is too large makes FireEntry report the entry as blank; as a type
      // it falls to the default case. With widths 1, 2, 1 the bytes 01 01 F4 00 read as type 1,
      // offset 500, generation 0.
      return value > static_cast<uint64_t>(INT32_MAX) ? -1 : static_cast<int64_t>(value);
    };
    for (const auto& [first, count] : pairs) {
      if (entryWidth == 0 || first < 0 || count <= 0) continue;
      // Entries that the data does not hold are not reported.
      const int64_t available = static_cast<int64_t>((decoded.size() - pos) / static_cast<size_t>(entryWidth));
      const int64_t n = std::min(count, available);
      // The fields must be read in this order, since each call moves the shared position on; the
      // position also carries over from one Index pair to the next.
      for (int64_t k = 0; k < n; ++k) {
        const int64_t type = field(widths[0], 1);
        const int64_t value1 = field(widths[1], 0);
        const int64_t value2 = field(widths[2], 0);
        switch (type) {
          case 0:
            FireEntry(first + k, value1, 'f', value2);
            break;
          case 1:
            FireEntry(first + k, value1, 'n', value2);
            break;
          case 2:
            // For a compressed object the two values are the number of the object stream that
            // holds it and its index there, not an offset and a generation.
            FireEntry(first + k, value1, 'c', value2);
            break;
          default:
            FireEntry(first + k, 0, ' ', 0);
            break;
        }
      }
      // The data has run out, so the remaining pairs have no entries either.
      if (n < count) break;
    }
  }
  if (OnTrailer) OnTrailer(dictionary->ToText());
  // Unlike in a table, a Prev of 0 is not followed here.
  if (prevValue >= 1) prev = prevValue;
  return true;
}
