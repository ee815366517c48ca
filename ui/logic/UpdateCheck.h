#pragma once
// What the update window decides once its downloads are done: "update.ini" (section "TurnleafMaker",
// key "Version") and "whatsnew.xml" are downloaded into the program folder; the published version is
// compared with the program's own, and the news are shown as plain text.
#include <filesystem>
#include <string>

std::filesystem::path UpdateIniFile();  // <program folder>/update.ini
std::filesystem::path WhatsNewFile();   // <program folder>/whatsnew.xml

// The running program's version as "%d.%d.%d".
std::string OwnProgramVersion();

// True when `published` is a greater version than `own`. An empty or unreadable published version
// counts as older.
bool IsNewerVersion(const std::string& own, const std::string& published);

struct TUpdateOutcome {
  bool ShowNews = false;         // switch to the news page and show News
  std::string News;              // the news file's text (at most kMaxNewsBytes)
  std::string PublishedVersion;  // read from update.ini on success (empty otherwise)
  std::string NewVersionText;    // "LANG_VERSION_VALID" with the published version, on success
  std::string ConnectingText;    // "LANG_DOWNLOAD_FAILED", on failure
  bool Newer = false;            // offer the update ("Download Now")
  bool ReportFailure = false;    // tell the user in a box: a failure of a check the user asked for
};

constexpr size_t kMaxNewsBytes = 1 << 20;

// The decision for a finished check: result is the download thread's last result (0 failed);
// userAsked is true when the window has no notify window (opened from the menu).
TUpdateOutcome EvaluateUpdateCheck(int result, bool userAsked, const std::string& ownVersion);

// The "check at start" choice, saved into data.cfg as the Boolean's number: "-1" on, "0" off.
void SaveCheckUpdateChoice(bool on);
