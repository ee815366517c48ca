// The PDF import's plain routines: the page range, page text files and names, the password prompt
// over real encrypted files, and the Ghostscript run judged by its output (real Ghostscript and
// stand-ins that exit without output, write a broken image, crash or hang).
#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>
#include <sstream>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf_import_fixture.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/ui_services.h"
#include "production/BookPageSize.h"
#include "production/PdfImportRoutines.h"
#include "test_env.h"

namespace fs = std::filesystem;
using Pages = std::vector<std::string>;

namespace {

std::string LogText() { return testenv::ReadFile(testenv::Home() / "Log" / "log1.txt"); }

// The user password MANIFEST.tsv gives for a corpus file ("user=abc; owner=..." in the fifth column).
std::string ManifestUserPassword(const std::string& file) {
  std::ifstream in(testenv::CorpusDir() / "MANIFEST.tsv");
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> columns;
    std::stringstream cells(line);
    std::string cell;
    while (std::getline(cells, cell, '\t')) columns.push_back(cell);
    if (columns.size() < 5 || columns[0] != file) continue;
    const size_t at = columns[4].find("user=");
    if (at == std::string::npos) return {};
    const size_t end = columns[4].find(';', at);
    return columns[4].substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
  }
  ADD_FAILURE() << file << " is not in MANIFEST.tsv";
  return {};
}

class ImportRoutinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializePathGetter();
    InitializeAppLog();
    saved_ = ConverterSettings();
  }
  void TearDown() override { SetConverterSettings(saved_); }
  TConverterSettings saved_;
};

}  // namespace

TEST(ParsePageRange, KeepsTheOrderDropsRepeatsAndPagesOutsideTheDocument) {
  struct Case {
    std::string text;
    Pages expected;
  };
  const Case cases[] = {
      {"1,3,6-10", {"1", "3", "6", "7", "8"}},
      {"3,3,1", {"3", "1"}},
      {"10-8", {}},
      {"-5", {"5"}},
      {"1-2-7", {"1", "2"}},
      {",,2,", {"2"}},
      {"8,6-9,7", {"8", "6", "7"}},
      // A typed leading zero names the same page, and there is no page 0.
      {"3,03", {"3"}},
      {"0,2,0-1", {"2", "1"}},
      // A huge bound costs nothing: the pages stop at the count.
      {"1-2000000000", {"1", "2", "3", "4", "5", "6", "7", "8"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParsePageRange(c.text, 8), c.expected) << c.text;
  EXPECT_EQ(BuildPageList("", 3), (Pages{"1", "2", "3"}));
  EXPECT_EQ(BuildPageList("2", 3), (Pages{"2"}));
  for (const char* bad : {"5-", "a", "1,x-3", "4000000000", "1-4000000000", "$10", " 3"})
    EXPECT_THROW(ParsePageRange(bad, 8), platform::ConvertError) << bad;
}

TEST(PageTextFile, EveryLineEndsInCrLfWithoutByteOrderMark) {
  testenv::TempDir dir;
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"a", "a\r\n"},
      {"a\rb\r\nc\nd", "a\r\nb\r\nc\r\nd\r\n"},
      {"a\n\nb\n", "a\r\n\r\nb\r\n"},
      {"\xC3\xA9t\xC3\xA9\r", "\xC3\xA9t\xC3\xA9\r\n"},
  };
  for (const auto& [text, expected] : cases) {
    const fs::path file = dir / "page.txt";
    WritePageTextFile(file.string(), text);
    EXPECT_EQ(testenv::ReadFile(file), expected);
  }
}

TEST(PageFileNames, CarryThePositionAndTheSuffix) {
  EXPECT_EQ(PdfBaseName("/tmp/in/report.pdf"), "report");
  EXPECT_EQ(PdfBaseName("/tmp/in/a.b.pdf"), "a.b");
  EXPECT_EQ(PageFileStem("report", 3, "{GUID}"), "report_3_{GUID}");
  EXPECT_EQ(MobilePageNumber(1), "0001");
  EXPECT_EQ(MobilePageNumber(123), "0123");
  EXPECT_EQ(MobilePageNumber(10000), "10000");
}

TEST(ConverterCommands, PasswordIsOneArgumentAndNeverInTheLogText) {
  const auto argv = GhostscriptPageArgv("gs", "/in/a b.pdf", "p w\"x", 3, 200, "/out/50%d_1_S.jpg");
  EXPECT_EQ(argv,
            (std::vector<std::string>{"gs", "-dBATCH", "-dNOPAUSE", "-dTextAlphaBits=4", "-sDEVICE=jpeg", "-r200",
                                      "-dUseCropBox", "-dMaxBitmap=32000000", "-sPDFPassword=p w\"x", "-dFirstPage=3",
                                      "-dLastPage=3", "-sOutputFile=/out/50%%d_1_S.jpg", "/in/a b.pdf"}));
  // A run of pages writes numbered files; a "%" of the name itself stays a character.
  EXPECT_EQ(GhostscriptPagesArgv("gs", "/in/a.pdf", "", 4, 9, 200, "/out/50%_4_S_gs", 85),
            (std::vector<std::string>{"gs", "-dBATCH", "-dNOPAUSE", "-dTextAlphaBits=4", "-sDEVICE=jpeg", "-r200",
                                      "-dJPEGQ=85", "-dUseCropBox", "-dMaxBitmap=32000000", "-dFirstPage=4",
                                      "-dLastPage=9", "-sOutputFile=/out/50%%_4_S_gs%d.jpg", "/in/a.pdf"}));
  const std::string shown = CommandTextForLog(argv, "p w\"x");
  EXPECT_EQ(shown.find("p w"), std::string::npos) << shown;
  EXPECT_NE(shown.find("-sPDFPassword=***"), std::string::npos) << shown;
  // A blank password is no password.
  for (const char* none : {"", "  "}) {
    const auto plain = GhostscriptPageArgv("gs", "/in/a.pdf", none, 1, 200, "/out/x.jpg");
    EXPECT_EQ(std::count_if(plain.begin(), plain.end(),
                            [](const std::string& a) { return a.find("Password") != std::string::npos; }),
              0);
  }
  // A JPEG quality follows the resolution; none (0) or one out of range leaves Ghostscript's own.
  for (const auto& [quality, option] :
       std::vector<std::pair<int, std::string>>{{30, "-dJPEGQ=30"}, {100, "-dJPEGQ=100"}, {0, ""}, {101, ""}}) {
    const auto argv = GhostscriptPageArgv("gs", "/in/a.pdf", "", 1, 200, "/out/x.jpg", quality);
    EXPECT_EQ(argv[6].rfind("-dJPEGQ", 0) == 0 ? argv[6] : "", option) << quality;
    EXPECT_EQ(argv.size(), option.empty() ? 12u : 13u) << quality;
  }

  const auto swf = Pdf2SwfArgv("/bin/pdf2swf", "/in/a.pdf", "pw", true, 85, 1, 6, "/out/a_2_S.swf");
  EXPECT_EQ(swf, (std::vector<std::string>{"/bin/pdf2swf", "-q", "-t", "-f", "-T", "9", "-j85", "-P", "pw", "-s",
                                           "internallinkfunction=true", "-G", "-s", "poly2bitmap", "-p", "6", "-f",
                                           "/in/a.pdf", "/out/a_2_S.swf"}));
  EXPECT_EQ(CommandTextForLog(swf, "pw").find(" pw "), std::string::npos);
  const auto bare = Pdf2SwfArgv("pdf2swf", "/in/a.pdf", "", false, 50, 0, 1, "/out/o.swf");
  EXPECT_EQ(bare, (std::vector<std::string>{"pdf2swf", "-q", "-t", "-f", "-T", "9", "-j50", "-G", "-p", "1", "-f",
                                            "/in/a.pdf", "/out/o.swf"}));
  EXPECT_EQ(Pdf2SwfArgv("p", "/a.pdf", "", false, 50, 2, 1, "/o.swf")[9], "bitmap");
}

TEST_F(ImportRoutinesTest, GhostscriptRendersALetterPageAt200DpiEvenWithPercentInTheName) {
  ASSERT_TRUE(testenv::HaveTool("gs"));
  testenv::TempDir dir;
  testenv::WriteFile(dir / "in.pdf", importtest::EightPageFixture());
  const fs::path jpg = dir / "50%d off_1_{S}.jpg";
  std::chrono::nanoseconds elapsed{0};
  ASSERT_TRUE(RenderPageWithGhostscriptTo((dir / "in.pdf").string(), "", 2, 200, jpg.string(), &elapsed));
  const platform::ImageSize size = platform::ReadImageFileSize(jpg);
  EXPECT_EQ(size.width, 1700);
  EXPECT_EQ(size.height, 2200);
  EXPECT_GT(elapsed.count(), 0);
  EXPECT_EQ(platform::ListFolder(dir.path()).size(), 2u);  // no file named by a page format
}

TEST_F(ImportRoutinesTest, AGhostscriptRunCountsOnlyWhenItsImageDecodes) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "in.pdf", importtest::EightPageFixture());
  const std::string findOutput = "for a; do case $a in -sOutputFile=*) out=${a#-sOutputFile=};; esac; done\n";
  struct Case {
    std::string name, script, reason;
  };
  const Case cases[] = {
      {"no output", "#!/bin/sh\nexit 0\n", "exit code 0, no image"},
      {"broken image", "#!/bin/sh\n" + findOutput + "printf '\\377\\330\\377\\340' > \"$out\"\nexit 0\n",
       "exit code 0, the image does not decode"},
      {"crash", "#!/bin/sh\n" + findOutput + "printf 'x' > \"$out\"\nkill -SEGV $$\n", "ended by signal 11"},
      {"hang", "#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\nexec sleep 60\n", "timed out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InitializeAppLog();
    importtest::WriteScript(dir / "fake-gs", c.script);
    TConverterSettings settings;
    settings.ghostscript = (dir / "fake-gs").string();
    // The hanging one runs into a short timeout; the others end by themselves.
    settings.timeout = c.name == "hang" ? std::chrono::milliseconds(1000) : testenv::WaitTimeLeft();
    SetConverterSettings(settings);
    const fs::path jpg = dir / "page.jpg";
    EXPECT_FALSE(RenderPageWithGhostscriptTo((dir / "in.pdf").string(), "secret pw", 1, 200, jpg.string()));
    EXPECT_FALSE(fs::exists(jpg));
    const std::string log = LogText();
    EXPECT_NE(log.find("Ghostscript failed on page 1 (" + c.reason), std::string::npos) << log;
    EXPECT_EQ(log.find("secret"), std::string::npos) << log;
    EXPECT_NE(log.find("-sPDFPassword=***"), std::string::npos) << log;
    if (c.name == "hang" && fs::exists(dir / "pid")) {
      // On a loaded machine the timeout may come before the script has written its number (then it
      // ended before anything of it ran).
      const std::string pid = testenv::ReadFile(dir / "pid");
      if (!pid.empty()) {
        EXPECT_NE(::kill(std::stoi(pid), 0), 0) << "the hanging converter is still running";
      }
    }
  }
  TConverterSettings missing;
  missing.ghostscript = (dir / "not-there").string();
  SetConverterSettings(missing);
  EXPECT_FALSE(RenderPageWithGhostscriptTo((dir / "in.pdf").string(), "", 1, 200, (dir / "page.jpg").string()));
}

TEST_F(ImportRoutinesTest, GhostscriptGivenAWrongAes256PasswordFailsCleanly) {
  ASSERT_TRUE(testenv::HaveTool("gs"));
  testenv::TempDir dir;
  const fs::path pdf = testenv::CorpusDir() / "encrypted" / "issue6010_1.pdf";
  const fs::path jpg = dir / "page.jpg";
  EXPECT_FALSE(RenderPageWithGhostscriptTo(pdf.string(), "wrong", 1, 72, jpg.string()));
  EXPECT_FALSE(fs::exists(jpg));
  EXPECT_TRUE(RenderPageWithGhostscriptTo(pdf.string(), ManifestUserPassword("encrypted/issue6010_1.pdf"), 1, 72,
                                          jpg.string()));
}

TEST_F(ImportRoutinesTest, PasswordIsAskedUntilItOpensTheFile) {
  platform::ScriptedUi ui;
  platform::ScopedUi scoped(ui);
  TVellix facade;
  const std::string file = "encrypted/issue6010_1.pdf";
  ui.QueuePassword("wrong");
  ui.QueuePassword(ManifestUserPassword(file));
  std::string password;
  ASSERT_TRUE(AskPdfPassword(facade, (testenv::CorpusDir() / file).string(), password));
  EXPECT_EQ(password, ManifestUserPassword(file));
  ASSERT_EQ(ui.PasswordPrompts().size(), 2u);
  const auto shown = ui.Messages();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, "Password is incorrect. Please try again.");
}

TEST_F(ImportRoutinesTest, PasswordRoutineAsksOnlyWhereAPasswordHelps) {
  testenv::TempDir dir;
  testenv::WriteFile(dir / "garbage.pdf", "this is no PDF at all\n");
  struct Case {
    fs::path file;
    bool opens;
    size_t prompts, messages;
  };
  const Case cases[] = {
      {testenv::CorpusDir() / "encrypted" / "unencrypted.pdf", true, 0, 0},
      {testenv::CorpusDir() / "encrypted" / "r6-empty-password.pdf", true, 0, 0},
      // The user cancels the prompt.
      {testenv::CorpusDir() / "encrypted" / "r4-user-password.pdf", false, 1, 0},
      // Files that no password would open are reported, not asked about.
      {dir / "garbage.pdf", false, 0, 1},
      {dir / "missing.pdf", false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    TVellix facade;
    std::string password = "stale";
    EXPECT_EQ(AskPdfPassword(facade, c.file.string(), password), c.opens);
    EXPECT_EQ(ui.PasswordPrompts().size(), c.prompts);
    EXPECT_EQ(ui.Messages().size(), c.messages);
    if (c.opens) {
      EXPECT_EQ(password, "");
    }
  }
}

TEST_F(ImportRoutinesTest, FirstPageFileDecidesTheBookPageSize) {
  testenv::TempDir dir;
  platform::SaveImageFile(platform::Bitmap(1700, 2200, platform::PixelFormat::Bgr24), dir / "page.jpg",
                          platform::ImageFormat::Jpeg);
  testenv::WriteFile(dir / "empty.swf", "FWS");  // reads as 0 x 0
  struct Case {
    std::string print;
    int sizeType;
    int width, height;
  };
  const Case cases[] = {
      {(dir / "page.jpg").string(), 1, 618, 800},
      {(dir / "page.jpg").string(), 2, 309, 800},
      {(dir / "page.jpg").string(), 3, 500, 400},  // the project's own size stays
      // No size to read: the default page of 464 x 600, never a division by zero.
      {(dir / "missing.jpg").string(), 1, 618, 800},
      {(dir / "empty.swf").string(), 2, 309, 800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.print + " " + std::to_string(c.sizeType));
    TMBook book;
    TQBProject project;
    project.booksizetype = c.sizeType;
    project.pagewidth = 500;
    project.pageheight = 400;
    book.Chapters().Add()->Pages().Add()->print = c.print;
    DeriveBookPageSize(book, project);
    EXPECT_EQ(std::pair(project.pagewidth, project.pageheight), std::pair(c.width, c.height));
    EXPECT_EQ(std::pair(book.pagewidth, book.pageheight), std::pair(c.width, c.height));
  }
}
