#include "bench_books.h"

#include <memory>
#include <sstream>
#include <string>

#include "model/MBook.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/graphics/bitmap.h"
#include "platform/graphics/image_file.h"
#include "platform/paths.h"
#include "production/PublishedDataFiles.h"
#include "production/uPublishThread.h"
#include "publish_support.h"

namespace fs = std::filesystem;

namespace bench {

namespace {

std::string Stored(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

// A page picture with detail everywhere, different on every page.
platform::Bitmap PrintedPicture(int page) {
  platform::Bitmap picture(1240, 1654, platform::PixelFormat::Bgr24);
  uint32_t state = 2654435761u * uint32_t(page + 1);
  for (int y = 0; y < picture.Height(); ++y) {
    uint8_t* row = picture.Scanline(y);
    for (int x = 0; x < picture.Width(); ++x) {
      state = state * 1664525u + 1013904223u;
      // Lines of "text": dark specks on light paper, in bands.
      const bool ink = (y / 24) % 2 == 0 && (state >> 24) < 90;
      const uint8_t v = ink ? uint8_t(30 + (state >> 28)) : uint8_t(235 + ((state >> 20) & 15));
      row[3 * x] = v;
      row[3 * x + 1] = v;
      row[3 * x + 2] = uint8_t(v - (ink ? 0 : 6));
    }
  }
  return picture;
}

std::string PageText(int page, bool printed) {
  std::string text = "the text of page " + std::to_string(page) + " with a few more words to search for";
  if (printed)
    for (int k = 0; k < 40; ++k) text += " and another line of the page's running text number " + std::to_string(k);
  return text;
}

}  // namespace

bool PublishBook(const fs::path& home, int pages, const fs::path& out, int mode, bool printed) {
  const fs::path res = home / "res", work = home / "Temp", files = work / "files";
  platform::DeleteTree(work);
  fs::create_directories(files / "res/other");
  fs::copy_file(res / "files/book.swf", files / "book.swf");
  fs::copy_file(res / "files/framework.swf", files / "framework.swf");
  fs::copy_file(res / "files/index.html", work / "index.html");
  fs::copy(res / "languages", files / "res/languages", fs::copy_options::recursive);
  fs::copy(res / "flags", files / "res/flags", fs::copy_options::recursive);
  fs::copy_file(res / "layout/layout1/toolbar.swf", files / "res/other/toolbar.swf");

  TMBook book;
  TQBProject project;
  project.preloader().filename = "tunnel.swf";  // the player plays book.swf only when the book names one
  book.title = "Bench";
  book.lang = "en";
  book.pagewidth = 600;
  book.pageheight = 800;
  TMChapter* chapter = book.Chapters().Add();
  fs::create_directories(files / "res/pages");
  fs::create_directories(files / "res/thumbnails");
  for (int i = 0; i < pages; ++i) {
    const std::string n = std::to_string(i);
    platform::Bitmap picture(600, 800, platform::PixelFormat::Bgr24);
    if (printed)
      picture = PrintedPicture(i);
    else
      picture.Fill(0xFF000000u | ((i * 2654435761u) & 0xFFFFFFu));
    platform::SaveImageFile(picture, files / "res/pages" / ("p" + n + ".jpg"), platform::ImageFormat::Jpeg);
    platform::Bitmap thumb(60, 80, platform::PixelFormat::Bgr24);
    platform::SaveImageFile(thumb, files / "res/thumbnails" / ("t" + n + ".png"), platform::ImageFormat::Png);
    TMPage* page = chapter->Pages().Add();
    auto image = std::make_unique<TMImg>(&page->elem());
    image->width = 600;
    image->height = 800;
    image->Setsrc(Stored(files / "res/pages" / ("p" + n + ".jpg")));
    page->elem().AddItem(std::move(image));
    page->pagethumb = Stored(files / "res/thumbnails" / ("t" + n + ".png"));
    fs::path text = files / "res/pages" / ("s" + n + ".txt");
    platform::WriteFileBytes(text, PageText(i, printed));
    page->searchtxt = Stored(text);
  }
  std::ostringstream xml;
  book.SavePublishXML(xml);
  MergeMagazineXML(xml.str(), GetWorkFilesPath(true));
  BuildSearchText(book);
  TPublishThread thread({}, project, book, Stored(out), (printed ? "printed" : "book") + std::to_string(pages), mode);
  return bench::RunPublish(thread);
}

}  // namespace bench
