#pragma once
// The program folder of a TurnleafMaker window test: the staged skin and the English UI language, the
// log, the path getters, and data.cfg / config.cfg written by the test (the update check is off unless
// a test turns it on and points it at its own local server).
#include <gtest/gtest.h>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "model/NymLog.h"
#include "model/UILang.h"
#include "model/uPathConfig.h"
#include "model/uPathGetter.h"
#include "platform/program_folder.h"
#include "qt_test_app.h"
#include "test_env.h"

class MakerWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    StageSkinIntoHome();
    namespace fs = std::filesystem;
    const fs::path home = testenv::Home();
    fs::create_directories(home / "UILanguages");
    fs::copy(testenv::StageDir() / "UILanguages", home / "UILanguages",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    fs::create_directories(home / "skin" / "en" / "other");
    fs::copy(testenv::StageDir() / "skin" / "en" / "other", home / "skin" / "en" / "other",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    InitializeAppLog();
    InitializePathGetter();
    InitializeUILanguage(UILanguageIndexFile());
    WriteDataCfg(false);
  }
  void TearDown() override {
    FreePathConfig();
    FinalizeUILanguage();
    FinalizePathGetter();
    FinalizeAppLog();
  }

  static void WriteDataCfg(bool checkUpdate) {
    testenv::WriteFile(testenv::Home() / "data.cfg",
                       std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<Path>\r\n  <CheckUpdate>") +
                           (checkUpdate ? "-1" : "0") + "</CheckUpdate>\r\n</Path>\r\n");
  }
  static void WriteUpdateAddresses(const std::string& versionUrl, const std::string& newsUrl) {
    testenv::WriteFile(testenv::Home() / "config.cfg",
                       "[config]\r\nShowChangeHint=True\r\n[update]\r\nVersionURL=" + versionUrl +
                           "\r\nNewsURL=" + newsUrl + "\r\nDownloadURL=http://127.0.0.1:1/download/\r\n");
  }

 public:
  // Saves a picture of the window when TL_SCREENSHOT_DIR names a folder (for a person to look at).
  static void Screenshot(QWidget& window, const std::string& name) {
    const char* folder = std::getenv("TL_SCREENSHOT_DIR");
    if (!folder || !*folder) return;
    window.grab().toImage().save(QString::fromStdString((std::filesystem::path(folder) / (name + ".png")).string()));
  }
};
