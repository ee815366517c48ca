#include "ui/logic/OpenAddress.h"

#include <chrono>

#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/UILang.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "platform/ui_services.h"

namespace {

// xdg-open answers within a moment when nothing takes the address; a browser it starts keeps running.
constexpr std::chrono::milliseconds kOpenerVerdict{3000};

}  // namespace

bool TellNothingOpened(const std::string& shown) {
  WriteLog("[OpenAddress]: nothing opened \"" + shown + "\"");
  platform::Ui().ShowMessage(NothingOpenedText(shown), GetLangConstant("LANG_INFO"), platform::MessageButtons::Ok,
                             platform::MessageIcon::Information);
  return false;
}

namespace {

bool Open(const std::string& target) {
  const std::string browser = GetDefaultBrowser();
  if (!browser.empty() && platform::IsExecutableProgram(browser)) return platform::LaunchDetached({browser, target});
  return platform::OpenWithDesktopChecked(target, kOpenerVerdict);
}

}  // namespace

std::string NothingOpenedText(const std::string& shownAddress) {
  return GetLangConstant("LANG_NO_BROWSER") + "\n\n" + shownAddress;
}

bool OpenAddressOrTell(const std::string& address) {
  if (!IsURL(address)) return TellNothingOpened(address);
  return Open(address) || TellNothingOpened(address);
}

bool OpenFileOrTell(const std::string& file) {
  const std::string native = platform::ToNativePath(file).string();
  return Open(native) || TellNothingOpened(native);
}
