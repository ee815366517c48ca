#pragma once
// The main window's life cycle without Qt: what its create, show, close-query and destroy handlers
// do and in which order, the flags Modified and PreviewStale, and the project file handed to the
// program on its command line or by a second start. The Qt window (TMainForm) implements
// IMainFormView and forwards its events here.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

class IMovieHost;
class TMBook;
class TMChapter;
class TQBProject;

// The window as the life cycle needs it. The routines with a body belong to parts of the window that
// are added later (the page editor, the look editor, the page strip, the reader languages, the
// working-book rebuild); they do nothing until those parts override them.
class IMainFormView {
 public:
  virtual ~IMainFormView() = default;

  virtual void LoadWindowIcon(const std::filesystem::path& iconFile) = 0;
  // FormResizeExecute: the rounded region, the movies fitted to their panels.
  virtual void RunResize() = 0;
  virtual void ScreenSize(int& width, int& height) const = 0;
  virtual void SetWindowSize(int width, int height) = 0;
  virtual void SetTitleText(const std::string& title) = 0;
  // The balloon hint's "do not show again" box.
  virtual void SetChangeHintSuppressed(bool suppressed) = 0;
  virtual void StartUpdateCheck() = 0;
  virtual void FreeUpdateWindow() = 0;
  // The design preview's movie control (null when the window has none).
  virtual IMovieHost* PreviewMovie() = 0;

  virtual void InitNewBook(TMBook&) {}
  virtual void CreateNewProject(TQBProject&) {}
  virtual void FitPageEditor() {}
  virtual void ResetDesignPanels() {}
  virtual void RefreshFromProject() {}
  virtual void CopyVideoSkin() {}
  // The screensaver output button, the bookmark-type box and the language panel.
  virtual void ShowOptionalFeatures() {}
  virtual void FreeLanguageEditor() {}
  virtual void FreeNavBarItems() {}
};

// Saving and opening projects, filled in by the project commands.
class IProjectFileCommands {
 public:
  virtual ~IProjectFileCommands() = default;
  // Save (asking for a file name when the project has none). True only when the project was saved;
  // false when the user cancelled or the save failed (the caller then keeps everything as it is).
  virtual bool Save() = 0;
  // Opens a project file into the window (asking about unsaved changes first).
  virtual void Open(const std::string& projectFile) = 0;
  // Starts an empty project (asking about unsaved changes first); false when the user cancelled.
  virtual bool New() = 0;
};

// Files handed to the import, as if chosen in its file dialog.
class IFileImport {
 public:
  virtual ~IFileImport() = default;
  virtual bool ImportChosen(const std::vector<std::string>& Files) = 0;
};

class TMainFormController {
 public:
  explicit TMainFormController(IMainFormView& view);
  ~TMainFormController();
  TMainFormController(const TMainFormController&) = delete;
  TMainFormController& operator=(const TMainFormController&) = delete;

  // The window's handlers, in the order the window runs them.
  void FormCreate();
  void FormShow();
  // True when the window may close: nothing unsaved, or the user answered No, or Yes and the save
  // succeeded. Cancel, a cancelled save and a failed save keep the window and everything in it.
  bool FormCloseQuery();
  void FormDestroy();
  // New project: the book and the look-and-settings objects made afresh with their defaults.
  void ResetModels() { FormCreate(); }

  // Not owned; null until the project commands exist (Save then fails, Open is logged and skipped).
  void SetProjectCommands(IProjectFileCommands* commands) { commands_ = commands; }
  IProjectFileCommands* ProjectCommands() const { return commands_; }

  // Not owned; null until the import exists (a PDF handed over is then logged and skipped).
  void SetFileImport(IFileImport* import) { import_ = import; }

  // The arguments given to the program, handed over by a second start or dropped on the window: the
  // first names the project file to open, or a PDF that starts a new project and goes to the import;
  // the others are logged and left alone.
  void HandleCommandLine(const std::vector<std::string>& args);

  TMBook& Book() const { return *book_; }
  TQBProject& Project() const { return *project_; }
  TMChapter& CurrentChapter() const;
  bool HasModels() const { return book_ != nullptr; }

  bool Modified() const { return modified_; }
  bool PreviewStale() const { return previewStale_; }
  void SetModified(bool value) { modified_ = value; }
  void SetPreviewStale(bool value) { previewStale_ = value; }
  uint8_t PublishMode() const { return publishMode_; }
  void SetPublishMode(uint8_t mode) { publishMode_ = mode; }

  bool Shown() const { return shown_; }

 private:
  IMainFormView& view_;
  IProjectFileCommands* commands_ = nullptr;
  IFileImport* import_ = nullptr;
  std::unique_ptr<TMBook> book_;
  std::unique_ptr<TQBProject> project_;
  bool modified_ = false;
  bool previewStale_ = false;
  uint8_t publishMode_ = 0;
  bool shown_ = false;
  bool destroyed_ = false;
};

// The question before unsaved changes would be dropped: "LANG_PROJ_MODIFIED" with the project file, or
// "LANG_PROJ_MODIFIED2" when the project has none. Returns the user's answer (Yes, No or Cancel).
int AskToSaveChanges(const std::string& ProjectFile);

// A PDF by its extension (any case), as the import tells one.
bool IsPdfFile(const std::string& file);

// Tells the preview's movie to let go of the book ("dispose", when its movie is an existing file).
void DisposePreview(IMovieHost& preview);

// The program's title, shown in the title label.
constexpr const char* kProgramTitle = "Vemra Pro";
