/*
 * Turns the bytes of a PDF string into character codes and the codes into CIDs, as a CMap directs.
 * Parse reads a CMap's text and UseNamed adds a predefined one; both add to the same lists of
 * codespace, CID and notdef ranges. Decode then cuts a string into codes by the codespace alone,
 * and CID looks each code up. The CID and notdef lists are searched from the back, so their order
 * is their priority: used CMaps stand in front, a CMap's own entries behind. Whatever changes the
 * lists must also clear the remembered lookups.
 */
#include "pdf/render/fonts/EmbeddedCMap.h"

#include <algorithm>

#include "pdf/core/objects/VellixFlate.h"
#include "pdf/render/fonts/BuiltinFontData.h"
#include "pdf/render/fonts/VellixByteReader.h"

namespace {

// The largest predefined CMap inflates to well below this.
constexpr size_t kMaxInflatedPredefined = size_t{8} << 20;

// PostScript counts the null byte as white space too.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\0'; }
bool IsDelimiter(char c) {
  return IsSpace(c) || c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' || c == '}' ||
         c == '/' || c == '%';
}

// The tokens of a CMap's PostScript text, one at a time: hex strings keep their brackets, names their
// slash; comments and literal strings are skipped.
class TCMapTokens {
 public:
  // Keeps only a view: the text must outlive the tokenizer and the tokens it gives out.
  explicit TCMapTokens(std::string_view text) : text_(text) {}

  bool Next(std::string_view& token) {
    const size_t n = text_.size();
    // Each round skips white space and then one comment or literal string; the loop ends at the
    // first character of a real token.
    for (;;) {
      while (pos_ < n && IsSpace(text_[pos_])) ++pos_;
      // A backslash at the very end of a literal string moves the position one past the end, hence
      // >= and not ==.
      if (pos_ >= n) return false;
      if (text_[pos_] == '%') {
        while (pos_ < n && text_[pos_] != '\r' && text_[pos_] != '\n') ++pos_;
        continue;
      }
      if (text_[pos_] == '(') {
        // Literal strings may hold balanced parentheses, so "(a(b)c)" ends only at its second
        // closing one.
        int depth = 0;
        while (pos_ < n) {
          const char c = text_[pos_++];
          if (c == '\\') {
            // The escaped character is stepped over, so "\)" does not close the string.
            ++pos_;
          } else if (c == '(') {
            ++depth;
          } else if (c == ')' && --depth == 0) {
            break;
          }
        }
        continue;
      }
      break;
    }
    const size_t start = pos_;
    const char c = text_[pos_];
    // The double brackets of a dictionary are tested first; otherwise "<<" would be taken for the
    // start of a hex string.
    if (c == '<' && pos_ + 1 < n && text_[pos_ + 1] == '<') {
      pos_ += 2;
    } else if (c == '>' && pos_ + 1 < n && text_[pos_ + 1] == '>') {
      pos_ += 2;
    } else if (c == '<') {
      // A hex string may contain spaces, so it runs to its closing bracket and not to the next
      // delimiter. An unclosed one takes the rest of the text, and HexCode then refuses it.
      const size_t close = text_.find('>', pos_);
      pos_ = close == std::string_view::npos ? n : close + 1;
    } else if (IsDelimiter(c) && c != '/') {
      ++pos_;
    } else {
      // The first character is taken unseen because a name's slash is itself a delimiter; "/A/B"
      // thus gives two names.
      ++pos_;
      while (pos_ < n && !IsDelimiter(text_[pos_])) ++pos_;
    }
    token = text_.substr(start, pos_ - start);
    pos_ = std::min(pos_, n);
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

// A hex string of one to four bytes: its value and length; false for anything else.
bool HexCode(std::string_view token, uint32_t& value, int32_t& bytes) {
  if (token.size() < 2 || token.front() != '<' || token.back() != '>') return false;
  value = 0;
  int digits = 0;
  for (const char c : token.substr(1, token.size() - 2)) {
    if (IsSpace(c)) continue;
    const int d = c >= '0' && c <= '9'   ? c - '0'
                  : c >= 'a' && c <= 'f' ? c - 'a' + 10
                  : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                         : -1;
    // More than eight digits would not fit the 32-bit value.
    if (d < 0 || ++digits > 8) return false;
    value = value << 4 | static_cast<uint32_t>(d);
  }
  if (digits == 0) return false;
  bytes = (digits + 1) / 2;
  return true;
}

// A non-negative integer below 2^32 (a CID, or the writing mode).
bool Integer(std::string_view token, uint32_t& value) {
  // Ten digits are the most a 32-bit number needs; the sum is kept in 64 bits so that the range
  // test below sees it before it can wrap.
  if (token.empty() || token.size() > 10) return false;
  uint64_t v = 0;
  for (const char c : token) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v > 0xFFFFFFFFu) return false;
  value = static_cast<uint32_t>(v);
  return true;
}

// Counts k from the first byte of the code: for 0x8140 in two bytes, k = 0 gives 0x81 and k = 1
// gives 0x40.
uint32_t ByteOf(uint32_t code, int32_t bytes, int32_t k) { return (code >> (8 * (bytes - 1 - k))) & 0xFF; }

}  // namespace

// Walks the tokens with a small state machine: a "begin..." operator opens a section, an "end..."
// one closes it, and the tokens between are gathered into entries of two or three. Entries are
// added to what is already held. The answer is true once an entry, a usecmap or a writing mode has
// been taken.
bool TEmbeddedCMap::Parse(std::string_view text) {
  TCMapTokens tokens(text);
  std::string_view token;
  std::string_view lastName;
  bool found = false;
  enum class Section { None, Codespace, CIDRange, CIDChar, NotdefRange } section = Section::None;
  // The operands of the entry being read, as views into the text.
  std::vector<std::string_view> pending;
  bool wmodeNext = false;
  while (tokens.Next(token)) {
    if (token == "begincodespacerange") {
      section = Section::Codespace;
    } else if (token == "begincidrange") {
      section = Section::CIDRange;
    } else if (token == "begincidchar") {
      section = Section::CIDChar;
    } else if (token == "beginnotdefrange") {
      section = Section::NotdefRange;
    } else if (token.substr(0, 3) == "end" && section != Section::None) {
      section = Section::None;
    } else if (token == "usecmap") {
      // The operand comes before the operator, as in "/90ms-RKSJ-H usecmap", so the last name seen
      // is the one meant. It is only recorded here, without its slash.
      if (lastName.size() > 1) usedName_ = std::string(lastName.substr(1));
      found = true;
    } else if (section == Section::None) {
      uint32_t mode = 0;
      if (wmodeNext && Integer(token, mode)) {
        wmode_ = mode == 1 ? 1 : 0;
        wmodeSet_ = true;
        found = true;
      }
      // Set after the test above, so that only the token directly behind /WMode can be its value.
      wmodeNext = token == "/WMode";
      if (token.front() == '/') lastName = token;
    }
    if (section == Section::None || token.substr(0, 5) == "begin") {
      pending.clear();
      continue;
    }
    pending.push_back(token);
    // A codespace range is a low and a high code, a single character a code and a CID; the other
    // two have low, high and CID.
    const size_t wanted = section == Section::Codespace || section == Section::CIDChar ? 2 : 3;
    if (pending.size() < wanted) continue;
    Range range;
    int32_t hiBytes = 0;
    bool ok = HexCode(pending[0], range.lo, range.bytes);
    if (section == Section::CIDChar) {
      range.hi = range.lo;
      ok = ok && Integer(pending[1], range.cid);
    } else {
      // Both ends must have the same byte length and be in order; an entry that fails is dropped
      // whole and reading goes on.
      ok = ok && HexCode(pending[1], range.hi, hiBytes) && hiBytes == range.bytes && range.lo <= range.hi;
      if (section != Section::Codespace) ok = ok && Integer(pending[2], range.cid);
    }
    pending.clear();
    if (!ok || Entries() >= kMaxEntries) continue;
    found = true;
    if (section == Section::Codespace)
      codespace_.push_back(range);
    else if (section == Section::NotdefRange)
      notdefs_.push_back(range);
    else
      cids_.push_back(range);
  }
  // Answers remembered before these entries came in may no longer hold.
  remembered_.clear();
  return found;
}

// Three kinds of names are told apart: the identity CMaps, the Shift-JIS ones backed by a built-in
// table, and those read from packed ranges. An unknown name gives false. A writing mode set by a
// stream is kept over the one the name implies.
bool TEmbeddedCMap::UseNamed(std::string_view name) {
  const bool vertical = name.size() > 2 && name.substr(name.size() - 2) == "-V";
  if (name == "Identity-H" || name == "Identity-V") {
    codespace_.push_back({0, 0xFFFF, 2, 0});
    // Zero makes CID return the code itself; a positive number names the built-in table to ask.
    baseTable_ = 0;
  } else if (name == "90ms-RKSJ-H" || name == "90msp-RKSJ-H" || name == "90ms-RKSJ-V" || name == "90msp-RKSJ-V") {
    // The codespace of the Shift-JIS CMaps: one-byte ASCII and half-width katakana, two-byte kanji.
    codespace_.push_back({0x00, 0x80, 1, 0});
    codespace_.push_back({0xA0, 0xDF, 1, 0});
    codespace_.push_back({0x8140, 0x9FFC, 2, 0});
    codespace_.push_back({0xE040, 0xFCFC, 2, 0});
    baseTable_ = name.substr(0, 5) == "90msp" ? 11102 : 11103;
  } else {
    std::vector<Range> lists[3];
    int32_t mode = 0;
    if (!ReadPredefined(name, 0, lists, mode)) return false;
    // The predefined CMap lies below the entries read from streams so far: theirs win.
    codespace_.insert(codespace_.begin(), lists[0].begin(), lists[0].end());
    cids_.insert(cids_.begin(), lists[1].begin(), lists[1].end());
    notdefs_.insert(notdefs_.begin(), lists[2].begin(), lists[2].end());
    if (!wmodeSet_) wmode_ = mode;
    remembered_.clear();
    return true;
  }
  if (vertical && !wmodeSet_) wmode_ = 1;
  remembered_.clear();
  return true;
}

// Appends the ranges of a packed CMap to the three lists, in the order codespace, CID, notdef. The
// depth limit ends a chain of CMaps that use each other.
bool TEmbeddedCMap::ReadPredefined(std::string_view name, int depth, std::vector<Range> (&lists)[3], int32_t& mode) {
  const std::string_view packed = PredefinedCMapData(name);
  if (packed.empty() || depth >= kMaxChain) return false;
  const std::string data = FlateDecompressStr(packed, kMaxInflatedPredefined);
  TVellixByteReader reader(data);
  const int32_t ownMode = reader.U8() == 1 ? 1 : 0;
  const std::string_view used = reader.Bytes(reader.U8());
  const std::string_view collection = reader.Bytes(reader.U8());
  // The CMap it uses first, so its own entries follow and win.
  if (!used.empty()) ReadPredefined(used, depth + 1, lists, mode);
  // Assigned after the recursion, which has written the used CMap's mode here.
  mode = ownMode;
  if (collection_.empty()) collection_ = std::string(collection);
  for (std::vector<Range>& list : lists) {
    const int32_t count = reader.S32LE();
    // An entry takes 13 bytes, one for the length and four for each of three numbers. Testing this
    // first keeps a bad count from causing a huge allocation.
    if (count < 0 || static_cast<size_t>(count) > kMaxEntries || static_cast<size_t>(count) * 13 > reader.Remaining())
      return false;
    const auto n = static_cast<size_t>(count);
    // The values are stored by column: all lengths, then all low deltas, all spans, all CID
    // deltas.
    std::vector<uint32_t> columns(n * 4);
    for (size_t i = 0; i < n; ++i) columns[i] = reader.U8();
    for (size_t i = n; i < n * 4; ++i) columns[i] = reader.U32LE();
    uint32_t previousHi = 0, previousCID = 0;
    for (size_t i = 0; i < n; ++i) {
      Range range;
      range.bytes = static_cast<int32_t>(columns[i]);
      // Each range is relative to the end of the one before. With deltas 0x20, 0x5E and 1 the
      // first covers 0x20 to 0x7E with CIDs 1 to 95; low and CID deltas of 2 and 1 then start the
      // next at 0x80 with CID 96.
      range.lo = previousHi + columns[n + i];
      range.hi = range.lo + columns[2 * n + i];
      range.cid = previousCID + columns[3 * n + i];
      previousHi = range.hi;
      previousCID = range.cid + (range.hi - range.lo);
      if (range.bytes >= 1 && range.bytes <= 4 && range.lo <= range.hi) list.push_back(range);
    }
  }
  return true;
}

// Each byte must lie within its own bounds, not just the code as a number: 0x81FD is between
// 0x8140 and 0x9FFC, yet its second byte is above 0xFC, so it is outside.
bool TEmbeddedCMap::InCodespace(uint32_t code, int32_t bytes) const {
  for (const Range& range : codespace_) {
    if (range.bytes != bytes) continue;
    bool inside = true;
    for (int32_t k = 0; k < bytes && inside; ++k) {
      const uint32_t b = ByteOf(code, bytes, k);
      inside = b >= ByteOf(range.lo, bytes, k) && b <= ByteOf(range.hi, bytes, k);
    }
    if (inside) return true;
  }
  return false;
}

// Takes the shortest prefix that lies in the codespace. With the 90ms-RKSJ-H ranges the bytes 41
// 82 A0 give 0x41 and then 0x82A0, as 82 alone is in no one-byte range.
void TEmbeddedCMap::Decode(std::string_view bytes, TVellixCodeList& codes) const {
  codes.clear();
  int32_t shortest = 4;
  for (const Range& range : codespace_) shortest = std::min(shortest, range.bytes);
  // Without any codespace the string is cut into two-byte codes.
  if (codespace_.empty()) shortest = 2;
  size_t pos = 0;
  while (pos < bytes.size()) {
    uint32_t code = 0;
    int32_t length = 0;
    for (int32_t n = 1; n <= 4 && pos + static_cast<size_t>(n) <= bytes.size(); ++n) {
      code = code << 8 | static_cast<uint8_t>(bytes[pos + static_cast<size_t>(n) - 1]);
      if (InCodespace(code, n)) {
        length = n;
        break;
      }
    }
    if (length == 0) {
      // No range holds these bytes: one code of the shortest length, without a glyph.
      length = static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(shortest), bytes.size() - pos));
      code = 0;
      for (int32_t k = 0; k < length; ++k) code = code << 8 | static_cast<uint8_t>(bytes[pos + static_cast<size_t>(k)]);
    }
    codes.push_back(code);
    pos += static_cast<size_t>(length);
  }
}

// Asks the explicit ranges first, then the base table, then the notdef ranges; 0 is the answer
// when none maps the code.
uint32_t TEmbeddedCMap::CID(uint32_t code) const {
  if (const auto found = remembered_.find(code); found != remembered_.end()) return found->second;
  uint32_t cid = 0;
  bool mapped = false;
  // Later entries are the CMap's own, earlier ones those of the CMaps it uses.
  for (size_t i = cids_.size(); i-- > 0 && !mapped;) {
    const Range& range = cids_[i];
    if (code >= range.lo && code <= range.hi) {
      // CIDs run along with the codes: in a range from 0x20 with CID 1, code 0x41 gives 1 + 33 =
      // 34.
      cid = range.cid + (code - range.lo);
      mapped = true;
    }
  }
  if (!mapped && baseTable_ == 0) {
    cid = code;
    mapped = true;
  } else if (!mapped && baseTable_ > 0) {
    cid = BuiltinCMap(baseTable_).GetValue(0, code);
    // A 0 from the table counts as unmapped, which lets the notdef ranges have their say.
    mapped = cid != 0;
  }
  for (size_t i = notdefs_.size(); i-- > 0 && !mapped;) {
    const Range& range = notdefs_[i];
    if (code >= range.lo && code <= range.hi) {
      // Unlike a CID range, a notdef range gives one CID to all its codes.
      cid = range.cid;
      mapped = true;
    }
  }
  // When the store is full, further codes are simply looked up afresh each time.
  if (remembered_.size() < kMaxRemembered) remembered_.emplace(code, cid);
  return cid;
}
