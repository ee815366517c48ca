/*
 * Keeps one process-wide UiServices pointer that Ui() reads and SetUi() swaps atomically; while it
 * is null, requests go to the static headless instance. HeadlessUi answers at once, with a refusal
 * where the buttons offer one. ScriptedUi records message boxes and password prompts and takes its
 * answers from the front of the matching queue. Its queues and records share one mutex, so a test
 * can fill and inspect them while workers ask.
 */
#include "platform/ui_services.h"

#include <atomic>

namespace platform {

namespace {
HeadlessUi headless;
std::atomic<UiServices*> current{nullptr};
}  // namespace

UiServices& Ui() {
  UiServices* services = current.load();
  return services ? *services : headless;
}

// Gives nullptr when headless was in use, so handing the result back to SetUi() restores that
// state as well.
UiServices* SetUi(UiServices* services) {
  UiServices* previous = current.exchange(services);
  return previous ? previous : nullptr;
}

int HeadlessUi::ShowMessage(const std::string&, const std::string&, MessageButtons buttons, MessageIcon) {
  switch (buttons) {
    case MessageButtons::Ok:
      return kIdOk;
    case MessageButtons::OkCancel:
      return kIdCancel;
    case MessageButtons::YesNo:
      return kIdNo;
    case MessageButtons::YesNoCancel:
      return kIdCancel;
  }
  return kIdCancel;
}

void ScriptedUi::QueueMessageResult(int result) {
  std::lock_guard lock(mutex_);
  results_.push_back(result);
}

void ScriptedUi::QueuePassword(const std::string& password) {
  std::lock_guard lock(mutex_);
  passwords_.push_back(password);
}

void ScriptedUi::QueueFiles(std::vector<std::string> files) {
  std::lock_guard lock(mutex_);
  files_.push_back(std::move(files));
}

void ScriptedUi::QueueFolder(const std::string& folder) {
  std::lock_guard lock(mutex_);
  folders_.push_back(folder);
}

std::vector<ScriptedUi::Shown> ScriptedUi::Messages() const {
  std::lock_guard lock(mutex_);
  return shown_;
}

std::vector<std::string> ScriptedUi::PasswordPrompts() const {
  std::lock_guard lock(mutex_);
  return prompts_;
}

int ScriptedUi::ShowMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                            MessageIcon icon) {
  std::lock_guard lock(mutex_);
  shown_.push_back({text, caption, buttons, icon, true});
  // With no answer queued the box is still recorded, and YesNo, for example, gives kIdNo.
  // HeadlessUi takes no lock, so calling it with mutex_ held cannot deadlock.
  if (results_.empty()) return HeadlessUi().ShowMessage(text, caption, buttons, icon);
  int result = results_.front();
  results_.pop_front();
  return result;
}

void ScriptedUi::PostMessage(const std::string& text, const std::string& caption, MessageIcon icon) {
  std::lock_guard lock(mutex_);
  shown_.push_back({text, caption, MessageButtons::Ok, icon, false});
}

bool ScriptedUi::AskPassword(const std::string& caption, const std::string& prompt, std::string& password) {
  std::lock_guard lock(mutex_);
  prompts_.push_back(prompt);
  if (passwords_.empty()) return false;
  password = passwords_.front();
  passwords_.pop_front();
  return true;
}

bool ScriptedUi::ChooseOpenFiles(const FileDialogOptions&, std::vector<std::string>& files) {
  std::lock_guard lock(mutex_);
  if (files_.empty()) return false;
  files = files_.front();
  files_.pop_front();
  // A queued empty list is used up here and reads as a cancelled dialog.
  return !files.empty();
}

bool ScriptedUi::ChooseSaveFile(const FileDialogOptions&, std::string& file) {
  std::lock_guard lock(mutex_);
  if (files_.empty() || files_.front().empty()) return false;
  // Only the first name is used, but pop_front() drops the whole entry: {"a", "b"} gives "a", and
  // "b" goes with it.
  file = files_.front().front();
  files_.pop_front();
  return true;
}

bool ScriptedUi::ChooseFolder(const std::string&, const std::string&, std::string& folder) {
  std::lock_guard lock(mutex_);
  if (folders_.empty()) return false;
  folder = folders_.front();
  folders_.pop_front();
  return true;
}

}  // namespace platform
