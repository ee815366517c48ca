#include "ui/logic/WorkFolder.h"

#include <filesystem>
#include <string>

#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"

namespace fs = std::filesystem;

namespace {

fs::path Native(const std::string& stored) { return platform::ToNativePath(stored); }

bool MakeFolder(const fs::path& folder) {
  if (platform::DirectoryExists(folder)) return true;
  std::error_code ec;
  fs::create_directory(folder, ec);
  return platform::DirectoryExists(folder);
}

}  // namespace

void ResetWorkFolder() {
  const fs::path work = Native(GetWorkFolder(true));
  if (!MakeFolder(work)) WriteLog("Failed to create temp folder");
  const char* const folders[] = {"files",
                                 "files/js",
                                 "files/res",
                                 "files/res/mobile",
                                 "files/mobile",
                                 "files/res/downloads",
                                 "files/res/navbar",
                                 "files/res/navbtn",
                                 "files/res/other",
                                 "files/res/pages",
                                 "files/res/thumbnails",
                                 "files/res/sounds",
                                 "files/res/languages"};
  for (const char* folder : folders) MakeFolder(work / folder);
}

void CopyEngineFiles() {
  const std::string work = GetWorkFolder(true);
  const std::pair<std::string, std::string> files[] = {
      {GetResFrameworkSWF(true), work + "files\\framework.swf"},
      {GetResBookSWF(true), work + "files\\book.swf"},
      {GetResExpressInstallSWF(true), work + "files\\js\\expressInstall.swf"},
      {GetResSwfAddressJS(true), work + "files\\js\\swfaddress.js"},
      {GetResSwfObjectJS(true), work + "files\\js\\swfobject.js"},
      {GetResIndexHTML(true), work + "index.html"},
      {GetResInputPNG(true), work + "files\\res\\other\\input.png"},
  };
  for (const auto& [source, target] : files) {
    if (platform::FileExists(Native(source))) platform::CopyFileTo(Native(source), Native(target), true);
  }
  const fs::path mobile = Native(GetResMobileTemplatePath(true));
  if (platform::DirectoryExists(mobile)) {
    try {
      CopyFolderOverwrite(mobile.string(), Native(work + "files\\mobile\\").string());
    } catch (const std::exception&) {
      // Reported by nobody, as every other copy of the working folder.
    }
  }
}

bool DeleteWorkFolder() { return DeleteFolder(Native(GetWorkFolder(true)).string()); }
