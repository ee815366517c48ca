#include "pdf/render/fonts/VellixCMap.h"

#include <algorithm>
#include <mutex>

#include "pdf/core/objects/VellixFlate.h"
#include "pdf/render/fonts/BuiltinFontData.h"
#include "pdf/render/fonts/VellixByteReader.h"

namespace {

constexpr int32_t kMaxCodeLength = 4;
constexpr int32_t kMaxValueWidth = 64;
constexpr int32_t kMaxCount = 65535;
// The inflated built-in maps are well below this; anything larger is not ours.
constexpr size_t kMaxInflatedCMap = size_t{4} << 20;

constexpr int32_t kJapan1Unicode = 11101;
constexpr int32_t kProportionalRKSJ = 11102;
constexpr int32_t kRKSJ = 11103;
constexpr int32_t kGB1Unicode = 11104;
constexpr int32_t kCNS1Unicode = 11105;
constexpr int32_t kKorea1Unicode = 11106;
constexpr int32_t kBuiltinMaps = kKorea1Unicode - kJapan1Unicode + 1;

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool IsIdentity(std::string_view name) { return name == "Identity-H" || name == "Identity-V"; }

int32_t RKSJResource(std::string_view name) {
  if (name == "90msp-RKSJ-H") return kProportionalRKSJ;
  if (name == "90ms-RKSJ-H") return kRKSJ;
  return 0;
}

}  // namespace

void TVellixCMapSection::LoadFromStream(TVellixByteReader& stream) {
  keys_.clear();
  values_.clear();
  codeLength_ = stream.S32LE();
  valueWidth_ = stream.S32LE();
  const int32_t count = stream.S32LE();
  if (codeLength_ < 0 || codeLength_ > kMaxCodeLength || valueWidth_ < 0 || valueWidth_ > kMaxValueWidth || count < 0 ||
      count > kMaxCount)
    return;
  const size_t deltaSize = codeLength_ == 1 ? 1 : codeLength_ == 2 ? 2 : 4;
  const size_t needed = static_cast<size_t>(count) * (deltaSize + static_cast<size_t>(valueWidth_));
  if (needed > stream.Remaining()) {
    stream.Skip(stream.Remaining());
    return;
  }
  keys_.reserve(static_cast<size_t>(count));
  uint32_t key = 0;
  for (int32_t i = 0; i < count; ++i) {
    key += deltaSize == 1 ? stream.U8() : deltaSize == 2 ? stream.U16LE() : stream.U32LE();
    keys_.push_back(key);
  }
  const std::string_view values = stream.Bytes(static_cast<size_t>(count) * static_cast<size_t>(valueWidth_));
  values_.assign(values.begin(), values.end());
  sorted_ = std::is_sorted(keys_.begin(), keys_.end());
}

int32_t TVellixCMapSection::Find(uint32_t key) const {
  // The keys are running sums of unsigned deltas, so they ascend (a sum that wrapped is searched
  // for in the plain way).
  if (!sorted_) {
    for (size_t i = 0; i < keys_.size(); ++i)
      if (keys_[i] == key) return static_cast<int32_t>(i);
    return -1;
  }
  const auto found = std::lower_bound(keys_.begin(), keys_.end(), key);
  return found != keys_.end() && *found == key ? static_cast<int32_t>(found - keys_.begin()) : -1;
}

bool TVellixCMapSection::Contains(uint32_t key) const { return Find(key) >= 0; }

std::u16string TVellixCMapSection::GetUnicode(uint32_t key) const {
  const int32_t index = Find(key);
  if (index < 0 || valueWidth_ == 0) return {};
  const uint8_t* value = values_.data() + static_cast<size_t>(index) * static_cast<size_t>(valueWidth_);
  if (valueWidth_ == 1) return std::u16string(1, static_cast<char16_t>(value[0]));
  std::u16string text;
  for (int32_t i = 0; i < valueWidth_; i += 2) {
    // An odd last byte is a unit of its own.
    const uint16_t unit = i + 1 < valueWidth_ ? static_cast<uint16_t>(value[i] << 8 | value[i + 1]) : value[i];
    text.push_back(static_cast<char16_t>(unit));
  }
  return text;
}

uint32_t TVellixCMapSection::GetValue(uint32_t key) const {
  const int32_t index = Find(key);
  if (index < 0) return 0;
  const uint8_t* value = values_.data() + static_cast<size_t>(index) * static_cast<size_t>(valueWidth_);
  if (valueWidth_ == 1) return value[0];
  if (valueWidth_ == 2) return static_cast<uint32_t>(value[0] << 8 | value[1]);
  return 0;
}

void TVellixCMap::LoadFromStream(TVellixByteReader& stream) {
  Clear();
  const int32_t count = stream.S32LE();
  for (int32_t i = 0; i < count && stream.Remaining() > 0; ++i) {
    auto section = std::make_unique<TVellixCMapSection>();
    section->LoadFromStream(stream);
    sections_.push_back(std::move(section));
  }
}

void TVellixCMap::LoadFromString(std::string_view data) {
  TVellixByteReader reader(data);
  LoadFromStream(reader);
}

bool TVellixCMap::Contains(int32_t codeLength, uint32_t key) const {
  for (const auto& section : sections_)
    if (section->CodeLength() == codeLength && section->Contains(key)) return true;
  return false;
}

std::u16string TVellixCMap::GetUnicode(int32_t codeLength, uint32_t key) const {
  for (const auto& section : sections_)
    if (section->CodeLength() == codeLength && section->Contains(key)) return section->GetUnicode(key);
  return {};
}

uint32_t TVellixCMap::GetValue(int32_t codeLength, uint32_t key) const {
  for (const auto& section : sections_)
    if ((codeLength == 0 || section->CodeLength() == codeLength) && section->Contains(key))
      return section->GetValue(key);
  return 0;
}

std::unique_ptr<TVellixCMap> LoadBuiltinCMap(int32_t resourceId) {
  auto map = std::make_unique<TVellixCMap>();
  const std::string data = FlateDecompressStr(BuiltinCMapData(resourceId), kMaxInflatedCMap);
  if (!data.empty()) map->LoadFromString(data);
  return map;
}

const TVellixCMap& BuiltinCMap(int32_t resourceId) {
  static std::once_flag once[kBuiltinMaps];
  static std::unique_ptr<TVellixCMap> maps[kBuiltinMaps];
  static const TVellixCMap empty;
  const int32_t slot = resourceId - kJapan1Unicode;
  if (slot < 0 || slot >= kBuiltinMaps) return empty;
  std::call_once(once[slot], [&] { maps[slot] = LoadBuiltinCMap(resourceId); });
  return *maps[slot];
}

std::u16string CMapCodeToUnicode(std::string_view cmapName, std::string_view cidSystemInfo, uint32_t code) {
  uint32_t cid = 0;
  if (IsIdentity(cmapName))
    cid = code;
  else if (const int32_t resource = RKSJResource(cmapName))
    cid = BuiltinCMap(resource).GetValue(0, code);
  else
    return {};
  if (const int32_t table = CollectionUnicodeTable(cidSystemInfo)) return BuiltinCMap(table).GetUnicode(2, cid);
  if (StartsWith(cidSystemInfo, "Adobe-Identity-")) return std::u16string(1, static_cast<char16_t>(code));
  return {};
}

int32_t CollectionUnicodeTable(std::string_view cidSystemInfo) {
  if (StartsWith(cidSystemInfo, "Adobe-Japan1-")) return kJapan1Unicode;
  if (StartsWith(cidSystemInfo, "Adobe-GB1-")) return kGB1Unicode;
  if (StartsWith(cidSystemInfo, "Adobe-CNS1-")) return kCNS1Unicode;
  if (StartsWith(cidSystemInfo, "Adobe-Korea1-")) return kKorea1Unicode;
  return 0;
}

bool CMapDecodeCodes(std::string_view cmapName, std::string_view cidSystemInfo, std::string_view bytes,
                     TVellixCodeList& codes) {
  const auto byteAt = [&](size_t i) { return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i])); };
  if (IsIdentity(cmapName)) {
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) codes.push_back(byteAt(i) << 8 | byteAt(i + 1));
    return true;
  }
  const int32_t resource = RKSJResource(cmapName);
  if (resource == 0) return false;
  const TVellixCMap& map = BuiltinCMap(resource);
  size_t position = 0;
  int32_t trial = 1;
  while (position < bytes.size()) {
    const bool single = trial == 1 || position + 1 >= bytes.size();
    const uint32_t code = single ? byteAt(position) : byteAt(position) << 8 | byteAt(position + 1);
    if (map.Contains(trial, code)) {
      codes.push_back(code);
      position += static_cast<size_t>(trial);
      trial = 1;
    } else if (trial == 1) {
      trial = 2;
    } else {
      position += 2;
    }
  }
  return true;
}
