#pragma once
// Addresses that a document or a book offers as links, before they become links of a book or reach
// the desktop's opener.
#include <string>

namespace platform {

// The address as a link may carry it: http and https addresses as they are; a mailto address read as
// a URL and written again with only its plain recipients and the fields to, cc, bcc, subject and body
// (any other field, such as "attach=", can make a mail program attach a local file), whatever
// escapes and separators hide them; anything else gives "".
std::string FollowableLinkAddress(const std::string& address);

}  // namespace platform
