#pragma once
// The player's one switch for automated runs of the real program, read from the environment
// variable TURNLEAF_PLAYER_EXIT_AFTER_START. Unset (the normal case) the player behaves as shipped.
// Set, the player writes its progress as lines on standard output (see TPlayerTestReport) and:
//   "1"     closes the window right after playback starts;
//   "load"  closes the window at the loader's first progress report, in the middle of the load;
//   "0"     (or any other value) stays open until it is closed or ended by a signal.
#include <string>

namespace player {

enum class TTestClose { Off, ReportOnly, AfterStart, DuringLoad };

// Read once, at the first call.
TTestClose TestCloseSwitch();

// One line "key: value" on standard output, flushed, while the switch is set; nothing otherwise.
// Keys written: "title" (the window caption from the book), "playing" (the native working folder,
// when playback starts), "page" (the reader shows a page: its index), "error" (why the book could not
// be loaded), "closed" (cleanup is done).
void TestReport(const std::string& key, const std::string& value);

}  // namespace player
