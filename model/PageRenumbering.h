#pragma once
// Where the pages of the book stand after some were moved or deleted, and the page targets that
// follow them: a link or bookmark keeps leading to the page it led to, not to whatever page now
// holds its old number.
#include <cstdint>
#include <vector>

class TMBook;

class TPageRenumbering {
 public:
  // The book of TotalPages pages after the pages at the Selected indexes of one stretch (book pages
  // First .. First+Count-1, 1-based) were moved before the stretch's index Target, in their order.
  static TPageRenumbering AfterMove(int TotalPages, int First, int Count, std::vector<int> Selected, int Target);
  // The book after the pages at the Deleted indexes of the stretch were deleted.
  static TPageRenumbering AfterDelete(int TotalPages, int First, int Count, std::vector<int> Deleted);

  // The new number of old page Old; 0 for a deleted page. A number outside the book stays as it is.
  int32_t Exact(int32_t Old) const;
  // For entries that must name a page (bookmarks, the contents): a deleted page's place goes to the
  // next page that remains, or to the last page of the book.
  int32_t Nearest(int32_t Old) const;

 private:
  std::vector<int32_t> newNumber_;  // by old 1-based number; index 0 unused
};

// Moves the target pages of every link and bookmark of the book. A link whose page was deleted
// leads nowhere and is removed, with a log line.
void RenumberPageTargets(TMBook& Book, const TPageRenumbering& Renumbering);
