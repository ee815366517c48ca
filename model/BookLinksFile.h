#pragma once
// The links of the book's pages (the PDF's link annotations, in book page units) for the web reader:
// res/other/links.json of a book files folder. The published book XML carries no links, so the design
// preview, the published folder and the player all hand the reader its links through this one file:
//   {"version": 1, "pages": [{"index": <0-based page, counted over all chapters>,
//                             "links": [{"x", "y", "width", "height", "page": <document page, 0 none>,
//                                        "url": <address, "" none>}, ...]}, ...]}
// Pages without links are left out.
#include <string>

class TMBook;

std::string BookLinksJson(const TMBook& Book);

// Writes F + res\other\links.json. False, with a log line, when it cannot be written.
bool WriteBookLinksFile(const std::string& F, const TMBook& Book);
