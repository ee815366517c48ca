/*
 * Builds the help page's path under the program folder and opens it, or tells the user when the
 * file is not there.
 */
#include "ui/logic/HelpPage.h"

#include "model/NymUtils.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/program_folder.h"
#include "ui/logic/OpenAddress.h"

std::filesystem::path HelpPageFile() { return platform::ProgramFolder() / "res" / "help" / "welcome.html"; }

bool OpenHelpPage() {
  const std::filesystem::path page = HelpPageFile();
  if (!platform::FileExists(page)) return TellNothingOpened(page.string());
  return OpenFileOrTell(page.string());
}
