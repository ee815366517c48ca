#include "file_book.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

#include "driver_checks.h"
#include "model/AppMessages.h"
#include "model/uPathGetter.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/ImportThread.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace viewertest {

void ImportFiles(const fs::path& Home, const std::vector<fs::path>& Files, FileBook& Book) {
  PrepareWorkingBook(Home);
  fs::copy_file(Home / "res/layout/layout1/toolbar.swf", Home / "Temp/files/res/other/toolbar.swf",
                fs::copy_options::overwrite_existing);
  Book.book.Chapters().Add();
  Book.book.lang = "en";
  Book.project.settings().genmobile = true;
  Book.project.settings().genthumbnail = true;
  std::vector<std::string> list;
  for (const fs::path& file : Files) list.push_back(platform::FromNativePath(file, '\\'));
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  platform::MessageReceiver dialog([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  platform::MessageReceiver main([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  TImportThread worker(dialog.Target(), main.Target(), list, Book.project, Book.book);
  worker.Resume();
  platform::JoinProcessingMessages(worker);
  platform::ProcessMessages();
  Book.error = worker.ErrorText();
  if (Book.error.empty() && worker.ImportedCount() != static_cast<int>(Files.size()))
    Book.error = "only " + std::to_string(worker.ImportedCount()) + " files were imported";
  for (const auto& message : ui.Messages()) Book.error += " [message] " + message.text;
}

bool PublishFileBook(FileBook& Book, const fs::path& Output, const std::string& Name, uint8_t Mode) {
  PublishAsApp = Mode == pmAPP;
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  platform::MessageReceiver progress([](int, intptr_t, intptr_t) -> intptr_t { return 0; });
  TPublishThread thread(progress.Target(), Book.project, Book.book, platform::FromNativePath(Output, '\\'), Name, Mode);
  thread.Resume();
  thread.WaitFor();
  platform::ProcessMessages();
  PublishAsApp = false;
  if (!thread.Published()) Book.error = thread.ErrorText();
  return thread.Published();
}

DriverChecks RunBookDriver(const std::string& Arguments) { return RunScriptDriver("book_driver.py", Arguments); }

DriverChecks RunScriptDriver(const std::string& Script, const std::string& Arguments) {
  DriverChecks d;
  const fs::path script = testenv::SourceDir() / "tests/viewer" / Script;
  // Screenshots go to TL_VIEWER_SHOTS when it is set (to be looked at, never committed).
  const char* shots = std::getenv("TL_VIEWER_SHOTS");
  const std::string more = shots && *shots ? std::string(" --shots '") + shots + "'" : std::string();
  testenv::RunCommand("python3 '" + script.string() + "' " + Arguments + more + " 2>&1", &d.output);
  d.checks = ReadDriverChecks(d.output);
  return d;
}

void ExpectPassed(const DriverChecks& Checks, const std::vector<std::string>& Names) {
  for (const std::string& name : Names) {
    SCOPED_TRACE(name);
    const auto it = Checks.checks.find(name);
    ASSERT_NE(it, Checks.checks.end()) << "the driver did not get to this check:\n" << Checks.output;
    EXPECT_TRUE(it->second.first) << it->second.second;
  }
}

}  // namespace viewertest
