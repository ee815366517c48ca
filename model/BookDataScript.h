#pragma once
// The book's texts as one script file, res/other/bookdata.js of a book files folder, for the web
// reader (res/viewer): browsers refuse requests for files opened from disk, but they run a script
// named by a script tag. The script sets window.TurnleafBookData to
//   { version: 1, book: <the book XML of the mag.swf tail>,
//     preloader: <whether res/other/preloader.svg is there>, pagetexts: <whether the page text scripts
//     of PageTextScripts.h are there>,
//     pictures: { <picture name>: [width, height], ... } (the pages' pictures, see BookStartData.h),
//     files: { <path relative to the book folder, "/" separated>: <text>, ... } }
// with the skin res/other/toolbar.swf, res/other/toc.xml, res/mobile/properties.json, res/other/links.json
// and the reader language files res/languages/<code>/<name>.xml, each when present. The reader gets the
// same texts from the files themselves when served over HTTP.
//
// The first spread needs far less: res/other/bookstart.js sets window.TurnleafBookStart =
//   { version: 1, first, last, book: <the book XML with only pages first..last in full>, preloader, pagetexts,
//     pictures: <those pages' pictures>, files: <the skin and the language files> }
// and the reader loads bookdata.js once the first spread shows.
//
// The search data stays out of it, since the first spread must not wait for it: res/other/searchdata.js
// sets window.TurnleafSearchData = { version: 1, text: <search.txt>, words: <searchwords.json> }
// (each text empty when its file is missing), and the reader loads it on its first search.
#include <string>
#include <string_view>

// The book XML at the tail of a mag.swf image (length word last, big-endian); empty when the
// image carries none or its length word does not fit the image.
std::string MagazineTailXml(std::string_view Image);

// Text as a JavaScript string literal in single quotes (the book's XML is full of double quotes;
// a literal with few escapes is read fastest). Characters beyond ASCII are written as \u escapes,
// so the script reads the same in a page of any encoding; bytes that are not UTF-8 become U+FFFD.
// The script is a file of its own, never inline in a page, so "<" needs no escape.
std::string JsStringLiteral(std::string_view Text);

// The script for the book files folder F (a path text ending with a separator).
std::string BookDataScriptText(const std::string& F);

// The search script for the book files folder F.
std::string SearchDataScriptText(const std::string& F);

// The start script for the book files folder F.
std::string BookStartScriptText(const std::string& F);

// Writes F + res\other\bookdata.js, searchdata.js and bookstart.js, and the page text scripts before
// them. False, with a log line, when they cannot be written.
bool WriteBookDataScript(const std::string& F);
