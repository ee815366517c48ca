/*
 * Creates, registers, copies and frees the PDF objects of one document. A new object passes
 * through AddObject, which gives it the next slot; the object's slot_ and the slot's pointer must
 * agree, as IsRegistered checks. Freeing leaves empty slots that Compact closes later, so slot
 * numbers shift while object addresses stay. Holder counts decide what may be freed, and changes_
 * grows when an address or an indirect number may pass to another object.
 */
#include "pdf/core/objects/VellixStructure.h"

#include <algorithm>
#include <unordered_set>

TPDFStructure::TPDFStructure() { Clear(); }

TPDFStructure::~TPDFStructure() {
  clearing_ = true;
  slots_.clear();
}

// Also gives a new store its starting state. Counting a change tells caches that their pointers
// are stale. The two maps hold plain pointers to the objects freed here, so they must be emptied
// as well; the decode limit is kept.
void TPDFStructure::Clear() {
  numberFormat_ = "0.0000";
  decimals_ = 4;
  lineMode_ = 1;
  clearing_ = true;
  ++changes_;
  // Objects hold each other only by plain pointers, so they can go in any order.
  slots_.clear();
  clearing_ = false;
  slots_.shrink_to_fit();
  freedSlots_ = 0;
  capacity_ = 0;
  commonNames_.clear();
  indirect_.clear();
}

template <typename T, typename... Args>
T* TPDFStructure::Make(Args&&... args) {
  auto object = std::make_unique<T>(*this, std::forward<Args>(args)...);
  T* raw = object.get();
  AddObject(std::move(object));
  return raw;
}

void TPDFStructure::AddObject(std::unique_ptr<TPDFObject> object) {
  if (freedSlots_ > 1000 && freedSlots_ > slots_.size() / 2) Compact();
  // Tops the spare room up to 1000 once it falls below 100: with capacity_ at 1000 and 901 slots
  // in use, 99 are spare, so 901 is added and capacity_ becomes 1901.
  if (GetSpareCount() < 100) {
    capacity_ += 1000 - GetSpareCount();
    ReserveSlots();
  }
  object->slot_ = slots_.size();
  slots_.push_back(std::move(object));
}

// The store's capacity grows in steps of a thousand; its memory at least doubles, so a store of
// millions of objects is not copied again at every step.
void TPDFStructure::ReserveSlots() {
  const size_t wanted = static_cast<size_t>(capacity_);
  if (slots_.capacity() < wanted) slots_.reserve(std::max(wanted, slots_.capacity() * 2));
}

// Closes the gaps in order: slots A, empty, B become A, B, and the slot_ of B goes from 2 to 1.
// Only the owning pointers move, so addresses held elsewhere stay valid and changes_ is left
// alone.
void TPDFStructure::Compact() {
  if (freedSlots_ == 0) return;
  size_t to = 0;
  for (size_t from = 0; from < slots_.size(); ++from) {
    if (!slots_[from]) continue;
    if (to != from) slots_[to] = std::move(slots_[from]);
    slots_[to]->slot_ = to;
    ++to;
  }
  slots_.resize(to);
  freedSlots_ = 0;
}

void TPDFStructure::Reserve(int32_t n) {
  if (n > GetSpareCount()) {
    capacity_ = static_cast<int32_t>(slots_.size()) + n;
    ReserveSlots();
  }
}

int32_t TPDFStructure::GetObjectCount() {
  Compact();
  return static_cast<int32_t>(slots_.size());
}

TPDFObject* TPDFStructure::GetObject(int32_t index) {
  Compact();
  if (index < 0 || static_cast<size_t>(index) >= slots_.size()) return nullptr;
  return slots_[static_cast<size_t>(index)].get();
}

bool TPDFStructure::IsRegistered(const TPDFObject* object) const {
  return object && object->owner_ == this && object->slot_ < slots_.size() && slots_[object->slot_].get() == object;
}

bool TPDFStructure::Accepts(const TPDFObject* member) const { return IsRegistered(member); }

// Frees without asking who holds the object; ReleaseObject makes those checks first. The members
// lose this holder but stay registered, even at zero.
void TPDFStructure::Free(TPDFObject* object) {
  std::vector<TPDFObject*> members;
  object->CollectMembers(members);
  for (TPDFObject* m : members) Drop(m);
  if (object->indirect_) {
    // Another object may have taken the number over, and its entry must stay.
    auto it = indirect_.find(object->number_);
    if (it != indirect_.end() && it->second == object) indirect_.erase(it);
  }
  const size_t slot = object->slot_;
  slots_[slot].reset();
  ++freedSlots_;
  ++changes_;
  // The last slots can be given back at once.
  while (!slots_.empty() && !slots_.back()) {
    // Each popped slot was counted as freed: with A, empty, C, freeing C raises the count to 2,
    // and two pops bring it back to 0.
    slots_.pop_back();
    --freedSlots_;
  }
}

bool TPDFStructure::ReleaseObject(TPDFObject* object) {
  if (!IsRegistered(object)) return false;
  // Shared names stay until the store is cleared, even with no holder, since commonNames_ may
  // point at them.
  if (object->kind_ == TPDFKind::Name && static_cast<TPDFName*>(object)->shared_) return false;
  if (object->holders_ > 0) return false;
  Free(object);
  return true;
}

void TPDFStructure::ReleaseTree(TPDFObject* root) {
  std::vector<TPDFObject*> pending{root};
  std::unordered_set<const TPDFObject*> freed;
  bool first = true;
  while (!pending.empty()) {
    TPDFObject* object = pending.back();
    pending.pop_back();
    // An object can be waiting here twice. The set is asked by address before the pointer is
    // followed, as the object may be gone.
    if (freed.count(object)) continue;
    // Members reached through a freed container: leave indirect objects to their document.
    if (!first && object->indirect_) continue;
    first = false;
    std::vector<TPDFObject*> members;
    object->CollectMembers(members);
    if (!ReleaseObject(object)) continue;
    freed.insert(object);
    // The members were collected before the release, while the object could still be asked. The
    // freed test must come before holders_ is read, because a destroyed member has none.
    for (TPDFObject* m : members)
      if (!freed.count(m) && m->holders_ == 0) pending.push_back(m);
  }
}

void TPDFStructure::HoldObject(TPDFObject* object) {
  if (IsRegistered(object)) Hold(object);
}

void TPDFStructure::UnholdObject(TPDFObject* object) {
  if (IsRegistered(object)) Drop(object);
}

TPDFName* TPDFStructure::FindName(std::string_view text) {
  for (const auto& slot : slots_)
    if (slot && slot->kind_ == TPDFKind::Name && static_cast<TPDFName*>(slot.get())->text_ == text)
      return static_cast<TPDFName*>(slot.get());
  return nullptr;
}

bool TPDFStructure::IsCommonName(std::string_view text) {
  // The brackets make the search match whole names: Page is found as [Page], Pag is not. A text
  // such as Type][Subtype would match across two names, so brackets are refused.
  if (text.find_first_of("[]") != std::string_view::npos) return false;
  std::string bracketed = "[" + std::string(text) + "]";
  return kCommonNames.find(bracketed) != std::string_view::npos;
}

TPDFName* TPDFStructure::GetCommonName(std::string_view text) {
  if (IsCommonName(text)) {
    auto it = commonNames_.find(std::string(text));
    // A stored name whose text has changed since is passed over, and a new one takes its place in
    // the map.
    if (it != commonNames_.end() && it->second->text_ == text) return it->second;
    TPDFName* name = NewName(std::string(text));
    name->shared_ = true;
    commonNames_[std::string(text)] = name;
    return name;
  }
  // Names outside the list are not stored, so each call makes a new object.
  TPDFName* name = NewName(std::string(text));
  name->shared_ = true;
  return name;
}

// Expects number_ to hold the new number already. Going from 5 to 7 removes entry 5 and counts a
// change; noting the same number again removes and restores the entry without counting.
void TPDFStructure::NoteIndirect(TPDFObject* object, int32_t oldNumber) {
  auto it = indirect_.find(oldNumber);
  if (it != indirect_.end() && it->second == object) {
    indirect_.erase(it);
    if (oldNumber != object->number_) ++changes_;
  }
  TPDFObject*& holder = indirect_[object->number_];
  // Another object taking a number over is a change too.
  if (holder && holder != object) ++changes_;
  holder = object;
}

TPDFObject* TPDFStructure::FindIndirectObject(int32_t number) const {
  auto it = indirect_.find(number);
  return it == indirect_.end() ? nullptr : it->second;
}

TPDFBoolean* TPDFStructure::NewBoolean(bool value) { return Make<TPDFBoolean>(value); }
TPDFNumeric* TPDFStructure::NewNumeric(double value) { return Make<TPDFNumeric>(value); }
TPDFString* TPDFStructure::NewString(std::string bytes, uint8_t form) {
  return Make<TPDFString>(std::move(bytes), form);
}
TPDFName* TPDFStructure::NewName(std::string text) { return Make<TPDFName>(std::move(text)); }
TPDFNull* TPDFStructure::NewNull() { return Make<TPDFNull>(); }
TPDFIndRef* TPDFStructure::NewIndRef(int32_t number, int32_t generation) {
  return Make<TPDFIndRef>(number, generation);
}
TPDFDictionary* TPDFStructure::NewDictionary() { return Make<TPDFDictionary>(); }
TPDFArray* TPDFStructure::NewArray() { return Make<TPDFArray>(); }

TPDFArray* TPDFStructure::NewArrayOf(const std::vector<TPDFObject*>& objects) {
  auto array = std::make_unique<TPDFArray>(*this);
  for (TPDFObject* o : objects) array->Add(o);
  TPDFArray* raw = array.get();
  AddObject(std::move(array));
  return raw;
}

TPDFArray* TPDFStructure::NewIntegerArray(const std::vector<int32_t>& values) {
  std::vector<TPDFObject*> items;
  items.reserve(values.size());
  for (int32_t v : values) items.push_back(NewNumeric(v));
  return NewArrayOf(items);
}

TPDFArray* TPDFStructure::NewRealArray(const std::vector<double>& values) {
  std::vector<TPDFObject*> items;
  items.reserve(values.size());
  for (double v : values) items.push_back(NewNumeric(v));
  return NewArrayOf(items);
}

TPDFStream* TPDFStructure::NewStream(std::string_view data, bool compress) {
  TPDFStream* stream = Make<TPDFStream>(NewDictionary(), std::string());
  stream->SetData(data, compress);
  return stream;
}

TPDFStream* TPDFStructure::NewStreamOf(std::string data, TPDFDictionary* dictionary) {
  // A dictionary of another store, or none, is replaced by a new one.
  if (!Accepts(dictionary)) dictionary = NewDictionary();
  return Make<TPDFStream>(dictionary, std::move(data));
}

void TPDFStructure::SetNumberFormat(std::string format, int32_t decimals) {
  numberFormat_ = std::move(format);
  decimals_ = std::clamp(decimals, 0, 20);
}

TPDFObject* TPDFStructure::CopyObject(const TPDFObject* source) {
  if (!source) return nullptr;
  try {
    TPDFObject* copy = CopyInto(source, 0);
    return copy ? copy : NewNull();
  } catch (...) {
    return NewNull();
  }
}

// References are copied as numbers and not followed, so loops through them end here. kMaxNesting
// bounds the rest: an item at depth 256 is copied, one at 257 becomes a null object.
TPDFObject* TPDFStructure::CopyInto(const TPDFObject* source, int depth) {
  if (depth > kMaxNesting) return NewNull();
  switch (source->Kind()) {
    case TPDFKind::Boolean:
      return NewBoolean(static_cast<const TPDFBoolean*>(source)->GetValue());
    case TPDFKind::Numeric:
      return NewNumeric(static_cast<const TPDFNumeric*>(source)->GetValue());
    case TPDFKind::String: {
      auto* s = static_cast<const TPDFString*>(source);
      return NewString(s->GetValue(), s->GetForm());
    }
    case TPDFKind::Name:
      return NewName(static_cast<const TPDFName*>(source)->GetValue());
    case TPDFKind::IndRef: {
      auto* r = static_cast<const TPDFIndRef*>(source);
      return NewIndRef(r->GetNumber(), r->GetGeneration());
    }
    case TPDFKind::Null:
      return NewNull();
    case TPDFKind::Array: {
      auto* a = static_cast<const TPDFArray*>(source);
      TPDFArray* copy = NewArray();
      copy->Reserve(a->GetCount());
      for (int32_t i = 0; i < a->GetCount(); ++i) copy->Add(CopyInto(a->GetItem(i), depth + 1));
      return copy;
    }
    case TPDFKind::Dictionary: {
      auto* d = static_cast<const TPDFDictionary*>(source);
      TPDFDictionary* copy = NewDictionary();
      for (int32_t i = 0; i < d->GetCount(); ++i) {
        TPDFName* key = nullptr;
        TPDFObject* value = nullptr;
        d->GetEntry(i, key, value);
        // Keys become new names of this store, because the source's names may belong to another
        // one.
        copy->SetEntry(NewName(key->GetValue()), CopyInto(value, depth + 1));
      }
      return copy;
    }
    case TPDFKind::Stream: {
      auto* s = static_cast<const TPDFStream*>(source);
      auto* dictionary = static_cast<TPDFDictionary*>(CopyInto(s->GetDictionary(), depth + 1));
      return NewStreamOf(s->GetData(), dictionary);
    }
  }
  return NewNull();
}
