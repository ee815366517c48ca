// The publishing run on a small working book of three pages, in every output mode, judged by the
// files it leaves, by outside tools (unzip) and, for the EXE, by the container reader.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <array>
#include <map>
#include <set>
#include <sstream>

#include "model/AppMessages.h"
#include "model/GDIUtils.h"
#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/ProjectOpener.h"
#include "model/QBProjects.h"
#include "model/SWFStreamReader.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/messages.h"
#include "platform/paths.h"
#include "platform/ui_services.h"
#include "production/PublishedDataFiles.h"
#include "production/TocFile.h"
#include "production/uPublishThread.h"
#include "test_env.h"

namespace fs = std::filesystem;
using testenv::ReadFile;
using testenv::WriteFile;

namespace {

std::string S(const fs::path& p) { return platform::FromNativePath(p, '\\'); }

using Message = std::array<intptr_t, 3>;

// Every regular file under `root`, as sorted "/"-separated relative paths, with their bytes.
std::map<std::string, std::string> TreeFiles(const fs::path& root) {
  std::map<std::string, std::string> files;
  if (!fs::exists(root)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.is_regular_file()) files[entry.path().lexically_relative(root).generic_string()] = ReadFile(entry.path());
  return files;
}

std::set<std::string> Names(const std::map<std::string, std::string>& files) {
  std::set<std::string> names;
  for (const auto& [name, bytes] : files) names.insert(name);
  return names;
}

void WriteImage(const fs::path& file, int w, int h, platform::ImageFormat format) {
  platform::Bitmap bitmap(w, h, platform::PixelFormat::Bgr24);
  fs::create_directories(file.parent_path());
  platform::SaveImageFile(bitmap, file, format);
}

template <class T>
T* AddElement(TMPage& page) {
  auto item = std::make_unique<T>(&page.elem());
  T* raw = item.get();
  page.elem().AddItem(std::move(item));
  return raw;
}

const char* const kNavBtnFiles[] = {"firstpage", "lastpage",   "previous",       "next",    "play",  "stop",
                                    "thumbnail", "fullscreen", "exitfullscreen", "music",   "mute",  "download",
                                    "print",     "toc",        "zoomin",         "zoomout", "share", "bookmarks",
                                    "search"};

class PublishThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePathGetter();
    InitializeAppLog();
    PublishAsApp = false;
    home_ = testenv::Home();
    fs::copy(testenv::StageDir() / "res", home_ / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    platform::DeleteTree(home_ / "Temp");
    platform::DeleteFileAt(home_ / "TurnleafPlayer");
    BuildWorkingBook();
    folder_ = S(out_.path());
  }
  void TearDown() override {
    PublishAsApp = false;
    platform::DeleteTree(home_ / "Temp");
  }

  fs::path Work(const std::string& relative) const { return home_ / "Temp/files" / relative; }
  std::string WorkText(const std::string& relative) const { return S(Work(relative)); }
  void Put(const std::string& relative, const std::string& bytes) { WriteFile(Work(relative), bytes); }
  void PutFrom(const std::string& relative, const fs::path& source) {
    fs::create_directories(Work(relative).parent_path());
    fs::copy_file(source, Work(relative), fs::copy_options::overwrite_existing);
  }
  void InstallPlayer() {
    const fs::path player = testenv::StageDir() / "TurnleafPlayer";
    ASSERT_TRUE(fs::exists(player)) << "the player program is built beside the tests' data: " << player;
    fs::copy_file(player, home_ / "TurnleafPlayer", fs::copy_options::overwrite_existing);
  }

  // Three pages: page 0 with an image and a web image, page 1 with an image, a second image and a
  // video, page 2 with an image whose extension is upper case.
  void BuildWorkingBook() {
    const fs::path res = home_ / "res";
    PutFrom("book.swf", res / "files/book.swf");
    PutFrom("framework.swf", res / "files/framework.swf");
    fs::copy_file(res / "files/index.html", home_ / "Temp/index.html");
    PutFrom("js/swfobject.js", res / "files/js/swfobject.js");
    PutFrom("js/swfaddress.js", res / "files/js/swfaddress.js");
    WriteMinimalSWF(WorkText("js\\expressInstall.swf"), {});

    book_.title = "Fixture";
    book_.uid = NewBookUID();
    book_.pagewidth = 400;
    book_.pageheight = 500;
    TMChapter* chapter = book_.Chapters().Add();
    Put("res/sounds/music.mp3", "MP3");
    chapter->bgsound = WorkText("res\\sounds\\music.mp3");
    const char* images[] = {"page_0.jpg", "page_1.jpg", "PAGE_2.JPG"};
    for (int i = 0; i < 3; ++i) {
      TMPage* page = chapter->Pages().Add();
      const std::string n = std::to_string(i);
      Put(std::string("res/pages/") + images[i], "image of page " + n);
      auto* image = AddElement<TMImg>(*page);
      image->Setsrc(WorkText(std::string("res\\pages\\") + images[i]));
      Put("res/thumbnails/thumb_" + n + ".png", "thumb " + n);
      page->pagethumb = WorkText("res\\thumbnails\\thumb_" + n + ".png");
      Put("res/mobile/page000" + std::to_string(i + 1) + "_i1.jpg", "m1 " + n);
      Put("res/mobile/page000" + std::to_string(i + 1) + "_i2.jpg", "m2 " + n);
      page->mobilefile1 = WorkText("res\\mobile\\page000" + std::to_string(i + 1) + "_i1.jpg");
      page->mobilefile2 = WorkText("res\\mobile\\page000" + std::to_string(i + 1) + "_i2.jpg");
      Put("res/pages/text_" + n + ".txt", "text " + n);
      page->searchtxt = WorkText("res\\pages\\text_" + n + ".txt");
      page->print = image->Getsrc();
    }
    TMPages& pages = chapter->Pages();
    auto* web = AddElement<TMImg>(*pages.GetItem(0));
    web->Setsrc("http://example.com/a.png");
    TMPage& second = *pages.GetItem(1);
    Put("res/pages/elem.png", "second image");
    AddElement<TMImg>(second)->Setsrc(WorkText("res\\pages\\elem.png"));
    Put("res/pages/clip.mp4", "video");
    Put("res/pages/clip.jpg", "video preview");
    auto* video = AddElement<TMVid>(second);
    video->Setsrc(WorkText("res\\pages\\clip.mp4"));
    video->preview = WorkText("res\\pages\\clip.jpg");

    // Downloads: a file, a web address, a name that tries to leave the folder (missing), and a
    // book download whose value tries to leave the output.
    Put("res/downloads/page0.pdf", "PDF 0");
    pages.GetItem(0)->download = WorkText("res\\downloads\\page0.pdf");
    pages.GetItem(1)->download = "http://example.com/p1.pdf";
    pages.GetItem(2)->download = "..\\..\\..\\secret.pdf";
    Put("res/downloads/evil.pdf", "BOOK PDF");
    book_.download = "..\\..\\..\\evil.pdf";

    // The working book's other files.
    Put("res/other/toolbar.swf", "toolbar layout");
    Put("res/other/search.txt", "search\r\n");
    PutFrom("res/other/loading.swf", res / "other/loading.swf");
    PutFrom("res/other/input.png", res / "other/input.png");
    std::ostringstream xml;
    book_.SavePublishXML(xml);
    ASSERT_TRUE(MergeMagazineXML(xml.str(), GetWorkFilesPath(true)));
    WriteTocFile(Work("res/other/toc.xml"), {{1, "One", {}}, {3, "Three", {}}});
    Put("res/languages/langcfg.xml", "<languages/>");
    Put("res/languages/en/toolbar.xml", "<toolbar/>");
    Put("res/flags/en.png", "flag");
    Put("res/navbar/top.png", "top");
    Put("res/navbar/bottom.png", "bottom");
    for (const char* name : kNavBtnFiles) Put(std::string("res/navbtn/") + name + ".png", name);
    WriteImage(Work("res/background/bg.png"), 4000, 1000, platform::ImageFormat::Png);
    WriteImage(Work("res/logo/logo.jpg"), 100, 50, platform::ImageFormat::Jpeg);

    project_.swfwd = 640;
    project_.swfht = 480;
    project_.tag_title = "Fixture <Book>";
    project_.navbtn().name = "flat";
    project_.navbtn().download = true;
    project_.navbtn().search = false;
    project_.navbar().topfile = "top.png";
    project_.navbar().bottomfile = "bottom.png";
    project_.background().usefile = true;
    project_.background().filename = WorkText("res\\background\\bg.png");
    project_.logo().usefile = true;
    project_.logo().filename = WorkText("res\\logo\\logo.jpg");
    project_.logo().width = 200;
    project_.logo().height = 100;
    project_.settings().genmobile = true;
    project_.settings().genthumbnail = true;
  }

  // The files of a finished mode-0 run, relative to the book files folder.
  std::set<std::string> ExpectedBookFiles() const {
    std::set<std::string> files = {"framework.swf",
                                   "js/expressInstall.swf",
                                   "js/swfaddress.js",
                                   "js/swfobject.js",
                                   "mobile/index.html",
                                   "viewer/reader.js",
                                   "viewer/viewer.css",
                                   "res/other/bookdata.js",
                                   "res/other/bookstart.js",
                                   "res/other/links.json",
                                   "res/other/pagetext/text_0000.js",
                                   "res/other/pagetext/text_0001.js",
                                   "res/other/pagetext/text_0002.js",
                                   "res/other/searchdata.js",
                                   "res/other/searchwords.json",
                                   "res/downloads/download_0000.pdf",
                                   "res/downloads/evil.pdf",
                                   "res/flags/en.png",
                                   "res/languages/langcfg.xml",
                                   "res/languages/en/toolbar.xml",
                                   "res/mobile/properties.xml",
                                   "res/mobile/properties.json",
                                   "res/navbar/top.png",
                                   "res/navbar/bottom.png",
                                   "res/other/background.png",
                                   "res/other/input.png",
                                   "res/other/loading.swf",
                                   "res/other/logo.jpg",
                                   "res/other/mag.swf",
                                   "res/other/search.txt",
                                   "res/other/toc.xml",
                                   "res/other/toolbar.swf",
                                   "res/other/videoskin.swf",
                                   "res/pages/page_0000.jpg",
                                   "res/pages/page_0001.jpg",
                                   "res/pages/page_0001_elem_1.png",
                                   "res/pages/page_0001_elem_2.mp4",
                                   "res/pages/preview_0001_elem_2.jpg",
                                   "res/pages/page_0002.JPG",
                                   "res/sounds/bg.mp3",
                                   "res/thumbnails/thumb_0.png",
                                   "res/thumbnails/thumb_1.png",
                                   "res/thumbnails/thumb_2.png"};
    for (int q = 1; q <= 3; ++q) {
      files.insert("res/mobile/page000" + std::to_string(q) + "_i1.jpg");
      files.insert("res/mobile/page000" + std::to_string(q) + "_i2.jpg");
    }
    for (const char* name : kNavBtnFiles)
      if (std::string(name) != "search") files.insert(std::string("res/navbtn/") + name + ".png");
    return files;
  }

  struct Result {
    std::vector<Message> posts;  // the run's own messages, in order
    int saveMessages = 0;        // sent by the container writer
    bool published = false;
    bool cancelled = false;
    std::string error;
  };
  Result Run(uint8_t mode, const std::string& name = "magazine") {
    Result result;
    platform::MessageReceiver receiver([&](int message, intptr_t w, intptr_t l) -> intptr_t {
      if (message == WM_SAVE_PROGRESS || message == WM_SAVE_DONE)
        ++result.saveMessages;
      else
        result.posts.push_back({message, w, l});
      return 0;
    });
    {
      TPublishThread thread(receiver.Target(), project_, book_, folder_, name, mode);
      thread.Resume();
      thread.WaitFor();
      platform::ProcessMessages();
      result.published = thread.Published();
      result.cancelled = thread.Cancelled();
      result.error = thread.ErrorText();
    }
    return result;
  }
  // The progress messages a finished run posts: the steps, the packing, then the finish.
  static std::vector<Message> Progress(std::vector<int> steps, int total, bool packed) {
    std::vector<Message> messages;
    for (int step : steps) messages.push_back({CM_PUBLISH_PROGRESS, step, total});
    if (packed) messages.push_back({CM_PUBLISH_PROGRESS, total, total});
    messages.push_back({CM_PUBLISH_FINISH, 0, 0});
    return messages;
  }
  std::string Log() const { return ReadFile(AppLog->FileName()); }
  fs::path Output() const { return out_.path() / "magazine"; }

  fs::path home_;
  testenv::TempDir out_;
  std::string folder_;
  TMBook book_;
  TQBProject project_;
  platform::ScriptedUi ui_;
  platform::ScopedUi scopedUi_{ui_};
};

std::string Tail(const std::string& mag) {
  // The published book XML: its length is the last four bytes, big-endian.
  const size_t n = (static_cast<uint8_t>(mag[mag.size() - 4]) << 24) |
                   (static_cast<uint8_t>(mag[mag.size() - 3]) << 16) |
                   (static_cast<uint8_t>(mag[mag.size() - 2]) << 8) | static_cast<uint8_t>(mag[mag.size() - 1]);
  return mag.substr(mag.size() - 4 - n, n);
}

TEST_F(PublishThreadTest, HtmlFolderHoldsExactlyThePublishedTree) {
  const Result result = Run(pmHTML);
  ASSERT_TRUE(result.published) << result.error;
  const std::vector<int> steps = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
  EXPECT_EQ(result.posts, Progress(steps, 13, false));

  std::set<std::string> expected = {"index.html", "files/book.swf"};
  for (const std::string& name : ExpectedBookFiles()) expected.insert("files/" + name);
  const auto files = TreeFiles(Output());
  EXPECT_EQ(Names(files), expected);

  const std::string index = files.at("index.html");
  EXPECT_EQ(index.find("###"), std::string::npos) << index;
  EXPECT_NE(index.find("Fixture &lt;Book&gt;"), std::string::npos);
  EXPECT_EQ(ReadFile(Output() / "files/mobile/index.html").find("###Title###"), std::string::npos);

  int w = 0, h = 0;
  ASSERT_TRUE(GetSWFSize(S(Output() / "files/book.swf"), w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 480);
  EXPECT_EQ(GetImageSize(S(Output() / "files/res/other/background.png")), (platform::ImageSize{2048, 512}));
  EXPECT_EQ(GetImageSize(S(Output() / "files/res/other/logo.jpg")), (platform::ImageSize{100, 50}));

  // Page files under their published names, and the book XML pointing at them.
  EXPECT_EQ(files.at("files/res/pages/page_0002.JPG"), "image of page 2");
  EXPECT_EQ(files.at("files/res/pages/preview_0001_elem_2.jpg"), "video preview");
  EXPECT_EQ(files.at("files/res/downloads/evil.pdf"), "BOOK PDF");
  const std::string xml = Tail(files.at("files/res/other/mag.swf"));
  for (const char* text :
       {"res/pages/page_0000.jpg", "res/pages/page_0002.JPG", "res/pages/page_0001_elem_1.png",
        "res/pages/preview_0001_elem_2.jpg", "http://example.com/a.png", "res/sounds/bg.mp3",
        "files/res/pages/text_1.txt", "res\\downloads\\download_0000.pdf", "http://example.com/p1.pdf",
        "res\\thumbnails\\thumb_2.png", "res\\mobile\\page0003_i2.jpg", "res\\downloads\\evil.pdf"})
    EXPECT_NE(xml.find(text), std::string::npos) << text << "\n" << xml;
  EXPECT_EQ(xml.find("Temp"), std::string::npos) << xml;
  EXPECT_NE(Log().find("Page.download donot exist:"), std::string::npos);

  // Nothing was written beside the output folder, and the caller's book kept its paths.
  EXPECT_EQ(Names(TreeFiles(out_.path())).size(), expected.size());
  EXPECT_EQ(book_.Chapters().GetItem(0)->Pages().GetItem(0)->pagethumb, WorkText("res\\thumbnails\\thumb_0.png"));
  for (const char* line : {"Output:", "CreatePublishFolders", "CopyPublishSounds", "CM_PUBLISH_FINISH"})
    EXPECT_NE(Log().find(line), std::string::npos) << line;
}

// A published book carries no trace of the author's working folder: every page picture, the photo
// view's thumbnail included, is under its published name, and no output file holds the folder's path.
TEST_F(PublishThreadTest, NoPublishedFileHoldsTheWorkingFolderPath) {
  TMPages& pages = book_.Chapters().GetItem(0)->Pages();
  for (int i = 0; i < pages.Count(); ++i) {
    const std::string name = "res/pages/thumb_000" + std::to_string(i + 1) + ".jpg";
    Put(name, "photo view " + std::to_string(i));
    pages.GetItem(i)->photoviewthumb = WorkText(name);
  }
  const Result result = Run(pmHTML);
  ASSERT_TRUE(result.published) << result.error;
  const auto files = TreeFiles(Output());
  EXPECT_EQ(files.at("files/res/pages/thumb_0002.jpg"), "photo view 2");
  EXPECT_NE(Tail(files.at("files/res/other/mag.swf")).find("res\\pages\\thumb_0002.jpg"), std::string::npos);

  const fs::path work = home_ / "Temp";
  for (const std::string& trace : {work.string(), S(work), work.filename().string() + "\\files"}) {
    for (const auto& [name, bytes] : files)
      EXPECT_EQ(bytes.find(trace), std::string::npos) << name << " holds " << trace;
  }
}

TEST_F(PublishThreadTest, ZipHoldsTheTreeAndTheFolderOnlyTheArchive) {
  ASSERT_TRUE(testenv::HaveTool("unzip")) << "unzip is installed by scripts/setup";
  const Result result = Run(pmZIP);
  ASSERT_TRUE(result.published) << result.error;
  EXPECT_EQ(result.posts, Progress({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 14, true));

  const fs::path zip = Output() / "magazine.zip";
  EXPECT_EQ(Names(TreeFiles(Output())), std::set<std::string>{"magazine.zip"});
  EXPECT_FALSE(fs::exists(Output() / "files"));
  std::string output;
  ASSERT_EQ(testenv::RunCommand("unzip -t '" + zip.string() + "'", &output), 0) << output;
  ASSERT_EQ(testenv::RunCommand("unzip -Z1 '" + zip.string() + "'", &output), 0);
  std::set<std::string> entries;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty() && line.back() != '/') entries.insert(line);
  std::set<std::string> expected = {"index.html", "files/book.swf"};
  for (const std::string& name : ExpectedBookFiles()) expected.insert("files/" + name);
  EXPECT_EQ(entries, expected);
}

TEST_F(PublishThreadTest, ExeCarriesTheBookAndLeavesTheWorkingBookAlone) {
  InstallPlayer();
  // A working book whose files already carry the names the published pages get, in another
  // order: copying them in place would overwrite one page with another.
  TMPages& pages = book_.Chapters().GetItem(0)->Pages();
  Put("res/pages/page_0000.jpg", "image of the second page");
  Put("res/pages/page_0001.jpg", "image of the first page");
  static_cast<TMImg*>(pages.GetItem(0)->elem().GetItem(0))->Setsrc(WorkText("res\\pages\\page_0001.jpg"));
  static_cast<TMImg*>(pages.GetItem(1)->elem().GetItem(0))->Setsrc(WorkText("res\\pages\\page_0000.jpg"));
  project_.logo().width = 40;  // the container shrinks the logo, in the run's own folder
  project_.logo().height = 20;

  const auto before = TreeFiles(home_ / "Temp");
  const Result result = Run(pmEXE);
  ASSERT_TRUE(result.published) << result.error;
  EXPECT_EQ(result.posts, Progress({2, 3, 4, 6, 7, 8, 9, 10, 11, 12, 13}, 25, true));
  EXPECT_GT(result.saveMessages, 0);
  EXPECT_EQ(TreeFiles(home_ / "Temp"), before);  // not one byte of the working folder changed

  const fs::path exe = Output() / "magazine.exe";
  EXPECT_EQ(Names(TreeFiles(Output())), std::set<std::string>{"magazine.exe"});
  struct stat info {};
  ASSERT_EQ(::stat(exe.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0755u);
  EXPECT_EQ(ReadFile(exe).substr(0, 4), ReadFile(home_ / "TurnleafPlayer").substr(0, 4));

  // The player's reader gets the same book back, page files included.
  TProjectOpener opener;
  opener.Open(S(exe));
  opener.SplitAll();
  const TMBook& back = *opener.Book;
  EXPECT_EQ(back.title, book_.title);
  EXPECT_EQ(back.uid, book_.uid);
  ASSERT_EQ(back.Chapters().GetItem(0)->Pages().Count(), 3);
  const char* firstImages[] = {"image of the first page", "image of the second page", "image of page 2"};
  for (int i = 0; i < 3; ++i) {
    const TMPage& page = *back.Chapters().GetItem(0)->Pages().GetItem(i);
    ASSERT_EQ(page.elem().Count(), pages.GetItem(i)->elem().Count());
    auto* image = dynamic_cast<TMImg*>(page.elem().GetItem(0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(ReadFile(platform::ToNativePath(image->Getsrc())), firstImages[i]) << i;
  }
  EXPECT_EQ(opener.Project->swfwd, 640);
}

// A published program carries the book under names relative to it: neither the author's working
// folder, nor folders elsewhere on the author's machine, nor the name of the imported document.
TEST_F(PublishThreadTest, ExeCarriesNoPathOfTheAuthorsMachine) {
  InstallPlayer();
  TMPages& pages = book_.Chapters().GetItem(0)->Pages();
  Put("res/downloads/annual-report_1_{0F}.pdf", "PDF 0");
  pages.GetItem(0)->download = WorkText("res\\downloads\\annual-report_1_{0F}.pdf");
  Put("res/pages/annual-report_1_{0F}_photoviewthumb.jpg", "photo view");
  pages.GetItem(0)->photoviewthumb = WorkText("res\\pages\\annual-report_1_{0F}_photoviewthumb.jpg");
  project_.background().filenamesrc = "/home/author/private-folder/holiday.png";
  AddElement<TMImg>(*pages.GetItem(2))->Setsrc("/home/author/private-folder/gone.png");

  const Result result = Run(pmEXE);
  ASSERT_TRUE(result.published) << result.error;
  const fs::path exe = Output() / "magazine.exe";
  // The book appended to the player.
  const std::string bytes = ReadFile(exe).substr(fs::file_size(home_ / "TurnleafPlayer"));
  const fs::path work = home_ / "Temp";
  for (const std::string& trace : {work.string(), S(work), work.filename().string() + "\\files",
                                   std::string("private-folder"), std::string("annual-report")})
    if (const size_t at = bytes.find(trace); at != std::string::npos)
      ADD_FAILURE() << "the program holds " << trace << ": " << bytes.substr(at < 300 ? 0 : at - 300, 400);

  // The player still finds every file of the book under the names it carries.
  TProjectOpener opener;
  opener.Open(S(exe));
  opener.SplitAll();
  const TMPage& first = *opener.Book->Chapters().GetItem(0)->Pages().GetItem(0);
  EXPECT_EQ(first.download, "res\\downloads\\download_0000.pdf");
  EXPECT_EQ(ReadFile(platform::ToNativePath(GetBookFilesFolder(GetWorkFolder(true)) + first.download)), "PDF 0");
  EXPECT_EQ(ReadFile(platform::ToNativePath(dynamic_cast<const TMImg&>(*first.elem().GetItem(0)).Getsrc())),
            "image of page 0");
}

TEST_F(PublishThreadTest, AppTreeHasTheBundleAndTheBookInItsResources) {
  PublishAsApp = true;
  const Result result = Run(pmAPP);
  ASSERT_TRUE(result.published) << result.error;
  EXPECT_EQ(result.posts, Progress({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 13, false));

  const fs::path bundle = Output() / "magazine.app";
  const fs::path resources = bundle / "Contents/Resources";
  std::set<std::string> expected = {"movie.swf", "readme.txt", "index.html"};
  for (const std::string& name : ExpectedBookFiles())
    if (name.rfind("js/", 0) != 0) expected.insert(name);
  const auto files = TreeFiles(resources);
  EXPECT_EQ(Names(files), expected);
  EXPECT_TRUE(fs::exists(bundle / "Contents/Info.plist"));
  EXPECT_FALSE(fs::exists(Output() / "index.html"));
  // The bundle's reader page lies beside the book files and names them from there.
  const std::string index = files.at("index.html");
  EXPECT_EQ(index.find("###"), std::string::npos) << index;
  EXPECT_EQ(index.find("\"files/"), std::string::npos) << index;
  EXPECT_NE(index.find("src=\"viewer/reader.js\""), std::string::npos) << index;
  EXPECT_NE(index.find("data-base=\"./\""), std::string::npos) << index;
  EXPECT_EQ(ReadFile(resources / "mobile/index.html").find("###Title###"), std::string::npos);
  int w = 0, h = 0;
  ASSERT_TRUE(GetSWFSize(S(resources / "movie.swf"), w, h));
  EXPECT_EQ(w, 640);
}

TEST_F(PublishThreadTest, OutputFolderQuestionAnswers) {
  struct Case {
    const char* name;
    int answer;
    bool keepsOld, publishes;
  };
  for (const Case& c : {Case{"yes", platform::kIdYes, false, true}, Case{"no", platform::kIdNo, true, true},
                        Case{"cancel", platform::kIdCancel, true, false}}) {
    SCOPED_TRACE(c.name);
    platform::DeleteTree(Output());
    WriteFile(Output() / "old.txt", "earlier run");
    WriteFile(Output() / "index.html", "earlier page");
    WriteFile(out_ / "beside.txt", "not in the output");
    ui_.QueueMessageResult(c.answer);
    const size_t asked = ui_.Messages().size();
    const Result result = Run(pmHTML);
    ASSERT_EQ(ui_.Messages().size(), asked + 1);
    const auto question = ui_.Messages().back();
    EXPECT_EQ(question.buttons, platform::MessageButtons::YesNoCancel);
    EXPECT_NE(question.text.find(Output().string()), std::string::npos) << question.text;

    EXPECT_EQ(result.published, c.publishes);
    EXPECT_EQ(fs::exists(Output() / "old.txt"), c.keepsOld);
    EXPECT_TRUE(fs::exists(out_ / "beside.txt"));
    if (c.publishes) {
      EXPECT_NE(ReadFile(Output() / "index.html"), "earlier page");
    } else {
      EXPECT_TRUE(result.cancelled);
      EXPECT_EQ(result.posts, (std::vector<Message>{{CM_PUBLISH_CANCEL, 0, 0}}));
      EXPECT_EQ(ReadFile(Output() / "index.html"), "earlier page");
      EXPECT_NE(Log().find("Cancel to clear output folder."), std::string::npos);
    }
  }

  // A folder holding only hidden entries is empty enough: no question.
  platform::DeleteTree(Output());
  WriteFile(Output() / ".hidden", "x");
  const size_t asked = ui_.Messages().size();
  EXPECT_TRUE(Run(pmHTML).published);
  EXPECT_EQ(ui_.Messages().size(), asked);
}

TEST_F(PublishThreadTest, BadOutputNamesAreRefusedBeforeAnythingIsTouched) {
  WriteFile(out_ / "keep.txt", "chosen folder's own file");
  ui_.QueueMessageResult(platform::kIdYes);
  for (const char* name : {"", ".", "..", "a/b", "a\\b", "../magazine"}) {
    SCOPED_TRACE(name);
    const Result result = Run(pmHTML, name);
    EXPECT_FALSE(result.published);
    EXPECT_NE(result.error.find("not a plain folder name"), std::string::npos) << result.error;
    EXPECT_EQ(result.posts, (std::vector<Message>{{CM_PUBLISH_FAILED, 0, 0}}));
  }
  EXPECT_TRUE(ui_.Messages().empty());
  EXPECT_EQ(Names(TreeFiles(out_.path())), std::set<std::string>{"keep.txt"});
}

TEST_F(PublishThreadTest, AFailedStepEndsTheRunWithAMessageNotAFinish) {
  // Without the page template the HTML output has no index.html.
  platform::DeleteFileAt(home_ / "Temp/index.html");
  Result result = Run(pmHTML);
  EXPECT_FALSE(result.published);
  EXPECT_NE(result.error.find("index.html"), std::string::npos) << result.error;
  ASSERT_FALSE(result.posts.empty());
  EXPECT_EQ(result.posts.back(), (Message{CM_PUBLISH_FAILED, 0, 0}));
  EXPECT_EQ(std::count_if(result.posts.begin(), result.posts.end(),
                          [](const Message& m) { return m[0] == CM_PUBLISH_FINISH; }),
            0);
  EXPECT_NE(Log().find("[PublishRun]: Error:"), std::string::npos);

  // An EXE run without the player program makes no EXE and leaves no run folder behind.
  fs::copy_file(home_ / "res/files/index.html", home_ / "Temp/index.html");
  ui_.QueueMessageResult(platform::kIdYes);
  result = Run(pmEXE);
  EXPECT_FALSE(result.published);
  EXPECT_NE(result.error.find("TurnleafPlayer"), std::string::npos) << result.error;
  EXPECT_EQ(result.posts.back(), (Message{CM_PUBLISH_FAILED, 0, 0}));
  EXPECT_FALSE(fs::exists(Output() / "magazine.exe"));
  for (const auto& entry : fs::directory_iterator(home_ / "Temp"))
    EXPECT_EQ(entry.path().filename().string().rfind("publish-", 0), std::string::npos) << entry.path();
}

TEST(PublishStepTotalTest, TotalsPerMode) {
  EXPECT_EQ(PublishStepTotal(pmHTML, 5), 13);
  EXPECT_EQ(PublishStepTotal(pmZIP, 5), 14);
  EXPECT_EQ(PublishStepTotal(pmEXE, 0), 22);
  EXPECT_EQ(PublishStepTotal(pmEXE, 3), 25);
  EXPECT_EQ(PublishStepTotal(pmAPP, 5), 13);
}

}  // namespace
