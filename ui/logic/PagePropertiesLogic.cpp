#include "ui/logic/PagePropertiesLogic.h"

#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/VideoUtils.h"
#include "platform/numbers.h"
#include "platform/text.h"
#include "ui/logic/ElementDialogRules.h"
#include "ui/logic/MainFormController.h"
#include "ui/logic/PageEditorBridge.h"

int TransparencyToAlpha(int position) { return (10 - std::clamp(position, 0, 10)) * 255 / 10; }

int AlphaToTransparency(int alpha) {
  alpha = std::clamp(alpha, 0, 255);
  return 10 - static_cast<int>(platform::Round(alpha * 10.0 / 255.0));
}

namespace {

// A position field's whole number; empty when the field is blank. A text that is no number is logged
// and leaves the stored value alone.
std::optional<int> FieldValue(const std::string& text, const char* field) {
  const std::string trimmed = platform::Trim(text);
  if (trimmed.empty()) return std::nullopt;
  try {
    return ParseWholeNumber(trimmed);
  } catch (const std::exception& e) {
    WriteLog(std::string("[MainForm.PagePropChange]: Error: ") + field + ": " + e.what());
    return std::nullopt;
  }
}

// The kept aspect: the other side for a side typed into a field, from the picture's natural size.
std::optional<int64_t> AspectSide(const std::string& text, int32_t numerator, int32_t denominator) {
  if (denominator <= 0) return std::nullopt;
  const auto typed = platform::TryTextToFloat(platform::Trim(text));
  if (!typed || *typed < -1e15 || *typed > 1e15) return std::nullopt;
  return platform::Round(*typed) * int64_t{numerator} / denominator;
}

}  // namespace

TPageProperties::TPageProperties(TMainFormController& controller, TPageEditorBridge& bridge)
    : controller_(controller), bridge_(bridge) {}

TPagePropertyFields TPageProperties::ShowPageProperties(const TMPage& page) {
  TPagePropertyFields fields;
  const uint64_t bgcolor = static_cast<uint64_t>(page.bgcolor);
  fields.color = FlashRGBToColor(static_cast<uint32_t>(bgcolor & 0xFFFFFF));
  fields.transparency = AlphaToTransparency(static_cast<int>(GetAlphaByte(bgcolor)));
  fields.landscape = page.GetisSimplePage();
  fields.dividingLine = static_cast<int>(platform::Round(page.foldfx * 10));
  fields.shadows = static_cast<int>(platform::Round(page.shadows * 10));
  if (page.elem().Count() > 0) {
    const TBasicVisualPageElement& image = *page.elem().GetItem(0);
    fields.left = std::to_string(image.left);
    fields.top = std::to_string(image.top);
    fields.width = std::to_string(image.width);
    fields.height = std::to_string(image.height);
  }
  return fields;
}

bool TPageProperties::Change(TPagePropertySender sender, TPagePropertyFields& fields) {
  TMPage* page = bridge_.CurrentPage();
  if (!page) return false;
  page->SetisSimplePage(fields.landscape);
  page->bgcolor = ColorToFlashARGB(fields.color, 10 - fields.transparency);
  page->foldfx = RoundFloat(1, fields.dividingLine / 10.0);
  page->shadows = RoundFloat(2, fields.shadows / 10.0);

  if (page->elem().Count() > 0) {
    TBasicVisualPageElement& image = *page->elem().GetItem(0);
    if (auto left = FieldValue(fields.left, "Left")) image.left = *left;
    if (auto top = FieldValue(fields.top, "Top")) image.top = *top;
    if (fields.keepAspect && sender == TPagePropertySender::Width) {
      if (auto height = AspectSide(fields.width, image.orght, image.orgwd)) fields.height = std::to_string(*height);
    } else if (fields.keepAspect && sender == TPagePropertySender::Height) {
      if (auto width = AspectSide(fields.height, image.orgwd, image.orght)) fields.width = std::to_string(*width);
    }
    if (auto width = FieldValue(fields.width, "Width")) image.width = *width;
    if (auto height = FieldValue(fields.height, "Height")) image.height = *height;
    image.scaleX = RoundFloat(4, ScaleOf(image.width, image.orgwd));
    image.scaleY = RoundFloat(4, ScaleOf(image.height, image.orght));
  }

  if (sender == TPagePropertySender::Landscape) bridge_.LoadPageIntoEditor(bridge_.CurrentIndex());
  switch (sender) {
    case TPagePropertySender::Left:
    case TPagePropertySender::Top:
    case TPagePropertySender::Width:
    case TPagePropertySender::Height:
    case TPagePropertySender::Landscape:
      RedrawPageThumb(*page);
      break;
    default:
      break;
  }
  bridge_.SendPropChanged(*page);
  controller_.SetModified(true);
  controller_.SetPreviewStale(true);
  return true;
}

void TPageProperties::SetPageLandscape(TMPage& page, bool landscape) {
  page.SetisSimplePage(landscape);
  if (page.elem().Count() == 0) return;
  auto* image = dynamic_cast<TBasicVisualPageFileElement*>(page.elem().GetItem(0));
  if (!image) return;
  const std::string& file = image->Getsrc();
  int w = 0, h = 0;
  try {
    if (IsSWFFile(file)) {
      if (!GetSWFSize(file, w, h)) return;
    } else if (IsVideoFile(file)) {
      const platform::ImageSize size = GetVideoSize(file);
      w = size.width, h = size.height;
    } else {
      const platform::ImageSize size = GetImageSize(file);
      w = size.width, h = size.height;
    }
  } catch (const std::exception& e) {
    // The page keeps its kind; its image stays where it was.
    WriteLog("[MainForm.SetPageLandscape]: Error: " + std::string(e.what()));
    return;
  }
  const int pageWidth = controller_.Project().pagewidth;
  const TLTWHRect place = FitRect(w, h, landscape ? 2 * pageWidth : pageWidth, controller_.Project().pageheight);
  image->left = place.Left;
  image->top = place.Top;
  image->width = place.Width;
  image->height = place.Height;
  image->orgwd = w;
  image->orght = h;
  image->scaleX = ScaleOf(image->width, w);
  image->scaleY = ScaleOf(image->height, h);
}

void TPageProperties::LandscapeClicked(TPagePropertyFields& fields) {
  TMPage* page = bridge_.CurrentPage();
  if (!page) return;
  SetPageLandscape(*page, fields.landscape);
  if (page->elem().Count() > 0) {
    const TBasicVisualPageElement& image = *page->elem().GetItem(0);
    fields.left = std::to_string(image.left);
    fields.top = std::to_string(image.top);
    fields.width = std::to_string(image.width);
    fields.height = std::to_string(image.height);
  }
  Change(TPagePropertySender::Landscape, fields);
}

void TPageProperties::RedrawPageThumb(const TMPage& page) {
  if (page.elem().Count() == 0 || page.pagethumb.empty() || page.mobilefile1.empty()) return;
  const TBasicVisualPageElement& image = *page.elem().GetItem(0);
  const double scale = controller_.Book().thumbscale;
  const auto scaled = [scale](double v) { return static_cast<int>(platform::Round(v * scale)); };
  try {
    PlaceImageOnCanvas(page.mobilefile1, page.pagethumb, scaled(image.left), scaled(image.top), scaled(image.width),
                       scaled(image.height), scaled(controller_.Project().pagewidth),
                       scaled(controller_.Project().pageheight), 0);
  } catch (const std::exception& e) {
    WriteLog("[MainForm.RedrawPageThumb]: Error: " + std::string(e.what()));
  }
}

bool TPageProperties::ApplyPositionToAll() {
  const TMPage* current = bridge_.CurrentPage();
  if (!current || current->elem().Count() == 0) return false;
  const TBasicVisualPageElement& source = *current->elem().GetItem(0);
  TMPages& pages = controller_.CurrentChapter().Pages();
  for (int i = 0; i < pages.Count(); ++i) {
    TMPage& page = *pages.GetItem(i);
    if (page.elem().Count() == 0) continue;
    TBasicVisualPageElement& image = *page.elem().GetItem(0);
    if (&image != &source) {
      image.left = source.left;
      image.top = source.top;
      image.width = source.width;
      image.height = source.height;
      image.scaleX = source.scaleX;
      image.scaleY = source.scaleY;
    }
    RedrawPageThumb(page);
  }
  controller_.SetModified(true);
  controller_.SetPreviewStale(true);
  return true;
}
