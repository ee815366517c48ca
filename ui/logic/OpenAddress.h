#pragma once
// Opening a web address or a file of the user's in the desktop's browser or opener, and telling the
// user when nothing opened: the message carries the address (as a native path for a file), which the
// message box lets the user select and copy.
#include <string>

// True when a browser or opener took the address. Otherwise shows the message and returns false.
bool OpenAddressOrTell(const std::string& address);
// The same for a file or folder (a stored path in any separator form).
bool OpenFileOrTell(const std::string& file);

// Shows that message for an address or native path; returns false.
bool TellNothingOpened(const std::string& shownAddress);

// The text of that message (for tests and for the log).
std::string NothingOpenedText(const std::string& shownAddress);
