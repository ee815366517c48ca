#pragma once
// The worker that opens a project file for the authoring window: it unpacks the container into the
// working folder with TProjectOpener and, when the whole load went well and nobody cancelled it,
// copies the loaded settings and book into the caller's objects. The caller's objects are therefore
// either left exactly as they were (failure, cancel) or replaced by the complete project; never half.
//
// Life cycle: created suspended by the project-load dialog with the dialog's message target, resumed
// when the dialog shows, freed by the dialog (waiting for the end). The opener reports to that target
// (WM_LOAD_TITLE, WM_LOAD_PROGRESS, WM_LOAD_DONE, all sent); a load that fails sends WM_LOAD_FAILED
// with the reason as lParam. The caller's objects belong to the worker until it has ended.
#include <mutex>
#include <string>

#include "platform/messages.h"
#include "platform/thread.h"

class TMBook;
class TProjectOpener;
class TQBProject;

class TLoadProjectThread : public platform::Thread {
 public:
  TLoadProjectThread(std::string FileName, platform::MessageTarget Window, TQBProject& Project, TMBook& Book);
  ~TLoadProjectThread() override;

  // From the dialog's thread: asks the worker to stop. The opener, if one runs, stops at its next
  // check point, and the caller's objects are left as they were. A cancel that comes after the load
  // has been copied into them changes nothing (Loaded() tells).
  void Cancel();

  // After the end: true when the caller's objects hold the loaded project.
  bool Loaded() const;
  // After the end: why the load failed; empty when it did not fail (loaded or cancelled).
  std::string ErrorText() const;
  bool CancelRequested() const;

  const std::string FileName;
  const platform::MessageTarget Window;

 protected:
  void Execute() override;

 private:
  TQBProject& Project;
  TMBook& Book;

  mutable std::mutex lock_;          // guards everything below
  TProjectOpener* Opener = nullptr;  // while Execute runs
  bool cancelled_ = false;
  bool loaded_ = false;
  std::string error_;
};

// Makes the folders of the working book the container reader extracts into (it creates none itself).
void CreateWorkBookFolders();
