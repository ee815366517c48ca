#include "production/LoadProjectThread.h"

#include <memory>

#include "model/AppMessages.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/ProjectOpener.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"

TLoadProjectThread::TLoadProjectThread(std::string fileName, platform::MessageTarget window, TQBProject& project,
                                       TMBook& book)
    : FileName(std::move(fileName)), Window(std::move(window)), Project(project), Book(book) {}

TLoadProjectThread::~TLoadProjectThread() {
  // Destruction waits for the end without cancelling: a load the dialog saw completed still gets
  // copied into the caller's objects.
  WaitFor();
}

void TLoadProjectThread::Cancel() {
  std::lock_guard<std::mutex> guard(lock_);
  Terminate();
  cancelled_ = true;
  if (Opener) Opener->SetCancel(true);
}

bool TLoadProjectThread::Loaded() const {
  std::lock_guard<std::mutex> guard(lock_);
  return loaded_;
}

std::string TLoadProjectThread::ErrorText() const {
  std::lock_guard<std::mutex> guard(lock_);
  return error_;
}

bool TLoadProjectThread::CancelRequested() const {
  std::lock_guard<std::mutex> guard(lock_);
  return cancelled_;
}

void TLoadProjectThread::Execute() {
  auto opener = std::make_unique<TProjectOpener>(Window);
  {
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_) return;
    Opener = opener.get();
  }
  std::string error;
  try {
    CreateWorkBookFolders();
    opener->Open(FileName);
    opener->Split();
  } catch (const std::exception& e) {
    error = e.what();
  } catch (...) {
    error = "unknown error";
  }
  {
    std::lock_guard<std::mutex> guard(lock_);
    Opener = nullptr;
    // The copy happens under the lock, so a cancel either comes before it (nothing copied) or after
    // it (too late, and Loaded() says so); never in between.
    if (error.empty() && !cancelled_) {
      try {
        Project.Assign(*opener->Project);
        opener->Book->CopyTo(Book);
        loaded_ = true;
      } catch (const std::exception& e) {
        error = e.what();
      }
    }
    error_ = error;
  }
  opener.reset();  // closes the project file before anyone hears of the end
  if (!error.empty()) {
    WriteLog("[LoadProject]: Error: " + error);
    platform::Send(Window, WM_LOAD_FAILED, 0, reinterpret_cast<intptr_t>(error.c_str()));
  }
}

void CreateWorkBookFolders() {
  for (const std::string& folder :
       {GetWorkFilesPath(true), GetWorkResPath(true), GetWorkPagesPath(true), GetWorkThumbnailsPath(true),
        GetWorkNavBarPath(true), GetWorkNavBtnPath(true), GetWorkLogoPath(true), GetWorkBackgroundPath(true),
        GetWorkSoundsPath(true), GetWorkLanguagesPath(true), GetWorkDownloadsPath(true), GetWorkMobilePath(true),
        GetWorkTocPath(true), GetWorkSearchPath(true), GetWorkJsPath(true)})
    platform::ForceDirectories(platform::ToNativePath(folder));
}
