#include "ui/logic/DownloadSettingRules.h"

#include "model/MBook.h"

namespace {
TMPage* PageOf(const TMBook& book, int page) {
  if (book.Chapters().Count() == 0) return nullptr;
  TMPages& pages = book.Chapters().GetItem(0)->Pages();
  if (page < 1 || page > pages.Count()) return nullptr;
  return pages.GetItem(page - 1);
}
}  // namespace

TDownloadSettings::TDownloadSettings(TMBook& Book) : book_(Book), copy_(std::make_unique<TMBook>()) {
  copy_->Assign(Book);
}
TDownloadSettings::~TDownloadSettings() = default;

int TDownloadSettings::PageCount() const {
  return book_.Chapters().Count() == 0 ? 0 : book_.Chapters().GetItem(0)->Pages().Count();
}
std::string TDownloadSettings::AllPages() const { return book_.download; }
void TDownloadSettings::SetAllPages(const std::string& File) { book_.download = File; }

std::string TDownloadSettings::SinglePage(int Page) const {
  const TMPage* page = PageOf(book_, Page);
  return page ? page->download : std::string();
}

bool TDownloadSettings::SetSinglePage(int Page, const std::string& File) {
  TMPage* page = PageOf(book_, Page);
  if (!page) return false;
  page->download = File;
  return true;
}

void TDownloadSettings::Restore() { book_.Assign(*copy_); }
