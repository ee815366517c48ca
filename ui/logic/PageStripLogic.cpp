#include "ui/logic/PageStripLogic.h"

#include <algorithm>
#include <cstdio>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/PageRenumbering.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "production/TocFile.h"

namespace {

bool Exists(const std::string& stored) {
  return !stored.empty() && platform::FileExists(platform::ToNativePath(stored));
}

bool SameName(const std::string& a, const std::string& b) {
  return platform::AsciiLowerCase(a) == platform::AsciiLowerCase(b);
}

// Renames a page file; never over an existing file.
bool RenameFile(const std::string& from, const std::string& to) {
  if (SameName(from, to))
    return from == to || platform::RenameNoReplace(platform::ToNativePath(from), platform::ToNativePath(to));
  return platform::RenameNoReplace(platform::ToNativePath(from), platform::ToNativePath(to));
}

// The book page number (1-based) of the list's first page, and the book's page count.
std::pair<int, int> PlaceInBook(const TMBook& Book, const TMPages& Pages) {
  int first = 1, total = 0;
  bool found = false;
  for (int c = 0; c < Book.Chapters().Count(); ++c) {
    const TMPages& pages = Book.Chapters().GetItem(c)->Pages();
    if (&pages == &Pages) found = true;
    if (!found) first += pages.Count();
    total += pages.Count();
  }
  return {found ? first : 0, total};
}

void RenumberEntries(std::vector<TTocEntry>& Entries, const TPageRenumbering& Renumbering) {
  for (TTocEntry& entry : Entries) {
    entry.page = Renumbering.Nearest(entry.page);
    RenumberEntries(entry.children, Renumbering);
  }
}

// The working book's toc.xml, renumbered; a file that cannot be read is left as it is.
void RenumberTocFile(const TPageRenumbering& Renumbering) {
  const std::filesystem::path file = WorkTocFile();
  if (!platform::FileExists(file)) return;
  const std::filesystem::path temporary = file.string() + ".new";
  try {
    std::vector<TTocEntry> entries = ReadTocFile(file);
    RenumberEntries(entries, Renumbering);
    WriteTocFile(temporary, entries);
    std::filesystem::rename(temporary, file);
  } catch (const std::exception& error) {
    platform::DeleteFileAt(temporary);
    WriteLog("[PageStrip]: the contents could not follow the moved pages: " + std::string(error.what()));
  }
}

std::string FourDigits(int n) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", n);
  return text;
}

// The name a mobile image of page number N gets: the old name through its last "page", then N, then
// the marker ("_i1"/"_i2") and the old extension. Empty when the name has no such parts.
std::string MobileTarget(const std::string& name, int n, const std::string& marker) {
  const std::string lower = platform::AsciiLowerCase(name);
  const size_t folder = name.find_last_of("\\/");
  const size_t page = lower.rfind("page");
  if (page == std::string::npos || (folder != std::string::npos && page < folder)) return {};
  const size_t mark = lower.find(marker, page + 4);
  if (mark == std::string::npos) return {};
  return name.substr(0, page + 4) + FourDigits(n) + marker + platform::ExtractFileExt(name);
}

std::string ThumbTarget(const std::string& name, int index) {
  if (name.empty()) return {};
  return platform::ExtractFilePath(name) + "thumb_" + std::to_string(index) + platform::ExtractFileExt(name);
}

// Moves a file holding a wanted name out of the way under a fresh name; true when it moved.
bool MoveAside(std::string& field) {
  const std::string ext = platform::ExtractFileExt(field);
  const std::string aside = field.substr(0, field.size() - ext.size()) + NewGUIDString() + ext;
  if (!platform::RenameNoReplace(platform::ToNativePath(field), platform::ToNativePath(aside))) return false;
  field = aside;
  return true;
}

}  // namespace

std::string PageCaption(int index) { return "Page " + std::to_string(index); }

std::string PageCellPicture(const TMPages& Pages, int Index) {
  if (Index < 0 || Index >= Pages.Count()) return {};
  const std::string& file = Pages.GetItem(Index)->photoviewthumb;
  return Exists(file) ? file : std::string();
}

bool MoveSelectedPages(TMPages& Pages, std::vector<int> Selected, int Target) {
  if (Selected.empty() || Target < 0 || Target > Pages.Count()) return false;
  std::sort(Selected.begin(), Selected.end());
  Selected.erase(std::unique(Selected.begin(), Selected.end()), Selected.end());
  if (Selected.front() < 0 || Selected.back() >= Pages.Count() || Target == Selected.front()) return false;
  std::vector<std::string> indices;
  for (int i : Selected) indices.push_back(std::to_string(i));
  Pages.MovePages(indices, Target);
  return true;
}

TPageRenumbering RenumberingForMove(const TMBook& Book, const TMPages& Pages, const std::vector<int>& Selected,
                                    int Target) {
  const auto [first, total] = PlaceInBook(Book, Pages);
  return TPageRenumbering::AfterMove(total, first, Pages.Count(), Selected, Target);
}

TPageRenumbering RenumberingForDelete(const TMBook& Book, const TMPages& Pages, const std::vector<int>& Selected) {
  const auto [first, total] = PlaceInBook(Book, Pages);
  return TPageRenumbering::AfterDelete(total, first, Pages.Count(), Selected);
}

void FollowPageTargets(TMBook& Book, const TPageRenumbering& Renumbering) {
  RenumberPageTargets(Book, Renumbering);
  RenumberTocFile(Renumbering);
}

std::vector<int> DeleteSelectedPages(TMPages& Pages, std::vector<int> Selected) {
  std::sort(Selected.begin(), Selected.end(), std::greater<int>());
  Selected.erase(std::unique(Selected.begin(), Selected.end()), Selected.end());
  std::vector<int> deleted;
  for (int index : Selected) {
    if (index < 0 || index >= Pages.Count()) continue;
    TMPage* page = Pages.GetItem(index);
    for (const std::string* file : {&page->pagethumb, &page->photoviewthumb, &page->mobilefile1, &page->mobilefile2}) {
      if (!file->empty()) platform::DeleteFileAt(platform::ToNativePath(*file));
    }
    Pages.Delete(index);
    deleted.push_back(index);
  }
  return deleted;
}

int CurrentPageAfterDelete(int Current, int PageCount) {
  if (PageCount <= 0) return -1;
  return std::clamp(Current, 0, PageCount - 1);
}

void RenumberPageFiles(TMPages& Pages) {
  const int count = Pages.Count();
  for (int i = 0; i < count; ++i) {
    TMPage& page = *Pages.GetItem(i);
    const std::string thumb = ThumbTarget(page.pagethumb, i);
    const std::string mobile2 = MobileTarget(page.mobilefile2, i + 1, "_i2");
    const std::string mobile1 = MobileTarget(page.mobilefile1, i + 1, "_i1");
    // Later pages holding the names this page is to take move aside first.
    for (int j = i + 1; j < count; ++j) {
      TMPage& later = *Pages.GetItem(j);
      if (!thumb.empty() && Exists(thumb) && SameName(later.pagethumb, thumb)) MoveAside(later.pagethumb);
      if (!mobile2.empty() && Exists(mobile2) && SameName(later.mobilefile2, mobile2)) MoveAside(later.mobilefile2);
      if (!mobile1.empty() && Exists(mobile1) && SameName(later.mobilefile1, mobile1)) MoveAside(later.mobilefile1);
    }
    const std::pair<std::string*, std::string> renames[] = {
        {&page.pagethumb, thumb}, {&page.mobilefile2, mobile2}, {&page.mobilefile1, mobile1}};
    for (const auto& [field, target] : renames) {
      if (target.empty() || *field == target) continue;
      if (RenameFile(*field, target)) {
        *field = target;
      } else {
        WriteLog("[MainForm.RenumberPageFiles]: kept " + platform::ToSlashes(*field));
      }
    }
  }
}
