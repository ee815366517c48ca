/*
 * Keeps strings with attached object pointers in one vector, in insertion order or sorted.
 * CompareStrings decides equality and order for searching, sorting and name lookup alike, so case
 * sensitivity applies to them all. While sorted_ is set, AddObject finds the place by binary
 * search and IndexOf relies on the same search. InsertObject and Put do not check order, so
 * callers who use them on a sorted list must keep it ordered themselves.
 */
#include "pdf/core/objects/TVellixStringList.h"

#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStreams.h"

int TVellixStringList::CompareStrings(std::string_view a, std::string_view b) const {
  return caseSensitive_ ? VLXAnsiCompareStr(a, b) : VLXAnsiCompareText(a, b);
}

bool TVellixStringList::Find(std::string_view s, int32_t& index) const {
  bool found = false;
  int32_t low = 0, high = GetCount() - 1;
  while (low <= high) {
    const int32_t mid = low + (high - low) / 2;
    const int c = CompareStrings(items_[static_cast<size_t>(mid)].text, s);
    if (c < 0) {
      low = mid + 1;
    } else {
      // A match also moves high down. With duplicates_ at 1 the search goes on to the first equal
      // item: in a, b, b, b a search for b ends at index 1. Otherwise low = mid ends the loop at
      // the match.
      high = mid - 1;
      if (c == 0) {
        found = true;
        if (duplicates_ != 1) low = mid;
      }
    }
  }
  index = low;
  return found;
}

int32_t TVellixStringList::AddObject(std::string_view s, void* object) {
  int32_t index = GetCount();
  if (sorted_) {
    // When an equal string is found under rule 0, its index is returned; the new object pointer is
    // not stored.
    if (Find(s, index) && duplicates_ == 0) return index;
  }
  InsertObject(index, s, object);
  return index;
}

void TVellixStringList::AddStrings(const TVellixStringList& other) {
  // Adding a list to itself would lengthen it while the loop runs towards its end, so a copy is
  // read instead.
  if (&other == this) {
    const TVellixStringList copy = other;
    AddStrings(copy);
    return;
  }
  for (int32_t i = 0; i < other.GetCount(); ++i) AddObject(other.Get(i), other.GetObject(i));
}

void TVellixStringList::InsertObject(int32_t index, std::string_view s, void* object) {
  // An index equal to the count is valid and appends; anything outside 0..count is ignored.
  if (index < 0 || index > GetCount()) return;
  if (GetCount() == capacity_) Grow();
  items_.insert(items_.begin() + index, TVellixStringItem{std::string(s), object});
}

void TVellixStringList::Delete(int32_t index) {
  if (index < 0 || index >= GetCount()) return;
  items_.erase(items_.begin() + index);
}

void TVellixStringList::Clear() {
  items_.clear();
  items_.shrink_to_fit();
  // Resetting the count makes the next insertion start the growth steps from zero.
  capacity_ = 0;
}

void* TVellixStringList::GetObject(int32_t index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return items_[static_cast<size_t>(index)].object;
}

void TVellixStringList::Put(int32_t index, std::string_view s) {
  if (index < 0 || index >= GetCount()) return;
  items_[static_cast<size_t>(index)].text = std::string(s);
}

void TVellixStringList::PutObject(int32_t index, void* object) {
  if (index < 0 || index >= GetCount()) return;
  items_[static_cast<size_t>(index)].object = object;
}

int32_t TVellixStringList::IndexOf(std::string_view s) const {
  if (sorted_) {
    int32_t index = 0;
    return Find(s, index) ? index : -1;
  }
  for (int32_t i = 0; i < GetCount(); ++i)
    if (CompareStrings(items_[static_cast<size_t>(i)].text, s) == 0) return i;
  return -1;
}

// Looks for an item of the form name=value and compares the part before the first '='. Items
// without '=' are passed over. The scan is linear even in a sorted list.
int32_t TVellixStringList::IndexOfName(std::string_view name) const {
  for (int32_t i = 0; i < GetCount(); ++i) {
    const std::string& text = items_[static_cast<size_t>(i)].text;
    const size_t eq = text.find('=');
    if (eq != std::string::npos && CompareStrings(std::string_view(text).substr(0, eq), name) == 0) return i;
  }
  return -1;
}

std::string TVellixStringList::GetValue(std::string_view name) const {
  const int32_t i = IndexOfName(name);
  if (i < 0) return {};
  const std::string& text = items_[static_cast<size_t>(i)].text;
  // Cuts at the first '=', so "k=a=b" gives "a=b". A missing name and an empty value both give an
  // empty string.
  return text.substr(text.find('=') + 1);
}

int32_t TVellixStringList::IndexOfObject(const void* object) const {
  for (int32_t i = 0; i < GetCount(); ++i)
    if (items_[static_cast<size_t>(i)].object == object) return i;
  return -1;
}

void TVellixStringList::ExchangeItems(int32_t a, int32_t b) {
  std::swap(items_[static_cast<size_t>(a)], items_[static_cast<size_t>(b)]);
}

void TVellixStringList::QuickSort(int32_t low, int32_t high) {
  // Hoare partitioning around the middle item; recursion goes into the smaller left part only as
  // deep as the partitions nest, the right part is looped over.
  while (low < high) {
    int32_t i = low, j = high;
    int32_t pivot = low + (high - low) / 2;
    while (i <= j) {
      while (CompareStrings(items_[static_cast<size_t>(i)].text, items_[static_cast<size_t>(pivot)].text) < 0) ++i;
      while (CompareStrings(items_[static_cast<size_t>(j)].text, items_[static_cast<size_t>(pivot)].text) > 0) --j;
      if (i <= j) {
        if (i != j) {
          ExchangeItems(i, j);
          // The pivot is held by index, so when an exchange moves that item the index must follow
          // it, or the rest of the pass would compare with another string.
          if (pivot == i)
            pivot = j;
          else if (pivot == j)
            pivot = i;
        }
        // Both ends move on even when the items equal the pivot; without this, runs of equal
        // strings would keep the loop from ending.
        ++i;
        --j;
      }
    }
    if (j - low < high - i) {
      if (low < j) QuickSort(low, j);
      low = i;
    } else {
      if (i < high) QuickSort(i, high);
      high = j;
    }
  }
}

void TVellixStringList::Sort() {
  if (GetCount() > 1) QuickSort(0, GetCount() - 1);
}

void TVellixStringList::SetSorted(bool sorted) {
  // Sorts only when switching from unsorted to sorted; setting it again does not repair the order.
  if (sorted && !sorted_) Sort();
  sorted_ = sorted;
}

// The last line gets its CR LF too, and SetTextStr does not turn that final break into an extra
// empty item.
std::string TVellixStringList::GetTextStr() const {
  std::string out;
  for (const auto& item : items_) {
    out += item.text;
    out += "\r\n";
  }
  return out;
}

void TVellixStringList::SaveToStream(TVellixStream& stream) const { stream.WriteBytes(GetTextStr()); }

// text must not point into this list's own strings, because Clear frees them before it is read.
// Empty text leaves one empty item. Lines go through Add, so a sorted list reorders them and may
// drop equal ones.
void TVellixStringList::SetTextStr(std::string_view text) {
  Clear();
  if (text.empty()) {
    Add("");
    return;
  }
  size_t i = 0;
  // A CR LF pair counts as one break: "a\r\nb\n\nc" gives a, b, an empty item and c.
  while (i < text.size()) {
    size_t end = i;
    while (end < text.size() && text[end] != '\0' && text[end] != '\n' && text[end] != '\r') ++end;
    Add(text.substr(i, end - i));
    i = end;
    if (i < text.size()) {
      const char brk = text[i++];
      if (brk == '\r' && i < text.size() && text[i] == '\n') ++i;
    }
  }
}

void TVellixStringList::Grow() {
  // From zero the capacity runs 4, 8, 12, 28, 44, 60, 76, 95: fixed steps first, then a quarter
  // more.
  const int32_t delta = capacity_ > 64 ? capacity_ / 4 : (capacity_ > 8 ? 16 : 4);
  SetCapacity(capacity_ + delta);
}

void TVellixStringList::SetCapacity(int32_t capacity) {
  if (capacity < 0) capacity = 0;
  // A capacity below the count drops the items at the end.
  if (capacity < GetCount()) items_.resize(static_cast<size_t>(capacity));
  capacity_ = capacity;
  items_.reserve(static_cast<size_t>(capacity));
}
