#include "ui/logic/MakerConfig.h"

#include "model/NymUtils.h"
#include "platform/files.h"
#include "platform/program_folder.h"

std::filesystem::path ConfigFile() { return platform::StateFolder(platform::StateFolderKind::Config) / "config.cfg"; }

std::optional<bool> LoadChangeHintSetting() {
  const std::string file = ConfigFile().string();
  if (platform::FileExists(ConfigFile())) return !IniReadBool(file, "config", "ShowChangeHint", true);
  platform::WriteFileBytes(ConfigFile(), "");
  IniWriteValue(file, "config", "ShowChangeHint", true);
  return std::nullopt;
}

void SaveChangeHintSetting(bool showChangeHint) {
  IniWriteValue(ConfigFile().string(), "config", "ShowChangeHint", showChangeHint);
}

TUpdateAddresses UpdateAddresses() {
  const std::string file = ConfigFile().string();
  const std::string site = ProductHomePage();
  TUpdateAddresses addresses;
  addresses.VersionFile = IniReadString(file, "update", "VersionURL", site + "update/update.ini");
  addresses.NewsFile = IniReadString(file, "update", "NewsURL", site + "update/whatsnew.xml");
  addresses.Installer = IniReadString(file, "update", "DownloadURL", site + "download/");
  return addresses;
}

std::string ResourcesPageAddress() {
  return IniReadString(ConfigFile().string(), "site", "ResourcesURL", ProductHomePage() + "resources.html");
}
