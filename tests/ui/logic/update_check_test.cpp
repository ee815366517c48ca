#include "ui/logic/UpdateCheck.h"

#include <gtest/gtest.h>

#include "local_http_server.h"
#include "model/AppMessages.h"
#include "model/NymLog.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "platform/messages.h"
#include "platform/program_folder.h"
#include "test_env.h"
#include "ui/logic/DownloadThread.h"
#include "ui/logic/MakerConfig.h"

namespace fs = std::filesystem;

namespace {

class UpdateCheckTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitializeAppLog();
    fs::create_directories(platform::ProgramFolder() / "UILanguages");
    fs::copy(testenv::SourceDir() / "UILanguages", platform::ProgramFolder() / "UILanguages",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    InitializeUILanguage(UILanguageIndexFile());
  }
  void TearDown() override {
    FreePathConfig();
    FinalizeUILanguage();
    FinalizeAppLog();
  }
};

// What a download thread reported to its window, in order.
struct TReport {
  std::vector<std::string> events;
  std::vector<std::string> files;
  int done = -1;
};

TReport RunDownloads(const std::vector<std::pair<std::string, std::string>>& downloads, bool successTwo) {
  TReport report;
  platform::MessageReceiver window([&](int message, intptr_t w, intptr_t l) -> intptr_t {
    switch (message) {
      case WM_DOWNLOAD_BEGIN:
        report.events.push_back("begin");
        break;
      case WM_DOWNLOAD_PROGRESS:
        EXPECT_NE(w, 0);
        EXPECT_NE(l, 0);
        if (report.events.empty() || report.events.back() != "progress") report.events.push_back("progress");
        break;
      case WM_DOWNLOAD_FILE_DONE:
        report.events.push_back("file");
        report.files.push_back(reinterpret_cast<const char*>(l));
        break;
      case WM_DOWNLOAD_DONE:
        report.events.push_back("done");
        report.done = static_cast<int>(w);
        break;
    }
    return 0;
  });
  TDownloadThread thread(window.Target());
  thread.SetSuccessCode(successTwo);
  for (const auto& [url, file] : downloads) thread.AddDownload(url, file);
  thread.Resume();
  while (report.done < 0 && testenv::WaitTimeLeft().count() > 0)
    platform::WaitAndProcess(std::chrono::milliseconds(50));
  thread.WaitFor();
  return report;
}

}  // namespace

TEST_F(UpdateCheckTest, DownloadThreadReportsEachFileAndTheLastResult) {
  testenv::LocalHttpServer server;
  server.Serve("/update.ini", "[TurnleafMaker]\r\nVersion=9.1.0\r\n");
  server.Serve("/whatsnew.xml", std::string(300000, 'n'));
  const fs::path home = platform::ProgramFolder();
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> downloads;
    bool two;
    int done;
  };
  const Case cases[] = {
      {"both arrive, code 2",
       {{server.Url("/update.ini"), (home / "a.ini").string()},
        {server.Url("/whatsnew.xml"), (home / "b.xml").string()}},
       true,
       2},
      {"both arrive, code 1", {{server.Url("/update.ini"), (home / "c.ini").string()}}, false, 1},
      {"the last one fails",
       {{server.Url("/update.ini"), (home / "d.ini").string()}, {server.Url("/missing"), (home / "e.xml").string()}},
       true,
       0},
      {"a failure does not stop the queue",
       {{testenv::LocalHttpServer::UnreachableUrl("/x"), (home / "f.ini").string()},
        {server.Url("/update.ini"), (home / "g.ini").string()}},
       true,
       2},
      {"only http and https", {{"file:///etc/hostname", (home / "h.txt").string()}}, true, 0},
  };
  for (const Case& c : cases) {
    const TReport report = RunDownloads(c.downloads, c.two);
    EXPECT_EQ(report.done, c.done) << c.what;
    ASSERT_EQ(report.files.size(), c.downloads.size()) << c.what;
    for (size_t i = 0; i < c.downloads.size(); ++i) EXPECT_EQ(report.files[i], c.downloads[i].second) << c.what;
    EXPECT_EQ(report.events.front(), "begin") << c.what;
    EXPECT_EQ(report.events.back(), "done") << c.what;
  }
  EXPECT_EQ(testenv::ReadFile(home / "a.ini"), "[TurnleafMaker]\r\nVersion=9.1.0\r\n");
  EXPECT_EQ(fs::file_size(home / "b.xml"), 300000u);
  EXPECT_FALSE(fs::exists(home / "e.xml"));
  EXPECT_FALSE(fs::exists(home / "h.txt"));
}

TEST_F(UpdateCheckTest, ANewsFileLargerThanTheBoundFails) {
  testenv::LocalHttpServer server;
  server.Serve("/whatsnew.xml", std::string(TDownloadThread::kMaxBytes + 1, 'n'));
  const fs::path file = platform::ProgramFolder() / "whatsnew.xml";
  EXPECT_EQ(RunDownloads({{server.Url("/whatsnew.xml"), file.string()}}, true).done, 0);
  EXPECT_FALSE(fs::exists(file));
}

TEST_F(UpdateCheckTest, VersionComparison) {
  struct Case {
    const char* own;
    const char* published;
    bool newer;
  };
  const Case cases[] = {
      {"1.0.0", "1.0.1", true}, {"1.0.0", "2.0", true},   {"1.0.0", "1.0.0", false},  {"1.2.0", "1.1.9", false},
      {"1.0.0", "", false},     {"1.0.0", "soon", false}, {"1.0.0", "1.0.0.1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(IsNewerVersion(c.own, c.published), c.newer) << c.own << " vs " << c.published;
}

TEST_F(UpdateCheckTest, OutcomeOfAFinishedCheck) {
  const fs::path home = platform::ProgramFolder();
  testenv::WriteFile(UpdateIniFile(), "[TurnleafMaker]\r\nVersion=9.0.0\r\n");
  testenv::WriteFile(WhatsNewFile(), "<news>Faster pages</news>");

  TUpdateOutcome newer = EvaluateUpdateCheck(2, false, "1.0.0");
  EXPECT_TRUE(newer.ShowNews);
  EXPECT_EQ(newer.News, "<news>Faster pages</news>");
  EXPECT_EQ(newer.PublishedVersion, "9.0.0");
  EXPECT_EQ(newer.NewVersionText, "Version 9.0.0 is available.");
  EXPECT_TRUE(newer.Newer);
  EXPECT_FALSE(newer.ReportFailure);

  TUpdateOutcome same = EvaluateUpdateCheck(2, true, "9.0.0");
  EXPECT_EQ(same.NewVersionText, "Version 9.0.0 is available.");
  EXPECT_FALSE(same.Newer);

  // A failed check still shows news left from an earlier one; only a check the user asked for
  // reports the failure in a box.
  TUpdateOutcome failedAuto = EvaluateUpdateCheck(0, false, "1.0.0");
  EXPECT_TRUE(failedAuto.ShowNews);
  EXPECT_EQ(failedAuto.ConnectingText, "Could not reach the update server. Please try again later.");
  EXPECT_TRUE(failedAuto.NewVersionText.empty());
  EXPECT_FALSE(failedAuto.Newer);
  EXPECT_FALSE(failedAuto.ReportFailure);
  EXPECT_TRUE(EvaluateUpdateCheck(0, true, "1.0.0").ReportFailure);

  fs::remove(UpdateIniFile());
  EXPECT_FALSE(EvaluateUpdateCheck(2, false, "1.0.0").Newer);
}

TEST_F(UpdateCheckTest, CheckUpdateIsSavedAsANumberAndReadInBothForms) {
  LoadPathConfig();
  SaveCheckUpdateChoice(false);
  EXPECT_NE(testenv::ReadFile(PathConfigFile()).find("<CheckUpdate>0</CheckUpdate>"), std::string::npos);
  SaveCheckUpdateChoice(true);
  EXPECT_NE(testenv::ReadFile(PathConfigFile()).find("<CheckUpdate>-1</CheckUpdate>"), std::string::npos);
  struct Case {
    const char* text;
    bool value;
  };
  const Case cases[] = {{"-1", true}, {"0", false}, {"True", true}, {"False", false}, {"true", true}, {"FALSE", false}};
  for (const Case& c : cases) {
    testenv::WriteFile(PathConfigFile(),
                       std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Path>\r\n  <CheckUpdate>") + c.text +
                           "</CheckUpdate>\r\n</Path>\r\n");
    PathConfig->CheckUpdate = !c.value;
    LoadPathConfig();
    EXPECT_EQ(PathConfig->CheckUpdate, c.value) << c.text;
  }
}

TEST_F(UpdateCheckTest, UpdateAddressesAreSettingsWithHttpsDefaults) {
  TUpdateAddresses defaults = UpdateAddresses();
  EXPECT_TRUE(defaults.VersionFile.starts_with("https://")) << defaults.VersionFile;
  EXPECT_TRUE(defaults.VersionFile.ends_with("/update.ini"));
  EXPECT_TRUE(defaults.NewsFile.starts_with("https://"));
  EXPECT_TRUE(defaults.NewsFile.ends_with("/whatsnew.xml"));
  EXPECT_TRUE(defaults.Installer.starts_with("https://"));
  testenv::WriteFile(ConfigFile(),
                     "[update]\r\nVersionURL=http://127.0.0.1:1/u.ini\r\nNewsURL=http://127.0.0.1:1/n.xml\r\n");
  TUpdateAddresses set = UpdateAddresses();
  EXPECT_EQ(set.VersionFile, "http://127.0.0.1:1/u.ini");
  EXPECT_EQ(set.NewsFile, "http://127.0.0.1:1/n.xml");
  EXPECT_EQ(set.Installer, defaults.Installer);
}
