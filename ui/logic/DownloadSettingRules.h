#pragma once
// The download dialog without Qt: it edits the book in place (the whole book's download file and each
// page's) and puts the book back as it was when the dialog is cancelled.
#include <memory>
#include <string>

class TMBook;

class TDownloadSettings {
 public:
  explicit TDownloadSettings(TMBook& Book);
  ~TDownloadSettings();

  // Pages of chapter 0; the page slider's and spin edit's maximum (0 for a book without pages).
  int PageCount() const;
  std::string AllPages() const;
  void SetAllPages(const std::string& File);
  // Page is 1-based; an empty text for a page the book does not have.
  std::string SinglePage(int Page) const;
  // Writes the page's file; false (nothing written) for a page the book does not have.
  bool SetSinglePage(int Page, const std::string& File);
  // Cancel and the close button: the book as it was when the dialog opened.
  void Restore();

 private:
  TMBook& book_;
  std::unique_ptr<TMBook> copy_;
};
