/*
 * Takes a reader test from a bare program folder to a published HTML book. The steps share state
 * on disk: the staged res folder feeds the working book under home/Temp, and publishing merges the
 * book's XML into the working files before its thread starts. So the program folder has to be
 * prepared first, then the working book, then the import, then publishing. Import and publishing
 * return their failures as text, while a failed file copy throws.
 */
#include "reader_book_home.h"

#include <sstream>

#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "pdf/render/VellixRenderServices.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/LoadProjectThread.h"
#include "production/PublishedDataFiles.h"
#include "production/uImportPDFThread.h"
#include "production/uPublishThread.h"
#include "test_env.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"

namespace fs = std::filesystem;

namespace viewertest {

void PrepareProgramHome(const fs::path& home) {
  fonttest::UseTestFontConfig();
  InstallVellixRenderServices();
  InitializePathGetter();
  InitializeAppLog();
  PublishAsApp = false;
  fs::copy(testenv::StageDir() / "res", home / "res",
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

void PrepareWorkingBook(const fs::path& home) {
  // Clears what an earlier book left, so that none of its files end up in this one.
  platform::DeleteTree(home / "Temp");
  CreateWorkBookFolders();
  const fs::path res = home / "res";
  const fs::path work = home / "Temp/files";
  // copy_file creates no missing folders, so the working folders must exist by now.
  for (const char* name : {"book.swf", "framework.swf"})
    fs::copy_file(res / "files" / name, work / name, fs::copy_options::overwrite_existing);
  fs::copy_file(res / "files/index.html", home / "Temp/index.html", fs::copy_options::overwrite_existing);
  for (const char* folder : {"languages", "flags"})
    fs::copy(res / folder, work / "res" / folder, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::create_directories(work / "res/other");
}

void UseFirstLayoutToolbar(const fs::path& home) {
  fs::copy_file(home / "res/layout/layout1/toolbar.swf", home / "Temp/files/res/other/toolbar.swf",
                fs::copy_options::overwrite_existing);
}

std::string ImportPdf(TMBook& book, TQBProject& project, const fs::path& pdf, const std::string& prefix) {
  // Both receivers answer 0 to every message; declared before the worker, they are destroyed after
  // it.
  platform::MessageReceiver dialog([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  platform::MessageReceiver main([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  TPDFImportThread worker(main.Target(), dialog.Target(), prefix, book, project);
  if (!worker.OpenPdf(pdf.string())) return "the PDF does not open: " + pdf.string();
  worker.SetFormat(1);
  worker.Resume();
  platform::JoinProcessingMessages(worker);
  // Handles messages still queued after the join, while the receivers exist.
  platform::ProcessMessages();
  return worker.Result() == TPDFImportResult::Done ? std::string() : "import failed: " + worker.ErrorText();
}

std::string ImportNewBook(TMBook& book, TQBProject& project, const fs::path& pdf, const std::string& prefix) {
  // ImportPdf adds no chapter itself.
  book.Chapters().Add();
  book.lang = "en";
  // The scripted answers stay in place until ImportPdf has returned, and ui outlives the scope
  // that refers to it.
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  return ImportPdf(book, project, pdf, prefix);
}

std::string PublishHtml(TMBook& book, TQBProject& project, const fs::path& folder, const std::string& name) {
  std::ostringstream xml;
  book.SavePublishXML(xml);
  if (!MergeMagazineXML(xml.str(), GetWorkFilesPath(true))) return "the book XML did not go into mag.swf";
  BuildSearchText(book);
  platform::MessageReceiver progress([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  // The output folder is passed with backslashes as separators, whatever the platform uses.
  TPublishThread thread(progress.Target(), project, book, platform::FromNativePath(folder, '\\'), name, pmHTML);
  thread.Resume();
  thread.WaitFor();
  platform::ProcessMessages();
  return thread.Published() ? std::string() : "not published: " + thread.ErrorText();
}

}  // namespace viewertest
