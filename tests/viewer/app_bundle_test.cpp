// The APP output carries its reader: the bundle's Contents/Resources/index.html, opened from disk in
// headless Chromium, shows the book's first page and asks for nothing outside the bundle's resources.
#include <gtest/gtest.h>

#include "file_book.h"
#include "model/GDIUtils.h"
#include "platform/graphics/bitmap.h"
#include "platform/paths.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "test_env.h"

namespace fs = std::filesystem;

TEST(AppBundle, IndexPageOpensTheBookInABrowser) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  const fs::path home = testenv::Home();
  viewertest::PrepareProgramHome(home);
  testenv::TempDir files, out;

  // A page picture with a shape the screenshot must show: a dark square on a light ground.
  platform::Bitmap page(900, 1200, platform::PixelFormat::Bgr24);
  page.Fill(platform::MakeArgb(255, 240, 236, 220));
  for (int y = 300; y < 700; ++y)
    for (int x = 200; x < 600; ++x) page.SetPixel(x, y, platform::MakeArgb(255, 30, 60, 160));
  const fs::path picture = files.path() / "cover.png";
  SaveGPImage(page, platform::FromNativePath(picture, '\\'));

  viewertest::FileBook book;
  viewertest::ImportFiles(home, {picture, picture}, book);
  ASSERT_EQ(book.error, "");
  ASSERT_TRUE(viewertest::PublishFileBook(book, out.path(), "magazine", pmAPP)) << book.error;

  const fs::path resources = out.path() / "magazine/magazine.app/Contents/Resources";
  ASSERT_TRUE(fs::exists(resources / "index.html"));
  const auto d = viewertest::RunBookDriver("--page '" + (resources / "index.html").string() + "' --picture '" +
                                           picture.string() + "'");
  viewertest::ExpectPassed(d, {"opens", "page1_pixels", "requests_inside_folder"});
}
