#include "page_editor_support.h"

#include "program_folder.h"

namespace pageedit {

TSheet::TSheet(int pages) {
  logictest::MakeProgramFolder();
  controller.FormCreate();
  ::InitNewBook(controller.Book());
  controller.Project().pagewidth = 400;
  controller.Project().pageheight = 500;
  for (int i = 0; i < pages; ++i) {
    TMPage& page = *controller.CurrentChapter().Pages().Add();
    auto image = std::make_unique<TMImg>(&page.elem());
    image->Setsrc("res/pages/page" + std::to_string(i + 1) + ".jpg");
    page.elem().AddItem(std::move(image));
  }
  // The page image of an import: a picture fitted to the page.
  for (int i = 0; i < pages; ++i) {
    TBasicVisualPageElement& image = *Page(i).elem().GetItem(0);
    image.width = 400;
    image.height = 500;
    image.orgwd = 800;
    image.orght = 1000;
    image.scaleX = 0.5;
    image.scaleY = 0.5;
  }
}

std::vector<std::string> TSheet::TakeCalls() {
  std::vector<std::string> out;
  for (const std::string& call : movie.calls)
    if (call.rfind("CallFunction ", 0) == 0) out.push_back(call.substr(13));
  movie.calls.clear();
  return out;
}

void TSheet::Callback(const std::string& name, const std::vector<std::string>& numbers) {
  TFlashParamMerger request(name);
  for (const std::string& n : numbers) request.AddNumber(n);
  movie.OnFlashCall(request.GetXML());
}

}  // namespace pageedit
