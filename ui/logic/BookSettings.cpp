/*
 * Copies a project's look settings into a book, sets up new books and projects, and spreads one
 * page's value over the other pages. ApplyProjectToBook copies the plain fields first, then sets
 * the page flags, then the background box. The page work is skipped when the book has no chapter,
 * while the rest still applies. Pages finds the page list for that work and for TCurrentPage,
 * whose checked page is the source for the "apply to all" functions.
 */
#include "ui/logic/BookSettings.h"

#include <string>
#include <vector>

#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"

namespace {

// Null when the book has no chapter, so callers test it first. The pages come back writable even
// though the book is passed as const.
TMPages* Pages(const TMBook& Book) {
  if (Book.Chapters().Count() == 0) return nullptr;
  return &Book.Chapters().GetItem(0)->Pages();
}

void CopySettings(TMBook& b, const TQBProject& p) {
  const TQBButtons& keys = p.navbtn();
  b.ltr = !p.right2left;
  // Switching the password off clears the one the book held from an earlier call.
  b.password = p.usepassword ? p.password : std::string();
  b.pwstart = p.pwstart;
  b.gaaccount = p.gaaccount;
  b.marginleft = p.marginleft;
  b.marginright = p.marginright;
  b.margintop = p.margintop;
  b.marginbottom = p.marginbottom;
  b.pagewidth = p.pagewidth;
  b.pageheight = p.pageheight;
  b.centercovers = p.centercovor;
  b.slidedelay = p.slidedelay;
  b.sliderepeat = p.sliderepeat;
  b.slidestart = p.slidestart;
  b.dragarea = p.dragarea;
  b.dragrange = p.dragrange;
  b.handcursor = p.handcursor;
  b.pagethickness = p.pagethickness;
  b.spinecurvature = p.spinecurvature;
  b.spinecolor = p.spinecolor;
  b.fullscreenopened = p.fullscreenopened;
  b.dragspeed = p.dragspeed;
  b.maxloaded = p.maxloaded;
  b.cornerhint = p.cornerhint;
  b.reflection = p.reflection;
  b.reflectionalpha = p.reflectionalpha;
  b.reflectionfade = p.reflectionfade;
  b.reflectionoffset = p.reflectionoffset;
  b.minimode = p.minimode;
  b.miniwidth = p.miniwidth;
  b.miniheight = p.miniheight;
  b.useminfixzoom = p.useminfixzoom;
  b.zoomsnap = p.zoomsnap;
  b.zoomminscale = p.zoomminscale;
  b.zoomdoubleclick = p.zoomdoubleclick;
  b.zoombar = keys.zoombar;
  // The largest zoom is the last zoom step; blanks around it are allowed.
  const std::vector<std::string> steps = SplitString(p.zoomsnap, ",");
  // With the steps "1,2,4" the largest zoom becomes 4. An empty list, a last step that is no
  // number, and a last step of 0 or less all keep the old value.
  const std::optional<double> last = steps.empty() ? std::nullopt : platform::TryTextToFloat(steps.back());
  if (last && *last > 0) {
    b.zoommaxscale = *last;
  } else {
    WriteLog("[ApplyProjectToBook]: the zoom steps \"" + p.zoomsnap + "\" end in no number; largest zoom kept");
  }
  // With usekey off all seven keys are stored as 0, which also overwrites keys set by an earlier
  // call.
  b.keyfullscreen = keys.usekey ? keys.keyfullscreen : 0;
  b.keyprevpage = keys.usekey ? keys.keyprevpage : 0;
  b.keynextpage = keys.usekey ? keys.keynextpage : 0;
  b.keyfirstpage = keys.usekey ? keys.keyfirstpage : 0;
  b.keylastpage = keys.usekey ? keys.keylastpage : 0;
  b.keyzoomin = keys.usekey ? keys.keyzoomin : 0;
  b.keyzoomout = keys.usekey ? keys.keyzoomout : 0;
}

// Looks at the direct elements of each page; the cast picks out the videos and leaves other
// elements alone.
void ColourVideos(TMPages& pages, int64_t colour) {
  for (int j = 0; j < pages.Count(); ++j) {
    TBasicVisualPageElements& elements = pages.GetItem(j)->elem();
    for (int k = 0; k < elements.Count(); ++k) {
      if (auto* video = dynamic_cast<TMVid*>(elements.GetItem(k))) video->guicolor = colour;
    }
  }
}

// Closed books open at the cover (page 1). Open books start on the first spread; the page behind the
// cover and the last page that faces nothing do not turn.
void ApplyTurning(TMBook& book, TMPages& pages, const TQBProject& p) {
  const int count = pages.Count();
  if (p.canclose) {
    book.startpage = 1;
    for (int j = 0; j < count; ++j) pages.GetItem(j)->turningenabled = true;
    return;
  }
  // With one or two pages the start page and the turning flags stay as they were.
  if (count <= 2) return;
  book.startpage = 2;
  // Which end page is fixed depends on parity. With 6 pages, indexes 1 and 4 stop turning and
  // index 5 keeps its flag; with 7 pages, indexes 1 and 6 stop turning and index 5 keeps its flag.
  const bool odd = count % 2 == 1;
  for (int j = 0; j < count; ++j) {
    TMPage& page = *pages.GetItem(j);
    // Tested first because with 3 pages index 1 is also count - 2.
    if (j == 1)
      page.turningenabled = false;
    else if (j == count - 2) {
      if (!odd) page.turningenabled = false;
    } else if (j == count - 1) {
      if (odd) page.turningenabled = false;
    } else
      page.turningenabled = true;
  }
}

// Gives the cover pages the hardcover value and the inner pages the hardpage value. With 8 pages,
// indexes 1, 6 and 7 follow hardcover and 2 to 5 follow hardpage; with 7 pages, index 5 is an
// inner page and only 1 and 6 follow hardcover.
void ApplyStiffness(TMPages& pages, const TQBProject& p) {
  const int count = pages.Count();
  if (!p.hardcover && !p.hardpage) {
    for (int j = 0; j < count; ++j) pages.GetItem(j)->stiff = false;
    return;
  }
  const bool odd = count % 2 == 1;
  for (int j = 0; j < count; ++j) {
    TMPage& page = *pages.GetItem(j);
    if (j == 1) {
      page.stiff = p.hardcover;
    } else if (j == count - 2) {
      if (odd) {
        page.stiff = p.hardpage;
      } else {
        page.stiff = p.hardcover;
        // The last page is set together with its neighbour, because the branch for the last index
        // does nothing when the count is even. Here j + 1 is count - 1, so it stays in range.
        pages.GetItem(j + 1)->stiff = p.hardcover;
      }
    } else if (j == count - 1) {
      if (odd) page.stiff = p.hardcover;
    } else {
      page.stiff = p.hardpage;
    }
  }
}

// A picture wins over a gradient, and a gradient over the plain colour. Colours are written as
// decimal numbers, so 0x0000FF becomes "color(255)".
void ApplyBackgroundBox(TMBox& box, const TQBBackground& bg) {
  const auto number = [](uint32_t v) { return std::to_string(v); };
  if (bg.usefile) {
    // Only the extension of the chosen file is used; the name is always "background" in the
    // working folder. This writes the path and copies no file.
    box.background =
        "image(" + ToWebPath(GetWorkBackgroundPath(false)) + "background" + platform::ExtractFileExt(bg.filename) + ")";
    box.anchors = bg.anchors;
  } else if (bg.usegradient) {
    // color2 goes before color in the text.
    box.background = "gradient(" + bg.gradienttype + "," + number(bg.color2) + "," + number(bg.color) + ")";
    // A gradient fills the stage like a colour; anchors left from an earlier picture would cut it.
    box.anchors = "0,0,pw,ph";
  } else {
    box.background = "color(" + number(bg.color) + ")";
    box.anchors = "0,0,pw,ph";
  }
  // These apply to all three kinds of background.
  box.backgroundrepeat = bg.backgroundrepeat;
  box.width = bg.width;
  box.height = bg.height;
  box.scale9grid = bg.scale9grid;
  box.alpha = bg.alpha;
}

}  // namespace

// Turning and stiffness are worked out from the page count at this moment, so they have to be
// applied again after pages are added or removed.
void ApplyProjectToBook(TMBook& Book, const TQBProject& Project) {
  CopySettings(Book, Project);
  if (TMPages* pages = Pages(Book)) {
    ColourVideos(*pages, Project.videoskincolor);
    ApplyTurning(Book, *pages, Project);
    ApplyStiffness(*pages, Project);
  }
  ApplyBackgroundBox(Book.background().box(), Project.background());
}

// Meant for a book without chapters: each call adds another one, while the rest of this code works
// on chapter 0. The book keeps the chapter; the caller gets a reference.
TMChapter& InitNewBook(TMBook& Book) {
  Book.version = GetFileVersionText(platform::FromNativePath(platform::ExecutablePath()), true);
  TMChapter& chapter = *Book.Chapters().Add();
  Book.plugins =
      "download, share, keyboardnavigation, bookmarkbox, googleanalytics, swfaddress, password, searchbox, toc, "
      "pdflinks, toolbar, print, slideshow, links, backgroundsounds, javascript, keyboardnavigation, thumbnails";
  Book.lang = "en";
  Book.searchindex = ToWebPath(GetWorkSearchTxt(false));
  Book.langpath = "res/languages/";
  return chapter;
}

// The old project is destroyed before the new one is built, so references into it end here, and
// the pointer stays empty if building fails.
void CreateNewProject(std::unique_ptr<TQBProject>& Project) {
  Project.reset();
  Project = std::make_unique<TQBProject>();
  Project->preloader().filename = "tunnel.swf";
  Project->toc().filename = GetWorkTocXML(false);
}

// The index is checked here and not in SetIndex, so one left over from a longer book gives null.
TMPage* TCurrentPage::GetCurrentPage(const TMBook& Book) const {
  TMPages* pages = Pages(Book);
  if (!pages || index_ < 0 || index_ >= pages->Count()) return nullptr;
  return pages->GetItem(index_);
}

namespace {

// A current page proves that chapter 0 exists, so Pages can be dereferenced below. The loop also
// visits the current page itself, which just receives its own value.
template <class Apply>
bool ApplyToAll(TMBook& Book, const TCurrentPage& Current, Apply apply) {
  const TMPage* current = Current.GetCurrentPage(Book);
  if (!current) return false;
  TMPages& pages = *Pages(Book);
  for (int j = 0; j < pages.Count(); ++j) apply(*pages.GetItem(j), *current);
  return true;
}

}  // namespace

bool ApplyToAllPageBg(TMBook& Book, const TCurrentPage& Current) {
  return ApplyToAll(Book, Current, [](TMPage& page, const TMPage& from) { page.bgcolor = from.bgcolor; });
}

bool ApplyToAllPageDividingLine(TMBook& Book, const TCurrentPage& Current) {
  return ApplyToAll(Book, Current, [](TMPage& page, const TMPage& from) { page.foldfx = from.foldfx; });
}

bool ApplyToAllPageShadow(TMBook& Book, const TCurrentPage& Current) {
  return ApplyToAll(Book, Current, [](TMPage& page, const TMPage& from) { page.shadows = from.shadows; });
}

bool ApplyToAllPageSimple(TMBook& Book, const TQBProject& Project, const TCurrentPage& Current,
                          const std::function<void(TMPage&, bool)>& SetSimplePage) {
  const TMPage* current = Current.GetCurrentPage(Book);
  if (!current) return false;
  // Read before the loop, since the loop may change the current page too. Page 0 can supply the
  // value although it is not changed itself.
  const bool value = current->GetisSimplePage();
  const double scale = Book.thumbscale;
  // Turns page units into thumbnail pixels: at a scale of 0.25 a page width of 800 gives 200.
  const auto scaled = [scale](double v) { return static_cast<int>(platform::Round(v * scale)); };
  TMPages& pages = *Pages(Book);
  for (int j = 1; j < pages.Count(); ++j) {
    TMPage& page = *pages.GetItem(j);
    if (SetSimplePage)
      SetSimplePage(page, value);
    else
      page.SetisSimplePage(value);
    // Such a page has already got its new value; only the drawing is skipped.
    if (page.elem().Count() == 0 || page.pagethumb.empty()) continue;
    // Read after SetSimplePage, which may have moved or resized the picture.
    const TBasicVisualPageElement& picture = *page.elem().GetItem(0);
    // One damaged picture costs that thumbnail only.
    try {
      // Only drawing is guarded. An exception from SetSimplePage leaves the function, with the
      // earlier pages already changed.
      PlaceImageOnCanvas(page.mobilefile1, page.pagethumb, scaled(picture.left), scaled(picture.top),
                         scaled(picture.width), scaled(picture.height), scaled(Project.pagewidth),
                         scaled(Project.pageheight), 0);
    } catch (const std::exception& error) {
      WriteLog("[ApplyToAllPageSimple]: Error: " + std::string(error.what()));
    }
  }
  return true;
}
