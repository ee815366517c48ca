#pragma once
// The element list of the Page Edit sheet and the ways elements come onto a page: the add tools (a
// frame drawn on the page editor, then the element's dialog), the YouTube check, clipart and effects
// from the palettes. List position i shows element i + 1: element 0, the page image, is never listed.
// Every change of the page is echoed to the page editor and marks the project modified.
#include <memory>
#include <string>
#include <vector>

#include "ui/logic/PageEditorBridge.h"

class TMArea;
class TMImg;
class TMSnd;
class TMTxt;
class TMVid;

// The dialogs that edit one element (1 for OK).
class IElementDialogs {
 public:
  virtual ~IElementDialogs() = default;
  virtual int EditTextElement(TMTxt& element) = 0;
  virtual int EditLinkElement(TMTxt& element) = 0;
  virtual int EditVideoElement(TMVid& element) = 0;
  virtual int EditAreaElement(TMArea& element) = 0;
  virtual int EditImageElement(TMImg& element) = 0;
  virtual int EditSwfElement(TMImg& element) = 0;
  virtual int EditSoundElement(TMSnd& element) = 0;
  virtual int EditYouTubeElement(TMImg& element) = 0;
};

// What the list shows and the modal wait for the YouTube check.
class IElementListView {
 public:
  virtual ~IElementListView() = default;
  // Items, selection, buttons or menu changed: show them again.
  virtual void ElementListChanged() = 0;
  // The add tool that is down changed.
  virtual void AddToolChanged() = 0;
  // The right-hand panel shows its "Elements" tab.
  virtual void ShowElementsTab() = 0;
  // Runs the wait window modally until CloseYouTubeWait, the user's Cancel or the timeout. True only
  // when CloseYouTubeWait(true) ended it.
  virtual bool WaitForYouTubeCheck(int timeoutMs) = 0;
  virtual void CloseYouTubeWait(bool ok) = 0;
};

// The toggle buttons of the add tools; at most one is down.
enum class TAddTool { None, Text, HyperLink, Video, SWF, Image, Hotspot, YouTube, Sound };

// The list text of an element ("Text:...", "Image:...", "Hotspot", ...).
std::string ElementListText(const TBasicVisualPageElement& element);
// The video id shown for a YouTube address: the embed prefix's length cut off when the prefix occurs
// in it, and the last 10 characters.
std::string YouTubeListId(const std::string& src);

class TElementList : public IPageEditorRequests {
 public:
  // How long the YouTube check waits for the movie's answer.
  static constexpr int kYouTubeTimeoutMs = 30000;

  TElementList(TMainFormController& controller, TPageEditorBridge& bridge, IElementListView& view,
               IElementDialogs& dialogs);

  const std::vector<std::string>& Items() const { return items_; }
  int Selected() const { return selected_; }
  bool UpEnabled() const { return selected_ > 0; }
  bool DownEnabled() const { return selected_ >= 0 && selected_ < static_cast<int>(items_.size()) - 1; }
  bool DeleteEnabled() const { return selected_ >= 0; }
  bool EditEnabled() const { return selected_ >= 0; }
  static int ElementIndexOfListItem(int position) { return position + 1; }
  static int ListIndexOfElement(int index) { return index - 1; }

  void FillElementList(int pageIndex);
  void AddElementToList(const TBasicVisualPageElement& element);
  // A click on the list: the entry is selected and the editor selects its element.
  void ListClick(int position);
  // Double-click on an entry or "Edit" in the menu.
  void EditSelected();
  void MoveUp();
  void MoveDown();
  void DeleteSelected();
  void MoveElement(int from, int to);

  TAddTool AddTool() const { return tool_; }
  void SetAddTool(TAddTool tool);
  // A frame tool is down: a press on the page editor starts a frame.
  bool AddMode() const { return tool_ != TAddTool::None && tool_ != TAddTool::Sound; }
  // "Add Sound" clicked: the sound dialog at once, the button released afterwards.
  void AddSoundClicked();

  // Clipart (or, with `effect`, an effect) from the palette's SWF file at a page point.
  void AddClipartElement(const std::string& file, int x, int y, bool effect);

  // IPageEditorRequests
  void EditElement(int index) override;
  void AddElementAt(int x, int y, int width, int height) override;
  void SelectElementFromEditor(int index) override;
  void FinishYouTubeCheck(int code) override;

 private:
  TMPage* Page() const;
  void Changed();
  // Appends an element the dialog accepted: model, movie, list, flags.
  void Append(std::unique_ptr<TBasicVisualPageElement> element);
  void AddTextElement(int x, int y, int w, int h, bool hyperlink);
  void AddVideoElement(int x, int y, int w, int h);
  void AddHotspotElement(int x, int y, int w, int h);
  void AddImageElement(int x, int y, int w, int h, bool swf);
  void AddYouTubeElement(int x, int y, int w, int h);

  TMainFormController& controller_;
  TPageEditorBridge& bridge_;
  IElementListView& view_;
  IElementDialogs& dialogs_;
  std::vector<std::string> items_;
  int selected_ = -1;
  TAddTool tool_ = TAddTool::None;
  bool waitingForYouTube_ = false;
};
