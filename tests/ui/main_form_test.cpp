#include <gtest/gtest.h>
#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTabWidget>
#include <QTimer>

#include "local_http_server.h"
#include "maker_fixture.h"
#include "model/MBook.h"
#include "platform/numbers.h"
#include "platform/ui_services.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "ui/MainForm.h"
#include "ui/frmUpdate.h"

namespace fs = std::filesystem;

namespace {

class TFakeCommands : public IProjectFileCommands {
 public:
  bool saveResult = true;
  int saves = 0;
  std::vector<std::string> opened;
  bool Save() override {
    ++saves;
    return saveResult;
  }
  void Open(const std::string& file) override { opened.push_back(file); }
  bool New() override { return true; }
};

using MainFormTest = MakerWindowTest;

std::unique_ptr<TMainForm> ShownMainForm() {
  auto form = TBaseForm::Create<TMainForm>();
  form->show();
  EXPECT_TRUE(RunEventsUntil([&] { return form->isVisible(); }));
  return form;
}

}  // namespace

TEST_F(MainFormTest, ShowsAtNineTenthsOfTheScreenWithItsTabsAndButtonsSkinned) {
  auto form = ShownMainForm();
  const QRect screen = form->screen()->geometry();
  EXPECT_EQ(form->width(),
            std::min<int>(platform::Round(screen.width() * 0.9), form->screen()->availableGeometry().width()));
  EXPECT_EQ(form->height(),
            std::min<int>(platform::Round(screen.height() * 0.9), form->screen()->availableGeometry().height()));
  EXPECT_FALSE(form->mask().isEmpty());
  EXPECT_EQ(form->lbTitle->text(), "Vemra Pro");
  EXPECT_EQ(form->BtnAddFile->text(), "Add File");
  EXPECT_EQ(form->btnPublish->text(), "Publish");
  EXPECT_EQ(form->miExit->text(), "Exit");
  EXPECT_EQ(form->miUpdate->text(), "Check For Update");
  for (TBitmapButton* button : {form->BtnAddFile, form->btnPage, form->BtnDesign, form->btnPublish, form->btnFile,
                                form->btnHelp, form->btnMin, form->BtnMax, form->btnClose}) {
    EXPECT_TRUE(button->HasBitmaps()) << button->objectName().toStdString();
    EXPECT_TRUE(button->isVisible()) << button->objectName().toStdString();
  }
  EXPECT_FALSE(form->ImgTop->Picture().isNull());
  // One tab down, its sheet shown; without pages the other tabs refuse, then another tab takes over.
  EXPECT_TRUE(form->BtnAddFile->isChecked());
  EXPECT_EQ(form->PcMain->currentWidget(), form->tsFile);
  {
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    form->BtnDesign->click();
    ASSERT_EQ(ui.Messages().size(), 1u);
    EXPECT_EQ(ui.Messages()[0].text, GetLangConstant("LANG_IMPORT_FILE"));
    EXPECT_TRUE(form->BtnAddFile->isChecked());
    EXPECT_EQ(form->PcMain->currentWidget(), form->tsFile);
  }
  form->Controller().CurrentChapter().Pages().Add();
  form->BtnDesign->click();
  EXPECT_TRUE(form->BtnDesign->isChecked());
  EXPECT_FALSE(form->BtnAddFile->isChecked());
  EXPECT_EQ(form->PcMain->currentWidget(), form->tsDesign);
  form->BtnAddFile->click();
  // The working folder is built; the flags start as a fresh project's.
  EXPECT_TRUE(fs::is_directory(testenv::Home() / "Temp" / "files" / "res" / "languages"));
  EXPECT_FALSE(form->Controller().Modified());
  EXPECT_TRUE(form->Controller().PreviewStale());
  Screenshot(*form, "main_form");
  form->close();
}

TEST_F(MainFormTest, MaximisingKeepsToTheWorkAreaAndRestoreGoesBack) {
  auto form = ShownMainForm();
  const QRect normal = form->geometry();
  form->BtnMax->click();
  EXPECT_TRUE(form->IsMaximized());
  EXPECT_EQ(form->geometry(), form->screen()->availableGeometry());
  EXPECT_FALSE(form->BtnMax->isVisible());
  EXPECT_TRUE(form->btnRestore->isVisible());
  form->btnRestore->click();
  EXPECT_FALSE(form->IsMaximized());
  EXPECT_EQ(form->geometry(), normal);
  EXPECT_TRUE(form->BtnMax->isVisible());
  form->close();
}

TEST_F(MainFormTest, CloseQuestionKeepsTheWindowUnlessNoOrASuccessfulSave) {
  struct Case {
    const char* what;
    int answer;
    bool saveResult;
    bool closes;
  };
  const Case cases[] = {
      {"Cancel", platform::kIdCancel, true, false},
      {"Yes with a failing save", platform::kIdYes, false, false},
      {"Yes with a save", platform::kIdYes, true, true},
      {"No", platform::kIdNo, true, true},
  };
  for (const Case& c : cases) {
    platform::ScriptedUi ui;
    platform::ScopedUi scoped(ui);
    ui.QueueMessageResult(c.answer);
    auto form = ShownMainForm();
    TFakeCommands commands;
    commands.saveResult = c.saveResult;
    form->Controller().SetProjectCommands(&commands);
    form->Controller().SetModified(true);
    bool closedTold = false;
    form->OnClosed = [&] { closedTold = true; };
    EXPECT_EQ(form->close(), c.closes) << c.what;
    EXPECT_EQ(form->isVisible(), !c.closes) << c.what;
    if (c.closes) {
      EXPECT_TRUE(RunEventsUntil([&] { return closedTold; })) << c.what;
    }
    EXPECT_EQ(closedTold, c.closes) << c.what;
    EXPECT_EQ(ui.Messages().size(), 1u) << c.what;
    form->Controller().SetModified(false);
    form->Controller().SetProjectCommands(nullptr);
    form->close();
    form.reset();
    InitializeUILanguage(UILanguageIndexFile());  // the window's destruction frees the UI language
  }
}

TEST_F(MainFormTest, ArgumentsHandedOverReachTheProjectOpen) {
  auto form = ShownMainForm();
  TFakeCommands commands;
  form->Controller().SetProjectCommands(&commands);
  form->ReceiveCommandLine({"/home/u/some.vq"});
  EXPECT_EQ(commands.opened, std::vector<std::string>{"/home/u/some.vq"});
  form->Controller().SetProjectCommands(nullptr);
  form->close();
}

TEST_F(MainFormTest, DestroyDeletesTheWorkingFolderAndFreesTheGlobals) {
  auto form = ShownMainForm();
  ASSERT_TRUE(fs::exists(testenv::Home() / "Temp"));
  form->close();
  form.reset();
  EXPECT_FALSE(fs::exists(testenv::Home() / "Temp"));
  EXPECT_EQ(UILanguage, nullptr);
  EXPECT_EQ(PathConfig, nullptr);
}

TEST_F(MainFormTest, ClosesCleanlyWhileTheUpdateCheckIsStillDownloading) {
  testenv::LocalHttpServer server;
  server.Stall(true);
  WriteUpdateAddresses(server.Url("/update.ini"), server.Url("/whatsnew.xml"));
  WriteDataCfg(true);
  auto form = ShownMainForm();
  ASSERT_NE(form->UpdateWindow(), nullptr);
  EXPECT_TRUE(form->UpdateWindow()->Checking());
  EXPECT_FALSE(form->UpdateWindow()->isVisible());
  ASSERT_TRUE(RunEventsUntil([&] { return server.Requests() >= 1; }));
  form->close();
  form.reset();  // stops the download under way and waits for its thread
  server.Stop();
}

TEST_F(MainFormTest, CheckForUpdateStopsTheAutomaticCheckBeforeReplacingItsWindow) {
  testenv::LocalHttpServer server;
  server.Stall(true);
  WriteUpdateAddresses(server.Url("/update.ini"), server.Url("/whatsnew.xml"));
  WriteDataCfg(true);
  auto form = ShownMainForm();
  ASSERT_TRUE(RunEventsUntil([&] { return server.Requests() >= 1; }));
  QPointer<TUpdateForm> automatic = form->UpdateWindow();
  ASSERT_TRUE(automatic);
  bool shown = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    TUpdateForm* current = form->UpdateWindow();
    if (current && current->isVisible()) {
      shown = true;
      EXPECT_NE(current, automatic.data());
      current->done(platform::kIdCancel);
    }
  });
  closer.start(20);
  form->miUpdateClick();
  closer.stop();
  EXPECT_TRUE(shown);
  EXPECT_TRUE(automatic.isNull());
  form->close();
  form.reset();
  server.Stop();
}

TEST_F(MainFormTest, AutomaticCheckOffersANewerVersionInTheUpdateWindow) {
  testenv::LocalHttpServer server;
  server.Serve("/update.ini", "[TurnleafMaker]\r\nVersion=9.0.0\r\n");
  server.Serve("/whatsnew.xml", "<news>Version 9</news>");
  WriteUpdateAddresses(server.Url("/update.ini"), server.Url("/whatsnew.xml"));
  WriteDataCfg(true);
  auto form = ShownMainForm();
  bool offered = false;
  QTimer closer;
  QObject::connect(&closer, &QTimer::timeout, [&] {
    TUpdateForm* update = form->UpdateWindow();
    if (update && update->isVisible() && !update->Checking()) {
      offered = true;
      EXPECT_TRUE(update->lblDownloadNow->isVisible());
      EXPECT_EQ(update->lblNewVersion->text(), "Version 9.0.0 is available.");
      Screenshot(*update, "update_form");
      update->done(platform::kIdOk);
    }
  });
  closer.start(20);
  EXPECT_TRUE(RunEventsUntil([&] { return offered; }));
  closer.stop();
  form->close();
}
