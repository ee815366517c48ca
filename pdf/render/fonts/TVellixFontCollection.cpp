#include "pdf/render/fonts/TVellixFontCollection.h"

#include <cstdlib>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/fonts/UnicodeAssignment.h"

int32_t TPDFFontCollectionData::CIDWidth(uint32_t cid) const {
  if (!CIDWidths) return 0;
  if (indexedItems_ != CIDWidths->GetCount()) {
    cidWidthIndex_.clear();
    defaultWidth_ = 0;
    bool haveDefault = false;
    for (int32_t i = 0; i < CIDWidths->GetCount(); ++i) {
      const std::string& name = CIDWidths->Get(i);
      if (name == "Default" && !haveDefault) {
        defaultWidth_ = CIDWidthOfItem(*CIDWidths, i);
        haveDefault = true;
      } else if (name.compare(0, 4, "CID:") == 0) {
        // The first item of a CID counts, as a search of the list finds it first.
        cidWidthIndex_.emplace(static_cast<uint32_t>(std::strtoul(name.c_str() + 4, nullptr, 10)),
                               CIDWidthOfItem(*CIDWidths, i));
      }
    }
    indexedItems_ = CIDWidths->GetCount();
  }
  const auto found = cidWidthIndex_.find(cid);
  return found != cidWidthIndex_.end() ? found->second : defaultWidth_;
}

uint32_t TPDFFontCollectionData::CodeToCID(uint32_t code) const {
  if (!IsComposite) return code;
  if (EncodingCMap) return EncodingCMap->CID(code);
  if (CMapName == "90msp-RKSJ-H") return BuiltinCMap(11102).GetValue(0, code);
  if (CMapName == "90ms-RKSJ-H") return BuiltinCMap(11103).GetValue(0, code);
  return code;
}

TPDFFontCollectionData::TVerticalMetric TPDFFontCollectionData::VerticalMetric(uint32_t cid, double width) const {
  if (const auto found = VerticalMetrics.find(cid); found != VerticalMetrics.end()) return found->second;
  return {VerticalAdvance, width / 2, VerticalOrigin};
}

std::u16string TPDFFontCollectionData::ProgramTextOfCID(uint32_t cid) const {
  if (!Rasterizer) return {};
  uint32_t glyph = cid;
  if (!CIDToGIDMap.empty()) {
    if (size_t(cid) * 2 + 1 >= CIDToGIDMap.size()) return {};
    glyph = static_cast<uint32_t>(static_cast<uint8_t>(CIDToGIDMap[size_t(cid) * 2])) << 8 |
            static_cast<uint8_t>(CIDToGIDMap[size_t(cid) * 2 + 1]);
  }
  if (!programTexts_) programTexts_ = std::make_unique<TProgramGlyphTexts>(Rasterizer.get());
  return programTexts_->OfGlyph(glyph);
}

TVellixFontCollection::TVellixFontCollection() { buildRasterizers = false; }

TVellixFontCollection::~TVellixFontCollection() = default;

void TVellixFontCollection::Log(const std::string& line) const {
  if (OnLog) OnLog(line);
}

TPDFObject* TVellixFontCollection::FindObject(TPDFIndRef* Reference) const {
  if (!Reference) return nullptr;
  if (OnFindObject) return OnFindObject(Reference);
  return Reference->GetTarget();
}

TPDFObject* TVellixFontCollection::Resolve(TPDFObject* value) const {
  if (auto* reference = PDFCast<TPDFIndRef>(value)) return FindObject(reference);
  return value;
}

void TVellixFontCollection::SelectFontRef(TPDFIndRef* Reference) {
  if (!Reference) return;
  const int32_t found = IndexOfNumber(Reference->GetNumber());
  if (found >= 0) {
    CurrentFont = records_[static_cast<size_t>(found)].get();
    return;
  }
  const size_t before = records_.size();
  LoadFont(Reference);
  if (records_.size() == before) return;  // the collection is full
  // A Type0 font's record is its descendant's, found from now on under the Type0 reference's number.
  records_.back()->ObjectNumber = Reference->GetNumber();
  RebuildIndex();
  CurrentFont = records_.back().get();
}

void TVellixFontCollection::SelectFontDict(TPDFDictionary* FontDict) {
  if (!FontDict) return;
  const size_t before = records_.size();
  LoadFont(FontDict);
  if (records_.size() > before) {
    CurrentFont = records_.back().get();
    directFonts_[FontDict] = CurrentFont;
  } else if (const auto found = directFonts_.find(FontDict); found != directFonts_.end()) {
    CurrentFont = found->second;
  }
}

void TVellixFontCollection::SelectFontByNumber(int32_t ObjectNumber) {
  const int32_t found = IndexOfNumber(ObjectNumber);
  if (found >= 0) CurrentFont = records_[static_cast<size_t>(found)].get();
}

int32_t TVellixFontCollection::IndexOfNumber(int32_t ObjectNumber) const {
  size_t lo = 0;
  size_t hi = indexNumbers_.size();
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    if (indexNumbers_[mid] < ObjectNumber)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo < indexNumbers_.size() && indexNumbers_[lo] == ObjectNumber) return indexPositions_[lo];
  return -1;
}

void TVellixFontCollection::RebuildIndex() {
  // Records only grow, but a record's number may change after it was indexed (the Type0 step), so the
  // index is rebuilt from all records.
  const size_t count = records_.size();
  indexNumbers_.resize(count);
  indexPositions_.resize(count);
  for (size_t i = 0; i < count; ++i) {
    indexNumbers_[i] = records_[i]->ObjectNumber;
    indexPositions_[i] = static_cast<int32_t>(i);
  }
  for (size_t gap = count / 2; gap > 0; gap /= 2) {
    for (size_t i = gap; i < count; ++i) {
      for (size_t j = i; j >= gap && indexNumbers_[j - gap] > indexNumbers_[j]; j -= gap) {
        std::swap(indexNumbers_[j - gap], indexNumbers_[j]);
        std::swap(indexPositions_[j - gap], indexPositions_[j]);
      }
    }
  }
}

void TVellixFontCollection::DecodeCodes(std::string_view Bytes, TVellixCodeList& Codes) const {
  Codes.clear();
  if (Bytes.empty() || !CurrentFont) return;
  const TPDFFontCollectionData& font = *CurrentFont;
  // A built-in CMap decides how long the codes are; the ToUnicode map's codespace only says how its
  // own entries are written (a map may declare one-byte ranges next to two-byte ones).
  if (font.IsComposite && font.EncodingCMap) {
    // The font's own CMap says how long each code is.
    font.EncodingCMap->Decode(Bytes, Codes);
    return;
  }
  if (font.IsComposite && CMapDecodeCodes(font.CMapName, font.CIDSystemInfo, Bytes, Codes)) return;
  Codes.clear();
  if (font.OneByteCodes) {
    for (const char c : Bytes) Codes.push_back(static_cast<uint8_t>(c));
    return;
  }
  if (font.ToUnicode.empty() && !font.CIDSystemInfo.empty()) {
    if (!CMapDecodeCodes(font.CMapName, font.CIDSystemInfo, Bytes, Codes)) Codes.clear();
    return;
  }
  for (size_t i = 0; i + 1 < Bytes.size(); i += 2)
    Codes.push_back((static_cast<uint32_t>(static_cast<uint8_t>(Bytes[i])) << 8) | static_cast<uint8_t>(Bytes[i + 1]));
}

void TVellixFontCollection::GetCodeUnicode(uint32_t Code, std::u16string& Text) const {
  Text.clear();
  if (!CurrentFont) return;
  const TPDFFontCollectionData& font = *CurrentFont;
  if (font.IsComposite) {
    if (font.ToUnicode.empty()) {
      // An embedded CMap gives the CID; the character collection's table gives its character.
      if (font.EncodingCMap && CollectionUnicodeTable(font.CIDSystemInfo) == 0 &&
          !font.EncodingCMap->Collection().empty())
        // A predefined CMap names its collection, also for a font that names none or another.
        Text = CMapCodeToUnicode("Identity-H", font.EncodingCMap->Collection() + "-", font.EncodingCMap->CID(Code));
      else if (font.EncodingCMap && !font.CIDSystemInfo.empty())
        Text = CMapCodeToUnicode("Identity-H", font.CIDSystemInfo, font.EncodingCMap->CID(Code));
      else if (!font.CIDSystemInfo.empty())
        Text = CMapCodeToUnicode(font.CMapName, font.CIDSystemInfo, Code);
      // An identity collection takes glyph numbers for characters: where that gives none a reader
      // can read, the font's own program may say what the glyph is.
      if (!IsReadableText(Text)) Text = font.ProgramTextOfCID(font.CodeToCID(Code));
      return;
    }
    // A later entry for a code stands over an earlier one, as CMaps that correct a range by single
    // codes after it mean.
    for (auto entry = font.ToUnicode.rbegin(); entry != font.ToUnicode.rend(); ++entry) {
      if (static_cast<int64_t>(entry->Lo) <= Code && Code <= static_cast<uint32_t>(std::max(entry->Hi, 0))) {
        Text = RangeText(*entry, static_cast<int64_t>(Code));
        // A character no reader can read is a mapping gone wrong; the font's program may know better.
        if (!IsReadableText(Text)) Text = font.ProgramTextOfCID(font.CodeToCID(Code));
        if (!IsReadableText(Text)) Text.clear();
        return;
      }
    }
    return;
  }
  if (Code < 256) Text = font.UnicodeText[Code];
}

void TVellixFontCollection::GetCodeCharacter(uint32_t Code, std::u16string& Text) const {
  Text.clear();
  if (!CurrentFont) return;
  const TPDFFontCollectionData& font = *CurrentFont;
  if (font.IsComposite) {
    // A CID of a collection this program knows is one character, whatever the font's ToUnicode map
    // says of its code (or leaves out). A predefined CMap names its collection when the font does not.
    std::string collection = font.CIDSystemInfo;
    if (CollectionUnicodeTable(collection) == 0 && font.EncodingCMap && !font.EncodingCMap->Collection().empty())
      collection = font.EncodingCMap->Collection() + "-";
    if (const int32_t table = CollectionUnicodeTable(collection)) {
      const uint32_t cid = font.CodeToCID(Code);
      // CID 0 is the missing glyph of every collection: nothing to draw.
      if (cid == 0) return;
      Text = BuiltinCMap(table).GetUnicode(2, cid);
      if (!Text.empty()) return;
    }
  }
  GetCodeUnicode(Code, Text);
}
