#pragma once
// The block of system facts TurnleafMaker writes to its log at every start, before its main window
// exists: a rule of 69 "=", eight labelled lines (every label padded to 17 characters), the rule
// again and an empty line.
#include <string>
#include <vector>

struct TSystemFacts {
  std::string SystemVersion;   // the distribution and kernel
  std::string Memory;          // "<n> MB"
  std::string Language;        // English name of the user locale's language
  std::string Country;         // English name of the user locale's country
  std::string Metrics;         // "<width> X <height>" of the primary screen
  std::string Browser;         // "<browser name>  <version>"
  std::string FlashPlayer;     // always empty here
  std::string ProgramVersion;  // "%d.%d.%d.%d"
};

// The facts of this machine; the screen size is what the UI told SetScreenSize. exeFile: the running
// program (its version is the program version).
TSystemFacts CollectSystemFacts(const std::string& exeFile);

// The eleven lines of the block.
std::vector<std::string> SystemInfoLines(const TSystemFacts& facts);

// Writes SystemInfoLines(CollectSystemFacts(exeFile)) to AppLog, one log line each.
void LogSystemInfo(const std::string& exeFile);
