#include "ui/logic/HelpPage.h"

#include "model/NymUtils.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/program_folder.h"

std::filesystem::path HelpPageFile() { return platform::ProgramFolder() / "res" / "help" / "welcome.html"; }

bool OpenHelpPage() {
  const std::filesystem::path page = HelpPageFile();
  if (!platform::FileExists(page)) return false;
  const std::string browser = GetDefaultBrowser();
  if (!browser.empty() && platform::IsExecutableProgram(browser))
    return platform::LaunchDetached({browser, page.string()});
  return platform::OpenWithDesktop(page.string());
}
