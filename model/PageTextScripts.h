#pragma once
// The texts of the book's pages, one small script per page, for the web reader's text layer: it asks
// for the texts of the pages it shows, and no more (the whole search data waits for a search).
// res/other/pagetext/text_NNNN.js (NNNN the page's index from 0, at least four digits) runs
//   if (window.TurnleafPageText) window.TurnleafPageText(N, {text: '<the page text>',
//     words: '<the JSON array of the page's word boxes>', unit: <unit>});
// with the page's part of res/other/search.txt and of res/other/searchwords.json (production's
// SearchWords.h tells its form). Scripts, not data files, since a book opened from disk may not read
// its own files but may run its scripts.
#include <string>
#include <vector>

// search.txt cut into the texts of the pages: each page's text ends at a form feed; a simple page
// (which fills a spread alone) has one more, and a simple first page one in front.
std::vector<std::string> SplitSearchText(const std::string& SearchText, const std::vector<bool>& SimplePages);

// The word lists of searchwords.json, one JSON array text per page (at most `Pages`; "[]" for a page
// the file has no list for), and its unit (10000 when not given). Text that is not of that form gives
// "[]" for every page.
std::vector<std::string> SplitPageWords(const std::string& WordsJson, size_t Pages, int& Unit);

// The script of page `Index`.
std::string PageTextScript(int Index, const std::string& Text, const std::string& WordsJson, int Unit);

// The name of page `Index`'s script under res/other/pagetext/.
std::string PageTextFileName(int Index);

// Writes the scripts of every page of `BookXml` into F + res\other\pagetext\ (a path text ending with a
// separator), from F's search.txt and searchwords.json, and removes the scripts of pages the book no
// longer has. False, with a log line, when they cannot be written.
bool WritePageTextScripts(const std::string& F, const std::string& BookXml);
