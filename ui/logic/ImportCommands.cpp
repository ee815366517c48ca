/*
 * Runs an import from the file choice to the refreshed page strip. BtnImportClick hands the chosen
 * files to ImportChosen, which settles the book size first, then refuses a second PDF, then
 * imports the single PDF and after it the remaining files. The view shows the dialogs, while the
 * controller supplies the project and the current chapter whose page count steers the decisions.
 */
#include "ui/logic/ImportCommands.h"

#include <filesystem>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/ui_services.h"
#include "ui/logic/WorkingBook.h"

const char* const kImportFilter =
    "Support file(*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;*.jpeg;*.png;*.gif;*.bmp)|*.pdf;*.flv;*.f4v;*.mp4;*.swf;*.jpg;"
    "*.jpeg;*.png;*.gif;*.bmp|Portable Document Format(*.pdf)|*.pdf|Video file(*.flv;*.f4v;*.mp4)|*.flv;*.f4v;*.mp4|"
    "SWF file(*.swf)|*.swf|Image file(*.jpg;*.jpeg;*.png;*.gif;*.bmp)|*.jpg;*.jpeg;*.png;*.gif;*.bmp";

bool FindPDF(const std::vector<std::string>& Files, int& Index) {
  Index = -1;
  for (size_t i = 0; i < Files.size(); ++i) {
    if (!IsPdfFile(Files[i])) continue;
    if (Index != -1) {
      // The second PDF ends the search: a.pdf, b.png, c.pdf sets 0 and then -2. The result is true
      // here too, so a caller must rule out -2 before using Index as a position.
      Index = -2;
      return true;
    }
    Index = static_cast<int>(i);
  }
  return Index >= 0;
}

bool ScaleBookSize(int Width, int Height, int& PageWidth, int& PageHeight) {
  if (Width <= 0 || Height <= 0) return false;
  // The product is formed in 64 bits because a large side times 800 can exceed an int. 1000 x 500
  // gives 800 x 400; a square takes the else branch and gives 800 x 800.
  if (Height < Width) {
    PageWidth = 800;
    PageHeight = static_cast<int>(static_cast<int64_t>(Height) * 800 / Width);
  } else {
    PageWidth = static_cast<int>(static_cast<int64_t>(Width) * 800 / Height);
    PageHeight = 800;
  }
  // A very thin size rounds down to 0 and is refused: 2000 x 1 gives a height of 0. The outputs
  // are already written by then, so callers must go by the result.
  return PageWidth > 0 && PageHeight > 0;
}

bool TImportCommands::AskBookSize() {
  // A chapter with pages keeps the size already stored, and the import goes on without asking.
  if (controller_.CurrentChapter().Pages().Count() > 0) return true;
  int type = 1, width = 0, height = 0;
  if (!view_.ShowBookSize(type, width, height)) return false;
  int pageWidth = 0, pageHeight = 0;
  if (!ScaleBookSize(width, height, pageWidth, pageHeight)) {
    WriteLog("[MainForm.AskBookSize]: refused book size " + std::to_string(width) + "x" + std::to_string(height));
    return false;
  }
  TQBProject& project = controller_.Project();
  project.booksizetype = type;
  project.pagewidth = pageWidth;
  project.pageheight = pageHeight;
  return true;
}

void TImportCommands::BtnImportClick() {
  platform::FileDialogOptions options;
  options.filter = kImportFilter;
  options.multiSelect = true;
  options.initialFolder = PathConfig ? PathConfig->PDFPath : std::string();
  std::vector<std::string> files;
  if (platform::Ui().ChooseOpenFiles(options, files) && !files.empty()) ImportChosen(files);
  view_.RefreshPageStrip();
}

bool TImportCommands::ImportChosen(const std::vector<std::string>& Files) {
  if (Files.empty()) return false;
  // A cancelled or refused book size starts no import.
  if (!AskBookSize()) return false;
  view_.SetBigImportVisible(false);
  try {
    // The folder is remembered for the next file dialog. Failing to save it is only logged, so it
    // does not stop the import.
    SavePathConfigValue("PDFPath", platform::FromNativePath(std::filesystem::path(Files.front()).parent_path(), '/'));
  } catch (const std::exception& e) {
    WriteLog("[MainForm.BtnImportClick]: Error: " + std::string(e.what()));
  }
  int index = -1;
  if (FindPDF(Files, index) && index == -2) {
    platform::Ui().ShowMessage(GetLangConstant("LANG_MULTI_PDF"), GetLangConstant("LANG_INFO"),
                               platform::MessageButtons::Ok, platform::MessageIcon::Information);
    // The button was hidden above, so this early exit has to bring it back for an empty chapter. A
    // book size stored by AskBookSize stays in the project.
    view_.SetBigImportVisible(controller_.CurrentChapter().Pages().Count() == 0);
    return false;
  }
  const int pagesBefore = controller_.CurrentChapter().Pages().Count();
  bool imported = false;
  std::vector<std::string> rest = Files;
  if (index >= 0) {
    imported = ImportPDF(rest[index]);
    // Taken out of the copied list so that the progress dialog receives only the other files.
    rest.erase(rest.begin() + index);
  }
  if (!rest.empty()) ImportOtherFiles(rest);
  const int pages = controller_.CurrentChapter().Pages().Count();
  // An import that added nothing (its dialog cancelled at once) leaves the project as it was: nothing
  // to save, and the empty book keeps its Import button. The book size is asked again next time.
  if (imported || pages != pagesBefore) {
    controller_.SetModified(true);
    controller_.SetPreviewStale(true);
  }
  view_.SetBigImportVisible(pages == 0);
  return true;
}

// FileName is taken by value because the dialog may replace it; the copy made after a first import
// then uses the replaced name.
bool TImportCommands::ImportPDF(std::string FileName) {
  // Read before the dialog runs, since pages added by the import would make the chapter look as if
  // it had not been empty.
  const bool firstImport = controller_.CurrentChapter().Pages().Count() == 0;
  const bool imported = view_.ShowImportDialog(FileName, NewGUIDString()) == 1;
  if (imported) {
    view_.ReloadOutline();
    if (firstImport) {
      try {
        CopyDownloadPDF(controller_.Book(), FileName);
      } catch (const std::exception& e) {
        WriteLog("[MainForm.ImportPDF]: Error: " + std::string(e.what()));
      }
    }
  }
  view_.RefreshPageStrip();
  return imported;
}

void TImportCommands::ImportOtherFiles(const std::vector<std::string>& FileList) {
  view_.ShowProgressForm(FileList);
  view_.ReloadOutline();
  if (view_.PageStripCount() > 0) {
    view_.SelectFirstCell();
    view_.SetBigImportVisible(false);
  }
  view_.RefreshPageStrip();
}
