/*
 * Builds a small book, publishes it and tells the caller which files with which bytes it must
 * contain. AppendBook plants source files under the work folder, refers to them from a project and
 * a book, saves both as XML and has TProjectSaver merge them for the target. Tree reads a folder
 * into a map of the same shape, relative path to bytes, so that the two can be compared.
 * BaseFolder and the publishing flags are globals, so a call affects the whole process.
 */
#include "player_book.h"

#include <gtest/gtest.h>

#include <memory>

#include "model/MBook.h"
#include "model/ProjectSaver.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/paths.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace playertest {

namespace {

std::string Pattern(size_t size, uint32_t seed) { return testenv::PatternBytes(size, seed); }

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

// Creates missing parent folders and returns the path with backslashes, so the result can be
// assigned straight to a field of the model.
std::string Put(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  testenv::WriteFile(file, bytes);
  return S(file);
}

}  // namespace

// The keys of the result are published names with forward slashes, which can differ from the
// source names: src/bg.jpg is expected as files/res/other/background.jpg.
std::map<std::string, std::string> AppendBook(const fs::path& target, const fs::path& work,
                                              const TBookOptions& options) {
  std::map<std::string, std::string> expected;
  const fs::path maker = work / "maker";
  const fs::path src = work / "src";
  fs::create_directories(maker);
  BaseFolder = platform::IncludeTrailingSeparator(S(maker), '\\');
  UseTempWorkFolder = false;
  PublishAsApp = false;
  const fs::path F = maker / "Temp" / "files";

  TQBProject project;
  TMBook book;
  project.exetitle = options.title;

  // The viewer, as the authoring program keeps it in its working book and its own res/ folder.
  const std::string viewer = testenv::ReadFile(testenv::StageDir() / "res" / "files" / "book.swf");
  expected["files/book.swf"] = viewer;
  Put(F / "book.swf", viewer);
  project.preloader().filename = "book.swf";
  expected["files/framework.swf"] = "FWS-framework";
  // Some files lie in the working book under F and others in the maker's own res folder. From
  // there res/files/framework.swf is expected as files/framework.swf, but res/other/videoskin.swf
  // keeps its res/other part.
  Put(maker / "res/files/framework.swf", "FWS-framework");
  expected["files/res/other/mag.swf"] = "FWS-mag";
  Put(F / "res/other/mag.swf", "FWS-mag");
  expected["files/res/other/toolbar.swf"] = "toolbar skin";
  Put(F / "res/other/toolbar.swf", "toolbar skin");
  expected["files/res/other/videoskin.swf"] = "FWS-videoskin";
  Put(maker / "res/other/videoskin.swf", "FWS-videoskin");
  expected["files/res/languages/en/toolbar.xml"] = "<toolbar lang=\"en\"/>";
  Put(F / "res/languages/en/toolbar.xml", "<toolbar lang=\"en\"/>");
  expected["files/res/other/search.txt"] = "every word of the book";
  Put(F / "res/other/search.txt", "every word of the book");
  // This name is relative to the working book's files folder, unlike the absolute paths that Put
  // returns.
  book.searchindex = "res\\other\\search.txt";

  // Files from anywhere.
  expected["files/res/other/background.jpg"] = Pattern(5000, 1);
  project.background().filename = Put(src / "bg.jpg", expected["files/res/other/background.jpg"]);
  TMChapter* chapter = book.Chapters().Add();
  expected["files/res/sounds/bg.mp3"] = Pattern(3000, 2);
  chapter->bgsound = Put(src / "music.mp3", expected["files/res/sounds/bg.mp3"]);

  // Two small pages come first and the big ones follow: with bigPages = 3 there are five pages,
  // and p = 2 to 4 are big.
  const int pages = 2 + options.bigPages;
  for (int p = 0; p < pages; ++p) {
    TMPage* page = chapter->Pages().Add();
    const bool big = p >= 2;
    const std::string number = ContainerPageNumber(p);
    // Size and seed change with the page, so swapped pages show up: page 0 has 1000 bytes from
    // seed 10, page 1 has 1100 from seed 11. Seeds 1 and 2 belong to the background and the sound.
    const std::string bytes = Pattern(big ? options.bigPageBytes : 1000 + 100 * p, 10 + p);
    auto image = std::make_unique<TMImg>(nullptr);
    image->Setsrc(Put(src / ("page" + std::to_string(p) + ".jpg"), bytes));
    page->elem().AddItem(std::move(image));
    expected["files/res/pages/page_" + number + ".jpg"] = bytes;
    // Only the two small pages get a search text, so none is expected for a big page.
    if (!big) {
      const std::string text = "text of page " + std::to_string(p);
      page->searchtxt = Put(src / ("t" + std::to_string(p) + ".txt"), text);
      expected["files/res/pages/search_" + number + ".txt"] = text;
    }
  }

  const fs::path workFolder = maker / "Temp";
  // Both files must be written before LoadSources, because the saver is given their paths and not
  // the objects built above.
  project.SaveToFile(workFolder / "proj.xml");
  book.SaveToFile(workFolder / "book.xml");
  TProjectSaver saver;
  saver.SetTarget(S(target));
  saver.LoadSources(S(workFolder / "proj.xml"), S(workFolder / "book.xml"));
  // A failed merge marks the test as failed, but the map is still returned.
  EXPECT_TRUE(saver.MergeForPublish());
  InitializePathGetter();
  return expected;
}

std::map<std::string, std::string> Tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  // Only regular files enter the map, so an empty folder leaves no trace in a comparison. The
  // generic form of the path gives forward slashes, as in the keys AppendBook returns.
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file())
      files[fs::relative(entry.path(), root).generic_string()] = testenv::ReadFile(entry.path());
  return files;
}

}  // namespace playertest
