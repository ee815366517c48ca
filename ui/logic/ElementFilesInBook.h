#pragma once
// The reader shows only files inside the book folder, while the page editor names the pictures,
// videos and sounds the author picked where they lie on the disk (the project file takes them in
// only when it is saved). Before the working book's XML is written, such files are copied into the
// working book's res\pages\ folder, and the XML names the copies.
#include <memory>
#include <string>

class TMBook;

// F is the working book folder (ending with a separator). When an element of `Book` names an existing
// file outside F, the file is copied into F (again only when it changed) and a copy of the book naming
// the copies is returned; otherwise null: the book can be written as it is.
std::unique_ptr<TMBook> BookWithElementFilesInside(const TMBook& Book, const std::string& F);
