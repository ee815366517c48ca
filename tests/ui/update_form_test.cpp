/*
 * Runs the update window against a small local HTTP server, once as the user opens it and once as
 * the automatic check at work behind the main window. Addresses and settings are written to files
 * first, and the check then reads the version offered and compares it with the program's own. The
 * visible check reports in the window's labels and pages, the automatic one by a message to its
 * notify window. Both finish asynchronously, so the tests run the event loop before they look at
 * results.
 */
#include <gtest/gtest.h>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QStackedWidget>

#include "local_http_server.h"
#include "maker_fixture.h"
#include "model/AppMessages.h"
#include "platform/messages.h"
#include "platform/ui_services.h"
#include "ui/frmUpdate.h"
#include "ui/logic/UpdateCheck.h"

namespace fs = std::filesystem;

namespace {

class UpdateFormTest : public MakerWindowTest {
 protected:
  // Tests that write other settings with WriteDataCfg call LoadPathConfig again themselves, since
  // this load comes before their change.
  void SetUp() override {
    MakerWindowTest::SetUp();
    LoadPathConfig();
  }
  // Shows the window (its show handler starts the check) and waits for the check to end.
  static void RunCheck(TUpdateForm& form) {
    form.show();
    // A failed ASSERT here returns only from this helper; the calling test goes on to its own
    // checks.
    ASSERT_TRUE(RunEventsUntil([&] { return !form.Checking(); }));
  }
};

}  // namespace

TEST_F(UpdateFormTest, TheUsersCheckAgainstTheLocalServer) {
  testenv::LocalHttpServer server;
  server.Serve("/newer.ini", "[TurnleafMaker]\r\nVersion=9.0.0\r\n");
  // Built from the program's own version, so the case stays equal when that version changes.
  server.Serve("/same.ini", "[TurnleafMaker]\r\nVersion=" + OwnProgramVersion() + "\r\n");
  server.Serve("/whatsnew.xml", "<whatsnew>Pages turn faster.</whatsnew>");
  struct Case {
    const char* what;
    std::string versionUrl;
    bool newer;
    bool failed;
  };
  const Case cases[] = {
      {"a newer version", server.Url("/newer.ini"), true, false},
      {"the same version", server.Url("/same.ini"), false, false},
      {"an unreachable server", testenv::LocalHttpServer::UnreachableUrl("/update.ini"), false, true},
  };
  for (const Case& c : cases) {
    // Results of the previous case are removed, so they cannot pass for this one's.
    fs::remove(WhatsNewFile());
    fs::remove(UpdateIniFile());
    WriteUpdateAddresses(c.versionUrl, c.failed ? c.versionUrl : server.Url("/whatsnew.xml"));
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    auto form = TBaseForm::Create<TUpdateForm>();
    EXPECT_EQ(form->lblCurVerNum->text().toStdString(), OwnProgramVersion());
    RunCheck(*form);
    if (c.failed) {
      EXPECT_EQ(form->lblConnecting->text(), "Could not reach the update server. Please try again later.") << c.what;
      EXPECT_EQ(form->PcUpdate->currentWidget(), form->tsConnecting) << c.what;
      // The window on screen tells it once, in its own line: no box repeats it.
      for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
      EXPECT_TRUE(ui.Messages().empty()) << c.what;
      Screenshot(*form, "update_form_failed");
    } else {
      // The label gets its sentence even when the versions are equal; it is merely kept hidden
      // then, so the visibility checks below tell the two cases apart.
      const std::string version = c.newer ? "9.0.0" : OwnProgramVersion();
      EXPECT_EQ(form->lblNewVersion->text().toStdString(), "Version " + version + " is available.") << c.what;
      EXPECT_EQ(form->lblVersion->text().toStdString(), version);
      EXPECT_EQ(form->PcUpdate->currentWidget(), form->tsVerInfo) << c.what;
      EXPECT_EQ(form->mmVerInfo->toPlainText(), "<whatsnew>Pages turn faster.</whatsnew>");
      EXPECT_TRUE(ui.Messages().empty()) << c.what;
    }
    // Must be read before close(), because isVisible() is false for any control of a hidden
    // window.
    EXPECT_EQ(form->lblNewVersion->isVisible(), c.newer) << c.what;
    EXPECT_EQ(form->lblDownloadNow->isVisible(), c.newer) << c.what;
    form->close();
  }
}

TEST_F(UpdateFormTest, TheAutomaticCheckTellsItsNotifyWindowAndStaysSilentOnFailure) {
  testenv::LocalHttpServer server;
  server.Serve("/update.ini", "[TurnleafMaker]\r\nVersion=9.0.0\r\n");
  server.Serve("/same.ini", "[TurnleafMaker]\r\nVersion=" + OwnProgramVersion() + "\r\n");
  struct Case {
    std::string url;
    intptr_t wParam, lParam;
  };
  // The expected message parameters: 2 and 1 for a newer version, 2 and 0 for the same one, 0 and
  // 0 when the server cannot be reached.
  const Case cases[] = {{server.Url("/update.ini"), 2, 1},
                        {server.Url("/same.ini"), 2, 0},
                        {testenv::LocalHttpServer::UnreachableUrl("/u.ini"), 0, 0}};
  for (const Case& c : cases) {
    WriteUpdateAddresses(c.url, c.url);
    WriteDataCfg(true);
    LoadPathConfig();
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    std::vector<std::pair<intptr_t, intptr_t>> told;
    // Declared before the form, and therefore destroyed after it, so the form never outlives the
    // window it reports to.
    platform::MessageReceiver mainWindow([&](int message, intptr_t w, intptr_t l) -> intptr_t {
      if (message == WM_DOWNLOAD_DONE) told.emplace_back(w, l);
      return 0;
    });
    std::unique_ptr<TUpdateForm> form;
    StartUpdateCheck(form, mainWindow.Target());
    ASSERT_TRUE(form);
    EXPECT_FALSE(form->isVisible());
    // The form stays hidden, so the message is the only sign that the check has ended, on failure
    // as well.
    ASSERT_TRUE(RunEventsUntil([&] { return !told.empty(); }));
    EXPECT_EQ(told[0], std::make_pair(c.wParam, c.lParam));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(ui.Messages().empty());
  }
}

TEST_F(UpdateFormTest, NoAutomaticCheckWhenSwitchedOff) {
  WriteDataCfg(false);
  LoadPathConfig();
  std::unique_ptr<TUpdateForm> form;
  // With the setting off no form is created at all, so the empty target is never needed.
  StartUpdateCheck(form, {});
  EXPECT_FALSE(form);
}

TEST_F(UpdateFormTest, TheCheckBoxChoiceIsSavedInDataCfg) {
  WriteDataCfg(true);
  LoadPathConfig();
  auto form = TBaseForm::Create<TUpdateForm>();
  EXPECT_TRUE(form->cbxCheckUpdate->isChecked());
  // Each click has to reach the file and the loaded PathConfig at once, with no separate save. The
  // file holds 0 for off and -1 for on.
  form->cbxCheckUpdate->click();
  EXPECT_NE(testenv::ReadFile(PathConfigFile()).find("<CheckUpdate>0</CheckUpdate>"), std::string::npos);
  EXPECT_FALSE(PathConfig->CheckUpdate);
  form->cbxCheckUpdate->click();
  EXPECT_NE(testenv::ReadFile(PathConfigFile()).find("<CheckUpdate>-1</CheckUpdate>"), std::string::npos);
  EXPECT_TRUE(PathConfig->CheckUpdate);
}
