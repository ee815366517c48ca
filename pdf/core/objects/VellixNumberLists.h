#pragma once
// Number lists of the PDF library and page-range text.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TVellixIntegerList {
 public:
  void Add(int32_t value) { items_.push_back(value); }
  int32_t Get(int32_t index) const { return items_[static_cast<size_t>(index)]; }
  int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
  void Sort();
  void Clear() { items_.clear(); }

 private:
  std::vector<int32_t> items_;
};

class TSortedNumberList {
 public:
  void Add(int32_t value) { numbers_.Add(value); }
  void Sort() { numbers_.Sort(); }
  // The smallest number above the value; the largest when none is above; 0 when empty. Sort first.
  int32_t NextAbove(int32_t value) const;
  const TVellixIntegerList& Numbers() const { return numbers_; }

 private:
  TVellixIntegerList numbers_;
};

// A set of 32-bit numbers kept as pages of 65,536 flags, one page per touched high half. Lookups of
// numbers whose page does not exist allocate nothing.
class TVLXSortedUniqueIntegerList {
 public:
  // True when the number was not in the set before.
  bool Add(int32_t value);
  bool Contains(int32_t value) const;
  void Clear() { pages_.clear(); }

 private:
  using Page = std::array<uint8_t, 65536>;
  std::vector<std::unique_ptr<Page>> pages_;
};

using TVellixPageList = std::vector<int32_t>;

// Page numbers from text such as "1-3,7": items separated by "," (or ";"), ranges "a-b" counting down
// when b < a. Characters other than digits, ",", ";" and "-" are dropped, or with failOnBadCharacter
// make the result empty (";" included); every rejection gives an empty list.
TVellixPageList TextToPageList(std::string_view text, int32_t lowest, int32_t highest, bool failOnOutOfRange,
                               bool failOnBadCharacter, bool failOnDuplicate, bool keepDuplicates, bool sort);

// The 1-based page number of a 0-based page index taken from a file (destinations of other documents
// count pages from 0); 0 when the index is negative or its page number would not fit.
inline int32_t PageNumberOfIndex(int32_t index) { return index >= 0 && index < INT32_MAX ? index + 1 : 0; }
