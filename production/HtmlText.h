#pragma once
// Text put into the published HTML pages.
#include <string>
#include <string_view>

// The text with "&", "<", ">", '"' and "'" as character references, so that any project text can
// stand in an element or a quoted attribute without changing the page's structure.
std::string HtmlEscape(std::string_view text);

// A UTF-8 page as Shift-JIS bytes (the Windows form, code page 932), for a page whose charset says
// Shift-JIS. A character the code page lacks becomes a numeric character reference ("&#8364;"), so
// nothing is lost; invalid UTF-8 bytes count as U+FFFD. Raises std::runtime_error when the system
// has no converter for the code page.
std::string Utf8ToShiftJisHtml(std::string_view text);
