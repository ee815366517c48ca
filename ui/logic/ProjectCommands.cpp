#include "ui/logic/ProjectCommands.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "model/FormatLangText.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/ProjectSaver.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "ui/logic/ResourceNames.h"
#include "ui/logic/WorkFolder.h"

namespace fs = std::filesystem;

std::function<void()> BeforeProjectReplace;

namespace {

constexpr const char* kProjectFilter = "Vemra Project(*.vq)|*.vq";

std::string ProjectPath() { return PathConfig ? PathConfig->ProjectPath : std::string(); }

void RememberFolder(const std::string& key, const std::string& file) {
  try {
    SavePathConfigValue(key, platform::FromNativePath(fs::path(file).parent_path(), '/'));
  } catch (const std::exception& e) {
    WriteLog("[MainForm.SavePathConfigValue]: Error: " + std::string(e.what()));
  }
}

fs::path WorkFolderPath() {
  fs::path work = platform::ToNativePath(GetWorkFolder(true));
  if (!work.has_filename()) work = work.parent_path();
  return work;
}

// The earlier project's working folder, kept until the new project has loaded.
fs::path KeptWorkFolderPath() {
  const fs::path work = WorkFolderPath();
  return work.parent_path() / (work.filename().string() + ".previous");
}

}  // namespace

void WriteProjectContainer(const std::string& Target, const std::string& ProjectXml, const std::string& BookXml) {
  const fs::path target = platform::ToNativePath(Target);
  const fs::path temp = target.parent_path() / ("." + target.filename().string() + "." + NewGUIDString() + ".tmp");
  try {
    // The container writer appends: the file begins with a copy of the project XML.
    if (!platform::CopyFileTo(platform::ToNativePath(ProjectXml), temp, true))
      throw std::runtime_error("cannot write " + temp.string());
    TProjectSaver saver;
    saver.SetTarget(temp.string());
    saver.LoadSources(ProjectXml, BookXml);
    saver.Merge();
    if (BeforeProjectReplace) BeforeProjectReplace();
    fs::rename(temp, target);
  } catch (...) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    throw;
  }
}

bool IsValidThemeName(const std::string& name) {
  const std::string trimmed = platform::Trim(name);
  if (!IsPlainResourceName(name) || trimmed != name || name.size() > 200) return false;
  if (name.find("..") != std::string::npos) return false;
  return std::none_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

std::string ProposeThemeName(const std::string& folder) {
  for (int n = 1;; ++n) {
    const std::string name = "custom" + std::to_string(n);
    if (!platform::FileExists(platform::ToNativePath(platform::IncludeTrailingSeparator(folder) + name + ".xml")))
      return name;
  }
}

std::string TProjectCommands::ProjectLabel() const {
  const std::string& file = controller_.Project().ProjectFile();
  return platform::Trim(file).empty() ? GetLangConstant("LANG_UNTITLED") : file;
}

bool TProjectCommands::AskAboutUnsaved() {
  if (!controller_.Modified()) return true;
  const int answer = AskToSaveChanges(controller_.Project().ProjectFile());
  if (answer == platform::kIdNo) return true;
  if (answer != platform::kIdYes) return false;
  // Going on after a save that did not happen would lose the work.
  return Save();
}

bool TProjectCommands::New() {
  if (!AskAboutUnsaved()) return false;
  view_.DisposeMovies();
  view_.SetProjectLabel(GetLangConstant("LANG_UNTITLED"));
  view_.ShowFileSheetFirst();
  view_.ClearOutlineAndBookmarks();
  view_.ClearPageStrip();
  DeleteWorkFolder();
  ResetWorkFolder();
  CopyEngineFiles();
  controller_.ResetModels();
  view_.ResetDesignPanels();
  view_.RefreshFromProject();
  view_.AfterProjectChange(false);
  controller_.SetModified(false);
  controller_.SetPreviewStale(true);
  return true;
}

void TProjectCommands::miOpenClick() {
  if (!AskAboutUnsaved()) return;
  platform::FileDialogOptions options;
  options.filter = kProjectFilter;
  options.initialFolder = ProjectPath();
  std::vector<std::string> files;
  if (!platform::Ui().ChooseOpenFiles(options, files) || files.empty()) return;
  RememberFolder("ProjectPath", files.front());
  OpenChosen(files.front());
}

void TProjectCommands::Open(const std::string& projectFile) {
  if (!AskAboutUnsaved()) return;
  OpenChosen(projectFile);
}

void TProjectCommands::OpenChosen(const std::string& file) {
  view_.DisposeMovies();
  view_.ShowFileSheetFirst();
  view_.ClearOutlineAndBookmarks();
  // The earlier project's working book is moved aside, not deleted: when the new one does not load,
  // it comes back and the earlier project stays usable.
  const fs::path work = WorkFolderPath();
  const fs::path kept = KeptWorkFolderPath();
  platform::DeleteTree(kept);
  std::error_code error;
  fs::rename(work, kept, error);
  const bool keptAside = !error;
  if (!keptAside) {
    WriteLog("[MainForm.miOpenClick]: Error: the working folder could not be kept: " + error.message());
    DeleteWorkFolder();
  }
  ResetWorkFolder();
  CopyEngineFiles();
  int result = 2;
  try {
    result = view_.LoadProjectFile(file, controller_.Project(), controller_.Book());
  } catch (const std::exception& e) {
    WriteLog("[MainForm.LoadProjectFile]: Error: " + std::string(e.what()));
  }
  if (result == 1) {
    controller_.Project().SetProjectFile(file);
    if (keptAside) platform::DeleteTree(kept);
  } else if (keptAside) {
    DeleteWorkFolder();
    fs::rename(kept, work, error);
    if (error) WriteLog("[MainForm.miOpenClick]: Error: the working folder could not be restored: " + error.message());
  }
  view_.SetProjectLabel(ProjectLabel());
  view_.ClearPageStrip();
  view_.RefreshFromProject();
  view_.AfterProjectChange(result == 1);
  if (result == 1) controller_.SetModified(false);
  controller_.SetPreviewStale(true);
}

bool TProjectCommands::Save() {
  bool saved = false;
  try {
    if (!platform::Trim(controller_.Project().ProjectFile()).empty()) {
      SaveProjectFile();
      saved = true;
    } else {
      saved = SaveProjectAs();
    }
  } catch (const std::exception& e) {
    WriteLog("[MainForm.miSaveClick]: Error: " + std::string(e.what()));
    platform::Ui().ShowMessage(e.what(), GetLangConstant("LANG_INFO"), platform::MessageButtons::Ok,
                               platform::MessageIcon::Information);
    return false;
  }
  if (saved) controller_.SetModified(false);
  return saved;
}

bool TProjectCommands::SaveProjectAs() {
  platform::FileDialogOptions options;
  options.filter = kProjectFilter;
  options.defaultExtension = "vq";
  options.initialFolder = ProjectPath();
  std::string file;
  if (!platform::Ui().ChooseSaveFile(options, file) || platform::Trim(file).empty()) return false;
  if (platform::FileExists(platform::ToNativePath(file))) {
    const int answer = platform::Ui().ShowMessage(GetLangConstant("LANG_REPLACE"), GetLangConstant("LANG_INFO"),
                                                  platform::MessageButtons::YesNo, platform::MessageIcon::Information);
    if (answer != platform::kIdYes) return false;
  }
  RememberFolder("ProjectPath", file);
  // The project takes the new name only once it has been written there.
  const std::string earlier = controller_.Project().ProjectFile();
  controller_.Project().SetProjectFile(file);
  try {
    SaveProjectFile();
  } catch (...) {
    controller_.Project().SetProjectFile(earlier);
    throw;
  }
  view_.SetProjectLabel(file);
  controller_.SetModified(false);
  return true;
}

void TProjectCommands::SaveProjectFile() {
  struct TWait {
    IProjectCommandsView& view;
    explicit TWait(IProjectCommandsView& v) : view(v) { view.ShowWait(true); }
    ~TWait() { view.ShowWait(false); }
  } wait(view_);
  RebuildWorkingBook(TRebuildCaller::ProjectSave, controller_.Book(), controller_.Project(), view_.RebuildState());
  const std::string work = platform::IncludeTrailingSeparator(GetWorkFolder(true));
  const std::string projectXml = work + "proj.xml";
  const std::string bookXml = work + "magproj.xml";
  controller_.Project().SaveToFile(platform::ToNativePath(projectXml));
  controller_.Book().SaveToFile(platform::ToNativePath(bookXml));
  WriteProjectContainer(controller_.Project().ProjectFile(), projectXml, bookXml);
  platform::DeleteFileAt(platform::ToNativePath(projectXml));
  platform::DeleteFileAt(platform::ToNativePath(bookXml));
}

void TProjectCommands::miSaveAsTemplateClick() {
  std::string name;
  if (view_.ShowSaveAsTemplate(name) != 1) return;
  if (!IsValidThemeName(name)) {
    // No UI text names this case; the name would lead outside the themes folder.
    WriteLog("[MainForm.miSaveAsTemplateClick]: refused theme name: " + name);
    return;
  }
  try {
    const std::string folder = GetResTemplatePath(true, "custom");
    platform::ForceDirectories(platform::ToNativePath(folder));
    const std::string base = platform::IncludeTrailingSeparator(folder) + name;
    const std::string picture = base + ".jpg";
    bool painted = false;
    if (view_.DesignSheetActive() && view_.PaintPreview(base + ".bmp")) {
      ResizeImage(base + ".bmp", picture, 240, 180, 0);
      platform::DeleteFileAt(platform::ToNativePath(base + ".bmp"));
      painted = true;
    }
    if (!painted) {
      const std::string stock = platform::IncludeTrailingSeparator(GetResOtherPath(true)) + "custom.jpg";
      if (!platform::CopyFileTo(platform::ToNativePath(stock), platform::ToNativePath(picture), true))
        WriteLog("[MainForm.miSaveAsTemplateClick]: the stock picture could not be copied: " +
                 platform::ToSlashes(stock));
    }
    TQBProject copy;
    copy.Assign(controller_.Project());
    copy.background().filename = copy.background().filenamesrc;
    copy.SaveToFile(platform::ToNativePath(base + ".xml"));
  } catch (const std::exception& e) {
    WriteLog("[MainForm.miSaveAsTemplateClick]: Error: " + std::string(e.what()));
    return;
  }
  view_.ShowCustomThemes();
}
