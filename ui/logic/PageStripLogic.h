#pragma once
// The page strip's rules without Qt: cell i always stands for page i of the first chapter. Moving
// and deleting change the page list and say how the cells follow; the widget only draws the cells.
#include <string>
#include <vector>

#include "model/PageRenumbering.h"

class TMBook;
class TMPages;

// "Page " + number.
std::string PageCaption(int index);

// The thumbnail a cell shows for a page: its "photoviewthumb" file, or empty when that file is
// missing (the cell then shows a placeholder, so the cells stay in step with the pages).
std::string PageCellPicture(const TMPages& Pages, int Index);

// Drop of the selected cells on the cell slot Target. True when the pages were moved (then every
// caption is rewritten by the caller); false when nothing changes: no selection, a target outside
// 0..count, or the target equal to the first selected index.
bool MoveSelectedPages(TMPages& Pages, std::vector<int> Selected, int Target);

// Where the book's pages stand after MoveSelectedPages / DeleteSelectedPages with the same arguments
// (to be asked before the change). Pages is one chapter's list of Book.
TPageRenumbering RenumberingForMove(const TMBook& Book, const TMPages& Pages, const std::vector<int>& Selected,
                                    int Target);
TPageRenumbering RenumberingForDelete(const TMBook& Book, const TMPages& Pages, const std::vector<int>& Selected);

// After pages were moved or deleted: the book's links and bookmarks and the working book's contents
// (toc.xml) lead to the pages they led to. The outline tree, when loaded, is renumbered by its owner.
void FollowPageTargets(TMBook& Book, const TPageRenumbering& Renumbering);

// Deletes the selected pages, highest first, with their files (pagethumb, photoviewthumb,
// mobilefile1, mobilefile2; a missing file is no error). Returns the deleted indexes, highest first.
std::vector<int> DeleteSelectedPages(TMPages& Pages, std::vector<int> Selected);

// After deleting pages: the current page index that stands for a page again (-1 without pages).
int CurrentPageAfterDelete(int Current, int PageCount);

// Renames the page files of the working book into page order: thumbnails "thumb_" + index, mobile
// images "...page" + 4-digit number + "_i1"/"_i2". A rename never replaces another file: a page
// holding the wanted name gets a free name first; a rename that fails leaves that page's name.
void RenumberPageFiles(TMPages& Pages);
