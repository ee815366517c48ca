#pragma once
// How a start of the player goes, decided from its own file name and its arguments before anything
// else runs. Published as a book program the player always plays; renamed to ".scr" it is a
// screensaver and only "/S" (in any case, the first argument) plays it: the screen-saver settings'
// configure ("/c") and preview ("/p") starts, and a start without arguments, show nothing.
#include <string>
#include <vector>

namespace player {

enum class TStartMode {
  Window,       // an ordinary start: play the book in a window
  ScreenSaver,  // ".scr" started with "/S": play it as the screensaver (one at a time)
  Quit,         // ".scr" started any other way: end without a window
};

// True when the file's extension is ".scr" in any case.
bool IsScreenSaverFile(const std::string& exePath);
// True when the first argument begins with "/S" in any case.
bool IsScreenSaverArgument(const std::vector<std::string>& args);
TStartMode DecideStart(const std::string& exePath, const std::vector<std::string>& args);

}  // namespace player
