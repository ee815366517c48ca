// The project container: the writer's exact layout, a whole book written and read back into a fresh
// working folder, the reader's progress and cancel, and crafted containers that must fail cleanly.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "model/AppMessages.h"
#include "model/NymLog.h"
#include "model/ProjectOpener.h"
#include "model/ProjectSaver.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/thread.h"
#include "test_env.h"

namespace fs = std::filesystem;
using platform::FromNativePath;
using platform::ToNativePath;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

std::string U32(uint32_t v) {
  std::string s(4, '\0');
  for (int i = 0; i < 4; ++i) s[i] = static_cast<char>(v >> (8 * i));
  return s;
}
uint32_t ReadU32(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}
std::string S(const fs::path& p) { return FromNativePath(p, '\\'); }

std::string BookXml(const TMBook& book) {
  std::ostringstream out;
  book.SaveToStream(out);
  return out.str();
}
std::string ProjectXml(const TQBProject& project) {
  std::ostringstream out;
  project.SaveToStream(out);
  return out.str();
}

void WriteImage(const fs::path& file, int w, int h, platform::ImageFormat format) {
  platform::Bitmap bitmap(w, h, platform::PixelFormat::Bgr24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) bitmap.SetPixel(x, y, platform::MakeArgb(255, x * 7 % 256, y * 3 % 256, 90));
  fs::create_directories(file.parent_path());
  platform::SaveImageFile(bitmap, file, format);
}

std::string Pattern(size_t size, uint32_t seed) { return testenv::PatternBytes(size, seed); }

// Every file under root (relative names with their contents), leaving out one subtree.
std::map<std::string, std::string> Snapshot(const fs::path& root, const fs::path& except) {
  std::map<std::string, std::string> files;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    if (it->path() == except) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file()) files[fs::relative(it->path(), root).string()] = ReadFile(it->path());
  }
  return files;
}

struct Message {
  int message;
  intptr_t wParam, lParam;
  bool operator==(const Message&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Message& m) {
  return out << "{" << m.message << ", " << m.wParam << ", " << m.lParam << "}";
}

// Runs Open and Split on a worker thread, as the load threads do, while this thread handles what it sends.
class LoaderThread : public platform::Thread {
 public:
  LoaderThread(TProjectOpener& opener, std::string file, bool player)
      : opener_(opener), file_(std::move(file)), player_(player) {}
  ~LoaderThread() override { Stop(); }
  std::string bookAfterOpen, projectAfterOpen;

 protected:
  void Execute() override {
    opener_.Open(file_);
    bookAfterOpen = BookXml(*opener_.Book);
    projectAfterOpen = ProjectXml(*opener_.Project);
    if (player_)
      opener_.SplitAll();
    else
      opener_.Split();
  }

 private:
  TProjectOpener& opener_;
  std::string file_;
  bool player_;
};

class ContainerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeAppLog();
    UseBase(root_ / "maker");
  }
  void TearDown() override { InitializePathGetter(); }

  // The program folder (and with it the working folder "Temp\") of the next steps.
  void UseBase(const fs::path& base) {
    fs::create_directories(base);
    BaseFolder = platform::IncludeTrailingSeparator(S(base), '\\');
    UseTempWorkFolder = false;
    PublishAsApp = false;
  }
  std::string Ftext() const { return GetBookFilesFolder(GetWorkFolder(true)); }
  fs::path F() const { return ToNativePath(Ftext()); }
  // The folders the load threads create before the reader runs.
  void MakeWorkFolders() {
    for (const char* sub : {"", "js", "res", "res/downloads", "res/navbar", "res/navbtn", "res/other", "res/pages",
                            "res/thumbnails", "res/mobile", "res/sounds", "res/languages"})
      fs::create_directories(F() / sub);
  }
  std::string Log() const { return ReadFile(AppLog->FileName()); }

  std::unique_ptr<TProjectSaver> Save(const TQBProject& project, const TMBook& book, const fs::path& target,
                                      platform::MessageTarget window = {}, bool publish = false) {
    const fs::path work = ToNativePath(GetWorkFolder(true));
    fs::create_directories(work);
    project.SaveToFile(work / "proj.xml");
    book.SaveToFile(work / "book.xml");
    if (!fs::exists(target)) WriteFile(target, "");
    auto saver = std::make_unique<TProjectSaver>(window);
    saver->SetTarget(S(target));
    saver->LoadSources(S(work / "proj.xml"), S(work / "book.xml"));
    EXPECT_TRUE(publish ? saver->MergeForPublish() : saver->Merge());
    return saver;
  }

  // Loads the container on a worker; returns the messages in arrival order. cancelAt: progress value
  // at which the window asks the reader to stop. Raises what the reader raised.
  std::vector<Message> Load(TProjectOpener& opener, const fs::path& file, bool player = false, int cancelAt = -1,
                            LoaderThread** ran = nullptr) {
    std::vector<Message> messages;
    platform::MessageReceiver window([&](int message, intptr_t w, intptr_t l) -> intptr_t {
      if (message == WM_LOAD_TITLE) {
        title_ = reinterpret_cast<const char*>(l);
        l = 0;
      }
      messages.push_back({message, w, l});
      if (message == WM_LOAD_PROGRESS && w == cancelAt) opener.SetCancel(true);
      return 0;
    });
    opener.Window = window.Target();
    thread_ = std::make_unique<LoaderThread>(opener, S(file), player);
    thread_->Resume();
    platform::JoinProcessingMessages(*thread_);
    if (ran) *ran = thread_.get();
    if (thread_->FatalException()) std::rethrow_exception(thread_->FatalException());
    return messages;
  }

  testenv::TempDir root_;
  std::string title_;
  std::unique_ptr<LoaderThread> thread_;
};

// ---------------------------------------------------------------------------------------------

TEST_F(ContainerTest, ThreeByteBackgroundGivesTheExactLayout) {
  WriteFile(root_ / "src" / "bg.jpg", "abc");
  TQBProject project;
  project.background().filename = S(root_ / "src" / "bg.jpg");
  // References left from an earlier container must not survive a save.
  project.logo().pos_ = 99;
  project.logo().size_ = 12;
  project.navbar().pos_ = 40;
  project.toc().pos_ = 5;
  TMBook book;
  book.Chapters().Add();
  book.pos_langs_ = 77;
  book.pos_search_ = 3;

  const fs::path target = root_ / "out.vq";
  auto saver = Save(project, book, target);

  TQBProject expectedProject;
  expectedProject.LoadFromFile(ToNativePath(GetWorkFolder(true)) / "proj.xml");
  expectedProject.logo().pos_ = expectedProject.logo().size_ = 0;
  expectedProject.navbar().pos_ = 0;
  expectedProject.toc().pos_ = 0;
  expectedProject.background().pos_ = 7;
  expectedProject.background().size_ = 7;
  TMBook expectedBook;
  expectedBook.LoadFromFile(ToNativePath(GetWorkFolder(true)) / "book.xml");
  expectedBook.pos_langs_ = expectedBook.pos_search_ = 0;
  const std::string bookXml = BookXml(expectedBook);
  const std::string projectXml = ProjectXml(expectedProject);

  const std::string bytes = ReadFile(target);
  EXPECT_EQ(bytes, std::string("abc") + U32(3) + bookXml + U32(bookXml.size()) + projectXml + U32(projectXml.size()));
  EXPECT_EQ(ReadU32(bytes, bytes.size() - 4), projectXml.size());
  EXPECT_NE(projectXml.find("<pos_>7</pos_>"), std::string::npos);

  // Both documents, cut out by their lengths, satisfy an outside XML checker.
  ASSERT_TRUE(testenv::HaveTool("xmllint"));
  WriteFile(root_ / "book-cut.xml", bytes.substr(7, bookXml.size()));
  WriteFile(root_ / "proj-cut.xml", bytes.substr(bytes.size() - 4 - projectXml.size(), projectXml.size()));
  std::string out;
  EXPECT_EQ(testenv::RunCommand("xmllint --noout '" + (root_ / "book-cut.xml").string() + "' '" +
                                    (root_ / "proj-cut.xml").string() + "' 2>&1",
                                &out),
            0)
      << out;
}

// A two-page book with every kind of stored file.
struct Fixture {
  TQBProject project;
  TMBook book;
  std::map<std::string, std::string> expected;  // name under the book-files folder -> bytes
};

class RoundTripTest : public ContainerTest {
 protected:
  void Make(Fixture& fx) {
    const fs::path src = root_ / "src";
    const fs::path res = root_ / "maker" / "res";
    auto put = [&](const fs::path& file, const std::string& bytes) {
      WriteFile(file, bytes);
      return S(file);
    };
    // Program skins.
    put(res / "navbtn" / "Round" / "info.ini", "[info]\r\nplay=play.png\r\nstop=stop.png\r\nnext=gone.png\r\n");
    put(res / "navbtn" / "Round" / "play.png", "PLAY");
    put(res / "navbtn" / "Round" / "stop.png", "STOP");
    put(res / "navbar" / "Slate" / "info.ini", "[info]\r\nname=Slate\r\n");
    put(res / "navbar" / "Slate" / "top.png", Pattern(300, 1));
    put(res / "navbar" / "Slate" / "bottom.png", Pattern(200, 2));
    fx.project.navbtn().name = "Round";
    fx.project.navbar().name = "Slate";
    fx.project.navbar().topfile = "top.png";
    fx.project.navbar().bottomfile = "bottom.png";
    fx.expected["res/navbtn/info.ini"] = ReadFile(res / "navbtn" / "Round" / "info.ini");
    fx.expected["res/navbtn/play.png"] = "PLAY";
    fx.expected["res/navbtn/stop.png"] = "STOP";
    fx.expected["res/navbar/info.ini"] = ReadFile(res / "navbar" / "Slate" / "info.ini");
    fx.expected["res/navbar/top.png"] = Pattern(300, 1);
    fx.expected["res/navbar/bottom.png"] = Pattern(200, 2);

    // Working book files.
    const fs::path f = F();
    fx.expected["book.swf"] = Pattern(1000, 3);
    put(f / "book.swf", fx.expected["book.swf"]);
    fx.project.preloader().filename = "preloader.swf";
    fx.expected["res/other/search.txt"] = "search index";
    put(f / "res/other/search.txt", "search index");
    fx.book.searchindex = "res/other/search.txt";
    fx.expected["res/other/toc.xml"] = "<toc/>";
    put(f / "res/other/toc.xml", "<toc/>");
    fx.project.toc().filename = "res\\other\\toc.xml";
    fx.expected["res/downloads/book.pdf"] = Pattern(5000, 4);
    put(f / "res/downloads/book.pdf", fx.expected["res/downloads/book.pdf"]);
    fx.book.download = "C:\\Users\\me\\book.pdf";
    fx.expected["res/downloads/p1.pdf"] = Pattern(700, 5);
    put(f / "res/downloads/p1.pdf", fx.expected["res/downloads/p1.pdf"]);
    put(f / "res/languages/en.xml", "<lang id=\"en\"/>");
    put(f / "res/languages/sub/de.xml", "<lang id=\"de\"/>");
    put(f / "res/languages/langs.zip", "stale archive");  // never packed into itself
    fx.expected["res/languages/en.xml"] = "<lang id=\"en\"/>";
    fx.expected["res/languages/sub/de.xml"] = "<lang id=\"de\"/>";

    // Files from anywhere.
    fx.expected["res/other/background.jpg"] = Pattern(2000, 6);
    fx.project.background().filename = put(src / "bg.jpg", fx.expected["res/other/background.jpg"]);
    WriteImage(src / "logo.png", 40, 20, platform::ImageFormat::Png);
    fx.project.logo().filename = S(src / "logo.png");
    fx.project.logo().width = 100;
    fx.project.logo().height = 100;
    fx.expected["res/other/logo.png"] = ReadFile(src / "logo.png");
    fx.expected["res/sounds/bg.mp3"] = Pattern(4000, 7);
    TMChapter* chapter = fx.book.Chapters().Add();
    chapter->bgsound = put(src / "music.mp3", fx.expected["res/sounds/bg.mp3"]);

    fx.book.pagewidth = 400;
    fx.book.pageheight = 300;
    fx.book.thumbscale = 0.25;
    // Page 0: a JPEG with an upper-case extension, a video with its preview.
    TMPage* page = chapter->Pages().Add();
    auto image = std::make_unique<TMImg>(nullptr);
    WriteImage(src / "photo.JPG", 100, 80, platform::ImageFormat::Jpeg);
    image->Setsrc(S(src / "photo.JPG"));
    image->left = 100;
    image->top = 50;
    image->width = 400;
    image->height = 300;
    fx.expected["res/pages/page_0000.JPG"] = ReadFile(src / "photo.JPG");
    page->elem().AddItem(std::move(image));
    auto video = std::make_unique<TMVid>(nullptr);
    fx.expected["res/pages/page_0000_elem_1.flv"] = Pattern(3 << 20, 8);  // beyond one copy chunk
    video->Setsrc(put(src / "clip.flv", fx.expected["res/pages/page_0000_elem_1.flv"]));
    fx.expected["res/pages/preview_0000_elem_1.jpg"] = Pattern(600, 9);
    video->preview = put(src / "prev.jpg", fx.expected["res/pages/preview_0000_elem_1.jpg"]);
    page->elem().AddItem(std::move(video));
    WriteImage(src / "m0.png", 80, 60, platform::ImageFormat::Png);
    page->mobilefile2 = S(src / "m0.png");
    page->mobilefile1 = "old_i1.jpg";
    page->photoviewthumb = "old_thumb.jpg";
    fx.expected["res/mobile/page0001_i2.png"] = ReadFile(src / "m0.png");
    fx.expected["res/pages/search_0000.txt"] = "page one text";
    page->searchtxt = put(src / "t0.txt", "page one text");
    page->print = S(src / "photo.JPG");
    // Page 1: a PNG and a sound; a page download; no mobile image.
    page = chapter->Pages().Add();
    image = std::make_unique<TMImg>(nullptr);
    WriteImage(src / "pic.png", 30, 30, platform::ImageFormat::Png);
    image->Setsrc(S(src / "pic.png"));
    fx.expected["res/pages/page_0001.png"] = ReadFile(src / "pic.png");
    page->elem().AddItem(std::move(image));
    auto sound = std::make_unique<TMSnd>(nullptr);
    fx.expected["res/pages/page_0001_elem_1.mp3"] = Pattern(900, 10);
    sound->Setsrc(put(src / "s.mp3", fx.expected["res/pages/page_0001_elem_1.mp3"]));
    page->elem().AddItem(std::move(sound));
    auto web = std::make_unique<TMImg>(nullptr);
    web->Setsrc("https://example.org/x.jpg");
    page->elem().AddItem(std::move(web));
    fx.expected["res/pages/search_0001.txt"] = "page two text";
    page->searchtxt = put(src / "t1.txt", "page two text");
    page->download = "p1.pdf";
    fx.project.exetitle = "My \xC3\xA9t\xC3\xA9 book";
  }
};

TEST_F(RoundTripTest, EveryFileComesBackByteForByteUnderItsName) {
  Fixture fx;
  Make(fx);
  std::vector<Message> saved;
  platform::MessageReceiver progress([&](int m, intptr_t w, intptr_t l) -> intptr_t {
    saved.push_back({m, w, l});
    return 0;
  });
  const fs::path target = root_ / "book.vq";
  WriteFile(target, "PREFIX-settings-copy");
  auto saver = Save(fx.project, fx.book, target, progress.Target());

  std::vector<Message> expectedSave;
  for (int step = 1; step <= 9; ++step) expectedSave.push_back({WM_SAVE_PROGRESS, step, 0});
  expectedSave.push_back({WM_SAVE_PROGRESS, 10, 0});
  expectedSave.push_back({WM_SAVE_PROGRESS, 11, 0});
  expectedSave.push_back({WM_SAVE_DONE, 9, 0});
  EXPECT_EQ(saved, expectedSave);
  EXPECT_FALSE(fs::exists(F() / "res/languages/langs.zip"));  // deleted once stored
  EXPECT_EQ(ReadFile(target).substr(0, 20), "PREFIX-settings-copy");

  // The writer's names, as the stored book carries them.
  TMPage* page0 = saver->Book->Chapters().GetItem(0)->Pages().GetItem(0);
  EXPECT_EQ(std::string(page0->elem().GetItem(0)->ClassName()), "TMImg");
  EXPECT_EQ(static_cast<TMImg*>(page0->elem().GetItem(0))->Getsrc(), "res\\pages\\page_0000.JPG");
  EXPECT_EQ(page0->print, "res\\pages\\page_0000.JPG");
  EXPECT_EQ(page0->mobilefile2, "res\\mobile\\page0001_i2.png");
  TMPage* page1 = saver->Book->Chapters().GetItem(0)->Pages().GetItem(1);
  auto* web = static_cast<TMImg*>(page1->elem().GetItem(2));
  EXPECT_EQ(web->Getsrc(), "https://example.org/x.jpg");
  EXPECT_EQ(web->pos_, 0u);

  // Read back into a fresh working folder.
  UseBase(root_ / "player");
  MakeWorkFolders();
  TProjectOpener opener;
  LoaderThread* ran = nullptr;
  std::vector<Message> loaded = Load(opener, target, false, -1, &ran);
  EXPECT_EQ(loaded, (std::vector<Message>{{WM_LOAD_TITLE, 0, 0},
                                          {WM_LOAD_PROGRESS, 5, 100},
                                          {WM_LOAD_PROGRESS, 10, 100},
                                          {WM_LOAD_PROGRESS, 55, 100},
                                          {WM_LOAD_PROGRESS, 100, 100},
                                          {WM_LOAD_DONE, 0, 0}}));
  EXPECT_EQ(title_, "My \xC3\xA9t\xC3\xA9 book");
  EXPECT_EQ(ran->bookAfterOpen, BookXml(*saver->Book));
  EXPECT_EQ(ran->projectAfterOpen, ProjectXml(*saver->Project));

  for (const auto& [name, bytes] : fx.expected) {
    ASSERT_TRUE(fs::exists(F() / name)) << name;
    EXPECT_TRUE(ReadFile(F() / name) == bytes) << name;
  }
  EXPECT_FALSE(fs::exists(F() / "res/languages/langs.zip"));
  EXPECT_FALSE(fs::exists(F() / "res/navbtn/gone.png"));

  // The reader's models point at the extracted files.
  const std::string f = Ftext();
  TMPage* read0 = opener.Book->Chapters().GetItem(0)->Pages().GetItem(0);
  EXPECT_EQ(static_cast<TMImg*>(read0->elem().GetItem(0))->Getsrc(), f + "res\\pages\\page_0000.JPG");
  EXPECT_EQ(static_cast<TMVid*>(read0->elem().GetItem(1))->preview, f + "res\\pages\\preview_0000_elem_1.jpg");
  EXPECT_EQ(read0->searchtxt, f + "res\\pages\\search_0000.txt");
  EXPECT_EQ(read0->mobilefile2, f + "res\\mobile\\page0001_i2.png");
  EXPECT_EQ(read0->print, f + "res\\pages\\page_0000.JPG");
  EXPECT_EQ(opener.Project->background().filename, f + "res\\other\\background.jpg");

  // Images made from the mobile image: element 0 at (100, 50) 400 x 300 on a 400 x 300 page at
  // scale 0.25 gives a 100 x 75 canvas.
  EXPECT_EQ(read0->mobilefile1, f + "res\\mobile\\page0001_i1.jpg");
  EXPECT_EQ(read0->photoviewthumb, f + "res\\pages\\thumb_0001.jpg");
  EXPECT_EQ(read0->pagethumb, f + "res\\thumbnails\\thumb_0.png");
  EXPECT_EQ(platform::ReadImageFileSize(ToNativePath(read0->pagethumb)), (platform::ImageSize{100, 75}));
  EXPECT_EQ(platform::ReadImageFileSize(ToNativePath(read0->mobilefile1)), (platform::ImageSize{800, 600}));
  EXPECT_EQ(platform::ReadImageFileSize(ToNativePath(read0->photoviewthumb)), (platform::ImageSize{200, 150}));

  const std::string log = Log();
  for (const char* line : {"Finish SplitProjBg", "Finish SplitProjNavBarBg", "Finish SplitToc",
                           "Finish SplitDownloadFiles", "Finish SplitLanguageXMLs", "Page Count: 2",
                           "Finish Split Page[0].Elem2/2", "Finish Split Page[1].Elem3/3", "Finish SplitPages"})
    EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(RoundTripTest, ThePlayerTakesTheViewerFilesAndTheBookDownloadOnlyWhenOffered) {
  Fixture fx;
  Make(fx);
  const fs::path f = F();
  WriteFile(root_ / "maker" / "res/files/framework.swf", "FRAMEWORK");
  WriteFile(f / "res/other/mag.swf", "MAG");
  WriteFile(f / "res/other/toolbar.swf", "TOOLBAR");
  WriteFile(f / "res/other/input.png", "INPUT");
  WriteFile(root_ / "maker" / "res/other/videoskin.swf", "SKIN");
  WriteFile(f / "res/other/thumb.swf", "THUMB");

  // Published without the download button: no download is stored.
  const fs::path exe = root_ / "player.bin";
  WriteFile(exe,
            "\x7F"
            "ELF player program");
  auto saver = Save(fx.project, fx.book, exe, {}, true);
  EXPECT_EQ(saver->Book->pos_download_, 0u);
  EXPECT_EQ(saver->Book->Chapters().GetItem(0)->Pages().GetItem(1)->pos_download_, 0u);
  EXPECT_NE(saver->Project->pos_bookinfo_, 0u);

  UseBase(root_ / "player");
  MakeWorkFolders();
  TProjectOpener player;
  Load(player, exe, true);
  EXPECT_EQ(ReadFile(ToNativePath(GetWorkFrameworkSWF(true))), "FRAMEWORK");
  EXPECT_EQ(ReadFile(F() / "res/other/mag.swf"), "MAG");
  EXPECT_EQ(ReadFile(F() / "res/other/toolbar.swf"), "TOOLBAR");
  EXPECT_EQ(ReadFile(F() / "res/other/input.png"), "INPUT");
  EXPECT_EQ(ReadFile(F() / "res/other/videoskin.swf"), "SKIN");
  EXPECT_EQ(ReadFile(F() / "res/other/thumb.swf"), "THUMB");
  EXPECT_FALSE(fs::exists(F() / "res/downloads/book.pdf"));

  // A project file stores the downloads; the player still leaves the book's one out while the
  // button is off, but takes the page's.
  UseBase(root_ / "maker");
  const fs::path vq = root_ / "plain.vq";
  saver = Save(fx.project, fx.book, vq);
  EXPECT_NE(saver->Book->pos_download_, 0u);
  EXPECT_EQ(saver->Project->pos_bookinfo_, 0u);
  UseBase(root_ / "player2");
  MakeWorkFolders();
  TProjectOpener second;
  Load(second, vq, true);
  EXPECT_FALSE(fs::exists(F() / "res/downloads/book.pdf"));
  EXPECT_EQ(ReadFile(F() / "res/downloads/p1.pdf"), fx.expected["res/downloads/p1.pdf"]);
}

TEST_F(ContainerTest, ProgressRunsOverThePagesAndCancelStopsWhereTheWindowAsked) {
  TQBProject project;
  TMBook book;
  book.download = "book.pdf";
  WriteFile(F() / "res/downloads/book.pdf", "DL");
  TMChapter* chapter = book.Chapters().Add();
  for (int p = 0; p < 3; ++p) {
    TMPage* page = chapter->Pages().Add();
    WriteFile(root_ / "src" / ("t" + std::to_string(p) + ".txt"), "text " + std::to_string(p));
    page->searchtxt = S(root_ / "src" / ("t" + std::to_string(p) + ".txt"));
  }
  const fs::path target = root_ / "three.vq";
  Save(project, book, target);

  struct Case {
    int cancelAt;
    std::vector<int> progress;
    bool done;
    int pageTexts;
    bool download;
  };
  const Case cases[] = {
      {-1, {5, 10, 40, 70, 100}, true, 3, true},
      {5, {5}, false, 0, false},
      {10, {5, 10}, false, 0, true},
      {40, {5, 10, 40}, true, 1, true},
  };
  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE("cancel at " + std::to_string(c.cancelAt));
    UseBase(root_ / ("load" + std::to_string(run++)));
    MakeWorkFolders();
    TProjectOpener opener;
    std::vector<Message> messages = Load(opener, target, false, c.cancelAt);
    std::vector<Message> expected{{WM_LOAD_TITLE, 0, 0}};
    for (int value : c.progress) expected.push_back({WM_LOAD_PROGRESS, value, 100});
    if (c.done) expected.push_back({WM_LOAD_DONE, 0, 0});
    EXPECT_EQ(messages, expected);
    int texts = 0;
    for (int p = 0; p < 3; ++p) texts += fs::exists(F() / ("res/pages/search_000" + std::to_string(p) + ".txt"));
    EXPECT_EQ(texts, c.pageTexts);
    EXPECT_EQ(fs::exists(F() / "res/downloads/book.pdf"), c.download);
  }
}

TEST_F(ContainerTest, WriterNamesLogsAndLeavesMissingSourcesUnstored) {
  TQBProject project;
  WriteFile(root_ / "src" / "empty.png", "");
  project.logo().filename = S(root_ / "src" / "empty.png");
  project.logo().pos_ = 55;
  TMBook book;
  TMChapter* chapter = book.Chapters().Add();
  chapter->bgsound = S(root_ / "src" / "gone.mp3");
  for (int p = 0; p < 13; ++p) chapter->Pages().Add();
  TMPage* page = chapter->Pages().GetItem(12);
  auto image = std::make_unique<TMImg>(nullptr);
  WriteFile(root_ / "src" / "a.jpg", "JPEG");
  image->Setsrc(S(root_ / "src" / "a.jpg"));
  page->elem().AddItem(std::move(image));
  auto second = std::make_unique<TMImg>(nullptr);
  WriteFile(root_ / "src" / "b.png", "PNG");
  second->Setsrc(S(root_ / "src" / "b.png"));
  page->elem().AddItem(std::move(second));
  auto missing = std::make_unique<TMImg>(nullptr);
  missing->Setsrc(S(root_ / "src" / "missing.gif"));
  page->elem().AddItem(std::move(missing));
  WriteFile(root_ / "src" / "m.jpg", "MOBILE");
  page->mobilefile2 = S(root_ / "src" / "m.jpg");

  auto saver = Save(project, book, root_ / "names.vq");
  TMPage* saved = saver->Book->Chapters().GetItem(0)->Pages().GetItem(12);
  auto src = [&](int i) { return static_cast<TBasicVisualPageFileElement*>(saved->elem().GetItem(i))->Getsrc(); };
  EXPECT_EQ(src(0), "res\\pages\\page_0012.jpg");
  EXPECT_EQ(src(1), "res\\pages\\page_0012_elem_1.png");
  EXPECT_EQ(src(2), S(root_ / "src" / "missing.gif"));
  EXPECT_EQ(saved->mobilefile2, "res\\mobile\\page0013_i2.jpg");
  EXPECT_EQ(saver->Project->logo().pos_, 0u);
  EXPECT_EQ(saver->Project->logo().size_, 0u);
  EXPECT_EQ(saver->Book->Chapters().GetItem(0)->pos_, 0u);

  const std::string log = Log();
  for (const std::string& line :
       {"Failed to merge file: \"" + S(root_ / "src" / "empty.png") + "\"",
        "Bgsound dont exist: \"" + S(root_ / "src" / "gone.mp3") + "\"",
        "elem.src dont exist: \"" + S(root_ / "src" / "missing.gif") + "\"",
        "Page.download dont exist: \"" + Ftext() + "res\\downloads\\\"", std::string("Page.searchtxt dont exist: \"\""),
        std::string("Page.print dont exist: \"\""),
        "Failed to merge file: \"" + Ftext() + "res\\languages\\langs.zip\""})
    EXPECT_NE(log.find(platform::ToSlashes(line)), std::string::npos) << line;  // the log shows "/"
}

TEST_F(ContainerTest, ALogoLargerThanItsBoxTravelsAsAShrunkCopy) {
  TQBProject project;
  WriteImage(root_ / "src" / "wide.PNG", 400, 100, platform::ImageFormat::Png);
  project.logo().filename = S(root_ / "src" / "wide.PNG");
  project.logo().width = 200;
  project.logo().height = 100;
  TMBook book;
  MakeWorkFolders();
  auto saver = Save(project, book, root_ / "logo.vq");
  EXPECT_EQ(saver->Project->logo().filename, S(root_ / "src" / "wide.PNG"));
  std::vector<platform::FolderEntry> copies;
  for (const auto& entry : platform::ListFolder(F() / "res/other"))
    if (entry.name.size() == 42 && entry.name.front() == '{' && entry.name.ends_with("}.png")) copies.push_back(entry);
  ASSERT_EQ(copies.size(), 1u) << Log();
  EXPECT_EQ(platform::ReadImageFileSize(F() / "res/other" / copies[0].name), (platform::ImageSize{200, 50}));

  UseBase(root_ / "player");
  MakeWorkFolders();
  TProjectOpener opener;
  Load(opener, root_ / "logo.vq");
  EXPECT_EQ(platform::ReadImageFileSize(F() / "res/other/logo.png"), (platform::ImageSize{200, 50}));
}

TEST_F(ContainerTest, AMissingTargetOrTooLargeAProjectIsRefusedWithNothingWritten) {
  TQBProject project;
  TMBook book;
  const fs::path work = ToNativePath(GetWorkFolder(true));
  fs::create_directories(work);
  project.SaveToFile(work / "proj.xml");
  book.SaveToFile(work / "book.xml");

  TProjectSaver missing;
  missing.SetTarget(S(root_ / "nope.vq"));
  missing.LoadSources(S(work / "proj.xml"), S(work / "book.xml"));
  try {
    missing.Merge();
    ADD_FAILURE() << "no exception";
  } catch (const std::exception& error) {
    EXPECT_EQ(std::string(error.what()), "File not found in TProjectSaver.Merge: \"" + S(root_ / "nope.vq") + "\"");
  }
  EXPECT_FALSE(fs::exists(root_ / "nope.vq"));

  // Sparse files stand in for huge ones: the room is checked before a byte is copied.
  struct Case {
    const char* name;
    uint64_t size;
    bool background;
  };
  for (const Case& c :
       {Case{"background past the signed field", 3ull << 30, true}, Case{"page file past 4 GB", 5ull << 30, false}}) {
    SCOPED_TRACE(c.name);
    const fs::path huge = root_ / "src" / "huge.bin";
    fs::create_directories(huge.parent_path());
    WriteFile(huge, "");
    fs::resize_file(huge, c.size);
    TQBProject p;
    TMBook b;
    if (c.background) {
      p.background().filename = S(huge);
    } else {
      auto image = std::make_unique<TMImg>(nullptr);
      image->Setsrc(S(huge));
      b.Chapters().Add()->Pages().Add()->elem().AddItem(std::move(image));
    }
    p.SaveToFile(work / "proj.xml");
    b.SaveToFile(work / "book.xml");
    const fs::path target = root_ / "huge.vq";
    WriteFile(target, "prefix");
    TProjectSaver saver;
    saver.SetTarget(S(target));
    saver.LoadSources(S(work / "proj.xml"), S(work / "book.xml"));
    EXPECT_THROW(saver.Merge(), platform::IOError);
    EXPECT_EQ(ReadFile(target), "prefix");
    fs::remove(huge);
  }
}

TEST_F(ContainerTest, PageThumbnailsWithoutAnImageSourceAreStretchedAndAZeroPageSizeOnlyCostsTheThumbnail) {
  TMBook book;
  book.pagewidth = 400;
  book.pageheight = 300;
  book.thumbscale = 0.25;
  TMChapter* chapter = book.Chapters().Add();
  WriteImage(root_ / "src" / "m.png", 40, 40, platform::ImageFormat::Png);
  for (int p = 0; p < 2; ++p) {
    TMPage* page = chapter->Pages().Add();
    page->mobilefile2 = S(root_ / "src" / "m.png");
    page->mobilefile1 = "a.png";
    page->photoviewthumb = "b.png";
  }
  chapter->Pages().GetItem(0)->elem().AddItem(std::make_unique<TMTxt>(nullptr));
  Save(TQBProject(), book, root_ / "thumbs.vq");

  UseBase(root_ / "player");
  MakeWorkFolders();
  TProjectOpener opener;
  Load(opener, root_ / "thumbs.vq");
  EXPECT_EQ(platform::ReadImageFileSize(F() / "res/thumbnails/thumb_0.png"), (platform::ImageSize{100, 75}));
  EXPECT_EQ(platform::ReadImageFileSize(F() / "res/thumbnails/thumb_1.png"), (platform::ImageSize{100, 75}));

  // A book without a page size cannot have a page thumbnail; the rest of the load goes on.
  book.pagewidth = 0;
  UseBase(root_ / "maker");
  Save(TQBProject(), book, root_ / "nosize.vq");
  UseBase(root_ / "player2");
  MakeWorkFolders();
  TProjectOpener second;
  std::vector<Message> messages = Load(second, root_ / "nosize.vq");
  EXPECT_EQ(messages.back(), (Message{WM_LOAD_DONE, 0, 0}));
  EXPECT_FALSE(fs::exists(F() / "res/thumbnails/thumb_0.png"));
  EXPECT_TRUE(fs::exists(F() / "res/mobile/page0002_i1.png"));
  EXPECT_NE(Log().find("Page[1]: the page thumbnail could not be made"), std::string::npos);
}

// ---- crafted containers ----

std::string Block(const std::string& bytes) { return bytes + U32(static_cast<uint32_t>(bytes.size())); }
std::string Member(const std::string& bytes, int32_t index) {
  return bytes + U32(static_cast<uint32_t>(index)) + U32(static_cast<uint32_t>(bytes.size()));
}
std::string Container(const std::string& blocks, const TMBook& book, const TQBProject& project) {
  const std::string b = BookXml(book), s = ProjectXml(project);
  return blocks + b + U32(static_cast<uint32_t>(b.size())) + s + U32(static_cast<uint32_t>(s.size()));
}

TEST_F(ContainerTest, CraftedContainersFailCleanlyOrLeaveOutWhatPointsOutside) {
  // A valid container, for the truncated case.
  WriteFile(root_ / "src" / "bg.jpg", "background");
  TQBProject valid;
  valid.background().filename = S(root_ / "src" / "bg.jpg");
  TMBook validBook;
  Save(valid, validBook, root_ / "valid.vq");
  const std::string validBytes = ReadFile(root_ / "valid.vq");
  fs::create_directories(root_ / "zips");
  ASSERT_EQ(
      testenv::RunCommand("python3 -c \"import zipfile; z = zipfile.ZipFile('" + (root_ / "zips/evil.zip").string() +
                          "', 'w'); z.writestr('../escaped.xml', 'x'); z.writestr('ok.xml', 'y'); z.close()\""),
      0);
  const std::string evilZip = ReadFile(root_ / "zips/evil.zip");

  auto withElement = [](const std::string& src) {
    TMBook book;
    auto image = std::make_unique<TMImg>(nullptr);
    image->Setsrc(src);
    image->pos_ = 8;
    image->size_ = 8;
    book.Chapters().Add()->Pages().Add()->elem().AddItem(std::move(image));
    return Container(Block("evil"), book, TQBProject());
  };
  struct Case {
    const char* name;
    std::function<std::string()> make;
    bool openFails;
    bool splitFails;
    const char* text = "";  // part of the error
  };
  const std::vector<Case> cases = {
      {"element name climbing out", [&] { return withElement("..\\..\\escaped.txt"); }, false, false},
      {"absolute element name", [&] { return withElement(S(root_ / "escaped.txt")); }, false, false},
      {"page text with a drive",
       [&] {
         TMBook book;
         TMPage* page = book.Chapters().Add()->Pages().Add();
         page->searchtxt = "C:\\escaped.txt";
         page->pos_search_ = 8;
         page->size_search_ = 8;
         return Container(Block("evil"), book, TQBProject());
       },
       false, false},
      {"toolbar image named outside by info.ini",
       [&] {
         TQBProject project;
         const std::string group = Member("img", 4) + Block("[info]\r\nplay=..\\..\\..\\escaped.png\r\n");
         project.navbtn().pos_ = static_cast<uint32_t>(group.size());
         project.navbtn().size_ = static_cast<uint32_t>(group.size());
         return Container(group, TMBook(), project);
       },
       false, false},
      {"navigation bar file outside",
       [&] {
         TQBProject project;
         const std::string group = Member("top", 0) + Block("[info]\r\n");
         project.navbar().topfile = "../../escaped.png";
         project.navbar().pos_ = static_cast<int32_t>(group.size());
         project.navbar().size_ = static_cast<uint32_t>(group.size());
         return Container(group, TMBook(), project);
       },
       false, false},
      {"size below 4",
       [&] {
         TQBProject project;
         project.background().filename = "bg.jpg";
         project.background().pos_ = 8;
         project.background().size_ = 2;
         return Container(Block("evil"), TMBook(), project);
       },
       false, true, "not a project file"},
      {"position beyond the file",
       [&] {
         TQBProject project;
         project.logo().filename = "logo.png";
         project.logo().pos_ = 100000;
         project.logo().size_ = 8;
         return Container(Block("evil"), TMBook(), project);
       },
       false, true, "not a project file"},
      {"block reaching into the book document",
       [&] {
         TQBProject project;
         project.preloader().filename = "book.swf";
         project.preloader().pos_ = 40;
         project.preloader().size_ = 40;
         return Container(Block("evil"), TMBook(), project);
       },
       false, true, "not a project file"},
      {"group member longer than its group",
       [&] {
         TQBProject project;
         const std::string group = "img" + U32(4) + U32(1000) + Block("[info]\r\nplay=p.png\r\n");
         project.navbtn().pos_ = static_cast<uint32_t>(group.size());
         project.navbtn().size_ = static_cast<uint32_t>(group.size());
         return Container(group, TMBook(), project);
       },
       false, true, "not a project file"},
      {"languages archive with an escaping entry",
       [&] {
         TMBook book;
         book.pos_langs_ = static_cast<uint32_t>(evilZip.size() + 4);
         book.size_langs_ = static_cast<uint32_t>(evilZip.size() + 4);
         return Container(Block(evilZip), book, TQBProject());
       },
       false, false},
      {"truncated file", [&] { return validBytes.substr(0, validBytes.size() - 7); }, true, false},
      {"no container", [] { return std::string("just some text, certainly no project file at all"); }, true, false,
       "not a project file"},
      {"empty file", [] { return std::string(); }, true, false, "not a project file"},
  };

  int run = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = root_ / "crafted.vq";
    WriteFile(file, c.make());
    const fs::path base = root_ / ("load" + std::to_string(run++));
    UseBase(base);
    MakeWorkFolders();
    const fs::path workFolder = ToNativePath(platform::ExcludeTrailingSeparator(GetWorkFolder(true)));
    const auto before = Snapshot(root_.path(), workFolder);

    TProjectOpener opener;
    bool openFailed = false, splitFailed = false;
    try {
      opener.Open(S(file));
    } catch (const std::exception& error) {
      openFailed = true;
      EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
    }
    if (!openFailed) {
      try {
        opener.Split();
      } catch (const std::exception& error) {
        splitFailed = true;
        EXPECT_NE(std::string(error.what()).find(c.text), std::string::npos) << error.what();
      }
    }
    EXPECT_EQ(openFailed, c.openFails);
    EXPECT_EQ(splitFailed, c.splitFails);
    EXPECT_EQ(Snapshot(root_.path(), workFolder), before);
    EXPECT_FALSE(fs::exists(F() / "res/escaped.xml"));
  }
  EXPECT_NE(Log().find("[ProSaver.Split]: Error:"), std::string::npos);
  EXPECT_NE(Log().find("Refused the page element file name \"../../escaped.txt\""), std::string::npos);
  EXPECT_NE(Log().find("Refused the toolbar button image name"), std::string::npos);
  // The harmless entry beside the escaping one still arrived.
  EXPECT_NE(Log().find("[UnzipAll]: The archive entry \"../escaped.xml\""), std::string::npos);
}

// Every name the container carries stays inside its folder, also when no file was stored under it:
// otherwise the next save would pack whatever local file the name points at.
TEST_F(ContainerTest, NamesPointingOutsideAreBlankedAndTheNextSaveReadsNothingOutside) {
  const std::string secret = "secret bytes of a file outside the working folder";
  WriteFile(root_ / "secret.txt", secret);
  const std::string outside = S(root_ / "secret.txt");

  TQBProject project;
  project.background().filename = outside;
  // Joined to the book-files folder root_/a/b/c/Temp/files/, five steps up reach root_.
  project.toc().filename = "..\\..\\..\\..\\..\\secret.txt";
  TMBook book;
  book.searchindex = "..\\..\\..\\..\\..\\secret.txt";
  book.download = outside;
  TMChapter* chapter = book.Chapters().Add();
  chapter->bgsound = outside;
  TMPage* page = chapter->Pages().Add();
  page->searchtxt = outside;
  page->mobilefile2 = outside;
  page->print = "..\\..\\..\\secret.txt";
  auto image = std::make_unique<TMImg>(nullptr);
  image->Setsrc(outside);
  page->elem().AddItem(std::move(image));
  auto video = std::make_unique<TMVid>(nullptr);
  video->Setsrc("https://example.org/clip.mp4");
  video->preview = outside;
  page->elem().AddItem(std::move(video));
  const fs::path file = root_ / "crafted.vq";
  WriteFile(file, Container("", book, project));

  UseBase(root_ / "a" / "b" / "c");
  MakeWorkFolders();
  TProjectOpener opener;
  opener.Open(S(file));
  opener.Split();
  EXPECT_EQ(opener.Project->background().filename, "");
  EXPECT_EQ(opener.Project->toc().filename, "");
  EXPECT_EQ(opener.Book->searchindex, "");
  EXPECT_EQ(opener.Book->download, outside);  // only its file-name part is ever used
  TMChapter& loaded = *opener.Book->Chapters().GetItem(0);
  EXPECT_EQ(loaded.bgsound, "");
  TMPage& loadedPage = *loaded.Pages().GetItem(0);
  EXPECT_EQ(loadedPage.searchtxt, "");
  EXPECT_EQ(loadedPage.mobilefile2, "");
  EXPECT_EQ(loadedPage.print, "");
  EXPECT_EQ(dynamic_cast<TBasicVisualPageFileElement&>(*loadedPage.elem().GetItem(0)).Getsrc(), "");
  auto& loadedVideo = dynamic_cast<TMVid&>(*loadedPage.elem().GetItem(1));
  EXPECT_EQ(loadedVideo.Getsrc(), "https://example.org/clip.mp4");  // a web address is no file
  EXPECT_EQ(loadedVideo.preview, "");
  EXPECT_NE(Log().find("Refused the background name \"" + platform::ToSlashes(outside) + "\""), std::string::npos);
  EXPECT_NE(Log().find("Refused the search file name"), std::string::npos);

  // Saved again from what was loaded: nothing of the outside file travels.
  const fs::path again = root_ / "again.vq";
  Save(*opener.Project, *opener.Book, again);
  EXPECT_EQ(ReadFile(again).find(secret), std::string::npos);
}

// A ":" is an ordinary character of a file name: such files travel, and a languages archive holding
// one unpacks whole.
TEST_F(ContainerTest, AColonInsideAFileNameTravelsAndUnpacks) {
  MakeWorkFolders();
  WriteFile(F() / "res/pages/Meeting 10:30.jpg", "page bytes");
  WriteFile(F() / "res/languages/en/Notes 10:30.xml", "<items/>");
  TMBook book;
  auto image = std::make_unique<TMImg>(nullptr);
  image->Setsrc(Ftext() + "res\\pages\\Meeting 10:30.jpg");
  book.Chapters().Add()->Pages().Add()->elem().AddItem(std::move(image));
  book.download = "Minutes 10:30.pdf";
  WriteFile(F() / "res/downloads/Minutes 10:30.pdf", "pdf bytes");
  const fs::path file = root_ / "meeting.vq";
  Save(TQBProject(), book, file);

  UseBase(root_ / "elsewhere");
  MakeWorkFolders();
  TProjectOpener opener;
  ASSERT_NO_THROW(Load(opener, file));
  EXPECT_EQ(ReadFile(F() / "res/pages/page_0000.jpg"), "page bytes");
  EXPECT_EQ(ReadFile(F() / "res/downloads/Minutes 10:30.pdf"), "pdf bytes");
  EXPECT_EQ(ReadFile(F() / "res/languages/en/Notes 10:30.xml"), "<items/>");
}

// The languages archive of a project holds a few small text files; one that unpacks to far more is
// refused with a log line, and the rest of the project still loads.
TEST_F(ContainerTest, ALanguagesArchiveUnpackingToMoreThanAnyRealOneIsRefused) {
  fs::create_directories(root_ / "zips");
  const fs::path bomb = root_ / "zips" / "langs.zip";
  ASSERT_EQ(testenv::RunCommand("python3 -c \"import zipfile; z = zipfile.ZipFile('" + bomb.string() +
                                "', 'w', zipfile.ZIP_DEFLATED); z.writestr('en/toolbar.xml', b'<a/>'); "
                                "z.writestr('en/big.xml', bytes(48 << 20)); z.close()\""),
            0);
  const std::string zip = ReadFile(bomb);
  ASSERT_LT(zip.size(), 1u << 20);
  TMBook book;
  book.pos_langs_ = static_cast<uint32_t>(zip.size() + 4);
  book.size_langs_ = static_cast<uint32_t>(zip.size() + 4);
  book.Chapters().Add()->Pages().Add();
  const fs::path file = root_ / "bomb.vq";
  WriteFile(file, Container(Block(zip), book, TQBProject()));

  MakeWorkFolders();
  TProjectOpener opener;
  ASSERT_NO_THROW(Load(opener, file));
  EXPECT_FALSE(fs::exists(F() / "res/languages/en/big.xml"));
  EXPECT_FALSE(fs::exists(F() / "res/languages/langs.zip"));
  EXPECT_NE(Log().find("would extract to more than"), std::string::npos) << Log();
}

// A stored name that is confined but cannot be written in the working book (its folder is not made
// there, or it names a folder) costs only that file: the rest of the book loads, in the player too.
TEST_F(ContainerTest, AStoredNameThatCannotBeWrittenIsLeftOutAndTheRestLoads) {
  TMBook book;
  TMPages& pages = book.Chapters().Add()->Pages();
  const auto addImage = [](TMPage& page, const std::string& src, uint32_t pos) {
    auto image = std::make_unique<TMImg>(nullptr);
    image->Setsrc(src);
    image->pos_ = pos;
    image->size_ = 8;
    page.elem().AddItem(std::move(image));
  };
  TMPage& first = *pages.Add();
  addImage(first, "viewer\\x.js", 8);
  first.searchtxt = "res\\pages";  // a folder the working book has
  first.pos_search_ = 16;
  first.size_search_ = 8;
  addImage(*pages.Add(), "res\\pages\\page_0001.jpg", 24);
  const fs::path file = root_ / "one-bad-name.vq";
  WriteFile(file, Container(Block("evil") + Block("text") + Block("good"), book, TQBProject()));

  for (bool player : {false, true}) {
    SCOPED_TRACE(player ? "player" : "maker");
    UseBase(root_ / (player ? "player" : "maker2"));
    MakeWorkFolders();
    TProjectOpener opener;
    std::vector<Message> messages;
    ASSERT_NO_THROW(messages = Load(opener, file, player));
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), (Message{WM_LOAD_DONE, 0, 0}));
    EXPECT_EQ(ReadFile(F() / "res/pages/page_0001.jpg"), "good");
    EXPECT_FALSE(fs::exists(F() / "viewer"));
    EXPECT_TRUE(fs::is_directory(F() / "res/pages"));
    TMPages& loaded = opener.Book->Chapters().GetItem(0)->Pages();
    EXPECT_EQ(dynamic_cast<TBasicVisualPageFileElement&>(*loaded.GetItem(0)->elem().GetItem(0)).Getsrc(), "");
    EXPECT_EQ(loaded.GetItem(0)->searchtxt, "");
    EXPECT_EQ(dynamic_cast<TBasicVisualPageFileElement&>(*loaded.GetItem(1)->elem().GetItem(0)).Getsrc(),
              Ftext() + "res\\pages\\page_0001.jpg");
    EXPECT_NE(Log().find("viewer/x.js\" of the project file could not be written; it was left out"), std::string::npos)
        << Log();
  }
}

}  // namespace

// A project saved when the library's moving background and clipart were movies opens with the
// pictures of the same names; the player shows what its book stored.
TEST_F(ContainerTest, LibraryMoviesOfEarlierVersionsOpenAsTheirPictures) {
  const fs::path program = root_ / "maker";
  for (const char* file : {"res/background/dynamic/waves.svg", "res/elements/funny/smile.svg"})
    WriteFile(program / file, "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"9\" height=\"9\"/>");
  // The empty movie the background was, stored in the project under its old name.
  const std::string movie = "FWS empty";
  const fs::path old = root_ / "old" / "res" / "background" / "dynamic" / "waves.swf";
  WriteFile(old, movie);
  TQBProject project;
  project.background().filename = S(old);
  project.preloader().filename = "tunnel.swf";
  TMBook book;
  TMPage* page = book.Chapters().Add()->Pages().Add();
  auto clip = std::make_unique<TMImg>(nullptr);
  clip->Setsrc("res\\elements\\funny\\smile.swf");
  page->elem().AddItem(std::move(clip));
  const fs::path file = root_ / "old.vq";
  Save(project, book, file);

  for (bool player : {false, true}) {
    SCOPED_TRACE(player ? "player" : "maker");
    UseBase(program);
    MakeWorkFolders();
    TProjectOpener opener;
    opener.UsePlayerDefaults = player;
    opener.Open(S(file));
    opener.Split();
    const std::string background = opener.Project->background().filename;
    const std::string src = dynamic_cast<TBasicVisualPageFileElement&>(
                                *opener.Book->Chapters().GetItem(0)->Pages().GetItem(0)->elem().GetItem(0))
                                .Getsrc();
    if (!player) {
      EXPECT_EQ(ToNativePath(background), program / "res/background/dynamic/waves.svg");
      EXPECT_EQ(ToNativePath(src), program / "res/elements/funny/smile.svg");
    } else {
      EXPECT_EQ(ReadFile(ToNativePath(background)), movie);
      EXPECT_EQ(src, "res\\elements\\funny\\smile.swf");
    }
    EXPECT_EQ(opener.Project->preloader().filename, "tunnel.swf");
  }
}
