#pragma once
// What non-UI code may ask of the user: message boxes, a password, file and folder choices.
// The authoring program installs a Qt implementation that shows them on the main thread (a worker
// waits until its box is closed); tests install a ScriptedUi; without either, HeadlessUi answers.
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

enum class MessageIcon { None, Information, Warning, Error, Question };
enum class MessageButtons { Ok, OkCancel, YesNo, YesNoCancel };

// Results use the classic dialog identifiers, which callers compare against.
enum DialogResult : int { kIdOk = 1, kIdCancel = 2, kIdAbort = 3, kIdRetry = 4, kIdIgnore = 5, kIdYes = 6, kIdNo = 7 };

struct FileDialogOptions {
  std::string title;
  std::string filter;  // "Description|*.a;*.b|Other|*.c" as the dialogs write it
  std::string initialFolder;
  std::string defaultExtension;  // without the dot
  bool multiSelect = false;
};

class UiServices {
 public:
  virtual ~UiServices() = default;
  // Shows a box and waits for it to be closed; returns the DialogResult of the pressed button.
  virtual int ShowMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                          MessageIcon icon) = 0;
  // Shows a box without waiting for it to be closed.
  virtual void PostMessage(const std::string& text, const std::string& caption, MessageIcon icon) = 0;
  // Asks for a password; false when the user cancelled.
  virtual bool AskPassword(const std::string& caption, const std::string& prompt, std::string& password) = 0;
  virtual bool ChooseOpenFiles(const FileDialogOptions& options, std::vector<std::string>& files) = 0;
  virtual bool ChooseSaveFile(const FileDialogOptions& options, std::string& file) = 0;
  virtual bool ChooseFolder(const std::string& title, const std::string& root, std::string& folder) = 0;
};

// The services in use. Never null: HeadlessUi until something else is installed.
UiServices& Ui();
// Installs `services` (not owned; nullptr restores HeadlessUi) and returns the previous one.
UiServices* SetUi(UiServices* services);

// Answers every question with its "negative" default (Cancel/No, nothing chosen) and writes
// nothing anywhere: for programs and threads that run without a user.
class HeadlessUi : public UiServices {
 public:
  int ShowMessage(const std::string&, const std::string&, MessageButtons buttons, MessageIcon) override;
  void PostMessage(const std::string&, const std::string&, MessageIcon) override {}
  bool AskPassword(const std::string&, const std::string&, std::string&) override { return false; }
  bool ChooseOpenFiles(const FileDialogOptions&, std::vector<std::string>&) override { return false; }
  bool ChooseSaveFile(const FileDialogOptions&, std::string&) override { return false; }
  bool ChooseFolder(const std::string&, const std::string&, std::string&) override { return false; }
};

// Test double: records every request and answers from queues filled by the test.
// Thread-safe, so workers may call it.
class ScriptedUi : public UiServices {
 public:
  struct Shown {
    std::string text, caption;
    MessageButtons buttons;
    MessageIcon icon;
    bool waited;
  };

  // Answers, taken in order; when a queue is empty the HeadlessUi answer is given.
  void QueueMessageResult(int result);
  void QueuePassword(const std::string& password);  // an empty queue means "cancelled"
  void QueueFiles(std::vector<std::string> files);  // also used for the save dialog (first file)
  void QueueFolder(const std::string& folder);

  std::vector<Shown> Messages() const;
  std::vector<std::string> PasswordPrompts() const;

  int ShowMessage(const std::string& text, const std::string& caption, MessageButtons buttons,
                  MessageIcon icon) override;
  void PostMessage(const std::string& text, const std::string& caption, MessageIcon icon) override;
  bool AskPassword(const std::string& caption, const std::string& prompt, std::string& password) override;
  bool ChooseOpenFiles(const FileDialogOptions& options, std::vector<std::string>& files) override;
  bool ChooseSaveFile(const FileDialogOptions& options, std::string& file) override;
  bool ChooseFolder(const std::string& title, const std::string& root, std::string& folder) override;

 private:
  mutable std::mutex mutex_;
  std::deque<int> results_;
  std::deque<std::string> passwords_;
  std::deque<std::vector<std::string>> files_;
  std::deque<std::string> folders_;
  std::vector<Shown> shown_;
  std::vector<std::string> prompts_;
};

// Installs a UiServices for the lifetime of the object (tests).
class ScopedUi {
 public:
  explicit ScopedUi(UiServices& services) : previous_(SetUi(&services)) {}
  ~ScopedUi() { SetUi(previous_); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  UiServices* previous_;
};

}  // namespace platform
