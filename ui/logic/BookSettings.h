#pragma once
// The book's settings taken from the look model, the defaults of a new book and a new look model, the
// current page of the authoring window and the "Apply to all" rules of the page properties panel.
// The authoring window edits chapter 0 only; "the pages" below are the pages of that chapter.
#include <functional>
#include <memory>

class TMBook;
class TMChapter;
class TMPage;
class TQBProject;

// Copies the look settings into the book, decides which pages turn and which are stiff, gives every
// video element the player skin colour and builds the book's background box. The last zoom step
// becomes the largest zoom; a step that is no number leaves that value as it was (with a log line)
// and everything else is still applied.
void ApplyProjectToBook(TMBook& Book, const TQBProject& Project);

// The defaults of a freshly created book; adds its first chapter and returns it (the window's chapter 0).
TMChapter& InitNewBook(TMBook& Book);

// Replaces the look model by a new one with its defaults, the "tunnel.swf" preloader and the working
// table-of-contents file.
void CreateNewProject(std::unique_ptr<TQBProject>& Project);

// The page of chapter 0 the window works on.
class TCurrentPage {
 public:
  void ResetCurrentPage() { index_ = 0; }
  void SetIndex(int index) { index_ = index; }
  int Index() const { return index_; }
  // The page at the current index; none when the book has no such page.
  TMPage* GetCurrentPage(const TMBook& Book) const;

 private:
  int index_ = 0;
};

// "Apply to all": every page of chapter 0 gets the current page's value. False (nothing changed) when
// there is no current page; the window then sets neither Modified nor PreviewStale.
bool ApplyToAllPageBg(TMBook& Book, const TCurrentPage& Current);  // colour and alpha together
bool ApplyToAllPageDividingLine(TMBook& Book, const TCurrentPage& Current);
bool ApplyToAllPageShadow(TMBook& Book, const TCurrentPage& Current);
// "Use Landscape Mode": every page but the first gets the current page's value through SetSimplePage
// (the page properties routine that also refits the page's picture; a plain store when empty), then
// its thumbnail is drawn anew from its large picture at the first element's place, on a transparent
// page-sized canvas scaled by the book's thumbnail scale.
bool ApplyToAllPageSimple(TMBook& Book, const TQBProject& Project, const TCurrentPage& Current,
                          const std::function<void(TMPage&, bool)>& SetSimplePage);
