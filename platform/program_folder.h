#pragma once
// The program folder: where the data files, Temp\, Log\, data.cfg and config.cfg live.
#include <filesystem>

namespace platform {

// The folder of the running executable, or $TURNLEAF_HOME when it is set (tests always set it).
std::filesystem::path ProgramFolder();
// The running executable itself.
std::filesystem::path ExecutablePath();
// The folder the data files were staged in: the executable's folder (never $TURNLEAF_HOME).
std::filesystem::path ExecutableFolder();

}  // namespace platform
