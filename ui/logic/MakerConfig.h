#pragma once
// config.cfg in the program folder, an INI file: the section "config" holds the change-hint switch
// "ShowChangeHint"; the section "update" holds the addresses of the update check, which default to
// https addresses on the product's web site:
//   [update]
//   VersionURL=https://.../update/update.ini    the INI file with the newest version
//   NewsURL=https://.../update/whatsnew.xml     the news shown in the update window
//   DownloadURL=https://.../download/           the installer page "Download Now" opens
// and the section "site" the page the look editor's "Resources Download" link opens:
//   [site]
//   ResourcesURL=https://.../resources.html
#include <filesystem>
#include <optional>
#include <string>

std::filesystem::path ConfigFile();

// The state of the change hint's "do not show again" box that config.cfg asks for: the negation of
// "ShowChangeHint" (True when missing or unreadable). When config.cfg does not exist it is created
// with "ShowChangeHint" True, and nothing is returned: the hint keeps its default.
std::optional<bool> LoadChangeHintSetting();
// Writes "ShowChangeHint" (the box ticked means false).
void SaveChangeHintSetting(bool showChangeHint);

struct TUpdateAddresses {
  std::string VersionFile;
  std::string NewsFile;
  std::string Installer;
};
TUpdateAddresses UpdateAddresses();

// The product web site's resources page.
std::string ResourcesPageAddress();
