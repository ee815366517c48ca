// TPDFType1Decoder: its state, glyph look-up, and the loading of Type 1 font programs (the split into
// cleartext, encrypted and trailing parts, the decryption, and the reading of both parts).
#include "pdf/render/fonts/VellixType1.h"

#include <algorithm>
#include <charconv>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"
#include "pdf/render/fonts/VellixFontConst.h"

namespace {

constexpr uint16_t kEexecKey = 55665;
constexpr uint16_t kCharStringKey = 4330;
constexpr size_t kEexecSkip = 4;
constexpr int32_t kDefaultLenIV = 4;

bool ParseInteger(std::string_view text, int32_t& value) {
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && p == end;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x >= 'A' && x <= 'Z' ? x + 32 : x) == (y >= 'A' && y <= 'Z' ? y + 32 : y);
         });
}

int32_t FindTokenIgnoringCase(const std::vector<std::string>& tokens, std::string_view token) {
  for (size_t i = 0; i < tokens.size(); ++i)
    if (EqualsIgnoringCase(tokens[i], token)) return static_cast<int32_t>(i);
  return -1;
}

}  // namespace

TPDFType1Decoder::TPDFType1Decoder() : store_(std::make_unique<TPDFStructure>()) {
  fontDictionary_ = store_->NewDictionary();
}

TPDFType1Decoder::~TPDFType1Decoder() = default;

std::string TPDFType1Decoder::Type1Decrypt(uint16_t Key, size_t Skip, std::string_view Data) {
  const size_t keyword = Data.find("eexec");
  if (keyword != std::string_view::npos) Data.remove_prefix(std::min(Data.size(), keyword + 6));
  std::string plain;
  plain.reserve(Data.size() > Skip ? Data.size() - Skip : 0);
  uint16_t r = Key;
  size_t index = 0;
  for (unsigned char c : Data) {
    const unsigned char p = c ^ static_cast<unsigned char>(r >> 8);
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    if (index++ >= Skip) plain.push_back(static_cast<char>(p));
  }
  return plain;
}

std::string TPDFType1Decoder::DecryptCharString(std::string_view Data) const {
  // lenIV -1 is the format's way of saying the charstrings are stored in the clear.
  if (lenIV_ < 0) return std::string(Data);
  std::string plain;
  plain.reserve(Data.size());
  uint16_t r = kCharStringKey;
  size_t index = 0;
  for (unsigned char c : Data) {
    const unsigned char p = c ^ static_cast<unsigned char>(r >> 8);
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    if (index++ >= static_cast<size_t>(lenIV_)) plain.push_back(static_cast<char>(p));
  }
  return plain;
}

TPDFObject* TPDFType1Decoder::Resolve(TPDFObject* object) const {
  auto* ref = PDFCast<TPDFIndRef>(object);
  if (!ref) return object;
  if (FindObjectHandler) return FindObjectHandler(ref);
  return ref->GetTarget();
}

bool TPDFType1Decoder::LoadType1Stream(TPDFStream* Stream) {
  if (!Stream) return false;
  auto length = [&](std::string_view key) -> int64_t {
    TPDFDictionary* dictionary = Stream->GetDictionary();
    auto* number = PDFCast<TPDFNumeric>(dictionary ? Resolve(dictionary->GetValue(key)) : nullptr);
    if (!number) return 0;
    const double v = number->GetValue();
    return v >= 0 && v < 4e18 ? static_cast<int64_t>(v) : (v < 0 ? static_cast<int64_t>(-1) : 0);
  };
  const int64_t length1 = length("Length1");
  const int64_t length2 = length("Length2");
  const int64_t length3 = length("Length3");
  const std::string data = Stream->Decode();
  auto part = [&](size_t from, int64_t count) -> std::string {
    if (from >= data.size() || count <= 0) return {};
    return data.substr(from, static_cast<size_t>(std::min<int64_t>(count, static_cast<int64_t>(data.size() - from))));
  };
  cleartext_ = part(0, length1);
  encrypted_ = part(cleartext_.size(), length2);
  trailing_ = part(cleartext_.size() + encrypted_.size(), length3);
  if (length1 <= 0 || length2 <= 0) return false;
  return static_cast<int64_t>(cleartext_.size()) == length1 && static_cast<int64_t>(encrypted_.size()) == length2 &&
         static_cast<int64_t>(trailing_.size()) == std::max<int64_t>(length3, 0);
}

bool TPDFType1Decoder::ParseCleartext() {
  EncodingGlyphNames(kStandardEncoding, encoding_);
  std::vector<std::string> t = TokenizeProgram(cleartext_);
  const size_t n = t.size();
  // The forward searches below resume where the last one stopped, so a hostile token list costs one pass.
  size_t beginFrom = 0;
  bool noMoreDef = false;
  for (size_t i = 0; i < n; ++i) {
    if (t[i] == "/ps:FontDirectory") {
      for (size_t j = i; j < n && t[j] != "/ps:dict"; ++j) t[j].clear();
    }
    if (t[i] == "/ps:readonly" || t[i] == "/ps:def" || t[i] == "/ps:currentdict" || t[i] == "/ps:currentfile")
      t[i].clear();
    if (t[i] == "/ps:end") t[i] = ">>";
    if (t[i] == "{") t[i] = "[";
    if (t[i] == "}") t[i] = "]";
    if (t[i] == "/ps:dict") {
      t[i].clear();
      if (i > 0) t[i - 1].clear();
      for (size_t j = std::max(i + 1, beginFrom); j < n; ++j, beginFrom = j) {
        if (t[j] == "/ps:begin") {
          t[j] = "<<";
          break;
        }
      }
    }
    if (t[i] == "/Encoding" && i + 2 < n) {
      if (t[i + 1] == "/ps:StandardEncoding") {
        t[i + 1] = "/StandardEncoding";
      } else if (t[i + 2] == "/ps:array") {
        t[i + 1] = "[";
        size_t j = i + 2;
        for (; j < n && t[j] != "/ps:dup"; ++j) t[j].clear();
        for (; j < n && !noMoreDef; ++j) {
          if (t[j] == "/ps:def" || t[j] == "/ps:readonly") {
            t[j] = "]";
            break;
          }
        }
        if (j >= n) noMoreDef = true;
      }
    }
    if (t[i] == "/ps:dup" || t[i] == "/ps:put") t[i].clear();
  }
  std::string text;
  for (const std::string& token : t) {
    if (token.empty()) continue;
    text += token;
    text += ' ';
  }
  auto* dictionary = PDFCast<TPDFDictionary>(store_->ParseObject(text));
  if (!dictionary) return false;
  if (fontDictionary_ && fontDictionary_ != dictionary) store_->ReleaseObject(fontDictionary_);
  fontDictionary_ = dictionary;
  fontBBox_ = PDFCast<TPDFArray>(dictionary->GetValue("FontBBox"));
  ReadProgramFontMatrix();
  if (auto* encoding = PDFCast<TPDFArray>(dictionary->GetValue("Encoding"))) {
    int64_t code = 0;
    for (int32_t k = 0; k < encoding->GetCount(); ++k) {
      TPDFObject* item = encoding->GetItem(k);
      if (auto* number = PDFCast<TPDFNumeric>(item)) {
        code = number->GetInteger();
      } else if (auto* name = PDFCast<TPDFName>(item)) {
        if (code >= 0 && code <= 255) encoding_[static_cast<size_t>(code)] = name->GetValue();
      }
    }
  }
  return true;
}

void TPDFType1Decoder::ParsePrivate() {
  const std::string plain = Type1Decrypt(kEexecKey, kEexecSkip, encrypted_);
  const std::vector<std::string> tokens = TokenizeProgram(plain);
  lenIV_ = kDefaultLenIV;
  const int32_t lenIVAt = FindTokenIgnoringCase(tokens, "/lenIV");
  int32_t value = 0;
  if (lenIVAt >= 0 && static_cast<size_t>(lenIVAt) + 1 < tokens.size() &&
      ParseInteger(tokens[static_cast<size_t>(lenIVAt) + 1], value))
    lenIV_ = value;
  const int32_t p = FindTokenIgnoringCase(tokens, "/CharStrings");
  if (p <= 0) return;
  ClearGlyphs();
  int32_t count = 0;
  if (static_cast<size_t>(p) + 1 < tokens.size()) ParseInteger(tokens[static_cast<size_t>(p) + 1], count);
  count = std::clamp(count, 0, kMaxType1Glyphs);
  int32_t collected = 0;
  for (size_t i = static_cast<size_t>(p); i + 2 < tokens.size() && collected < count; ++i) {
    if (!IsRDToken(tokens[i + 1]) || i == 0) continue;
    const std::string& name = tokens[i - 1];
    AddGlyph(name.empty() ? std::string() : name.substr(1), tokens[i + 2]);
    ++collected;
  }
}

void TPDFType1Decoder::ClearGlyphs() {
  glyphNames_.clear();
  charStrings_.clear();
  glyphIndex_.clear();
}

void TPDFType1Decoder::AddGlyph(std::string name, std::string charString) {
  glyphIndex_.emplace(name, static_cast<int32_t>(glyphNames_.size()));
  glyphNames_.push_back(std::move(name));
  charStrings_.push_back(std::move(charString));
}

void TPDFType1Decoder::AddType1Subr(int32_t number, std::string data) {
  // Subrs are called by number, and a program may define them in any order.
  if (number < 0 || number >= kMaxType1Subrs) number = static_cast<int32_t>(localSubrs_.size());
  if (number >= kMaxType1Subrs) return;
  if (static_cast<size_t>(number) >= localSubrs_.size()) localSubrs_.resize(static_cast<size_t>(number) + 1);
  localSubrs_[static_cast<size_t>(number)] = std::move(data);
}

bool TPDFType1Decoder::FindGlyph(std::string_view GlyphName, size_t& index) const {
  auto found = glyphIndex_.find(std::string(GlyphName));
  if (found != glyphIndex_.end()) {
    index = static_cast<size_t>(found->second);
    return true;
  }
  if (GlyphName.substr(0, 4) != "GID:") {
    if (cidKeyed_) return false;
    // The same character under another of its names ("uni0041" for "A", or the other way round),
    // or a glyph named by its index ("g36").
    if (const uint32_t character = GlyphNameCharacter(GlyphName)) {
      if (!characterIndexMade_) {
        characterIndexMade_ = true;
        for (size_t i = glyphNames_.size(); i-- > 0;)
          if (const uint32_t c = GlyphNameCharacter(glyphNames_[i])) characterIndex_[c] = static_cast<int32_t>(i);
      }
      if (auto same = characterIndex_.find(character); same != characterIndex_.end()) {
        index = static_cast<size_t>(same->second);
        return true;
      }
    }
    const int32_t number = GlyphNameIndexNumber(GlyphName);
    if (number <= 0 || static_cast<size_t>(number) >= charStrings_.size()) return false;
    index = static_cast<size_t>(number);
    return true;
  }
  // A CID-keyed font names its glyphs by CID, so a glyph index is taken as the index itself.
  int32_t gid = -1;
  const bool isIndex = ParseInteger(GlyphName.substr(4), gid) && gid >= 0;
  if (cidKeyed_ && isIndex) {
    index = static_cast<size_t>(gid);
    return index < charStrings_.size();
  }
  found = glyphIndex_.find("CID:" + std::string(GlyphName.substr(4)));
  if (found != glyphIndex_.end()) {
    index = static_cast<size_t>(found->second);
    return true;
  }
  // A CFF program with glyph names under a CID font: its CIDs are glyph indexes.
  if (!isIndex || fontKind_ != 2 || static_cast<size_t>(gid) >= charStrings_.size()) return false;
  index = static_cast<size_t>(gid);
  return true;
}

std::string TPDFType1Decoder::GetCharString(std::string_view GlyphName) {
  currentFD_ = -1;
  size_t index = 0;
  if (!FindGlyph(GlyphName, index)) return {};
  if (index < fdSelect_.size()) currentFD_ = fdSelect_[index];
  return index < charStrings_.size() ? charStrings_[index] : std::string();
}

std::string TPDFType1Decoder::GetSubr(int32_t Number) const {
  if (Number < 0 || static_cast<size_t>(Number) >= localSubrs_.size()) return {};
  return DecryptCharString(localSubrs_[static_cast<size_t>(Number)]);
}
