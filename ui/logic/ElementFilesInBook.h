#pragma once
// The reader and the page editor show only files inside the working book, while the model names the
// pictures, videos and sounds the author picked where they lie on the disk (the project file takes
// them in only when it is saved). Before the working book's XML is written, and before the editor is
// given a page or an element, such files are copied into the working book's res\pages\ folder, and
// what the pages get names the copies.
#include <memory>
#include <string>

class TMBook;

// The name under which the working book F holds the file `src` of element `element` of book page
// `page` (counted over every chapter): `src` itself when it is an address, lies inside F or does not
// exist; otherwise the copy "res/pages/edit_<page>_elem_<element><ext>" in F, made now unless it is up
// to date. When the copy fails, `src` (the failure logged under `operation`).
std::string ElementFileInBook(const std::string& src, const std::string& F, int page, int element,
                              const std::string& operation);

// F is the working book folder (ending with a separator). When an element of `Book` names an existing
// file outside F, the file is copied into F (again only when it changed) and a copy of the book naming
// the copies is returned; otherwise null: the book can be written as it is.
std::unique_ptr<TMBook> BookWithElementFilesInside(const TMBook& Book, const std::string& F);
