#pragma once
// The page editor on the Page Edit sheet: the movie that shows one page and lets the user select,
// move, resize and rotate its elements. This class keeps movie and model in step: it prepares and
// loads the editor movie, sends every command in the Flash external-call XML and reads the movie's
// callbacks. Element indexes are positions in the page's element list; index 0 is the page image.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "model/NymUtils.h"
#include "ui/logic/BookSettings.h"

class IMovieHost;
class TBasicVisualPageElement;
class TMainFormController;
class TMPage;

// What the movie asks of the rest of the sheet (the element list and its add routines).
class IPageEditorRequests {
 public:
  virtual ~IPageEditorRequests() = default;
  virtual void EditElement(int index) = 0;                             // "f_onElemDClick"
  virtual void AddElementAt(int x, int y, int width, int height) = 0;  // "f_onFlashMouseUp"
  virtual void SelectElementFromEditor(int index) = 0;                 // "f_onElemSelected"
  virtual void FinishYouTubeCheck(int code) = 0;                       // "f_youtubeEnd"
};

class TPageEditorBridge {
 public:
  TPageEditorBridge(TMainFormController& controller, IMovieHost& movie, TCurrentPage& current);

  void SetRequests(IPageEditorRequests* requests) { requests_ = requests; }
  // Run after a page's movie is loaded, before the page is sent: the window fits the editor.
  std::function<void()> OnFitPageEditor;

  // The look model's page size; a landscape page shows twice the page width.
  int PageWidth() const;
  int PageHeight() const;
  // The page of the first chapter at the current index, or null.
  TMPage* CurrentPage() const;
  int CurrentIndex() const { return current_.Index(); }
  // The width the editor shows for a page: the page width, doubled for a landscape page.
  int StageWidthOf(const TMPage* page) const;

  // Writes "PageEditor.swf" (page size) and "PageEditor_single.swf" (twice the width) into the working
  // folder from the shipped editor movie.
  void PreparePageEditorMovies();
  // The current page written as "page.xml" in the working folder (publish flavour); null without one.
  TMPage* SaveCurrentPageXML();
  void LoadPageEditorMovie(bool landscape);
  // The editor shows no page.
  void UnloadEditor();
  // Loads the page of the first chapter at that index: the movie for its kind, then "d_loadPDFPage".
  void LoadPageIntoEditor(int index);
  // The editor's place in a panel of that inner size (activating the movie before and after), or
  // nothing when there is no current page or nothing fits.
  std::optional<TLTWHRect> FitPageEditor(int panelWidth, int panelHeight);

  // A point on the editor control (its pixels) in page coordinates; nothing for an empty control.
  // The control shows the whole stage, so a landscape page spreads twice the page width over it.
  std::optional<std::pair<int, int>> ToPagePoint(int x, int y, int controlWidth, int controlHeight) const;
  // "d_onPlayerMouseDown" for a press at (x, y) on a control of that size.
  void SendPlayerMouseDown(int x, int y, int controlWidth, int controlHeight);

  // Commands into the movie.
  void SendSelectElem(int index);
  void SendRemoveElem(int index);
  void SendMoveElem(int oldIndex, int newIndex);
  void SendPropChanged(const TMPage& page);
  // The add command that suits the element's kind, with its XML.
  void SendAddElem(const TBasicVisualPageElement& element);
  void SendElemChanged(int index, const TBasicVisualPageElement& element);

  // The movie's events.
  void HandleFlashCall(const std::string& request);
  void HandleFSCommand(const std::string& command, const std::string& argument);

 private:
  void Call(const std::string& request);
  // The page and an element (at `index` of the current page, or found there when -1) as the editor
  // gets them: their files named as the working book holds them.
  std::string EditorPageXml(const TMPage& page) const;
  std::string EditorElementXml(const TBasicVisualPageElement& element, int index) const;
  void ElemChanged(const std::vector<std::string>& params);

  TMainFormController& controller_;
  IMovieHost& movie_;
  TCurrentPage& current_;
  IPageEditorRequests* requests_ = nullptr;
};

// The element XML name a command uses for an element: "area", "img", "vid", "snd", "txt"; "img" for
// anything else.
std::string CommandElementName(const TBasicVisualPageElement& element);
// The add command for an element: "d_addAreaElem", "d_addImgElem", ...
std::string AddCommandName(const TBasicVisualPageElement& element);
