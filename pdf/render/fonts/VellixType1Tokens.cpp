// The tokenizer of Type 1 program parts. PostScript operators become "/ps:" names so that the cleartext
// can be rewritten into PDF object syntax; the program's names for its read-string, define and put
// procedures are learned on the way, because the binary data of Subrs and CharStrings follows them.
#include <charconv>

#include "pdf/render/fonts/VellixType1.h"

namespace {

// Splits a Type 1 program part into a flat list of token strings. The main loop skips white space
// and comments, cuts one token according to its first character, then reacts to it: after /Private
// it watches procedure bodies for names to learn, and inside /Subrs and /CharStrings it takes
// counted binary data whole. Subroutine data goes to AddType1Subr and stays out of the list, while
// glyph data stays in it right behind its RD token. The learned names are members that
// TokenizeProgram resets on entry, and the RD and ND tests depend on them.
bool IsWhite(char c) { return c == '\0' || c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' '; }

bool IsDelimiter(char c) {
  return c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
         c == '}';
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The whole text has to be a number: "12.5" returns false although value already holds 12, so
// callers set their own fallback after a failure. A number too large for int64_t fails as well.
bool ParseCount(std::string_view text, int64_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && p == end;
}

}  // namespace

// Once the program has taught another name, a plain RD in the data is cut as an ordinary operator,
// which is why "/ps:RD" counts too.
bool TPDFType1Decoder::IsRDToken(std::string_view token) const {
  return token == "-|" || token == "/-|" || token == "RD" || token == "/RD" || token == "/ps:RD" ||
         (!rdName_.empty() && token == rdName_);
}

bool TPDFType1Decoder::IsNDToken(std::string_view token) const {
  return token == "|-" || token == "/|-" || token == "ND" || token == "/ND" || token == "/ps:ND" ||
         (!ndName_.empty() && token == ndName_);
}

std::vector<std::string> TPDFType1Decoder::TokenizeProgram(std::string_view Data) {
  rdName_ = "RD";
  ndName_ = "ND";
  npName_ = "NP";
  std::vector<std::string> tokens;
  size_t pos = 0;
  const size_t n = Data.size();
  bool privateSeen = false;
  bool learning = true;
  int braceDepth = 0;
  std::string lastName;
  enum { kNone, kSubrs, kCharStrings } section = kNone;

  auto wordEnd = [&](size_t from) {
    while (from < n && !IsWhite(Data[from]) && !IsDelimiter(Data[from])) ++from;
    return from;
  };
  // The raw bytes after an RD token: one separator, then as many bytes as the token before said
  // (never more than the data holds).
  auto rawBytes = [&](const std::string& lengthToken) {
    int64_t length = 0;
    if (!ParseCount(lengthToken, length) || length < 0) length = 0;
    const size_t start = pos < n ? pos + 1 : n;
    // With pos at 20 and a length of 5, byte 20 is the separator, bytes 21 to 25 are returned and
    // pos becomes 26.
    const size_t count = static_cast<size_t>(std::min<int64_t>(length, static_cast<int64_t>(n - std::min(start, n))));
    pos = std::min(start, n) + count;
    return std::string(Data.substr(std::min(start, n), count));
  };

  for (;;) {
    for (;;) {
      while (pos < n && IsWhite(Data[pos])) ++pos;
      if (pos < n && Data[pos] == '%') {
        while (pos < n && Data[pos] != '\r' && Data[pos] != '\n') ++pos;
        continue;
      }
      break;
    }
    if (pos >= n) break;
    std::string token;
    const char c = Data[pos];
    if (c == '[' || c == ']' || c == '{' || c == '}') {
      token.assign(1, c);
      ++pos;
    } else {
      bool named = false;
      // These names are tried before the general rules because they may be made of characters such
      // as "-|", which would otherwise be cut as a number. A match must end at white space, a
      // delimiter or the end of data, so RD doesn't match the start of RDx. The token stays bare,
      // without "/ps:".
      for (const std::string* name : {&rdName_, &ndName_, &npName_}) {
        if (!name->empty() && Data.substr(pos, name->size()) == *name) {
          const size_t after = pos + name->size();
          if (after >= n || IsWhite(Data[after]) || IsDelimiter(Data[after])) {
            token = *name;
            pos = after;
            named = true;
            break;
          }
        }
      }
      if (named) {
      } else if (c == '-' || c == '.' || IsDigit(c)) {
        const size_t start = pos;
        bool point = c == '.';
        ++pos;
        // Only one point belongs to a number: "1.2.3" becomes "1.2" and ".3".
        while (pos < n && (IsDigit(Data[pos]) || (Data[pos] == '.' && !point))) {
          if (Data[pos] == '.') point = true;
          ++pos;
        }
        token.assign(Data.substr(start, pos - start));
      } else if (c == '(') {
        size_t p = pos + 1;
        int nesting = 1;
        while (p < n && nesting > 0) {
          // An escaped parenthesis or backslash is stepped over as a pair, so it doesn't change
          // the nesting.
          if (Data[p] == '\\' && p + 1 < n && (Data[p + 1] == '(' || Data[p + 1] == ')' || Data[p + 1] == '\\')) {
            p += 2;
            continue;
          }
          if (Data[p] == '(') ++nesting;
          if (Data[p] == ')') --nesting;
          ++p;
        }
        if (nesting == 0) token.assign(Data.substr(pos, p - pos));
        pos = p;
      } else if (c == '<' && n - pos > 2) {
        const size_t close = Data.find('>', pos + 1);
        const size_t end = close == std::string_view::npos ? n : close;
        token.assign(Data.substr(pos + 1, end - pos - 1));
        pos = end < n ? end + 1 : n;
      } else if (c == '/') {
        const size_t end = wordEnd(pos + 1);
        token.assign(Data.substr(pos, end - pos));
        pos = end;
      } else if (IsLetter(c)) {
        const size_t end = wordEnd(pos);
        token = "/ps:" + std::string(Data.substr(pos, end - pos));
        pos = end;
      }
    }
    // A byte that no branch accepts leaves pos where it was, so going on would loop forever. An
    // unclosed string also ends the scan here, and the tokens found so far are returned.
    if (token.empty()) break;

    if (token == "{") ++braceDepth;
    if (token == "}" && braceDepth > 0) --braceDepth;
    if (learning) {
      if (token == "/Private") privateSeen = true;
      if (privateSeen) {
        // Operators carry a slash too, so the "/ps:" prefix has to be excluded to leave the
        // literal names.
        if (token[0] == '/' && token.compare(0, 4, "/ps:") != 0) {
          lastName = token.substr(1);
        } else if (braceDepth > 0 && !lastName.empty()) {
          if (token == "/ps:readstring") rdName_ = lastName;
          if (token == "/ps:def") ndName_ = lastName;
          // In "/NP {noaccess put}" the name before the braces is NP. Finding put ends the
          // learning, so later procedures can't replace the names.
          if (token == "/ps:put") {
            npName_ = lastName;
            learning = false;
          }
        }
      }
    }

    if (token == "/Subrs") {
      section = kSubrs;
    } else if (token == "/CharStrings") {
      section = kCharStrings;
    } else if (section == kSubrs && IsRDToken(token)) {
      // "dup <number> <length> RD <bytes>": the number places the subroutine.
      const std::string lengthToken = tokens.empty() ? std::string() : tokens.back();
      int64_t number = -1;
      if (tokens.size() >= 2 && !ParseCount(tokens[tokens.size() - 2], number)) number = -1;
      // For "dup 4 15 RD" the list ends in "4", "15", giving subroutine 4 with 15 bytes. A number
      // that is unreadable or out of range is passed as -1.
      AddType1Subr(number >= 0 && number < kMaxType1Subrs ? static_cast<int32_t>(number) : -1, rawBytes(lengthToken));
      continue;
    } else if (section == kSubrs && IsNDToken(token)) {
      section = kNone;
    } else if (section == kCharStrings && IsRDToken(token)) {
      // The length is copied first, since the RD token pushed next becomes the new last element.
      const std::string lengthToken = tokens.empty() ? std::string() : tokens.back();
      tokens.push_back(token);
      tokens.push_back(rawBytes(lengthToken));
      continue;
    }
    tokens.push_back(std::move(token));
  }
  return tokens;
}
