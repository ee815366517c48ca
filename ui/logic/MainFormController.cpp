#include "ui/logic/MainFormController.h"

#include "model/FlashParamMerger.h"
#include "model/FormatLangText.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "platform/files.h"
#include "platform/movie_host.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "ui/logic/MakerConfig.h"
#include "ui/logic/WorkFolder.h"

TMainFormController::TMainFormController(IMainFormView& view) : view_(view) {}

TMainFormController::~TMainFormController() = default;

TMChapter& TMainFormController::CurrentChapter() const {
  TMChapters& chapters = book_->Chapters();
  if (chapters.Count() == 0) chapters.Add();
  return *chapters.GetItem(0);
}

void TMainFormController::FormCreate() {
  book_ = std::make_unique<TMBook>();
  view_.InitNewBook(*book_);
  project_ = std::make_unique<TQBProject>();
  view_.CreateNewProject(*project_);
}

void TMainFormController::FormShow() {
  if (shown_) return;
  shown_ = true;
  view_.LoadWindowIcon(platform::ProgramFolder() / "skin" / "en" / "common" / "qbm.ico");
  view_.RunResize();
  int screenWidth = 0, screenHeight = 0;
  view_.ScreenSize(screenWidth, screenHeight);
  view_.SetWindowSize(static_cast<int>(platform::Round(screenWidth * 0.9)),
                      static_cast<int>(platform::Round(screenHeight * 0.9)));
  try {
    if (std::optional<bool> suppressed = LoadChangeHintSetting()) view_.SetChangeHintSuppressed(*suppressed);
  } catch (const std::exception& e) {
    WriteLog(std::string("[MainForm.LoadChangeHintSetting]: Error: ") + e.what());
  }
  try {
    LoadPathConfig();
  } catch (const std::exception& e) {
    WriteLog(std::string("[MainForm.LoadPathConfig]: Error: ") + e.what());
  }
  view_.FitPageEditor();
  DeleteWorkFolder();
  ResetWorkFolder();
  CopyEngineFiles();
  view_.ResetDesignPanels();
  view_.RefreshFromProject();
  view_.CopyVideoSkin();
  // InitTitleAndFeatures
  view_.SetTitleText(kProgramTitle);
  view_.ShowOptionalFeatures();
  view_.StartUpdateCheck();
  SetModified(false);
  SetPreviewStale(true);
}

bool TMainFormController::FormCloseQuery() {
  if (!modified_) return true;
  const int answer = AskToSaveChanges(project_ ? project_->ProjectFile() : std::string());
  if (answer == platform::kIdNo) return true;
  if (answer != platform::kIdYes) return false;
  // Closing after a save that did not happen would lose the work: the window stays then.
  if (!commands_) {
    WriteLog("[MainForm.FormCloseQuery]: Error: the project cannot be saved here");
    return false;
  }
  try {
    return commands_->Save();
  } catch (const std::exception& e) {
    WriteLog(std::string("[MainForm.FormCloseQuery]: Error: ") + e.what());
    return false;
  }
}

void TMainFormController::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  view_.FreeLanguageEditor();
  view_.FreeUpdateWindow();
  FinalizeUILanguage();
  book_.reset();
  project_.reset();
  if (shown_) DeleteWorkFolder();
  view_.FreeNavBarItems();
  FreePathConfig();
  if (IMovieHost* preview = view_.PreviewMovie()) {
    DisposePreview(*preview);
    preview->SetMovie("none.swf");
  }
}

void TMainFormController::HandleCommandLine(const std::vector<std::string>& args) {
  if (args.empty()) return;
  for (size_t i = 1; i < args.size(); ++i) WriteLog("[MainForm.CommandLine]: ignored: " + args[i]);
  const std::string& file = args.front();
  const bool pdf = IsPdfFile(file);
  WriteLog(std::string("[MainForm.CommandLine]: ") + (pdf ? "import " : "open ") + file);
  if (!commands_ || (pdf && !import_)) {
    WriteLog("[MainForm.CommandLine]: projects cannot be opened here yet");
    return;
  }
  try {
    if (!pdf)
      commands_->Open(file);
    else if (commands_->New())
      import_->ImportChosen({file});
  } catch (const std::exception& e) {
    WriteLog(std::string("[MainForm.CommandLine]: Error: ") + e.what());
  }
}

int AskToSaveChanges(const std::string& ProjectFile) {
  const std::string text = platform::Trim(ProjectFile).empty() ? GetLangConstant("LANG_PROJ_MODIFIED2")
                                                               : FormatLangText(GetLangConstant("LANG_PROJ_MODIFIED"),
                                                                                platform::ToSlashes(ProjectFile));
  return platform::Ui().ShowMessage(text, GetLangConstant("LANG_INFO"), platform::MessageButtons::YesNoCancel,
                                    platform::MessageIcon::Information);
}

bool IsPdfFile(const std::string& file) { return platform::AsciiLowerCase(platform::ExtractFileExt(file)) == ".pdf"; }

void DisposePreview(IMovieHost& preview) {
  const std::string movie = preview.Movie();
  if (movie.empty() || !platform::FileExists(platform::ToNativePath(movie))) return;
  preview.CallFunction(TFlashParamMerger("dispose").GetXML());
}
