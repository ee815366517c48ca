#include "model/ContainerPathGuard.h"

#include <vector>

#include "model/MPageElements.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

void LogRefused(const std::string& what, const std::string& name) {
  WriteLog("Refused the " + what + " name \"" + platform::ToSlashes(name) +
           "\" of the project file: a stored file must stay inside the working folder; it was left out");
}

// Blanks a name that would leave its folder and drops the block stored under it.
template <class... Refs>
void Guard(std::string& name, const std::string& what, bool webAddressAllowed, Refs&... refs) {
  if (platform::Trim(name).empty()) return;
  if (webAddressAllowed && IsURL(name)) return;
  if (platform::IsConfinedRelativePath(name)) return;
  LogRefused(what, name);
  name.clear();
  ((refs = 0), ...);
}

}  // namespace

std::optional<std::string> ConfinedTarget(const std::string& folder, const std::string& name, const std::string& what) {
  bool confined = platform::IsConfinedRelativePath(name);
  if (confined) {
    std::vector<std::string> parts = platform::Split(platform::ToSlashes(name), '/');
    if (parts.empty() || parts.back().empty() || parts.back() == ".") confined = false;
  }
  if (!confined) {
    LogRefused(what, name);
    return std::nullopt;
  }
  return folder + name;
}

void ConfineContainerPaths(TQBProject& project, TMBook& book) {
  // Files whose stored copy the reader puts at a fixed working name, and then points the model at,
  // may carry any name; without a stored copy the name must be a relative one.
  TQBBackground& background = project.background();
  if (!(background.pos_ > 0 && background.size_ != 0))
    Guard(background.filename, "background", false, background.pos_, background.size_);
  TQBLogo& logo = project.logo();
  if (!(logo.pos_ != 0 && logo.size_ != 0)) Guard(logo.filename, "logo", false, logo.pos_, logo.size_);
  TQBPreloader& preloader = project.preloader();
  Guard(preloader.filename, "preloader", false, preloader.pos_, preloader.size_);
  TQBButtons& buttons = project.navbtn();
  Guard(buttons.name, "toolbar button skin", false, buttons.pos_, buttons.size_);
  TQBNavBar& bar = project.navbar();
  Guard(bar.name, "navigation bar skin", false, bar.pos_, bar.size_);
  Guard(bar.topfile, "navigation bar file", false);
  Guard(bar.bottomfile, "navigation bar file", false);
  TQBToc& toc = project.toc();
  Guard(toc.filename, "table of contents", false, toc.pos_, toc.size_);

  Guard(book.searchindex, "search file", false, book.pos_search_, book.size_search_);
  // The downloads (the book's and each page's) are taken by their file-name part only, in every reader
  // and writer, so their stored folders never matter.
  for (int c = 0; c < book.Chapters().Count(); ++c) {
    TMChapter& chapter = *book.Chapters().GetItem(c);
    if (!(c == 0 && chapter.pos_ != 0 && chapter.size_ != 0))
      Guard(chapter.bgsound, "background sound", false, chapter.pos_, chapter.size_);
    TMPages& pages = chapter.Pages();
    for (int p = 0; p < pages.Count(); ++p) {
      TMPage& page = *pages.GetItem(p);
      Guard(page.print, "page picture", false);
      Guard(page.searchtxt, "page text", false, page.pos_search_, page.size_search_);
      Guard(page.mobilefile2, "page mobile image", false, page.pos_mobilefile2, page.size_mobilefile2);
      // Made afresh from a stored mobile image (they name pictures of the machine that saved); without
      // one they must be names like any other.
      if (page.pos_mobilefile2 == 0) {
        Guard(page.mobilefile1, "page mobile image", false);
        Guard(page.pagethumb, "page thumbnail", false);
        Guard(page.photoviewthumb, "page photo thumbnail", false);
      }
      TBasicVisualPageElements& elements = page.elem();
      for (int i = 0; i < elements.Count(); ++i) {
        auto* element = dynamic_cast<TBasicVisualPageFileElement*>(elements.GetItem(i));
        if (!element) continue;
        std::string src = element->Getsrc();
        Guard(src, "page element file", true, element->pos_, element->size_);
        if (src != element->Getsrc()) element->Setsrc(src);
        Guard(element->thumb, "page element thumbnail", true);
        if (auto* video = dynamic_cast<TMVid*>(element))
          Guard(video->preview, "video preview", true, video->pos_pre_, video->size_pre_);
      }
    }
  }
}
