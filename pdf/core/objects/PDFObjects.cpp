/*
 * Implements the PDF values: how they are written as PDF text, how containers keep their members,
 * and how references are resolved through the store. Writing starts in ToText and recurses through
 * AppendText, with the depth growing at each container. Each place in an array or dictionary
 * counts as one hold on the object in it, so the code that changes a container pairs Hold and
 * Drop, taking the new hold before giving up the old one. TPDFRectangle stands apart: it is only a
 * view onto four numbers of an array.
 */
#include "pdf/core/objects/PDFObjects.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStructure.h"
#include "platform/numbers.h"

namespace {

class TPDFWriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The containers call this before they write anything, so a container that reaches itself ends in
// an exception and not in endless recursion. A depth equal to kMaxNesting still passes.
void CheckDepth(int depth) {
  if (depth > TPDFStructure::kMaxNesting) throw TPDFWriteError("objects nested too deeply");
}

bool EndsWithLineFeed(const std::string& s) { return !s.empty() && s.back() == '\n'; }

}  // namespace

// ---- TPDFObject ----

void TPDFObject::WriteToString(std::string& text) const { text = ToText(); }

// An exception that reaches this point discards the partial text and gives "null", which is still
// a valid PDF value. Dictionaries catch failures of their own entries, so this mostly concerns
// arrays, for instance one that contains itself.
std::string TPDFObject::ToText() const {
  std::string out;
  try {
    AppendText(out, 0);
  } catch (...) {
    return "null";
  }
  return out;
}

// The object may be gone when this returns, so the caller must not touch it afterwards unless
// something else holds it.
void TPDFObject::Release() { owner_->ReleaseTree(this); }

void TPDFObject::OffsetObjectNumbers(int32_t) {}

bool TPDFObject::HoldsObject(const TPDFObject*) const { return false; }

void TPDFObject::CollectMembers(std::vector<TPDFObject*>&) const {}

void TPDFObject::SetIndirect(int32_t number, int32_t generation) {
  const int32_t old = number_;
  indirect_ = true;
  number_ = number;
  generation_ = generation;
  // The store is told the former number as well, because the object itself no longer has it by
  // now.
  owner_->NoteIndirect(this, old);
}

// ---- scalars ----

void TPDFBoolean::AppendText(std::string& out, int) const { out += value_ ? "true" : "false"; }

int32_t TPDFNumeric::GetInteger() const {
  // NaN has to be caught first: it would fail both comparisons below and reach the cast, which has
  // no defined result for it. The two limits are tested before the cast for the same reason.
  if (std::isnan(value_)) return 0;
  if (value_ >= 2147483647.0) return INT32_MAX;
  if (value_ <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(platform::Round(value_));
}

void TPDFNumeric::AppendText(std::string& out, int) const {
  // Most numbers of a file are whole (sizes, lengths, object numbers): written as they are, which is
  // what the decimal formatting below gives them too.
  if (std::fabs(value_) < 1e15 && value_ == std::trunc(value_)) {
    char digits[24];
    // Below 1e15 the value fits int64_t and takes at most 15 digits and a sign. Negative zero also
    // comes this way and is written as 0.
    const auto end = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(value_)).ptr;
    out.append(digits, end);
    return;
  }
  // The store's decimals, widened (up to 10) only where they would change a small value by more
  // than a thousandth of itself, so that font matrices and the like survive a save.
  int decimals = Owner().GetDecimals();
  if (std::isfinite(value_) && value_ != 0) {
    const double magnitude = std::fabs(value_);
    // Example starting at 2 decimals: 0.00048 would become 0, and 4 decimals give 0.0005, still
    // about 4 percent off, so the loop stops at 5. 12.346 keeps its 2 decimals, since 12.35 is
    // within a thousandth of it.
    while (decimals < 10) {
      const double scale = std::pow(10.0, decimals);
      if (std::fabs(std::nearbyint(value_ * scale) / scale - value_) <= magnitude * 1e-3) break;
      ++decimals;
    }
  }
  out += FloatToPDFStr(value_, decimals);
}

std::u16string TPDFString::GetUnicodeValue() const { return PDFTextToWide(value_); }
std::string TPDFString::GetUTF8Value() const { return PDFTextToUTF8(value_); }

void TPDFString::AppendText(std::string& out, int) const {
  static const char kHex[] = "0123456789ABCDEF";
  if (form_ == kLiteral) {
    out.push_back('(');
    // Both parentheses are escaped wherever they stand, so they need not be balanced. A carriage
    // return must be escaped too, because a PDF reader takes a bare one inside a literal string as
    // a line feed. Bytes without a case go out unchanged.
    for (unsigned char c : value_) {
      switch (c) {
        case '(':
          out += "\\(";
          break;
        case ')':
          out += "\\)";
          break;
        case '\\':
          out += "\\\\";
          break;
        case 8:
          out += "\\b";
          break;
        case 9:
          out += "\\t";
          break;
        case 10:
          out += "\\n";
          break;
        case 12:
          out += "\\f";
          break;
        case 13:
          out += "\\r";
          break;
        default:
          out.push_back(static_cast<char>(c));
      }
    }
    out.push_back(')');
  } else if (form_ == kHexadecimal) {
    out.push_back('<');
    for (unsigned char c : value_) {
      // The high half comes first: byte 0x4F gives 4F.
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    }
    out.push_back('>');
  }
}

void TPDFName::AppendText(std::string& out, int) const {
  static const char kHex[] = "0123456789ABCDEF";
  out.push_back('/');
  for (unsigned char c : text_) {
    // The number sign is in the list because it starts an escape itself. The name "A B" is written
    // as /A#20B.
    const bool escape =
        c <= 0x20 || c >= 0x7F || std::string_view("#%()/<>[]{}").find(static_cast<char>(c)) != std::string_view::npos;
    if (escape) {
      out.push_back('#');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 15]);
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
}

void TPDFIndRef::AppendText(std::string& out, int) const {
  out += std::to_string(refNumber_);
  out.push_back(' ');
  out += std::to_string(refGeneration_);
  out += " R";
}

void TPDFIndRef::OffsetObjectNumbers(int32_t offset) {
  // Added in 64 bits, as overflow of a signed 32-bit sum is undefined. Only the reference changes;
  // its target is not visited.
  refNumber_ = static_cast<int32_t>(static_cast<int64_t>(refNumber_) + offset);
}

TPDFObject* TPDFIndRef::GetTarget() const {
  TPDFStructure& owner = Owner();
  // Without a callback in the store, no reference has a target.
  if (!owner.OnResolveReference) return nullptr;
  return owner.OnResolveReference(owner, refNumber_, refGeneration_);
}

void TPDFNull::AppendText(std::string& out, int) const { out += "null"; }

// ---- TPDFArray ----

void TPDFArray::Add(TPDFObject* object) {
  // An object the store does not accept is ignored silently; only the unchanged count shows it.
  if (!Owner().Accepts(object)) return;
  items_.push_back(object);
  TPDFStructure::Hold(object);
}

void TPDFArray::Insert(int32_t index, TPDFObject* object) {
  // An index equal to the count is allowed and appends.
  if (index < 0 || index > GetCount() || !Owner().Accepts(object)) return;
  items_.insert(items_.begin() + index, object);
  TPDFStructure::Hold(object);
}

TPDFObject* TPDFArray::GetItem(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)];
}

TPDFObject* TPDFArray::GetItemResolved(int32_t index) const {
  TPDFObject* item = GetItem(index);
  if (auto* ref = PDFCast<TPDFIndRef>(item)) return ref->GetTarget();
  return item;
}

bool TPDFArray::GetFiniteNumbers(int32_t count, double* out) const {
  // The count must match exactly, so a longer array fails as well and is not cut to size.
  if (GetCount() != count) return false;
  for (int32_t i = 0; i < count; ++i) {
    auto* number = PDFCast<TPDFNumeric>(GetItemResolved(i));
    if (!number || !std::isfinite(number->GetValue())) return false;
    out[i] = number->GetValue();
  }
  return true;
}

void TPDFArray::SetItem(int32_t index, TPDFObject* object) {
  if (index < 0 || index >= GetCount() || !Owner().Accepts(object)) return;
  TPDFObject*& slot = items_[static_cast<size_t>(index)];
  // Held before the old item is dropped, so that putting the same object back does not take its
  // count to zero in between.
  TPDFStructure::Hold(object);
  TPDFStructure::Drop(slot);
  slot = object;
}

void TPDFArray::Delete(int32_t index) {
  if (index < 0 || index >= GetCount()) return;
  TPDFStructure::Drop(items_[static_cast<size_t>(index)]);
  items_.erase(items_.begin() + index);
}

// Compares written text, not identity, so two separate numeric objects of value 1 match. It writes
// out the items one by one up to the first match, which is slow on large arrays.
int32_t TPDFArray::IndexOfText(const TPDFObject* object) const {
  if (!object) return -1;
  const std::string text = object->ToText();
  for (int32_t i = 0; i < GetCount(); ++i)
    if (items_[static_cast<size_t>(i)]->ToText() == text) return i;
  return -1;
}

void TPDFArray::Remove(TPDFObject* object, bool byText) {
  if (byText) {
    // When nothing matches, the index is -1 and Delete ignores it.
    Delete(IndexOfText(object));
    return;
  }
  // By identity, only the first place of the object is removed; further places keep their holds.
  auto it = std::find(items_.begin(), items_.end(), object);
  if (it != items_.end()) Delete(static_cast<int32_t>(it - items_.begin()));
}

// References are not resolved here, so one that points to a number still gives false. An empty
// array gives true.
bool TPDFArray::IsAllNumeric() const {
  return std::all_of(items_.begin(), items_.end(), [](const TPDFObject* o) { return o->Kind() == TPDFKind::Numeric; });
}

void TPDFArray::Reserve(int32_t n) {
  // The argument counts further items, not the total.
  if (n > 0) items_.reserve(items_.size() + static_cast<size_t>(n));
}

void TPDFArray::AppendText(std::string& out, int depth) const {
  CheckDepth(depth);
  out += "[ ";
  // Steps back over the opening bracket and space so that they count towards the first line's
  // length.
  size_t lineStart = out.size() - 2;
  for (const TPDFObject* item : items_) {
    item->AppendText(out, depth + 1);
    if (!EndsWithLineFeed(out)) out.push_back(' ');
    // The break comes after the item that takes the line past 80 characters, so lines may run
    // longer but no item is split.
    if (out.size() - lineStart > 80) {
      out.push_back('\n');
      lineStart = out.size();
    }
  }
  out.push_back(']');
}

void TPDFArray::OffsetObjectNumbers(int32_t offset) {
  for (TPDFObject* item : items_) item->OffsetObjectNumbers(offset);
}

bool TPDFArray::HoldsObject(const TPDFObject* object) const {
  return std::find(items_.begin(), items_.end(), object) != items_.end();
}

void TPDFArray::CollectMembers(std::vector<TPDFObject*>& out) const {
  // An object standing in two places is listed twice, which matches its two holds.
  out.insert(out.end(), items_.begin(), items_.end());
}

// ---- TPDFDictionary ----

void TPDFDictionary::SetValue(std::string_view key, TPDFObject* value) {
  if (value == this || !Owner().Accepts(value)) return;
  // Key names come from the store, so equal keys set this way can share one name object.
  SetEntry(Owner().GetCommonName(key), value);
}

void TPDFDictionary::SetEntry(TPDFName* key, TPDFObject* value) {
  if (!Owner().Accepts(key) || !Owner().Accepts(value) || key->Kind() != TPDFKind::Name) return;
  // Both are held before the old pair is dropped, because the new key or value may be the very
  // object already in the entry.
  TPDFStructure::Hold(key);
  TPDFStructure::Hold(value);
  const int32_t index = IndexOfKey(key->GetValue());
  if (index >= 0) {
    auto& entry = entries_[static_cast<size_t>(index)];
    TPDFStructure::Drop(entry.first);
    TPDFStructure::Drop(entry.second);
    // The entry keeps its position, so replacing a value does not change the order in which
    // entries are written.
    entry = {key, value};
  } else {
    entries_.emplace_back(key, value);
  }
}

// A linear search in entry order; with equal key texts the first entry wins.
int32_t TPDFDictionary::IndexOfKey(std::string_view key) const {
  for (size_t i = 0; i < entries_.size(); ++i)
    if (entries_[i].first->GetValue() == key) return static_cast<int32_t>(i);
  return -1;
}

TPDFObject* TPDFDictionary::GetValue(std::string_view key, bool resolve) const {
  const int32_t index = IndexOfKey(key);
  if (index < 0) return nullptr;
  TPDFObject* value = entries_[static_cast<size_t>(index)].second;
  // With resolve, nullptr can mean a missing key or a reference without a target; the caller
  // cannot tell them apart.
  if (resolve)
    if (auto* ref = PDFCast<TPDFIndRef>(value)) return ref->GetTarget();
  return value;
}

int32_t TPDFDictionary::GetInteger(std::string_view key, int32_t defaultValue) const {
  // A value of another kind is treated like a missing one and gives the default.
  if (auto* number = PDFCast<TPDFNumeric>(GetValue(key, true))) return number->GetInteger();
  return defaultValue;
}

std::string TPDFDictionary::GetTypeName() const {
  if (auto* name = PDFCast<TPDFName>(GetValue("Type"))) return name->GetValue();
  return {};
}

void TPDFDictionary::GetEntry(int32_t index, TPDFName*& key, TPDFObject*& value) const {
  key = nullptr;
  value = nullptr;
  if (index < 0 || index >= GetCount()) return;
  key = entries_[static_cast<size_t>(index)].first;
  value = entries_[static_cast<size_t>(index)].second;
}

void TPDFDictionary::Extract(std::string_view key) {
  const int32_t index = IndexOfKey(key);
  if (index < 0) return;
  TPDFStructure::Drop(entries_[static_cast<size_t>(index)].first);
  TPDFStructure::Drop(entries_[static_cast<size_t>(index)].second);
  // Later entries move down by one, so a loop over indexes must not advance after a removal.
  entries_.erase(entries_.begin() + index);
}

void TPDFDictionary::Remove(std::string_view key) {
  const int32_t index = IndexOfKey(key);
  if (index < 0) return;
  // Key and value may still be in a caller's hands (the key text may even be `key`): both stay
  // registered until the store is cleared.
  Extract(key);
}

void TPDFDictionary::Clear() {
  // As with Remove, the former members stay registered until the store is cleared.
  for (auto& entry : entries_) {
    TPDFStructure::Drop(entry.first);
    TPDFStructure::Drop(entry.second);
  }
  entries_.clear();
}

void TPDFDictionary::Assign(const TPDFDictionary& other) {
  if (&other == this) return;
  const TPDFDictionary* source = &other;
  // Members must belong to this store, so a foreign dictionary is first copied into it. Within one
  // store nothing is copied, and both dictionaries then share the same value objects.
  if (&other.Owner() != &Owner()) source = PDFCast<TPDFDictionary>(Owner().CopyObject(&other));
  if (!source) return;
  std::vector<std::pair<TPDFName*, TPDFObject*>> entries = source->entries_;
  // The new entries are held before the old ones are dropped, as the two lists may have objects in
  // common.
  for (auto& entry : entries) {
    TPDFStructure::Hold(entry.first);
    TPDFStructure::Hold(entry.second);
  }
  for (auto& entry : entries_) {
    TPDFStructure::Drop(entry.first);
    TPDFStructure::Drop(entry.second);
  }
  entries_ = std::move(entries);
  // Only the temporary copy itself can go here, since its members are now held by this dictionary.
  if (source != &other) Owner().ReleaseObject(const_cast<TPDFDictionary*>(source));
}

void TPDFDictionary::AppendText(std::string& out, int depth) const {
  // Stands outside the try below, so a dictionary that is too deep is reported to the container
  // around it, and the nearest enclosing dictionary leaves out that one entry.
  CheckDepth(depth);
  out += "<<\n";
  for (const auto& [key, value] : entries_) {
    const size_t entryStart = out.size();
    try {
      key->AppendText(out, depth + 1);
      out.push_back(' ');
      value->AppendText(out, depth + 1);
      if (!EndsWithLineFeed(out)) out.push_back('\n');
    } catch (const std::exception&) {
      // Cuts the half-written entry back to its start. The line put in its place is a PDF comment,
      // which readers skip, so the other entries stay readable.
      out.resize(entryStart);
      out += "% entry left out: its value could not be written\n";
    }
  }
  out += ">>\n";
}

void TPDFDictionary::OffsetObjectNumbers(int32_t offset) {
  for (auto& entry : entries_) entry.second->OffsetObjectNumbers(offset);
}

bool TPDFDictionary::HoldsObject(const TPDFObject* object) const {
  for (const auto& entry : entries_)
    if (entry.first == object || entry.second == object) return true;
  return false;
}

void TPDFDictionary::CollectMembers(std::vector<TPDFObject*>& out) const {
  for (const auto& entry : entries_) {
    out.push_back(entry.first);
    out.push_back(entry.second);
  }
}

// ---- TPDFStream (data operations are in PDFStreamData.cpp) ----

TPDFStream::TPDFStream(TPDFStructure& owner, TPDFDictionary* dictionary, std::string data)
    : TPDFObject(owner, TPDFKind::Stream), dictionary_(dictionary), data_(std::move(data)) {
  // A stream needs its dictionary from the start: writing, offsetting and HoldsObject go straight
  // to it.
  TPDFStructure::Hold(dictionary_);
}

void TPDFStream::SetDictionary(TPDFDictionary* dictionary) {
  if (!Owner().Accepts(dictionary) || dictionary == dictionary_) return;
  TPDFDictionary* old = dictionary_;
  TPDFStructure::Hold(dictionary);
  dictionary_ = dictionary;
  // Tells holders of decoded data that it may be stale, since the dictionary names the filters.
  ++revision_;
  // Has to come before the release, which would otherwise find the old dictionary still held and
  // leave it.
  TPDFStructure::Drop(old);
  old->Release();  // freed only when nothing else holds it
}

void TPDFStream::AppendText(std::string& out, int depth) const {
  CheckDepth(depth);
  dictionary_->AppendText(out, depth + 1);
  out += "stream\n";
  // The bytes go out as stored, still encoded. The dictionary's text ends in a line feed, so the
  // keyword before them starts its own line.
  out += data_;
  out += "\nendstream";
}

void TPDFStream::OffsetObjectNumbers(int32_t offset) { dictionary_->OffsetObjectNumbers(offset); }

bool TPDFStream::HoldsObject(const TPDFObject* object) const {
  // Looks one level deeper than CollectMembers, which lists only the dictionary and not its
  // entries.
  return object == dictionary_ || dictionary_->HoldsObject(object);
}

void TPDFStream::CollectMembers(std::vector<TPDFObject*>& out) const { out.push_back(dictionary_); }

// ---- TPDFRectangle ----

TPDFRectangle::TPDFRectangle(TPDFArray* array) {
  // The four items must be direct numbers. Otherwise all pointers stay null, the getters give 0
  // and the setters do nothing.
  if (!array || array->GetCount() != 4 || !array->IsAllNumeric()) return;
  array_ = array;
  left_ = PDFCast<TPDFNumeric>(array->GetItem(0));
  bottom_ = PDFCast<TPDFNumeric>(array->GetItem(1));
  right_ = PDFCast<TPDFNumeric>(array->GetItem(2));
  top_ = PDFCast<TPDFNumeric>(array->GetItem(3));
  // Only the pointers are swapped; the array keeps its order. For [100 200 0 50], left is item 2
  // and right item 0, bottom is item 3 and top item 1, so the width is 100 and the height 150, and
  // SetLeft writes to item 2. The order is not checked again after a setter.
  if (left_->GetValue() > right_->GetValue()) std::swap(left_, right_);
  if (bottom_->GetValue() > top_->GetValue()) std::swap(bottom_, top_);
}

double TPDFRectangle::GetMeasure(int code) const {
  switch (code) {
    case 0:
      return Left();
    case 1:
      return Top();
    case 2:
      return Width();
    case 3:
      return Height();
    case 4:
      return Right();
    case 5:
      return Bottom();
    default:
      return 0;
  }
}
