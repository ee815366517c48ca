#include "books/saved_projects.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/AppMessages.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/ProjectOpener.h"
#include "model/ProjectSaver.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "production/LoadProjectThread.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace testbooks {

namespace {
std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }
}  // namespace

fs::path SaveThreePages(const fs::path& dir) {
  TQBProject project;
  project.tag_title = "Three pages";
  TMBook book;
  book.title = "Saved book";
  TMChapter* chapter = book.Chapters().Add();
  for (int p = 0; p < 3; ++p) {
    const fs::path text = dir / ("t" + std::to_string(p) + ".txt");
    testenv::WriteFile(text, "text " + std::to_string(p));
    chapter->Pages().Add()->searchtxt = S(text);
  }
  const fs::path work = platform::ToNativePath(GetWorkFolder(true));
  fs::create_directories(work);
  project.SaveToFile(work / "proj.xml");
  book.SaveToFile(work / "book.xml");
  const fs::path target = dir / "three.vq";
  testenv::WriteFile(target, "");
  TProjectSaver saver;
  saver.SetTarget(S(target));
  saver.LoadSources(S(work / "proj.xml"), S(work / "book.xml"));
  EXPECT_TRUE(saver.Merge());
  platform::DeleteTree(work);
  return target;
}

void ExpectHoldsThreePages(const fs::path& file, const TQBProject& project, const TMBook& book) {
  TProjectOpener reference;
  reference.Open(S(file));
  reference.Split();
  EXPECT_EQ(project.SaveToXMLText(), reference.Project->SaveToXMLText());
  EXPECT_EQ(BookXml(book), BookXml(*reference.Book));
  EXPECT_EQ(project.tag_title, "Three pages");
  EXPECT_EQ(book.Chapters().GetItem(0)->Pages().Count(), 3);
}

void MakeOpenProject(TQBProject& project, TMBook& book, std::string& projectXml, std::string& bookXml) {
  project.tag_title = "the open project";
  book.title = "the open book";
  book.Chapters().Add()->Pages().Add();
  projectXml = project.SaveToXMLText();
  bookXml = BookXml(book);
}

TLoadRun LoadOnThisThread(const fs::path& file, int cancelAt, TQBProject& project, TMBook& book,
                          std::unique_ptr<TLoadProjectThread>& thread) {
  TLoadRun run;
  platform::MessageReceiver window([&](int message, intptr_t w, intptr_t l) -> intptr_t {
    if (message == WM_LOAD_PROGRESS) {
      run.progress.push_back(static_cast<int>(w * 100 / l));
      if (w == cancelAt) thread->Cancel();
    }
    if (message == WM_LOAD_DONE) run.done = true;
    if (message == WM_LOAD_FAILED) run.failed = reinterpret_cast<const char*>(l);
    return 0;
  });
  thread = std::make_unique<TLoadProjectThread>(S(file), window.Target(), project, book);
  thread->Resume();
  platform::JoinProcessingMessages(*thread);
  return run;
}

std::string BookXml(const TMBook& book) {
  std::ostringstream out;
  book.SaveToStream(out);
  return out.str();
}

int OpenHandlesTo(const fs::path& file) {
  int count = 0;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    std::error_code linkError;
    if (fs::read_symlink(entry.path(), linkError) == file) ++count;
  }
  return count;
}

void LoadFixture::SetUp() {
  InitializePathGetter();
  InitializeAppLog();
  MakeOpenProject(current_, currentBook_, before_, beforeBook_);
}

void LoadFixture::TearDown() {
  FinalizeUILanguage();
  platform::DeleteTree(testenv::Home() / "Temp");
}

}  // namespace testbooks
