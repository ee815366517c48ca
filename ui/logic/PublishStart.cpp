#include "ui/logic/PublishStart.h"

#include <filesystem>

#include "model/FormatLangText.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/ui_services.h"

uint8_t OutputMode(TOutputType Type) {
  switch (Type) {
    case TOutputType::ZIP:
      return 1;
    case TOutputType::EXE:
    case TOutputType::ScreenSaver:
      return 2;
    case TOutputType::APP:
      return 3;
    default:
      return 0;
  }
}

std::string SuggestOutputName(const std::string& Folder, const std::string& Current) {
  const std::string folder = platform::IncludeTrailingSeparator(Folder);
  auto taken = [&](const std::string& name) {
    return platform::DirectoryExists(platform::ToNativePath(folder + name));
  };
  if (!Current.empty() && !taken(Current)) return Current;
  for (int n = 2;; ++n) {
    const std::string name = "magazine" + std::to_string(n);
    if (!taken(name)) return name;
  }
}

namespace {

bool EnsureFolder(const std::string& folder) {
  const auto native = platform::ToNativePath(folder);
  return platform::DirectoryExists(native) || platform::ForceDirectories(native);
}

void PathMessage(const std::string& folder) {
  platform::Ui().ShowMessage(FormatLangText(GetLangConstant("LANG_PATH_NOTEXIST"), platform::ToSlashes(folder)),
                             GetLangConstant("LANG_INFO"), platform::MessageButtons::Ok,
                             platform::MessageIcon::Information);
}

// A Flash Player keeps its settings under the system folder's Macromed\Flash; where there is none, a
// trust file would only leave a stray folder tree behind.
bool FlashPlayerPresent() {
  return platform::DirectoryExists(
      platform::ToNativePath(platform::IncludeTrailingSeparator(GetSystemFolder()) + "Macromed\\Flash"));
}

}  // namespace

void FinishPublish(const TPublishRequest& Request, const std::string& OutputDir) {
  try {
    if (FlashPlayerPresent())
      WriteFlashTrustFile(
          platform::IncludeTrailingSeparator(GetSystemFolder()) + "Macromed\\Flash\\FlashPlayerTrust\\dorvane.cfg",
          OutputDir);
  } catch (const std::exception& e) {
    WriteLog("[MainForm.BtnStartClick]: Error: " + std::string(e.what()));
  }
  const std::string exe = OutputDir + Request.Name + ".exe";
  if (Request.Type == TOutputType::EXE && Request.AutoRunFile) {
    try {
      WriteAutorunInf(OutputDir, exe, GetAppIconPath(true));
    } catch (const std::exception& e) {
      WriteLog("[MainForm.BtnStartClick]: Error: " + std::string(e.what()));
    }
  }
  if (Request.Type == TOutputType::ScreenSaver) {
    const std::string scr = OutputDir + Request.Name + ".scr";
    platform::DeleteFileAt(platform::ToNativePath(scr));
    if (!platform::RenameNoReplace(platform::ToNativePath(exe), platform::ToNativePath(scr)))
      WriteLog("[MainForm.BtnStartClick]: Error: cannot rename " + platform::ToSlashes(exe));
  }
}

int StartPublish(TMainFormController& Controller, IPublishView& View, const TPublishRequest& Request) {
  PublishAsApp = Request.Type == TOutputType::APP;
  Controller.SetPublishMode(OutputMode(Request.Type));
  // Whatever happens below, the next publish and the preview find the working book in files\ again.
  struct TResetApp {
    ~TResetApp() { PublishAsApp = false; }
  } resetApp;
  const std::string folder = Request.Folder;
  if (!EnsureFolder(folder)) PathMessage(folder);
  const std::string outputDir = platform::IncludeTrailingSeparator(folder) + Request.Name;
  if (Request.Name.empty() || !EnsureFolder(outputDir)) {
    PathMessage(outputDir);
    WriteLog("Ourput Dir \"" + platform::ToSlashes(outputDir) + "\" do not exist.");
    return 0;
  }
  if (Request.Type == TOutputType::EXE) Controller.Project().exetitle = Request.ExeTitle;
  View.ShowWait(true);
  try {
    RebuildWorkingBook(TRebuildCaller::PublishStart, Controller.Book(), Controller.Project(), View.RebuildState());
  } catch (...) {
    View.ShowWait(false);
    throw;
  }
  View.ShowWait(false);
  WriteLog("====== Start publish ======");
  const int result = View.ShowPublishForm(folder, Request.Name, Controller.PublishMode());
  if (result == 1) {
    FinishPublish(Request, platform::IncludeTrailingSeparator(outputDir));
    View.ShowPublishEnd(folder, Request.Name, Controller.PublishMode(), Controller.Project().swfwd,
                        Controller.Project().swfht);
  }
  WriteLog("====== End publish ======");
  Controller.SetPreviewStale(true);
  return result;
}
