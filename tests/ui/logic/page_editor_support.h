#pragma once
// A Page Edit sheet without widgets for the tests: a recording movie host, a view that records what it
// was told, and element dialogs that answer from a script.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "model/FlashParamMerger.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "quiet_main_view.h"
#include "recording_movie_host.h"
#include "ui/logic/BookSettings.h"
#include "ui/logic/PageEditor.h"

namespace pageedit {

class TScriptedDialogs : public IElementDialogs {
 public:
  // Each dialog call takes the next answer (1 OK, 2 Cancel) and runs the next edit on the element.
  std::deque<int> answers;
  std::function<void(TBasicVisualPageElement&)> edit;
  std::vector<std::string> opened;

  int EditTextElement(TMTxt& e) override { return Run("text", e); }
  int EditLinkElement(TMTxt& e) override { return Run("link", e); }
  int EditVideoElement(TMVid& e) override { return Run("video", e); }
  int EditAreaElement(TMArea& e) override { return Run("area", e); }
  int EditImageElement(TMImg& e) override { return Run("image", e); }
  int EditSwfElement(TMImg& e) override { return Run("swf", e); }
  int EditSoundElement(TMSnd& e) override { return Run("sound", e); }
  int EditYouTubeElement(TMImg& e) override { return Run("youtube", e); }

 private:
  int Run(const char* name, TBasicVisualPageElement& element) {
    opened.push_back(name);
    const int answer = answers.empty() ? 2 : answers.front();
    if (!answers.empty()) answers.pop_front();
    if (answer == 1 && edit) edit(element);
    return answer;
  }
};

class TRecordingPageView : public IPageEditView {
 public:
  std::vector<std::string> events;
  TPagePropertyFields shownFields;
  bool landscapeVisible = true;
  // What the YouTube wait does: run while "waiting" (the movie's answer arrives here), then the result.
  std::function<void()> duringYouTubeWait;
  bool youTubeClosed = false;
  bool youTubeResult = false;

  void ElementListChanged() override { events.push_back("list"); }
  void AddToolChanged() override { events.push_back("tool"); }
  void ShowElementsTab() override { events.push_back("elements tab"); }
  bool WaitForYouTubeCheck(int timeoutMs) override {
    events.push_back("wait " + std::to_string(timeoutMs));
    youTubeClosed = false;
    if (duringYouTubeWait) duringYouTubeWait();
    return youTubeClosed && youTubeResult;  // not closed: the timeout ended it
  }
  void CloseYouTubeWait(bool ok) override {
    youTubeClosed = true;
    youTubeResult = ok;
  }
  void ShowPageProperties(const TPagePropertyFields& fields) override { shownFields = fields; }
  void SetLandscapeBoxVisible(bool visible) override { landscapeVisible = visible; }
  void ShowPagePropertiesTab() override { events.push_back("properties tab"); }
  void FitPageEditor() override { events.push_back("fit"); }
};

// A controller with a book of `pages` pages of 400 x 500, each with its page image (element 0).
struct TSheet {
  explicit TSheet(int pages = 2);

  TMPage& Page(int i) { return *controller.CurrentChapter().Pages().GetItem(i); }
  // The requests the editor got since the last call (without SetMovie and Activate).
  std::vector<std::string> TakeCalls();
  // The movie calls back.
  void Callback(const std::string& name, const std::vector<std::string>& numbers);

  TQuietMainView mainView;
  TMainFormController controller{mainView};
  TRecordingMovieHost movie;
  TRecordingPageView view;
  TScriptedDialogs dialogs;
  TPageEditor editor{controller, movie, view, dialogs};
};

}  // namespace pageedit
