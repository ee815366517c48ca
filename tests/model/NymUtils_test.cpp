#include <gtest/gtest.h>

#include <sys/stat.h>

#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/launcher.h"
#include "platform/ui_services.h"
#include "test_env.h"

namespace fs = std::filesystem;
using testenv::TempDir;

TEST(FitRect, CentresWithHalvesToEven) {
  struct Case {
    int w, h, W, H;
    TLTWHRect out;
  };
  for (const Case& c : {Case{400, 300, 800, 800, {0, 100, 800, 600}}, Case{300, 400, 800, 800, {100, 0, 600, 800}},
                        Case{10, 10, 15, 10, {2, 0, 10, 10}},  // left 2.5 -> 2
                        Case{10, 10, 17, 10, {4, 0, 10, 10}},  // left 3.5 -> 4
                        Case{4, 1, 10, 10, {0, 4, 10, 2}},     // height 2.5 -> 2
                        Case{4, 3, 10, 10, {0, 1, 10, 8}},     // height 7.5 -> 8, top 1
                        Case{0, 3, 10, 10, {0, 0, 0, 0}}}) {
    EXPECT_EQ(FitRect(c.w, c.h, c.W, c.H), c.out) << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
  }
  EXPECT_TRUE(IsWiderThanBox(400, 300, 800, 800));
  EXPECT_FALSE(IsWiderThanBox(300, 400, 800, 800));
}

TEST(FitControl, TruncatesAndOffsetsByOne) {
  EXPECT_EQ(FitControl(100, 100, 3, 2), (TLTWHRect{1, 18, 100, 66}));  // 66.67 -> 66, (100-66) div 2 + 1
  EXPECT_EQ(FitControl(100, 100, 2, 3), (TLTWHRect{18, 1, 66, 100}));
  EXPECT_FALSE(FitFlashInPanel(102, 102, 0, 5).has_value());
  EXPECT_EQ(*FitFlashInPanel(102, 102, 3, 2), (TLTWHRect{1, 18, 100, 66}));
}

TEST(Colours, RedBlueSwapAndAlpha) {
  EXPECT_EQ(ColorToFlashRGB(0x00336699u), 0x00996633u);
  EXPECT_EQ(FlashRGBToColor(0x00996633u), 0x00336699u);
  EXPECT_EQ(SwapRedBlue(0xFF00000Fu), 0x000F0000u);  // the high byte is dropped
  EXPECT_EQ(ColorToFlashARGB(0x00336699u, 5), 0x7F996633u);
  EXPECT_EQ(ColorToFlashARGB(0x00336699u, 10), 0xFF996633u);
  EXPECT_EQ(ColorToFlashARGB(0x00336699u, 0), 0x00996633u);
  EXPECT_EQ(GetAlphaByte(0x7F996633u), 0x7Fu);
  EXPECT_EQ(GetAlphaByte(0xC8FFEEDDull), 0xC8u);
  EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
}

TEST(SplitString, EmptyItemsDroppedExceptTheLast) {
  struct Case {
    const char* text;
    const char* sep;
    std::vector<std::string> out;
  };
  for (const Case& c : {Case{"a..b.", ".", {"a", "b", ""}}, Case{"a", ".", {"a"}}, Case{"", ".", {""}},
                        Case{".a", ".", {"a"}}, Case{"1::2::3", "::", {"1", "2", "3"}}, Case{"x", "", {"x"}}})
    EXPECT_EQ(SplitString(c.text, c.sep), c.out) << c.text;
}

TEST(CompareVersions, NumericPartByPart) {
  struct Case {
    const char* a;
    const char* b;
    int out;
  };
  for (const Case& c : {Case{"", "1.0", 2}, Case{"1.0", " ", 1}, Case{"", "", 2}, Case{"2.0.1", "2.0.1", 0},
                        Case{"1.3", "1.2.10", 1}, Case{"1.2.10", "1.3", 2}, Case{"2.0.0", "1.10.0", 1},
                        Case{"1.0", "1.0.0.0", 0}, Case{"1.0.1", "1.0", 1}, Case{" 1.10 ", "1.9", 1}})
    EXPECT_EQ(CompareVersions(c.a, c.b), c.out) << c.a << " vs " << c.b;
  EXPECT_THROW(CompareVersions("1.x", "1.0"), platform::ConvertError);
  EXPECT_THROW(CompareVersions("1.0", "beta"), platform::ConvertError);
}

TEST(TextRoutines, PathsPrefixesAndKinds) {
  EXPECT_EQ(RemoveLeadingText("/work/book/page.jpg", "/work/"), "book/page.jpg");
  EXPECT_EQ(RemoveLeadingText("/other/work/x", "/work/"), "/other/work/x");  // not at the start: unchanged
  EXPECT_EQ(RemoveLeadingText("abc", ""), "abc");
  EXPECT_EQ(ExtractParentPath("C:\\a\\b\\"), "C:\\a\\");
  EXPECT_EQ(ExtractParentPath("/a/b/c.txt"), "/a/b/");
  EXPECT_EQ(ExtractLastName("/a/b/"), "b");
  EXPECT_EQ(ExtractLastName("a\\b\\c.txt"), "c.txt");
  EXPECT_TRUE(IsURL("https://x.org"));
  EXPECT_FALSE(IsURL("HTTP://x.org"));
  EXPECT_FALSE(IsURL("file:///etc/passwd"));
  EXPECT_TRUE(IsSWFFile("a.SWF"));
  EXPECT_TRUE(IsVideoFile("clip.MoV"));
  EXPECT_FALSE(IsVideoFile("clip.avi"));
  EXPECT_TRUE(HasDrive("/abs"));
  EXPECT_FALSE(HasDrive("rel/x"));
  EXPECT_EQ(NewGUIDString().size(), 38u);
  auto list = std::make_unique<std::vector<std::unique_ptr<std::vector<int>>>>();
  list->push_back(std::make_unique<std::vector<int>>(3, 1));
  FreeListRecursive(list, true);
  EXPECT_TRUE(list && list->empty());
  FreeListRecursive(list, false);
  EXPECT_FALSE(list);
}

TEST(Numbers, LocaleFreeRoundingAndTexts) {
  // The test main runs under a comma locale: none of this may change.
  struct Case {
    int decimals;
    double in, out;
  };
  for (const Case& c :
       {Case{0, 2.5, 3}, Case{0, 2.4, 2}, Case{0, -2.5, -3}, Case{0, 0.4, 0}, Case{2, 1.005, 1.01},
        Case{2, 2.675, 2.68}, Case{2, -1.005, -1.01}, Case{1, 0.05, 0.1}, Case{3, 12345.6789, 12345.679},
        Case{2, 9.999, 10}, Case{1, 0.04, 0}, Case{4, 0.5, 0.5}, Case{2, 123456789.125, 123456789.13}})
    EXPECT_DOUBLE_EQ(RoundFloat(c.decimals, c.in), c.out) << c.decimals << " " << c.in;
  EXPECT_EQ(NormalizeFloat(0.1 + 0.2), 0.3);
  EXPECT_EQ(NormalizeFloat(1.0 / 3), 0.333333333333333);
  EXPECT_EQ(NormalizeFloatText("1,5"), "1.5");
  EXPECT_EQ(NormalizeFloatText("2.25"), "2.25");
  EXPECT_EQ(FloatToInvariantText("0,75"), "0.75");

  int v = -1;
  EXPECT_TRUE(TryParseInt(" $1F", v));
  EXPECT_EQ(v, 31);
  EXPECT_FALSE(TryParseInt("12ab", v));
  EXPECT_EQ(v, 12);
  EXPECT_FALSE(TryParseInt("99999999999", v));

  std::vector<std::string> list = {"10", "9", "abc", "abd"};
  EXPECT_EQ(CompareNumbersDescending(list, 0, 1), -1);  // 10 before 9
  EXPECT_EQ(CompareNumbersAscending(list, 0, 1), 1);
  EXPECT_EQ(CompareNumbersDescending(list, 2, 3), -1);  // texts ascending
  EXPECT_EQ(CompareNumbersDescending(list, 1, 2), -1);  // 9 against "abc" (0)
}

TEST(Folders, CopyKeepsOrReplacesAndNeverFollowsLinks) {
  TempDir dir;
  TempDir outside;
  testenv::WriteFile(outside / "secret/s.txt", "outside");
  auto src = dir / "src";
  testenv::WriteFile(src / "a.txt", "new a");
  testenv::WriteFile(src / "sub/deep/b.txt", "new b");
  testenv::WriteFile(src / "ro.txt", "read-only");
  ::chmod((src / "ro.txt").c_str(), 0444);
  fs::create_directory_symlink(outside / "secret", src / "linkdir");
  fs::create_symlink(src / "a.txt", src / "linkfile.txt");
  testenv::WriteFile(dir / "dst/a.txt", "old a");

  EXPECT_TRUE(CopyFolder(src.string(), (dir / "dst").string()));
  EXPECT_EQ(testenv::ReadFile(dir / "dst/a.txt"), "old a");  // kept
  EXPECT_EQ(testenv::ReadFile(dir / "dst/sub/deep/b.txt"), "new b");
  EXPECT_EQ(testenv::ReadFile(dir / "dst/ro.txt"), "read-only");
  EXPECT_TRUE(fs::is_symlink(dir / "dst/linkdir"));        // recreated, not walked
  EXPECT_FALSE(fs::is_symlink(dir / "dst/linkfile.txt"));  // a file link becomes a file
  EXPECT_EQ(testenv::ReadFile(dir / "dst/linkfile.txt"), "new a");

  EXPECT_TRUE(CopyFolderOverwrite(src.string(), (dir / "dst").string()));
  EXPECT_EQ(testenv::ReadFile(dir / "dst/a.txt"), "new a");

  EXPECT_TRUE(CopyFolder(src.string(), (dir / "missing/parents/t").string()));  // parents made
  EXPECT_EQ(testenv::ReadFile(dir / "missing/parents/t/sub/deep/b.txt"), "new b");
  EXPECT_THROW(CopyFolder((dir / "nope").string(), (dir / "t2").string()), platform::IOError);
  EXPECT_FALSE(fs::exists(dir / "t2"));

  // A copy into the source's own subfolder does not copy itself again and again.
  EXPECT_TRUE(CopyFolder(src.string(), (src / "sub/copy").string()));
  EXPECT_TRUE(fs::exists(src / "sub/copy/a.txt"));
  EXPECT_FALSE(fs::exists(src / "sub/copy/sub/copy"));

  // An entry that cannot be copied (a pipe) makes the copy report false; the rest is still copied.
  TempDir pipeSource;
  testenv::WriteFile(pipeSource / "ok.txt", "ok");
  ASSERT_EQ(::mkfifo((pipeSource / "pipe").c_str(), 0600), 0);
  EXPECT_FALSE(CopyFolder(pipeSource.path().string(), (dir / "from-pipe").string()));
  EXPECT_EQ(testenv::ReadFile(dir / "from-pipe/ok.txt"), "ok");

  // A file that cannot be written makes the copy report false.
  testenv::WriteFile(dir / "ro-target/a.txt", "x");
  ::chmod((dir / "ro-target").c_str(), 0555);
  if (::access((dir / "ro-target").c_str(), W_OK) != 0) {  // not meaningful as root
    EXPECT_FALSE(CopyFolderOverwrite(src.string(), (dir / "ro-target").string()));
  }
  ::chmod((dir / "ro-target").c_str(), 0755);

  // Deleting removes read-only files and the link, never what the link points to.
  EXPECT_TRUE(DeleteFolder((dir / "dst").string()));
  EXPECT_FALSE(fs::exists(dir / "dst"));
  EXPECT_EQ(testenv::ReadFile(outside / "secret/s.txt"), "outside");
  EXPECT_TRUE(DeleteFolder((dir / "never").string()));
}

TEST(Folders, DeleteReportsWhatWasLeft) {
  TempDir dir;
  testenv::WriteFile(dir / "t/locked/f.txt", "x");
  // Immutable-like: a folder whose parent cannot be changed.
  ::chmod((dir / "t").c_str(), 0555);
  bool rootUser = ::access((dir / "t").c_str(), W_OK) == 0;
  ::chmod((dir / "t").c_str(), 0755);
  if (rootUser) GTEST_SKIP() << "running as root: permissions do not stop deletion";
  ::chmod(dir.path().c_str(), 0555);  // t itself cannot be removed from its parent
  EXPECT_FALSE(DeleteFolder((dir / "t").string()));
  ::chmod(dir.path().c_str(), 0755);
}

TEST(Folders, ListingsAndEmptiness) {
  TempDir dir;
  EXPECT_TRUE(IsFolderEmpty((dir / "missing").string()));
  fs::create_directories(dir / "f/.svn");
  testenv::WriteFile(dir / "f/.hidden", "");
  EXPECT_TRUE(IsFolderEmpty((dir / "f").string()));
  testenv::WriteFile(dir / "f/b.JPG", "");
  testenv::WriteFile(dir / "f/a.jpg", "");
  testenv::WriteFile(dir / "f/c.png", "");
  testenv::WriteFile(dir / "f/.x.jpg", "");
  fs::create_directories(dir / "f/z.jpg");
  fs::create_directories(dir / "f/sub");
  EXPECT_FALSE(IsFolderEmpty((dir / "f").string()));

  std::vector<std::string> found;
  FindFilesByExt((dir / "f").string(), " png; jpg", found, false);
  EXPECT_EQ(found, (std::vector<std::string>{"c.png", "a.jpg", "b.JPG"}));
  found.clear();
  FindFilesByExt((dir / "f/").string(), ".png", found, true);
  EXPECT_EQ(found, std::vector<std::string>{(dir / "f/c.png").string()});

  std::vector<std::string> subs = {"stale"};
  GetSubFolders((dir / "f").string(), subs);
  EXPECT_EQ(subs, (std::vector<std::string>{"sub", "z.jpg"}));
  GetSubFolders((dir / "missing").string(), subs);
  EXPECT_EQ(subs.size(), 2u);
}

TEST(IsImageFile, SignaturesOfRealFiles) {
  ASSERT_TRUE(testenv::HaveTool("convert")) << "ImageMagick is installed by scripts/setup";
  TempDir dir;
  struct Case {
    const char* name;
    const char* options;
    bool image;
  };
  for (const Case& c : {Case{"a.jpg", "", true}, Case{"a.png", "", true}, Case{"a.gif", "", true},
                        Case{"a.bmp", "", true}, Case{"le.tif", "-define tiff:endian=lsb", true},
                        Case{"be.tif", "-define tiff:endian=msb", false}, Case{"a.pcx", "", true}}) {
    std::string file = (dir / c.name).string();
    ASSERT_EQ(testenv::RunCommand(std::string("convert -size 4x4 xc:red ") + c.options + " " + file), 0) << c.name;
    EXPECT_EQ(IsImageFile(file, false), c.image) << c.name;
  }
  EXPECT_EQ(testenv::ReadFile(dir / "be.tif").substr(0, 2), "MM");  // the fixture really is big-endian
  // Decided by content, not by the name: a PNG named .dat is an image, a text named .jpg is not.
  fs::copy_file(dir / "a.png", dir / "png.dat");
  EXPECT_TRUE(IsImageFile((dir / "png.dat").string(), false));
  testenv::WriteFile(dir / "text.jpg", "hello");
  EXPECT_FALSE(IsImageFile((dir / "text.jpg").string(), false));
  testenv::WriteFile(dir / "empty.jpg", "");
  EXPECT_FALSE(IsImageFile((dir / "empty.jpg").string(), false));
  EXPECT_THROW(IsImageFile((dir / "missing.jpg").string(), false), platform::IOError);
  EXPECT_FALSE(IsImageFile((dir / "a.swf").string(), false));  // excluded before the file is read

  EXPECT_TRUE(IsImageFile("X.JPG", true));
  EXPECT_FALSE(IsImageFile("x.tif", true));
  EXPECT_FALSE(IsImageFile("noext", true));
  EXPECT_FALSE(IsImageFile("movie.mp4", true));
}

TEST(Ini, WriteAndReadBackAlsoWithPython) {
  TempDir dir;
  std::string file = (dir / "info.ini").string();
  EXPECT_EQ(IniReadString(file, "S", "k", "def"), "def");
  EXPECT_FALSE(fs::exists(file));  // readers never create the file
  EXPECT_TRUE(IniWriteValue(file, "Main", "Count", 42));
  EXPECT_TRUE(IniWriteValue(file, "Main", "Big", int64_t(5000000000)));
  EXPECT_TRUE(IniWriteValue(file, "Main", "Ratio", 0.25));
  EXPECT_TRUE(IniWriteValue(file, "Main", "Small", 1.5f));
  EXPECT_TRUE(IniWriteValue(file, "Main", "Enabled", true));
  EXPECT_TRUE(IniWriteValue(file, "Main", "Off", false));
  EXPECT_TRUE(IniWriteValue(file, "Other", "Name", "Ein Buch \xC3\xA4"));
  EXPECT_EQ(testenv::ReadFile(file),
            "[Main]\r\nCount=42\r\nBig=5000000000\r\nRatio=0.25\r\nSmall=1.5\r\nEnabled=True\r\nOff=False\r\n"
            "[Other]\r\nName=Ein Buch \xC3\xA4\r\n");

  EXPECT_EQ(IniReadInteger(file, "main", "count", -1), 42);
  EXPECT_EQ(IniReadInteger(file, "main", "ratio", -1), -1);
  EXPECT_EQ(IniReadInteger(file, "main", "big", -1), -1);  // beyond the 32-bit range
  EXPECT_TRUE(IniReadBool(file, "MAIN", "enabled", false));
  EXPECT_FALSE(IniReadBool(file, "Main", "Off", true));
  EXPECT_TRUE(IniReadBool(file, "Main", "Count", false));  // integers: non-zero is true
  EXPECT_TRUE(IniReadBool(file, "Other", "Name", true));   // not a Boolean: the default
  EXPECT_EQ(IniReadString(file, "other", "NAME", ""), "Ein Buch \xC3\xA4");

  // An outside reader sees the same values.
  std::string out;
  ASSERT_EQ(
      testenv::RunCommand("python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                          "c.read(sys.argv[1], encoding='utf-8'); "
                          "print(c['Main']['count'], c['Main']['ratio'], c['Main']['enabled'], c['Other']['name'])\" " +
                              file,
                          &out),
      0);
  EXPECT_EQ(out, "42 0.25 True Ein Buch \xC3\xA4\n");

  // And we read what it writes.
  std::string pyFile = (dir / "py.ini").string();
  ASSERT_EQ(testenv::RunCommand("python3 -c \"import configparser,sys; c=configparser.ConfigParser(); "
                                "c['Update']={'Version':'2.1.0','Check':'1'}; c.write(open(sys.argv[1],'w'))\" " +
                                pyFile),
            0);
  EXPECT_EQ(IniReadString(pyFile, "update", "version", ""), "2.1.0");
  EXPECT_TRUE(IniReadBool(pyFile, "Update", "check", false));
}

TEST(FilesForOthers, AutorunInfExactBytes) {
  TempDir dir;
  testenv::WriteFile(dir / "my.ico", "ICON");
  std::string folder = (dir / "out").string() + "/";
  fs::create_directory(dir / "out");
  WriteAutorunInf(folder, "/some/where/My Book.exe", (dir / "my.ico").string());
  EXPECT_EQ(testenv::ReadFile(dir / "out/autorun.inf"), "[autorun]\r\nopen=My Book.exe\r\nicon=ico.ico\r\n");
  EXPECT_EQ(testenv::ReadFile(dir / "out/ico.ico"), "ICON");

  // Without an icon file the program's own icon is used; it ships with the program.
  fs::remove(dir / "out/ico.ico");
  WriteAutorunInf(folder, "Book.exe", (dir / "none.ico").string());
  EXPECT_EQ(testenv::ReadFile(dir / "out/autorun.inf"), "[autorun]\r\nopen=Book.exe\r\nicon=ico.ico\r\n");
  EXPECT_FALSE(SaveExeIcon("Book.exe", (dir / "x.ico").string()) && !fs::exists(dir / "x.ico"));
  testenv::WriteFile(testenv::Home() / "skin/en/ico/qbm.ico", "QBM");
  EXPECT_TRUE(SaveExeIcon("Book.exe", (dir / "x.ico").string()));
  EXPECT_EQ(testenv::ReadFile(dir / "x.ico"), "QBM");
  fs::remove_all(testenv::Home() / "skin");
}

TEST(FilesForOthers, FlashTrustFile) {
  TempDir dir;
  SetSystemFolder((dir / "sys").string());
  std::string trustFolder = GetSystemFolder() + "Macromed/Flash/FlashPlayerTrust/";
  std::string trust = trustFolder + "turnleaf.cfg";
  EXPECT_EQ(trustFolder, (dir / "sys").string() + "/Macromed/Flash/FlashPlayerTrust/");

  // New file: the folders are made and the parent of the output is the only line.
  WriteFlashTrustFile(trust, "/home/u/Books/MyBook/");
  EXPECT_EQ(testenv::ReadFile(trust), "/home/u/Books/\r\n");

  // Another output: appended.
  WriteFlashTrustFile(trust, "/data/out/Book2");
  EXPECT_EQ(testenv::ReadFile(trust), "/home/u/Books/\r\n/data/out/\r\n");

  // Present in another letter case: lines unchanged (the file is rewritten, LF becomes CR LF).
  testenv::WriteFile(trust, "/HOME/U/BOOKS/\n\n/x/\n");
  WriteFlashTrustFile(trust, "/home/u/books/Other");
  EXPECT_EQ(testenv::ReadFile(trust), "/HOME/U/BOOKS/\r\n\r\n/x/\r\n");

  // Covered by a shorter line that occurs inside the entry: nothing added.
  testenv::WriteFile(trust, "/data/\r\n");
  WriteFlashTrustFile(trust, "/data/out/Book3");
  EXPECT_EQ(testenv::ReadFile(trust), "/data/\r\n");
  SetSystemFolder("");
  EXPECT_EQ(GetSystemFolder(), (testenv::Home() / "system").string() + "/");
}

namespace {
struct Recorder {
  TempDir dir;
  std::string record = (dir / "args.txt").string();
  std::string script = (dir / "rec.sh").string();
  explicit Recorder(int exitCode = 0) {
    testenv::WriteFile(script, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" + record +
                                   ".part\"\nmv \"" + record + ".part\" \"" + record + "\"\nexit " +
                                   std::to_string(exitCode) + "\n");
    fs::permissions(script, fs::perms::owner_all);
  }
  std::string Wait() const {
    for (int i = 0; i < 2000 && !platform::FileExists(record); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return platform::FileExists(record) ? testenv::ReadFile(record) : "<never run>";
  }
};
}  // namespace

TEST(Shell, OpenURLOnlyWebAddressesAsOneArgument) {
  Recorder browser;
  setenv("BROWSER", browser.script.c_str(), 1);
  EXPECT_EQ(GetDefaultBrowser(), browser.script);
  EXPECT_FALSE(OpenURL("file:///etc/passwd"));
  EXPECT_FALSE(OpenURL("javascript:alert(1)"));
  EXPECT_FALSE(OpenURL("--help"));
  EXPECT_TRUE(OpenURL("https://example.org/a b?x=1&y=$(id)"));
  EXPECT_EQ(browser.Wait(), "https://example.org/a b?x=1&y=$(id)\n");

  // No usable browser: the desktop opener gets the address.
  Recorder opener;
  setenv("BROWSER", "no-such-browser-here:other", 1);
  EXPECT_EQ(GetDefaultBrowser(), "no-such-browser-here");
  platform::SetDesktopOpenProgram(opener.script);
  EXPECT_TRUE(OpenURL("http://example.org/"));
  EXPECT_EQ(opener.Wait(), "http://example.org/\n");
  unsetenv("BROWSER");
  EXPECT_EQ(GetDefaultBrowser(), "");

  Recorder folder;
  platform::SetDesktopOpenProgram(folder.script);
  EXPECT_TRUE(OpenInExplorer("/books/out/My Book.exe", true));
  EXPECT_EQ(folder.Wait(), "/books/out/\n");
  platform::SetDesktopOpenProgram("");
}

TEST(Shell, MailThroughTheDesktopComposer) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  Recorder mail;
  platform::SetDesktopMailProgram(mail.script);
  EXPECT_EQ(SendMailMAPI({"/out/My Book.zip", "/out/b.exe"}), 0);
  std::string args = testenv::ReadFile(mail.record);
  EXPECT_TRUE(
      args.starts_with("--utf8\n--subject\nTurnleaf\n--body\n\n\r\n\r\n================================\r\n"
                       "Created by Vemra Pro\r\nhttps://turnleaf.example.org/\r\n"))
      << args;
  EXPECT_TRUE(
      args.ends_with("\r\n================================\n--attach\n/out/My Book.zip\n--attach\n/out/b.exe\n"))
      << args;
  ASSERT_EQ(ui.Messages().size(), 1u);
  EXPECT_EQ(ui.Messages()[0].text, "Send mail successfully.");
  EXPECT_EQ(ui.Messages()[0].caption, "Information");
  EXPECT_EQ(ui.Messages()[0].icon, platform::MessageIcon::Warning);

  Recorder failing(3);
  platform::SetDesktopMailProgram(failing.script);
  EXPECT_EQ(SendMailMAPI({}), 2);
  platform::SetDesktopMailProgram("/no/such/xdg-email");
  EXPECT_EQ(SendMailMAPI({}), 2);
  EXPECT_EQ(ui.Messages().back().text, "One or more unspecified errors occurred.");
  platform::SetDesktopMailProgram("");

  EXPECT_EQ(MailResultText(11), "The specified attachment was not found.");
  EXPECT_EQ(MailResultText(4), "An unknown error, failed to send the email");
  EXPECT_EQ(MailBody("D"), "\n\r\n\r\n================================\r\nCreated by Vemra Pro\r\n" +
                               ProductHomePage() + "\r\nD\r\n================================");
}

TEST(Shell, FolderPickerAndUserFolders) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  std::string folder = "/no/such/folder";
  EXPECT_FALSE(BrowseForFolder("Pick", "", folder));
  EXPECT_EQ(folder, "");  // a missing folder is not offered
  ui.QueueFolder("/chosen");
  EXPECT_TRUE(BrowseForFolder("Pick", "", folder));
  EXPECT_EQ(folder, "/chosen");

  TempDir dir;
  std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", dir.path().c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir / "cfg").c_str(), 1);
  testenv::WriteFile(
      dir / "cfg/user-dirs.dirs",
      "# written by xdg-user-dirs-update\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_MUSIC_DIR=\"/srv/music\"\n");
  EXPECT_EQ(GetMyPicturesFolder(), dir.path().string() + "/Bilder/");
  EXPECT_EQ(GetMyMusicFolder(), "/srv/music/");
  EXPECT_EQ(GetMyDocumentsFolder(), dir.path().string() + "/");  // not configured: home
  EXPECT_EQ(GetShellFolder("Cookies"), "");
  setenv("HOME", oldHome.c_str(), 1);
  unsetenv("XDG_CONFIG_HOME");

  EXPECT_EQ(GetTempFolder().back(), '/');
  testenv::WriteFile(dir / "prog", "");
  EXPECT_EQ(GetFileVersionText((dir / "prog").string(), false), "1.0.0.0");
  EXPECT_EQ(GetFileVersionText((dir / "prog").string(), true), "1.0.0");
  EXPECT_EQ(GetFileVersionText((dir / "missing").string(), true), "");
}

TEST(Download, FailureIsLoggedWithTheHint) {
  TempDir dir;
  InitializeAppLog();
  testenv::WriteFile(dir / "news.xml", "<n/>");
  EXPECT_TRUE(DownloadURL("file://" + (dir / "news.xml").string(), (dir / "got.xml").string(), {}, true));
  EXPECT_EQ(testenv::ReadFile(dir / "got.xml"), "<n/>");
  EXPECT_FALSE(DownloadURL("ftp://127.0.0.1/x", (dir / "x").string(), {}, true));
  EXPECT_FALSE(DownloadURL("file://" + (dir / "missing").string(), (dir / "y").string(), {}, false));
  std::string log = testenv::ReadFile(AppLog->FileName());
  EXPECT_NE(log.find("ftp://127.0.0.1/x"), std::string::npos);
  EXPECT_NE(log.find("\r\nPlease check the validity of URL and try again.\r\n"), std::string::npos);
  EXPECT_EQ(log.find("missing"), std::string::npos);
  FinalizeAppLog();
}
