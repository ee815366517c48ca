#pragma once
// The publishing run: turns the book the authoring window holds into finished output under
// {Folder}\{Name}\: an HTML folder (mode 0, with the mobile variant when the settings ask for it),
// the same tree packed as {Name}.zip (mode 1), the player program with the book appended as
// {Name}.exe (mode 2; the caller renames it to .scr for a screensaver), or an APP tree {Name}.app
// (mode 3).
//
// The worker runs on copies of the book and the settings made in its constructor (on the caller's
// thread), reads the working folder and the program's res\ folder, and writes only the output
// folder and, for the EXE, a folder of its own under the working folder that it removes again.
// It reports to the progress dialog only by posted messages (CM_PUBLISH_PROGRESS before each step
// and after the packing, CM_PUBLISH_FINISH at the end, CM_PUBLISH_CANCEL when the user cancelled at
// the output-folder question, CM_PUBLISH_FAILED when a step failed; nothing follows the last of
// them). The question about a non-empty output folder goes through platform::Ui(), which shows it
// on the main thread while the worker waits. In mode 2 the container writer sends WM_SAVE_PROGRESS
// and WM_SAVE_DONE to the same window, so whoever waits for this thread must keep handling sent
// messages (platform::Thread does).
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/messages.h"
#include "platform/thread.h"

class TMBook;
class TQBProject;

enum TPublishMode : uint8_t { pmHTML = 0, pmZIP = 1, pmEXE = 2, pmAPP = 3 };

// The total of steps the progress messages of a mode count to (their lParam).
int PublishStepTotal(uint8_t Mode, int PageCount);

// True when Name can name the output folder inside the chosen folder: not empty, not "." or "..",
// no path separator and no control character. Anything else could make the run (which may delete
// the output folder) reach the chosen folder itself or beyond it.
bool IsValidOutputName(const std::string& Name);

// The player program the EXE output is made from: TurnleafPlayer in the program folder, else
// beside the running executable. Empty when neither exists.
std::string PublishPlayerFile();

class TPublishThread : public platform::Thread {
 public:
  // Folder: the chosen parent folder (a path text, absolute); Name: the output name; Mode: see
  // TPublishMode. Copies Project and Book. Created suspended; Resume() starts the run.
  TPublishThread(platform::MessageTarget Window, const TQBProject& Project, const TMBook& Book, std::string Folder,
                 std::string Name, uint8_t Mode);
  // Waits for the run to end (a run past the question always completes its steps).
  ~TPublishThread() override;

  // After the end: true when the run completed and its output is in place.
  bool Published() const;
  // After the end: true when the user cancelled at the output-folder question.
  bool Cancelled() const;
  // After the end: why the run failed; empty when it did not.
  std::string ErrorText() const;

  // The output folder {Folder}\{Name}\ as a path text.
  std::string OutputFolder() const;

  const platform::MessageTarget Window;
  const std::string Folder;
  const std::string Name;
  const uint8_t Mode;

 protected:
  void Execute() override;

 private:
  // What the run ended with.
  enum class TOutcome { Running, Finished, Cancelled, Failed };

  void PublishRun();
  bool AskAboutOutputFolder(const std::string& O);
  void Step(int Number, const char* LogText);

  // Steps; O and F end with "\".
  void CreatePublishFolders();
  void CopyMobileTemplate();
  void CopyPublishPreloader();
  void CopyPublishTurnleaf();
  void CopyPublishIndexHTML();
  void CopyPublishHTMLFiles();
  void CopyPublishPages();
  void CopyPublishElement(class TBasicVisualPageElement& Element, const std::string& P4, int j);
  void CopyPublishDownloads();
  void CopyPublishNavbar();
  void CopyPublishNavBtn();
  void CopyPublishOtherFiles();
  void CopyLanguageFiles();
  void CreateMagXML(bool Final);
  void ZipPublishFiles();
  void EXEPublishFiles();

  std::unique_ptr<TQBProject> project;
  std::unique_ptr<TMBook> book;
  int total = 13;
  std::string O;        // the folder the steps write to
  std::string F;        // the book files folder of the output
  std::string Staging;  // mode 2: the run's own folder (native form), removed at the end

  mutable std::mutex lock_;
  TOutcome outcome_ = TOutcome::Running;
  std::string error_;
};
