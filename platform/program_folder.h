#pragma once
// The program folder holds the data files (res/, skin/, UILanguages/); the per-user folders hold what
// the program writes (configuration, log, working folder, downloaded update files). While the program
// runs from a folder of its own that it may write, both are that folder; installed (data under
// <prefix>/share/turnleaf) or in a folder it cannot write, it writes under the user's XDG folders.
#include <filesystem>

namespace platform {

// $TURNLEAF_HOME when set (tests always set it), else the executable's folder when the data files
// were staged beside it, else the installed data folder <prefix>/share/turnleaf.
std::filesystem::path ProgramFolder();
// The running executable itself.
std::filesystem::path ExecutablePath();
// The folder of the running executable (never $TURNLEAF_HOME); the player binary lies there too.
std::filesystem::path ExecutableFolder();

// Decides the layout as if the running executable lay in `folder` (a test that runs an installed tree
// in its own process); an empty path goes back to the real executable's folder.
void UseExecutableFolder(const std::filesystem::path& folder);

// True when the program writes under the XDG folders: it is installed, or its folder is not writable.
// Never with $TURNLEAF_HOME set.
bool UsesUserStateFolders();

enum class StateFolderKind {
  Config,  // data.cfg, config.cfg: $XDG_CONFIG_HOME/turnleaf
  Log,     // the Log/ folder's parent: $XDG_STATE_HOME/turnleaf
  Work,    // the working folder Temp/'s parent: $XDG_CACHE_HOME/turnleaf
  Cache,   // downloaded update files: $XDG_CACHE_HOME/turnleaf
  Data,    // the user's own themes: $XDG_DATA_HOME/turnleaf
  System,  // the settable system folder (Flash Player trust files): its "system" subfolder; installed,
           // $XDG_DATA_HOME/turnleaf/system
};

// Where the program keeps files of that kind; the program folder itself unless UsesUserStateFolders(),
// when the per-user folder is made (mode 0700, as the XDG base directories ask) if missing.
std::filesystem::path StateFolder(StateFolderKind kind);

}  // namespace platform
