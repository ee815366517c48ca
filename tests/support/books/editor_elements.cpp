#include "editor_elements.h"

#include <memory>

#include "model/MPageElements.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_file.h"
#include "platform/paths.h"

namespace testbooks {

namespace {

std::string Box(int x, int y, int w, int h) {
  return std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(w) + "," + std::to_string(h);
}

void AddText(TMPage& page, const std::string& content, int x, int y, int w, int h, std::string& judge) {
  auto text = std::make_unique<TMTxt>(&page.elem());
  text->content = content;
  text->font = "DejaVu Sans";
  text->size = h / 2;
  text->color = 0x203040;
  text->left = x, text->top = y, text->width = w, text->height = h;
  if (content.find("Visit") == 0) {
    text->linktype = "url";
    text->url = "https://example.com/harbour";
    text->hyperlink = true;
  }
  page.elem().AddItem(std::move(text));
  judge += " --text '" + Box(x, y, w, h) + "," + content + "'";
}

}  // namespace

std::string AddEditorElements(const TMBook& book, TMPage& page, const std::filesystem::path& pictureFile) {
  const int w = book.pagewidth, h = book.pageheight;
  std::string judge = " --page-size " + std::to_string(w) + "," + std::to_string(h);
  AddText(page, "Harbour notice", w / 10, h * 50 / 100, w * 8 / 10, h / 16, judge);
  AddText(page, "Visit the harbour office", w / 10, h * 60 / 100, w * 8 / 10, h / 20, judge);

  platform::Bitmap colour(120, 80, platform::PixelFormat::Bgr24);
  const uint32_t argb = 0xFF000000u | (kEditorPictureRed << 16) | (kEditorPictureGreen << 8) | kEditorPictureBlue;
  for (int y = 0; y < 80; ++y)
    for (int x = 0; x < 120; ++x) colour.SetPixel(x, y, argb);
  platform::SaveImageFile(colour, pictureFile, platform::ImageFormat::Png);
  auto picture = std::make_unique<TMImg>(&page.elem());
  picture->Setsrc(platform::FromNativePath(pictureFile, '\\'));
  picture->left = w * 55 / 100, picture->top = h * 72 / 100, picture->width = w * 3 / 10, picture->height = h / 7;
  picture->orgwd = 120, picture->orght = 80;
  judge += " --picture " + Box(picture->left, picture->top, picture->width, picture->height) + " --colour " +
           std::to_string(kEditorPictureRed) + "," + std::to_string(kEditorPictureGreen) + "," +
           std::to_string(kEditorPictureBlue);
  page.elem().AddItem(std::move(picture));
  return judge;
}

}  // namespace testbooks
