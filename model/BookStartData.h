#pragma once
// What the web reader needs before its first spread, kept apart from the rest of the book so that
// opening a book of any length costs about the same:
//
// - the pixel sizes of each page's pictures (the page picture, the two mobile pictures and the page
//   thumbnail), so the reader can ask for the smallest picture that is sharp at the size it shows;
// - a shortened book XML for res/other/bookstart.js: the book's settings with only the pages around
//   the start page in full; every other page keeps its element name (a simple page fills a spread
//   alone, so the spreads can be laid out) and nothing else. The reader loads the whole book
//   (bookdata.js) once the first spread is on the screen.
#include <string>
#include <utility>
#include <vector>

// A picture of the book: its name as the reader asks for it ("/" separated, relative to the book
// files folder) and its pixel size.
struct TBookPicture {
  std::string name;
  int width = 0;
  int height = 0;
};

// The page range [first, last] (0-based over every chapter) the start script carries in full.
struct TStartPages {
  int first = 0;
  int last = -1;
};

// The pages to carry in full for a book whose start page (1-based) is `StartPage` and that has
// `PageCount` pages: the start page's spread and its neighbours on both sides.
TStartPages StartPagesOf(int StartPage, int PageCount);

// The book XML with the pages outside `Pages` cut down to their bare element; `Pages` is filled in
// from the book's start page when it is empty (last < first). Raises platform::XmlError on XML that
// is not well-formed.
std::string ShortenedBookXml(const std::string& BookXml, TStartPages& Pages);

// The pictures of the pages in [first, last] of the book XML with their sizes, read from the files
// under the book files folder F (a path text ending with a separator). Names outside F, missing files
// and files that are no picture are left out. The whole book when `Pages` is empty.
std::vector<TBookPicture> BookPictureSizes(const std::string& F, const std::string& BookXml,
                                           TStartPages Pages = {0, -1});

// For each page of the book XML in reading order, whether it is a simple page (a "spreadpage", which
// fills a spread alone); empty for XML that is not well-formed.
std::vector<bool> SimplePages(const std::string& BookXml);

// The pictures as a JavaScript object literal: {'name': [width, height], ...}.
std::string PictureSizesLiteral(const std::vector<TBookPicture>& Pictures);
