// Flash content in the reader: a movie of our own (a green rectangle on white, written here byte by
// byte) imported as a page plays through Ruffle in headless Chromium and shows its rectangle where the
// movie puts it; an FLV video imported beside it plays as the MP4 the import made of it.
#include <gtest/gtest.h>

#include <string>

#include "file_book.h"
#include "platform/files.h"
#include "production/uPublishThread.h"
#include "reader_book_home.h"
#include "swf_builder.h"
#include "test_env.h"

namespace fs = std::filesystem;

TEST(FlashContent, MovieAndFlvVideoPlayInTheReader) {
  ASSERT_TRUE(testenv::HaveTool("chromium")) << "scripts/setup installs Debian's chromium";
  ASSERT_TRUE(testenv::HaveTool("ffmpeg")) << "scripts/setup installs ffmpeg";
  const fs::path home = testenv::Home();
  viewertest::PrepareProgramHome(home);
  ASSERT_TRUE(fs::exists(home / "res/ruffle/ruffle.js")) << "the build stages Ruffle (tools/fetch_ruffle)";
  testenv::TempDir files, out;

  const fs::path movie = files.path() / "movie.swf";
  testenv::WriteFile(movie, testswf::RectangleMovie(400, 300, {100, 50, 200, 150}, 32, 160, 64));
  const fs::path flv = files.path() / "clip.flv";
  ASSERT_EQ(
      0, testenv::RunCommand("ffmpeg -v error -y -f lavfi -i testsrc=s=320x240:d=2 -c:v flv1 '" + flv.string() + "'"));

  viewertest::FileBook book;
  viewertest::ImportFiles(home, {movie, flv}, book);
  ASSERT_EQ(book.error, "");
  ASSERT_TRUE(viewertest::PublishFileBook(book, out.path(), "magazine", pmHTML)) << book.error;
  const fs::path published = out.path() / "magazine";
  EXPECT_TRUE(fs::exists(published / "files/ruffle/ruffle.js")) << "a book with a movie carries the player";

  // The rectangle's middle lies at (200, 125) of the 400 x 300 stage.
  const auto d = viewertest::RunBookDriver("--page '" + (published / "index.html").string() +
                                           "' --flash-page 1 --flash-at 0.5,0.4167 --flash-colour 32,160,64"
                                           " --video-page 2");
  viewertest::ExpectPassed(d, {"opens", "flash_plays", "video_plays", "requests_inside_folder"});
}
