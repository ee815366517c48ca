#include "ui/logic/UpdateCheck.h"

#include "model/FormatLangText.h"
#include "model/NymUtils.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "platform/files.h"
#include "platform/program_folder.h"

std::filesystem::path UpdateIniFile() { return platform::StateFolder(platform::StateFolderKind::Cache) / "update.ini"; }
std::filesystem::path WhatsNewFile() {
  return platform::StateFolder(platform::StateFolderKind::Cache) / "whatsnew.xml";
}

std::string OwnProgramVersion() {
  try {
    return GetFileVersionText(platform::ExecutablePath().string(), true);
  } catch (const std::exception&) {
    return "";
  }
}

bool IsNewerVersion(const std::string& own, const std::string& published) {
  if (published.empty()) return false;
  try {
    return CompareVersions(own, published) == 2;
  } catch (const std::exception&) {
    return false;  // a version text that is no version offers nothing
  }
}

TUpdateOutcome EvaluateUpdateCheck(int result, bool userAsked, const std::string& ownVersion) {
  TUpdateOutcome outcome;
  if (platform::FileExists(WhatsNewFile())) {
    try {
      outcome.News = platform::ReadFileBytes(WhatsNewFile(), kMaxNewsBytes);
      outcome.ShowNews = true;
    } catch (const std::exception&) {
    }
  }
  if (result != 0) {
    outcome.PublishedVersion = IniReadString(UpdateIniFile().string(), "TurnleafMaker", "Version", "");
    outcome.NewVersionText = FormatLangText(GetLangConstant("LANG_VERSION_VALID"), outcome.PublishedVersion);
    outcome.Newer = IsNewerVersion(ownVersion, outcome.PublishedVersion);
  } else {
    outcome.ConnectingText = GetLangConstant("LANG_DOWNLOAD_FAILED");
    outcome.ReportFailure = userAsked;
  }
  return outcome;
}

void SaveCheckUpdateChoice(bool on) { SavePathConfigValue("CheckUpdate", on ? "-1" : "0"); }
