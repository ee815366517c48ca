/*
 * Provides sorting and lookup for integer lists, a set of integers kept as flags, and the parser
 * for page lists typed by users. The set splits a value into a page index and an offset, and
 * creates a page when a value first falls in it. The parser filters characters, splits at commas,
 * then clips and walks each range.
 */
#include "pdf/core/objects/VellixNumberLists.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "pdf/core/objects/VellixRoutines.h"

void TVellixIntegerList::Sort() { std::sort(items_.begin(), items_.end()); }

// Needs ascending numbers. With 2, 5, 9, 14 the value 10 starts at index 2 and gives 14; 14 itself
// also gives 14, as nothing is higher. That early return guarantees that the loop ends.
int32_t TSortedNumberList::NextAbove(int32_t value) const {
  const int32_t n = numbers_.GetCount();
  if (n == 0) return 0;
  if (numbers_.Get(n - 1) <= value) return numbers_.Get(n - 1);
  int32_t i = value > numbers_.Get(n / 2) ? n / 2 : 0;
  while (numbers_.Get(i) <= value) ++i;
  return numbers_.Get(i);
}

bool TVLXSortedUniqueIntegerList::Add(int32_t value) {
  // The cast gives negative values the highest pages; 70000 lands in page 1 at offset 4464.
  const uint32_t u = static_cast<uint32_t>(value);
  const size_t page = u >> 16;
  if (pages_.size() <= page) pages_.resize(page + 1);
  if (!pages_[page]) {
    pages_[page] = std::make_unique<Page>();
    // A flag of 0 means present, so a new page must start as 1 throughout.
    pages_[page]->fill(1);
  }
  uint8_t& flag = (*pages_[page])[u & 0xFFFF];
  const bool added = flag != 0;
  flag = 0;
  return added;
}

bool TVLXSortedUniqueIntegerList::Contains(int32_t value) const {
  const uint32_t u = static_cast<uint32_t>(value);
  const size_t page = u >> 16;
  if (page >= pages_.size() || !pages_[page]) return false;
  return (*pages_[page])[u & 0xFFFF] == 0;
}

namespace {

bool ParsePageNumber(std::string_view text, int64_t& value) {
  // Ten digits cannot overflow 64 bits; the final test narrows them to 32.
  if (text.empty() || text.size() > 10) return false;
  value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return value <= INT32_MAX;
}

}  // namespace

TVellixPageList TextToPageList(std::string_view text, int32_t lowest, int32_t highest, bool failOnOutOfRange,
                               bool failOnBadCharacter, bool failOnDuplicate, bool keepDuplicates, bool sort) {
  TVellixPageList pages;
  std::string kept;
  for (char c : text) {
    if ((c >= '0' && c <= '9') || c == ',' || c == '-') {
      // Characters dropped here join their neighbours: "1 2" becomes page 12.
      kept.push_back(c);
    } else if (failOnBadCharacter) {
      return {};
    } else if (c == ';') {
      kept.push_back(',');  // a separator that users type for ","; dropping it would join two numbers
    }
  }
  if (kept.empty()) return {};
  std::unordered_set<int32_t> seen;
  size_t start = 0;
  // The <= visits the empty item after a trailing comma, which is then skipped.
  while (start <= kept.size()) {
    size_t end = kept.find(',', start);
    if (end == std::string::npos) end = kept.size();
    const std::string_view item = std::string_view(kept).substr(start, end - start);
    start = end + 1;
    int64_t a = 0, b = 0;
    const size_t dash = item.find('-');
    if (dash == std::string_view::npos) {
      if (!ParsePageNumber(item, a)) continue;
      b = a;
    } else if (!ParsePageNumber(item.substr(0, dash), a) || !ParsePageNumber(item.substr(dash + 1), b)) {
      // Items such as "3-" or "1-2-3" are skipped, not treated as errors.
      continue;
    }
    const int64_t step = b < a ? -1 : 1;
    const int64_t lo = std::min(a, b), hi = std::max(a, b);
    if (failOnOutOfRange && (lo < lowest || hi > highest)) return {};
    // Only the part of the range inside lowest..highest yields pages; walk just that part.
    int64_t first = a, last = b;
    if (step > 0) {
      // With pages 1 to 10, "0-1000000" walks ten pages and "12-8" gives 10, 9, 8.
      first = std::max<int64_t>(a, lowest);
      last = std::min<int64_t>(b, highest);
      if (first > last) continue;
    } else {
      first = std::min<int64_t>(a, highest);
      last = std::max<int64_t>(b, lowest);
      if (first < last) continue;
    }
    for (int64_t p = first;; p += step) {
      const int32_t page = static_cast<int32_t>(p);
      // Duplicates are tracked across items, and failing on them takes precedence over keeping
      // them.
      if (!seen.insert(page).second) {
        if (failOnDuplicate) return {};
        if (keepDuplicates) pages.push_back(page);
      } else {
        pages.push_back(page);
      }
      if (p == last) break;
    }
  }
  if (sort) std::sort(pages.begin(), pages.end());
  return pages;
}
