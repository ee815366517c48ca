#pragma once
// Texts of the system-information block the program writes to its log at start.
#include <string>

// Total physical memory as "<n> MB".
std::string GetPhysicalMemoryText();
// The operating system: the distribution's name and the kernel release, e.g.
// "Debian GNU/Linux 12 (bookworm) (Linux 6.1.0-18-amd64)".
std::string GetWindowsVersionText();

// The items callers ask GetLocaleInfoText for (the Windows identifiers, kept as values).
constexpr int LOCALE_SENGLANGUAGE = 0x1001;  // English name of the language
constexpr int LOCALE_SENGCOUNTRY = 0x1002;   // English name of the country
// The item for the user's locale ($LC_ALL, else $LC_MESSAGES, else $LANG); empty when unknown or
// longer than 18 characters.
std::string GetLocaleInfoText(int Item);

// "<width> X <height>" of the primary screen; the UI tells it (SetScreenSize), "0 X 0" until then.
std::string GetScreenSizeText();
void SetScreenSize(int Width, int Height);

// Always empty: movies play in our own web pages, so there is no plug-in version to report.
std::string GetFlashPlayerVersion();
