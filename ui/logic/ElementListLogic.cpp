#include "ui/logic/ElementListLogic.h"

#include "model/LibraryFiles.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/logic/ElementDialogRules.h"
#include "ui/logic/MainFormController.h"

std::string YouTubeListId(const std::string& src) {
  std::string id = src;
  const std::string prefix = YouTubePrefix();
  if (id.find(prefix) != std::string::npos) id.erase(0, prefix.size());
  id.erase(id.size() - std::min<size_t>(id.size(), 10));
  return id;
}

std::string ElementListText(const TBasicVisualPageElement& element) {
  if (const auto* text = dynamic_cast<const TMTxt*>(&element)) return "Text:" + text->content;
  if (const auto* video = dynamic_cast<const TMVid*>(&element)) return "Video:" + video->DisplayName();
  if (const auto* image = dynamic_cast<const TMImg*>(&element)) {
    if (platform::EndsWithText(image->Getsrc(), ".swf")) return "SWF:" + image->DisplayName();
    if (image->yt) return "Youtube:" + YouTubeListId(image->Getsrc());
    return "Image:" + image->DisplayName();
  }
  if (const auto* sound = dynamic_cast<const TMSnd*>(&element)) return "Sound:" + sound->DisplayName();
  if (dynamic_cast<const TMArea*>(&element)) return "Hotspot";
  // An animated GIF read from a project is a picture too; every element needs its line, so that list
  // positions stay element positions.
  if (const auto* gif = dynamic_cast<const TMGif*>(&element)) return "Image:" + gif->DisplayName();
  return "Element";
}

TElementList::TElementList(TMainFormController& controller, TPageEditorBridge& bridge, IElementListView& view,
                           IElementDialogs& dialogs)
    : controller_(controller), bridge_(bridge), view_(view), dialogs_(dialogs) {}

TMPage* TElementList::Page() const { return bridge_.CurrentPage(); }

void TElementList::Changed() {
  controller_.SetModified(true);
  controller_.SetPreviewStale(true);
}

void TElementList::FillElementList(int pageIndex) {
  items_.clear();
  selected_ = -1;
  if (controller_.HasModels()) {
    TMPages& pages = controller_.CurrentChapter().Pages();
    if (pageIndex >= 0 && pageIndex < pages.Count()) {
      const TBasicVisualPageElements& elements = pages.GetItem(pageIndex)->elem();
      for (int i = 1; i < elements.Count(); ++i) items_.push_back(ElementListText(*elements.GetItem(i)));
    }
  }
  view_.ElementListChanged();
}

void TElementList::AddElementToList(const TBasicVisualPageElement& element) {
  items_.push_back(ElementListText(element));
  selected_ = static_cast<int>(items_.size()) - 1;
  view_.ElementListChanged();
}

void TElementList::ListClick(int position) {
  if (position < 0 || position >= static_cast<int>(items_.size())) return;
  selected_ = position;
  view_.ElementListChanged();
  bridge_.SendSelectElem(ElementIndexOfListItem(position));
}

void TElementList::EditSelected() {
  if (selected_ >= 0) EditElement(ElementIndexOfListItem(selected_));
}

void TElementList::MoveUp() {
  if (UpEnabled()) MoveElement(selected_, selected_ - 1);
}

void TElementList::MoveDown() {
  if (DownEnabled()) MoveElement(selected_, selected_ + 1);
}

void TElementList::MoveElement(int from, int to) {
  TMPage* page = Page();
  const int count = static_cast<int>(items_.size());
  if (!page || from < 0 || to < 0 || from >= count || to >= count || from == to) return;
  if (to + 1 >= page->elem().Count() || from + 1 >= page->elem().Count()) return;
  page->elem().Move(ElementIndexOfListItem(from), ElementIndexOfListItem(to));
  std::swap(items_[from], items_[to]);
  selected_ = to;
  view_.ElementListChanged();
  bridge_.SendMoveElem(ElementIndexOfListItem(from), ElementIndexOfListItem(to));
  Changed();
}

void TElementList::DeleteSelected() {
  TMPage* page = Page();
  if (!page || selected_ < 0) return;
  const int index = ElementIndexOfListItem(selected_);
  if (index >= page->elem().Count()) return;
  page->elem().Delete(index);
  items_.erase(items_.begin() + selected_);
  selected_ = -1;
  view_.ElementListChanged();
  bridge_.SendRemoveElem(index);
  Changed();
}

void TElementList::SetAddTool(TAddTool tool) {
  if (tool_ == tool) return;
  tool_ = tool;
  view_.AddToolChanged();
}

void TElementList::EditElement(int index) {
  TMPage* page = Page();
  if (!page || index < 0 || index >= page->elem().Count()) {
    WriteLog("[MainForm.EditElement]: no element " + std::to_string(index) + " on the current page");
    return;
  }
  TBasicVisualPageElement& element = *page->elem().GetItem(index);
  int result = 0;
  if (auto* text = dynamic_cast<TMTxt*>(&element)) {
    result = text->hyperlink ? dialogs_.EditLinkElement(*text) : dialogs_.EditTextElement(*text);
  } else if (auto* video = dynamic_cast<TMVid*>(&element)) {
    result = dialogs_.EditVideoElement(*video);
  } else if (auto* image = dynamic_cast<TMImg*>(&element)) {
    if (platform::EndsWithText(image->Getsrc(), ".swf"))
      result = dialogs_.EditSwfElement(*image);
    else if (image->yt)
      result = dialogs_.EditYouTubeElement(*image);
    else
      result = dialogs_.EditImageElement(*image);
  } else if (auto* area = dynamic_cast<TMArea*>(&element)) {
    result = dialogs_.EditAreaElement(*area);
  } else if (auto* sound = dynamic_cast<TMSnd*>(&element)) {
    result = dialogs_.EditSoundElement(*sound);
  }
  if (result != 1) return;
  bridge_.SendElemChanged(index, element);
  Changed();
}

void TElementList::SelectElementFromEditor(int index) {
  TMPage* page = Page();
  if (!page || index < 0 || index >= page->elem().Count()) {
    WriteLog("[MainForm.SelectElementFromEditor]: no element " + std::to_string(index) + " on the current page");
    return;
  }
  view_.ShowElementsTab();
  if (selected_ != ListIndexOfElement(index)) {
    selected_ = ListIndexOfElement(index);
    view_.ElementListChanged();
  }
}

void TElementList::AddElementAt(int x, int y, int width, int height) {
  if (width == 0) width = std::min(bridge_.PageWidth(), 400);
  if (height == 0) height = std::min(bridge_.PageHeight(), 300);
  const TAddTool tool = tool_;
  if (tool != TAddTool::Sound) SetAddTool(TAddTool::None);
  switch (tool) {
    case TAddTool::HyperLink:
      AddTextElement(x, y, width, height, true);
      break;
    case TAddTool::Text:
      AddTextElement(x, y, width, height, false);
      break;
    case TAddTool::Video:
      AddVideoElement(x, y, width, height);
      break;
    case TAddTool::SWF:
      AddImageElement(x, y, width, height, true);
      break;
    case TAddTool::Image:
      AddImageElement(x, y, width, height, false);
      break;
    case TAddTool::YouTube:
      AddYouTubeElement(x, y, width, height);
      break;
    case TAddTool::Hotspot:
      AddHotspotElement(x, y, width, height);
      break;
    default:
      break;
  }
  view_.ShowElementsTab();
  view_.ElementListChanged();
}

namespace {

template <class Element>
std::unique_ptr<Element> NewElement(TMPage& page, int x, int y, int w, int h) {
  auto element = std::make_unique<Element>(&page.elem());
  element->left = x;
  element->top = y;
  element->width = w;
  element->height = h;
  return element;
}

}  // namespace

void TElementList::Append(std::unique_ptr<TBasicVisualPageElement> element) {
  TMPage* page = Page();
  const TBasicVisualPageElement& added = *element;
  page->elem().AddItem(std::move(element));
  bridge_.SendAddElem(added);
  AddElementToList(added);
  Changed();
}

void TElementList::AddTextElement(int x, int y, int w, int h, bool hyperlink) {
  TMPage* page = Page();
  if (!page) return;
  auto text = NewElement<TMTxt>(*page, x, y, w, h);
  text->linktype = hyperlink ? "url" : "none";
  text->hyperlink = hyperlink;
  if ((hyperlink ? dialogs_.EditLinkElement(*text) : dialogs_.EditTextElement(*text)) == 1) Append(std::move(text));
}

void TElementList::AddVideoElement(int x, int y, int w, int h) {
  TMPage* page = Page();
  if (!page) return;
  auto video = NewElement<TMVid>(*page, x, y, w, h);
  if (dialogs_.EditVideoElement(*video) == 1) Append(std::move(video));
}

void TElementList::AddHotspotElement(int x, int y, int w, int h) {
  TMPage* page = Page();
  if (!page) return;
  auto area = NewElement<TMArea>(*page, x, y, w, h);
  area->orgWidth = w;
  area->orgHeight = h;
  if (dialogs_.EditAreaElement(*area) == 1) Append(std::move(area));
}

void TElementList::AddImageElement(int x, int y, int w, int h, bool swf) {
  TMPage* page = Page();
  if (!page) return;
  auto image = NewElement<TMImg>(*page, x, y, w, h);
  if ((swf ? dialogs_.EditSwfElement(*image) : dialogs_.EditImageElement(*image)) == 1) Append(std::move(image));
}

void TElementList::AddSoundClicked() {
  SetAddTool(TAddTool::Sound);
  if (TMPage* page = Page()) {
    auto sound = std::make_unique<TMSnd>(&page->elem());
    if (dialogs_.EditSoundElement(*sound) == 1) Append(std::move(sound));
  }
  SetAddTool(TAddTool::None);
}

void TElementList::AddYouTubeElement(int x, int y, int w, int h) {
  TMPage* page = Page();
  if (!page) return;
  auto owned = NewElement<TMImg>(*page, x, y, w, h);
  if (dialogs_.EditYouTubeElement(*owned) != 1) return;
  const TMImg* video = owned.get();
  page->elem().AddItem(std::move(owned));
  bridge_.SendAddElem(*video);
  waitingForYouTube_ = true;
  const bool loaded = view_.WaitForYouTubeCheck(kYouTubeTimeoutMs);
  waitingForYouTube_ = false;
  if (loaded) {
    AddElementToList(*video);
  } else {
    // The movie holds the element already: take it out there too, so both lists stay in step.
    const int index = page->elem().IndexOf(video);
    if (index > 0) {
      page->elem().Delete(index);
      bridge_.SendRemoveElem(index);
    }
  }
  Changed();
}

void TElementList::FinishYouTubeCheck(int code) {
  if (!waitingForYouTube_) return;
  view_.CloseYouTubeWait(code == 0);
}

void TElementList::AddClipartElement(const std::string& file, int x, int y, bool effect) {
  TMPage* page = Page();
  if (!page) return;
  int w = 0, h = 0;
  try {
    if (!GetElementFileSize(file, w, h)) return;
  } catch (const std::exception& e) {
    WriteLog("[MainForm.AddClipartElement]: Error: " + std::string(e.what()));
    return;
  }
  auto image = std::make_unique<TMImg>(&page->elem());
  image->left = x;
  image->top = y;
  image->width = w;
  image->height = h;
  image->orgwd = w;
  image->orght = h;
  if (effect) {
    const TLTWHRect fitted = FitRect(w, h, bridge_.PageWidth(), bridge_.PageHeight());
    image->left = fitted.Left;
    image->top = fitted.Top;
    image->width = fitted.Width;
    image->height = fitted.Height;
  }
  // The scales always match the size shown, for an effect stretched over the page too.
  image->scaleX = RoundFloat(4, ScaleOf(image->width, image->orgwd));
  image->scaleY = RoundFloat(4, ScaleOf(image->height, image->orght));
  image->ChooseSrc(ToWebPath(file));
  image->mouseenabled = !effect;
  TMImg& added = *image;
  page->elem().AddItem(std::move(image));
  AddElementToList(added);
  bridge_.SendAddElem(added);
  Changed();
}
