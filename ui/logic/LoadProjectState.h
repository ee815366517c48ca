#pragma once
// What the project-load dialog decides, apart from drawing it: the percentage its bar shows, when it
// closes and with which result, and what the user is told once the worker has ended.
#include <cstdint>
#include <string>

#include "platform/ui_services.h"

class TLoadProjectThread;

class TLoadProjectState {
 public:
  // WM_LOAD_PROGRESS: done * 100 div total, held to 0..100; a total of 0 or less changes nothing.
  void OnProgress(intptr_t Done, intptr_t Total);
  // WM_LOAD_DONE: closes with 1, unless the dialog has already closed (a late completion after a
  // cancel changes nothing).
  void OnDone();
  // WM_LOAD_FAILED: closes with 2.
  void OnFailed();
  // Cancel or close button: asks the worker to stop and closes with 2 at once.
  void OnCancel(TLoadProjectThread* Thread);

  int Percent() const { return percent_; }
  bool Closed() const { return result_ != 0; }
  // 0 while the dialog stays open.
  int ModalResult() const { return result_; }

  // What the load came to, once the worker has ended: 1 when the caller's objects hold the loaded
  // project, else 2 with a text for the user (failure or cancel, from the UI language).
  struct TOutcome {
    int result = 2;
    std::string message;  // empty: nothing to tell
    std::string caption;
    platform::MessageIcon icon = platform::MessageIcon::None;
  };
  static TOutcome Outcome(const TLoadProjectThread& Thread);
  // Tells the user (platform::Ui) what Outcome says and returns its result.
  static int Report(const TOutcome& Outcome);

 private:
  int percent_ = 0;
  int result_ = 0;
};
