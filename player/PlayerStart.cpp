#include "player/PlayerStart.h"

#include "platform/paths.h"
#include "platform/text.h"

namespace player {

bool IsScreenSaverFile(const std::string& exePath) {
  return platform::AsciiLowerCase(platform::ExtractFileExt(exePath)) == ".scr";
}

bool IsScreenSaverArgument(const std::vector<std::string>& args) {
  if (args.empty()) return false;
  return platform::AsciiUpperCase(args.front()).substr(0, 2) == "/S";
}

TStartMode DecideStart(const std::string& exePath, const std::vector<std::string>& args) {
  if (!IsScreenSaverFile(exePath)) return TStartMode::Window;
  return IsScreenSaverArgument(args) ? TStartMode::ScreenSaver : TStartMode::Quit;
}

}  // namespace player
