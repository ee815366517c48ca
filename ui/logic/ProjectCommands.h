#pragma once
// The File menu's project commands without Qt: New, Open, Save, Save As and Save As Theme, with the
// question about unsaved changes. The window implements IProjectCommandsView (what is shown, the
// load dialog, the wait window) and forwards its menu clicks here.
#include <functional>
#include <string>

#include "ui/logic/MainFormController.h"
#include "ui/logic/WorkingBook.h"

class IProjectCommandsView {
 public:
  virtual ~IProjectCommandsView() = default;
  // The preview told "dispose", the preview and the page editor set to "None.swf".
  virtual void DisposeMovies() = 0;
  // File sheet, "Add File" down, the look editor's first sheet, current page 0.
  virtual void ShowFileSheetFirst() = 0;
  virtual void ClearOutlineAndBookmarks() = 0;
  virtual void ClearPageStrip() = 0;
  virtual void SetProjectLabel(const std::string& text) = 0;
  // The project-load dialog: 1 when Project and Book hold the loaded project, else 2 with both
  // left as they were.
  virtual int LoadProjectFile(const std::string& file, TQBProject& project, TMBook& book) = 0;
  virtual void ResetDesignPanels() = 0;
  virtual void RefreshFromProject() = 0;
  // Page editor movies for the page size; after an open also the outline from toc.xml.
  virtual void AfterProjectChange(bool opened) = 0;
  virtual void ShowWait(bool shown) = 0;
  virtual TRebuildState RebuildState() = 0;
  // Save As Theme: true when the design sheet shows; then the preview is painted into bmpFile.
  virtual bool DesignSheetActive() const { return false; }
  virtual bool PaintPreview(const std::string& bmpFile) {
    (void)bmpFile;
    return false;
  }
  // Save As Theme dialog: 1 for OK with the name, anything else for Cancel.
  virtual int ShowSaveAsTemplate(std::string& name) {
    (void)name;
    return 2;
  }
  virtual void ShowCustomThemes() {}
};

class TProjectCommands : public IProjectFileCommands {
 public:
  TProjectCommands(TMainFormController& controller, IProjectCommandsView& view)
      : controller_(controller), view_(view) {}

  void miNewClick() { New(); }
  void miOpenClick();
  void miSaveClick() { Save(); }
  void miSaveAsClick() { SaveProjectAs(); }
  void miSaveAsTemplateClick();

  // IProjectFileCommands
  bool Save() override;
  void Open(const std::string& projectFile) override;
  bool New() override;

  bool SaveProjectAs();
  // Writes the project to the Project's file; raises on failure, the earlier file then unchanged.
  void SaveProjectFile();
  // The Yes / No / Cancel question; true when the command goes on.
  bool AskAboutUnsaved();
  // The label text for the project held now.
  std::string ProjectLabel() const;

 private:
  void OpenChosen(const std::string& file);

  TMainFormController& controller_;
  IProjectCommandsView& view_;
};

// Writes the container of the two XML files to Target through a temporary file beside it, which is
// renamed over Target only when complete. On any failure the temporary file is removed, Target is
// left as it was, and the error is raised again.
void WriteProjectContainer(const std::string& Target, const std::string& ProjectXml, const std::string& BookXml);
// Tests: run after the container is complete and before it replaces the target.
extern std::function<void()> BeforeProjectReplace;

// The theme name check: refuses empty names, separators, ".." and names that are no plain file name.
bool IsValidThemeName(const std::string& name);
// The first "custom" + N (N = 1, 2, ...) whose ".xml" does not exist in folder.
std::string ProposeThemeName(const std::string& folder);
