#include "ui/logic/PageEditorBridge.h"

#include <stdexcept>

#include "model/FlashParamMerger.h"
#include "model/FlashParamParser.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/movie_host.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/BookPageSize.h"
#include "ui/logic/ElementFilesInBook.h"
#include "ui/logic/MainFormController.h"

namespace {

std::string Number(int64_t value) { return std::to_string(value); }

// A whole-number argument of a callback; a missing or malformed one raises ConvertError.
int IntArg(const std::vector<std::string>& params, size_t i) {
  if (i >= params.size()) throw platform::ConvertError("argument " + std::to_string(i + 1) + " is missing");
  const int64_t value = platform::TextToInt(params[i]);
  if (value < INT32_MIN || value > INT32_MAX)
    throw platform::ConvertError("'" + params[i] + "' is not a valid integer value");
  return static_cast<int>(value);
}

double FloatArg(const std::vector<std::string>& params, size_t i) {
  if (i >= params.size()) throw platform::ConvertError("argument " + std::to_string(i + 1) + " is missing");
  return platform::TextToFloat(NormalizeFloatText(params[i]));
}

// The position of `page` among the pages of every chapter (the count the working book's copies are
// named by); -1 when the book does not hold it.
int BookPageIndex(const TMBook& book, const TMPage* page) {
  int index = 0;
  for (int c = 0; c < book.Chapters().Count(); ++c) {
    const TMPages& pages = book.Chapters().GetItem(c)->Pages();
    for (int p = 0; p < pages.Count(); ++p, ++index)
      if (pages.GetItem(p) == page) return index;
  }
  return -1;
}

// The editor reads nothing outside the working folder: a file of the author's elsewhere reaches it as
// the working book's copy.
void NameFileInBook(TBasicVisualPageElement& element, int page, int index) {
  auto* file = dynamic_cast<TBasicVisualPageFileElement*>(&element);
  if (!file || page < 0) return;
  file->Setsrc(
      ElementFileInBook(file->Getsrc(), GetBookFilesFolder(GetWorkFolder(true)), page, index, "MainForm.PageEditor"));
}

}  // namespace

std::string CommandElementName(const TBasicVisualPageElement& element) {
  if (dynamic_cast<const TMArea*>(&element)) return "area";
  if (dynamic_cast<const TMImg*>(&element)) return "img";
  if (dynamic_cast<const TMVid*>(&element)) return "vid";
  if (dynamic_cast<const TMSnd*>(&element)) return "snd";
  if (dynamic_cast<const TMTxt*>(&element)) return "txt";
  return "img";
}

std::string AddCommandName(const TBasicVisualPageElement& element) {
  const std::string name = CommandElementName(element);
  if (name == "area") return "d_addAreaElem";
  if (name == "vid") return "d_addVidElem";
  if (name == "snd") return "d_addSndElem";
  if (name == "txt") return "d_addTextElem";
  return "d_addImgElem";
}

TPageEditorBridge::TPageEditorBridge(TMainFormController& controller, IMovieHost& movie, TCurrentPage& current)
    : controller_(controller), movie_(movie), current_(current) {}

int TPageEditorBridge::PageWidth() const { return controller_.Project().pagewidth; }
int TPageEditorBridge::PageHeight() const { return controller_.Project().pageheight; }

TMPage* TPageEditorBridge::CurrentPage() const {
  return controller_.HasModels() ? current_.GetCurrentPage(controller_.Book()) : nullptr;
}

int TPageEditorBridge::StageWidthOf(const TMPage* page) const {
  return page && page->GetisSimplePage() ? 2 * PageWidth() : PageWidth();
}

void TPageEditorBridge::PreparePageEditorMovies() {
  if (!controller_.HasModels()) return;
  try {
    PreparePageEditorSwf(controller_.Project());
  } catch (const std::exception& e) {
    WriteLog("[MainForm.PreparePageEditorMovies]: Error: " + std::string(e.what()));
  }
}

TMPage* TPageEditorBridge::SaveCurrentPageXML() {
  TMPage* page = CurrentPage();
  if (!page) return nullptr;
  TFlavourScope publish(true);
  page->SaveToFile(platform::ToNativePath(GetWorkFolder(true) + "page.xml"));
  return page;
}

void TPageEditorBridge::LoadPageEditorMovie(bool landscape) {
  movie_.SetMovie("none.swf");
  movie_.SetMovie(landscape ? GetWorkPageEditorSingleSWF(true) : GetWorkPageEditorSWF(true));
}

void TPageEditorBridge::UnloadEditor() { movie_.SetMovie("none.swf"); }

void TPageEditorBridge::LoadPageIntoEditor(int index) {
  if (!controller_.HasModels()) return;
  TMPages& pages = controller_.CurrentChapter().Pages();
  if (index < 0 || index >= pages.Count()) return;
  const TMPage& page = *pages.GetItem(index);
  // The working movies carry the page size in their header: a page size fixed by the first import,
  // or a project opened with another size, needs them written again.
  int width = -1, height = -1;
  const std::string single = GetWorkPageEditorSingleSWF(true);
  const std::string plain = GetWorkPageEditorSWF(true);
  const bool present =
      platform::FileExists(platform::ToNativePath(plain)) && platform::FileExists(platform::ToNativePath(single));
  bool fits = false;
  try {
    fits = present && GetSWFSize(plain, width, height) && width == PageWidth() && height == PageHeight();
  } catch (const std::exception&) {
    // A damaged working movie is simply written again.
  }
  if (!fits) PreparePageEditorMovies();
  LoadPageEditorMovie(page.GetisSimplePage());
  if (OnFitPageEditor) OnFitPageEditor();
  TFlashParamMerger merger("d_loadPDFPage");
  merger.AddString(EditorPageXml(page));
  merger.AddString(GetBookFilesFolder(GetWorkFolder(true)));
  merger.AddNumber(Number(StageWidthOf(&page)));
  merger.AddNumber(Number(PageHeight()));
  Call(merger.GetXML());
}

std::optional<TLTWHRect> TPageEditorBridge::FitPageEditor(int panelWidth, int panelHeight) {
  const TMPage* page = CurrentPage();
  if (!page) return std::nullopt;
  int h = PageHeight();
  if (h == 0) h = 400;
  movie_.Activate();
  const int w = StageWidthOf(page);
  std::optional<TLTWHRect> place = FitFlashInPanel(panelWidth, panelHeight, w, h);
  movie_.Activate();
  return place;
}

std::optional<std::pair<int, int>> TPageEditorBridge::ToPagePoint(int x, int y, int controlWidth,
                                                                  int controlHeight) const {
  if (controlWidth <= 0 || controlHeight <= 0) return std::nullopt;
  const int64_t stageWidth = StageWidthOf(CurrentPage());
  return std::make_pair(static_cast<int>(int64_t{x} * stageWidth / controlWidth),
                        static_cast<int>(int64_t{y} * PageHeight() / controlHeight));
}

void TPageEditorBridge::SendPlayerMouseDown(int x, int y, int controlWidth, int controlHeight) {
  const auto point = ToPagePoint(x, y, controlWidth, controlHeight);
  if (!point) {
    WriteLog("[MainForm.SWFPageMouseDown]: the page editor has no size");
    return;
  }
  TFlashParamMerger merger("d_onPlayerMouseDown");
  merger.AddNumber(Number(point->first));
  merger.AddNumber(Number(point->second));
  Call(merger.GetXML());
}

void TPageEditorBridge::SendSelectElem(int index) {
  TFlashParamMerger merger("d_selectElem");
  merger.AddNumber(Number(index));
  Call(merger.GetXML());
}

void TPageEditorBridge::SendRemoveElem(int index) {
  TFlashParamMerger merger("d_removeElem");
  merger.AddNumber(Number(index));
  Call(merger.GetXML());
}

void TPageEditorBridge::SendMoveElem(int oldIndex, int newIndex) {
  TFlashParamMerger merger("d_moveElem");
  merger.AddNumber(Number(oldIndex));
  merger.AddNumber(Number(newIndex));
  Call(merger.GetXML());
}

void TPageEditorBridge::SendPropChanged(const TMPage& page) {
  TFlashParamMerger merger("d_propChanged");
  merger.AddNumber(Number(page.bgcolor));
  merger.AddNumber(Number(StageWidthOf(&page)));
  merger.AddNumber(Number(PageHeight()));
  if (page.elem().Count() > 0) {
    const TBasicVisualPageElement& image = *page.elem().GetItem(0);
    for (int value : {image.left, image.top, image.width, image.height}) merger.AddNumber(Number(value));
    merger.AddNumber(platform::FloatToText(image.scaleX));
    merger.AddNumber(platform::FloatToText(image.scaleY));
  }
  Call(merger.GetXML());
}

std::string TPageEditorBridge::EditorPageXml(const TMPage& page) const {
  TMPage copy(nullptr);
  copy.Assign(page);
  const int pageIndex = controller_.HasModels() ? BookPageIndex(controller_.Book(), &page) : -1;
  for (int j = 0; j < copy.elem().Count(); ++j) NameFileInBook(*copy.elem().GetItem(j), pageIndex, j);
  TFlavourScope publish(true);
  return copy.GetXMLText();
}

std::string TPageEditorBridge::EditorElementXml(const TBasicVisualPageElement& element, int index) const {
  const std::unique_ptr<TReflectedObject> made = element.NewInstance(nullptr);
  auto& copy = static_cast<TBasicVisualPageElement&>(*made);
  copy.Assign(element);
  const TMPage* page = CurrentPage();
  if (page && index < 0) index = page->elem().IndexOf(&element);
  if (page && index >= 0) NameFileInBook(copy, BookPageIndex(controller_.Book(), page), index);
  TFlavourScope publish(true);
  return copy.ToXMLString(CommandElementName(element));
}

void TPageEditorBridge::SendAddElem(const TBasicVisualPageElement& element) {
  TFlashParamMerger merger(AddCommandName(element));
  merger.AddString(EditorElementXml(element, -1));
  Call(merger.GetXML());
}

void TPageEditorBridge::SendElemChanged(int index, const TBasicVisualPageElement& element) {
  TFlashParamMerger merger("d_elemChanged");
  merger.AddNumber(Number(index));
  merger.AddString(EditorElementXml(element, index));
  Call(merger.GetXML());
}

void TPageEditorBridge::Call(const std::string& request) { movie_.CallFunction(request); }

void TPageEditorBridge::HandleFlashCall(const std::string& request) {
  const TFlashParamParser parser(request);
  const std::string name = parser.GetFunctionName();
  if (name.empty()) return;
  const std::vector<std::string>& params = parser.Params;
  // A request the movie got wrong is logged and changes nothing.
  try {
    if (name == "f_onElemChanged") {
      ElemChanged(params);
    } else if (!requests_) {
      return;
    } else if (name == "f_onElemDClick") {
      requests_->EditElement(IntArg(params, 0));
    } else if (name == "f_onFlashMouseUp") {
      const int x = IntArg(params, 0), y = IntArg(params, 1), w = IntArg(params, 2), h = IntArg(params, 3);
      requests_->AddElementAt(x, y, w, h);
    } else if (name == "f_onElemSelected") {
      requests_->SelectElementFromEditor(IntArg(params, 0));
    } else if (name == "f_youtubeEnd") {
      requests_->FinishYouTubeCheck(IntArg(params, 0));
    }
  } catch (const std::exception& e) {
    WriteLog("[MainForm.SWFPageFlashCall]: Error: " + name + ": " + e.what());
  }
}

void TPageEditorBridge::ElemChanged(const std::vector<std::string>& params) {
  const int index = IntArg(params, 0);
  const int left = IntArg(params, 1), top = IntArg(params, 2);
  const int width = IntArg(params, 3), height = IntArg(params, 4);
  const double scaleX = FloatArg(params, 5), scaleY = FloatArg(params, 6);
  const int rotation = IntArg(params, 7);
  TMPage* page = CurrentPage();
  if (!page || index < 0 || index >= page->elem().Count()) {
    WriteLog("[MainForm.SWFPageFlashCall]: Error: f_onElemChanged: no element " + std::to_string(index) +
             " on the current page");
    return;
  }
  TBasicVisualPageElement& element = *page->elem().GetItem(index);
  element.left = left;
  element.top = top;
  element.width = width;
  element.height = height;
  element.rotation = rotation;
  element.scaleX = RoundFloat(4, scaleX);
  element.scaleY = RoundFloat(4, scaleY);
  controller_.SetModified(true);
  controller_.SetPreviewStale(true);
}

void TPageEditorBridge::HandleFSCommand(const std::string& command, const std::string& argument) {
  if (command == "log") {
    WriteLog(argument);
  } else if (command == "error") {
    if (AppLog) AppLog->LogError(argument);
    platform::Ui().ShowMessage(argument, GetLangConstant("LANG_ERROR"), platform::MessageButtons::Ok,
                               platform::MessageIcon::Error);
  }
}
