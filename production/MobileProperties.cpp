/*
 * Turns an open book and its project settings into the mobile description, first as an XML tree
 * saved to disk and then as JSON made from that saved file. BuildMobileProperties drives it:
 * FillMobileProperties builds the tree, pulling in the table of contents through ReadTocXml and
 * the links of each page through AddElementLinks, and the tree is then written out. The XML must
 * be saved before the JSON step, which loads it back instead of using the tree in memory. A table
 * of contents that cannot be read only leaves that part empty, while a failed save or conversion
 * makes the whole build return false.
 */
#include "production/MobileProperties.h"

#include <algorithm>
#include <climits>

#include "model/MBook.h"
#include "model/MobileProjects.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/xml.h"
#include "production/TocFile.h"
#include "production/XmlToJson.h"

using platform::ToNativePath;

namespace {

// Recurses depth first, so the nesting and the order of the entries carry over unchanged.
void AddTocEntries(Tchildren& children, const std::vector<TTocEntry>& entries) {
  for (const TTocEntry& entry : entries) {
    TtocData* data = children.Add();
    data->pageNumber = entry.page;
    data->title = entry.title;
    AddTocEntries(data->children(), entry.children);
  }
}

// Clamps to the int32_t range before the cast, because converting an out-of-range double to an
// integer is undefined. For example, 2.5 seconds gives 2500, and 3,000,000 seconds gives
// INT32_MAX.
int32_t Milliseconds(double seconds) {
  const double value = seconds * 1000;
  // The negated comparison matters: any comparison with NaN is false, so NaN ends here instead of
  // reaching the cast.
  if (!(value > INT32_MIN)) return INT32_MIN;  // also NaN
  if (value >= INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(platform::Round(value));
}

void AddElementLinks(Tpage& mobilePage, const TMPage& page) {
  for (int l = 0; l < page.links().Count(); ++l) {
    const TMLink& link = *page.links().GetItem(l);
    Tlink* target = mobilePage.links().Add();
    target->x = link.x;
    target->y = link.y;
    target->width = link.width;
    target->height = link.height;
    target->page = link.page;
    for (int u = 0; u < link.urls().Count(); ++u) target->urls().Add()->src = link.urls().GetItem(u)->src;
  }
  for (int e = 0; e < page.elem().Count(); ++e) {
    const auto* element = dynamic_cast<const TMBaseInteractive*>(page.elem().GetItem(e));
    if (!element) continue;
    const auto* image = dynamic_cast<const TMImg*>(element);
    const bool video = image && image->yt;
    // A video needs no linktype or url to get through. For other elements Trim only decides
    // whether the address is blank; the address is stored untrimmed.
    if (!video && !(element->linktype == "url" && !platform::Trim(element->url).empty())) continue;
    Tlink* target = mobilePage.links().Add();
    target->x = element->left;
    target->y = element->top;
    target->width = element->width;
    target->height = element->height;
    // For a video image that also has a web address, the video source wins.
    target->urls().Add()->src = video ? image->Getsrc() : element->url;
  }
}

}  // namespace

const std::set<std::string>& MobileListNames() {
  static const std::set<std::string> names{"children", "elements", "links", "urls"};
  return names;
}

void ReadTocXml(TtocData& TocData) {
  try {
    AddTocEntries(TocData.children(), ReadTocFile(WorkTocFile()));
  } catch (const std::exception& error) {
    // Drops entries added before the failure, so the tree never keeps half a table of contents.
    TocData.children().Clear();
    WriteLog(std::string("[ReadTocXml]: Error: ") + error.what());
  }
}

void FillMobileProperties(TMobileProject& Mobile, const TMBook& Book, const TQBProject& Project) {
  TtocData& toc = Mobile.tableOfContent().tocData();
  toc.pageNumber = 1;
  ReadTocXml(toc);

  TbookProperties& book = Mobile.bookProperties();
  TdefaultValue& defaults = book.pages().defaultValue();
  const TMChapter* chapter = Book.Chapters().Count() > 0 ? Book.Chapters().GetItem(0) : nullptr;
  // Without a first page the colour keeps the default of the tree.
  if (chapter && chapter->Pages().Count() > 0)
    defaults.BGColor = SwapRedBlue(static_cast<uint32_t>(chapter->Pages().GetItem(0)->bgcolor));
  defaults.width = Book.pagewidth;
  defaults.height = Book.pageheight;
  defaults.slideshowDelay = Milliseconds(Book.slidedelay);

  book.bookId = Book.uid;
  book.bookName = Book.title;
  book.bookWidth = Book.pagewidth;
  book.bookHeight = Book.pageheight;
  book.tocVisible = Project.navbtn().toc;
  book.slideshowVisible = Project.navbtn().play;
  book.searchVisible = Project.navbtn().search;
  book.rightToLeftMode = !Book.ltr;

  TbookBG& background = book.bookBG();
  background.width = Book.pagewidth;
  background.height = Book.pageheight;
  background.color = SwapRedBlue(static_cast<uint32_t>(Book.bgcolor));
  background.scale = Book.background().box().backgroundrepeat ? "" : "scale";

  // Without a chapter the book-wide values above are still filled in, and the page list stays
  // empty.
  if (!chapter) return;
  for (int k = 0; k < chapter->Pages().Count(); ++k) {
    Tpage* page = book.pages().elements().Add();
    // Ids count from 1 while the index counts from 0, so the first page gets id 1.
    page->id = k + 1;
    AddElementLinks(*page, *chapter->Pages().GetItem(k));
  }
}

bool BuildMobileProperties(const std::string& F, const TMBook& Book, const TQBProject& Project) {
  // F must end with a separator, since the subfolder is appended directly: "book\" gives
  // "book\res\mobile\".
  const std::filesystem::path folder = ToNativePath(F + "res\\mobile\\");
  const std::filesystem::path xmlFile = folder / "properties.xml";
  try {
    TMobileProject mobile;
    FillMobileProperties(mobile, Book, Project);
    platform::ForceDirectories(folder);
    mobile.SaveToFile(xmlFile);
  } catch (const std::exception& error) {
    if (AppLog) AppLog->LogError(std::string("Error: Failed to save properties.xml: ") + error.what());
    return false;
  }
  try {
    const auto document = platform::XmlDocument::LoadFromFile(xmlFile);
    platform::WriteFileBytes(folder / "properties.json", JsonToAsciiText(XmlToJson(document, MobileListNames())));
    return true;
  } catch (const std::exception& error) {
    if (AppLog) AppLog->LogError("Error: Failed to save json file.");
    WriteLog(std::string("[BuildMobileProperties]: ") + error.what());
    return false;
  }
}
