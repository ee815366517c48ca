#pragma once
// What the authoring window does with the reports of the design preview's movie (the working book in
// our reader): the first zoom goes into the settings bar's zoom field, page changes become the preview
// page that new contents entries and bookmarks take, a failed full-screen switch is told to the user,
// and the movie's errors are logged. The window sends the preview no commands of its own here.
#include <string>

// The window's side: the zoom field of the settings bar.
class IPreviewView {
 public:
  virtual ~IPreviewView() = default;
  // Puts the text into the zoom field without running the field's change handler.
  virtual void SetZoomFieldQuietly(const std::string& text) = 0;
};

class TPreviewBridge {
 public:
  explicit TPreviewBridge(IPreviewView& view) : view_(view) {}

  // The window's design state is reset (shown, a new project): page 0, the next zoom report is taken.
  void Reset();

  // The movie's FlashCall and FSCommand events.
  void FlashCall(const std::string& request);
  void FSCommand(const std::string& command, const std::string& argument);

  // The page index the preview last reported (from 0).
  int PreviewPage() const { return previewPage_; }
  bool ZoomTaken() const { return zoomTaken_; }

  void SetInitialZoom(const std::string& zoom);
  void SetPreviewPage(const std::string& page);
  void ShowFullscreenError();
  void LogFlashError(const std::string& code, const std::string& text);

 private:
  IPreviewView& view_;
  int previewPage_ = 0;
  bool zoomTaken_ = false;
};

// "." of a number text as the system's decimal separator (what an edit field of the window shows).
std::string WithSystemDecimalSeparator(const std::string& number);
