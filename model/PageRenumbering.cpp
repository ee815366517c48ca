#include "model/PageRenumbering.h"

#include <algorithm>
#include <climits>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "platform/numbers.h"
#include "platform/text.h"

namespace {

// The stretch's indexes, sorted, once each, inside the stretch.
std::vector<int> CleanIndexes(std::vector<int> Indexes, int Count) {
  std::sort(Indexes.begin(), Indexes.end());
  Indexes.erase(std::unique(Indexes.begin(), Indexes.end()), Indexes.end());
  std::erase_if(Indexes, [Count](int i) { return i < 0 || i >= Count; });
  return Indexes;
}

}  // namespace

TPageRenumbering TPageRenumbering::AfterMove(int TotalPages, int First, int Count, std::vector<int> Selected,
                                             int Target) {
  TPageRenumbering r;
  TotalPages = std::max(TotalPages, 0);
  r.newNumber_.resize(size_t(TotalPages) + 1);
  for (int p = 1; p <= TotalPages; ++p) r.newNumber_[size_t(p)] = p;
  if (First < 1 || Count < 0 || First + Count - 1 > TotalPages || Target < 0 || Target > Count) return r;
  Selected = CleanIndexes(std::move(Selected), Count);
  std::vector<bool> moving(size_t(Count), false);
  for (int i : Selected) moving[size_t(i)] = true;
  // The order the page list takes: the others before the target, the moved ones, the others after.
  std::vector<int> order;
  for (int i = 0; i < Target; ++i)
    if (!moving[size_t(i)]) order.push_back(i);
  order.insert(order.end(), Selected.begin(), Selected.end());
  for (int i = Target; i < Count; ++i)
    if (!moving[size_t(i)]) order.push_back(i);
  for (size_t place = 0; place < order.size(); ++place)
    r.newNumber_[size_t(First + order[place])] = First + int32_t(place);
  return r;
}

TPageRenumbering TPageRenumbering::AfterDelete(int TotalPages, int First, int Count, std::vector<int> Deleted) {
  TPageRenumbering r;
  TotalPages = std::max(TotalPages, 0);
  r.newNumber_.resize(size_t(TotalPages) + 1);
  std::vector<bool> gone(size_t(TotalPages) + 1, false);
  if (First >= 1 && Count >= 0 && First + Count - 1 <= TotalPages)
    for (int i : CleanIndexes(std::move(Deleted), Count)) gone[size_t(First + i)] = true;
  int32_t next = 1;
  for (int p = 1; p <= TotalPages; ++p) r.newNumber_[size_t(p)] = gone[size_t(p)] ? 0 : next++;
  return r;
}

int32_t TPageRenumbering::Exact(int32_t Old) const {
  if (Old < 1 || size_t(Old) >= newNumber_.size()) return Old;
  return newNumber_[size_t(Old)];
}

int32_t TPageRenumbering::Nearest(int32_t Old) const {
  if (Old < 1 || size_t(Old) >= newNumber_.size()) return Old;
  for (size_t p = size_t(Old); p < newNumber_.size(); ++p)
    if (newNumber_[p] > 0) return newNumber_[p];
  for (size_t p = size_t(Old); p >= 1; --p)
    if (newNumber_[p] > 0) return newNumber_[p];
  return Old;  // no page is left to lead to
}

void RenumberPageTargets(TMBook& Book, const TPageRenumbering& Renumbering) {
  for (int c = 0; c < Book.Chapters().Count(); ++c) {
    TMPages& pages = Book.Chapters().GetItem(c)->Pages();
    for (int p = 0; p < pages.Count(); ++p) {
      TMLinks& links = pages.GetItem(p)->links();
      for (int l = links.Count() - 1; l >= 0; --l) {
        TMLink& link = *links.GetItem(l);
        int64_t old = 0;
        if (!platform::TryParseInteger(platform::Trim(link.page), old) || old < 1 || old > INT32_MAX) continue;
        const int32_t now = Renumbering.Exact(int32_t(old));
        if (now == 0) {
          WriteLog("A link of page " + std::to_string(p + 1) + " led to page " + std::to_string(old) +
                   ", which was deleted; the link is removed");
          links.Delete(l);
        } else {
          link.page = std::to_string(now);
        }
      }
    }
  }
  for (int b = 0; b < Book.bookmarks().Count(); ++b) {
    TMBookmark& bookmark = *Book.bookmarks().GetItem(b);
    // Bookmarks count their page from 0.
    if (bookmark.page >= 0 && bookmark.page < INT32_MAX) bookmark.page = Renumbering.Nearest(bookmark.page + 1) - 1;
  }
}
