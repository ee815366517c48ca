#pragma once
// The word boxes of a book's pages, which the web reader loads on its first search to mark the words
// it found on the page picture. They come from each page's one-page PDF (the page's download file):
// the characters of its plain text with their places, cut into words at blanks and at gaps of more
// than 0.15 of the font size, as the page text parts words.
//
// res/other/searchwords.json holds {"version":1,"unit":10000,"pages":[[["word",x0,y0,x1,y1],...],...]}:
// one list per page of chapter 0 in order (empty for a page without a PDF), each word with its box as
// whole ten-thousandths of the page picture's width and height from its top-left corner.
//
// A word's characters (UTF-16 code units, as a browser counts them) share its box evenly from left to
// right unless the entry says otherwise, so that a search marks only the characters it found:
//   ["word",x0,y0,x1,y1,"shares"]            one digit of the base64url alphabet (A-Z a-z 0-9 - _, 0 to
//                                           63) a character: its advance along the word in sixteenths
//                                           of the word's mean advance; "" when they share evenly;
//   ["word",x0,y0,x1,y1,"shares",direction] the way the text runs when not rightward: 1 leftward,
//                                           2 downward, 3 upward.
// A run of even characters (Chinese, a monospaced font) needs neither, and a character costs one byte
// where it needs one, so the file stays small.
#include <string>
#include <utility>
#include <vector>

class TMBook;
class TVellix;

struct TPageWord {
  enum Direction { kRightward = 0, kLeftward = 1, kDownward = 2, kUpward = 3 };
  TPageWord() = default;
  TPageWord(std::string Text, int X0, int Y0, int X1, int Y1) : text(std::move(Text)), x0(X0), y0(Y0), x1(X1), y1(Y1) {}
  std::string text;  // UTF-8
  // Box in ten-thousandths of the shown page, from its top-left corner; x0 <= x1, y0 <= y1.
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  // Each character's share of the word's length, as written (empty: evenly).
  std::string shares;
  int direction = kRightward;
};

// The words of the facade's current page (its crop box, turned by its rotation); empty when the page
// has no text or no renderer is registered. At most kMaxPageWords words.
inline constexpr size_t kMaxPageWords = 20000;
std::vector<TPageWord> CurrentPageWords(TVellix& Facade);

// The words of a one-page PDF file; empty when it cannot be opened.
std::vector<TPageWord> PdfFileWords(const std::string& NativePdfPath);

// The JSON text described above for the given pages.
std::string SearchWordsJson(const std::vector<std::vector<TPageWord>>& Pages);

// Writes F + res\other\searchwords.json from the page PDFs (the pages' download files, as the working
// book names them) of the book's chapter 0. False, with a log line, when it cannot be written.
bool WriteSearchWords(const std::string& F, const TMBook& Book);
