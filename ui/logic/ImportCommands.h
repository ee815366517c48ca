#pragma once
// The Import button without Qt: the file choice, the book size asked before the first import, one
// PDF to the PDF import dialog and every other file to the import progress dialog, PDF first.
#include <string>
#include <vector>

#include "ui/logic/MainFormController.h"

class IImportView {
 public:
  virtual ~IImportView() = default;
  // The book size dialog: false when it was cancelled; else the type (1 auto, 2 half width,
  // 3 custom) and the entered width and height.
  virtual bool ShowBookSize(int& type, int& width, int& height) = 0;
  // The PDF import dialog (1 when it imported); PdfFile may be replaced by the file it opened.
  virtual int ShowImportDialog(std::string& PdfFile, const std::string& Suffix) = 0;
  virtual void ShowProgressForm(const std::vector<std::string>& Files) = 0;
  virtual void ReloadOutline() = 0;
  virtual void SetBigImportVisible(bool visible) = 0;
  virtual int PageStripCount() const = 0;
  virtual void SelectFirstCell() = 0;
  virtual void RefreshPageStrip() = 0;
};

// The dialog's filter, in the order the user sees it.
extern const char* const kImportFilter;

// Index -1 when the list holds no PDF, its position for one PDF, -2 (and true) for two or more.
bool FindPDF(const std::vector<std::string>& Files, int& Index);

// The page size for a book size: the longer side becomes 800 (integer division). False, with nothing
// given, for a width or height that is not positive.
bool ScaleBookSize(int Width, int Height, int& PageWidth, int& PageHeight);

class TImportCommands : public IFileImport {
 public:
  TImportCommands(TMainFormController& controller, IImportView& view) : controller_(controller), view_(view) {}

  // The whole Import command: the file dialog, then ImportChosen.
  void BtnImportClick();
  // What happens with the chosen files. False when nothing was imported because the book size was
  // refused or two PDFs were chosen.
  bool ImportChosen(const std::vector<std::string>& Files) override;
  // Only while chapter 0 has no page: asks and stores the book size; false when cancelled or 0.
  bool AskBookSize();
  // True when the PDF import dialog imported.
  bool ImportPDF(std::string FileName);
  void ImportOtherFiles(const std::vector<std::string>& FileList);

 private:
  TMainFormController& controller_;
  IImportView& view_;
};
