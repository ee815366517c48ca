#include "player/PlayerTestSwitch.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace player {

TTestClose TestCloseSwitch() {
  static const TTestClose value = [] {
    // The tests of the player program set this variable to run the real binary offscreen and see
    // when to end it; a normal run never has it. The values are listed in PlayerTestSwitch.h.
    const char* text = std::getenv("TURNLEAF_PLAYER_EXIT_AFTER_START");
    if (!text) return TTestClose::Off;
    if (std::strcmp(text, "1") == 0) return TTestClose::AfterStart;
    if (std::strcmp(text, "load") == 0) return TTestClose::DuringLoad;
    return TTestClose::ReportOnly;
  }();
  return value;
}

void TestReport(const std::string& key, const std::string& value) {
  if (TestCloseSwitch() == TTestClose::Off) return;
  std::printf("%s: %s\n", key.c_str(), value.c_str());
  std::fflush(stdout);
}

}  // namespace player
