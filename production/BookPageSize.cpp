#include "production/BookPageSize.h"

#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/MPageElements.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/VideoUtils.h"
#include "model/uPathGetter.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

constexpr int kDefaultWidth = 464;
constexpr int kDefaultHeight = 600;

void ReadPageFileSize(const std::string& path, int& w, int& h) {
  if (platform::AsciiLowerCase(platform::ExtractFileExt(path)) == ".swf") {
    GetSWFSize(path, w, h);
  } else if (IsImageFile(path, false)) {
    const platform::ImageSize size = GetImageSize(path);
    w = size.width;
    h = size.height;
  } else if (IsVideoFile(path)) {
    const platform::ImageSize size = GetVideoSize(path);
    w = size.width;
    h = size.height;
  }
}

}  // namespace

void DeriveBookPageSize(TMBook& Book, TQBProject& Project) {
  const TMPage* page = Book.Chapters().GetItem(0)->Pages().GetItem(0);
  std::string path = ToWindowsPath(page->print);
  if (!PathHasDrive(path)) path = GetWorkFolder(true) + path;
  int w = kDefaultWidth, h = kDefaultHeight;
  try {
    ReadPageFileSize(path, w, h);
  } catch (const std::exception& e) {
    WriteLog("[DeriveBookPageSize]: Error: " + std::string(e.what()));
  }
  // A page file that reads as empty would divide by zero below.
  if (w <= 0 || h <= 0) {
    w = kDefaultWidth;
    h = kDefaultHeight;
  }
  int W, H;
  if (h < w) {
    W = 800;
    H = static_cast<int>(static_cast<int64_t>(h) * 800 / w);
  } else {
    W = static_cast<int>(static_cast<int64_t>(w) * 800 / h);
    H = 800;
  }
  if (Project.booksizetype == 1) {
    Project.pagewidth = W;
    Project.pageheight = H;
  } else if (Project.booksizetype == 2) {
    Project.pagewidth = W / 2;
    Project.pageheight = H;
  }
  Book.pagewidth = Project.pagewidth;
  Book.pageheight = Project.pageheight;
}

void PreparePageEditorSwf(const TQBProject& Project) {
  SetSWFSize(GetResPageEditorSWF(true), GetWorkPageEditorSWF(true), Project.pagewidth, Project.pageheight);
  SetSWFSize(GetResPageEditorSWF(true), GetWorkPageEditorSingleSWF(true), Project.pagewidth * 2, Project.pageheight);
}

void FitElementToPage(TBasicVisualPageFileElement& Element, const std::string& Src, int w, int h,
                      const TQBProject& Project) {
  const TLTWHRect rect = FitRect(w, h, Project.pagewidth, Project.pageheight);
  Element.Setsrc(Src);
  Element.left = rect.Left;
  Element.top = rect.Top;
  Element.width = rect.Width;
  Element.height = rect.Height;
  Element.orgwd = w;
  Element.orght = h;
  Element.scaleX = w > 0 ? static_cast<double>(rect.Width) / w : 1;
  Element.scaleY = h > 0 ? static_cast<double>(rect.Height) / h : 1;
}
