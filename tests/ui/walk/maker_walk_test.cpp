// A new user's walk through TurnleafMaker on a real X server (ctest runs it under Xvfb as
// MakerWalk.UnderXvfb): the program is started as main.cpp starts it (splash, then the main window),
// and each command a person meets is tried and checked by the widgets' state and a picture of the
// window: the chosen output type, the About window, Save As Theme, Enter in a page size field, the
// link dialog, the element list after a project is opened again, a failed update check, a help page
// that nothing opens, the YouTube dialog, the message boxes, and the window at 1366 x 768 and
// 1920 x 1080.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScreen>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWindow>

#include "../maker_fixture.h"
#include "layout_checks.h"
#include "local_http_server.h"
#include "model/MBook.h"
#include "model/QBProjects.h"
#include "pdf_builder.h"
#include "platform/launcher.h"
#include "platform/ui_services.h"
#include "qt/ShockwaveEx.h"
#include "qt/SkinWidgets.h"
#include "qt/WebMovieHost.h"
#include "ui/LookEditor.h"
#include "ui/MainForm.h"
#include "ui/MakerStart.h"
#include "ui/PageEditSheet.h"
#include "ui/PageStrip.h"
#include "ui/QtUiServices.h"
#include "ui/ThemeLists.h"
#include "ui/frmAbout.h"
#include "ui/frmAddImg.h"
#include "ui/frmAddLink.h"
#include "ui/frmAddSnd.h"
#include "ui/frmAddText.h"
#include "ui/frmAddVideo.h"
#include "ui/frmAddYTB.h"
#include "ui/frmBookSize.h"
#include "ui/frmImport.h"
#include "ui/frmMessage.h"
#include "ui/frmSaveAsTemplate.h"
#include "ui/frmUpdate.h"
#include "ui/logic/ElementListLogic.h"
#include "ui/logic/PageEditor.h"
#include "ui/logic/ProjectCommands.h"
#include "walk_support.h"

namespace fs = std::filesystem;

namespace {

class MakerWalk : public MakerWindowTest {
 protected:
  void SetUp() override {
    MakerWindowTest::SetUp();
    fs::copy(testenv::StageDir() / "res", testenv::Home() / "res",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  }
  void TearDown() override {
    platform::SetDesktopOpenProgram("");
    MakerWindowTest::TearDown();
  }
};

// The page editor of the Page Edit tab has shown its page, with at least `elements` elements.
::testing::AssertionResult EditorIsUp(TMainForm& form, int elements = 0) {
  return RunEventsUntil(
      [&] {
        TWebMovieHost* view = form.SWFPage->WebView();
        return form.SWFPage->Movie().find("PageEditor") != std::string::npos && view && view->PageLoaded() &&
               ViewJs(*view,
                      "window.Turnleaf && Turnleaf.editor && Turnleaf.editor.state.loaded ?"
                      " Turnleaf.editor.state.elements.length : -1")
                       .toInt() >= elements;
      },
      "the page editor's page");
}

// The modal dialog the next call opens, handed to `step` as soon as it shows, with a picture of it.
template <class Form>
void OnNextDialog(const std::string& picture, std::function<void(Form&)> step) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, picture, step] {
    auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
    if (!form || !form->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    MakerWindowTest::Screenshot(*form, picture);
    step(*form);
  });
  timer->start(5);
}

}  // namespace

TEST_F(MakerWalk, EveryCommandAnswersAsAPersonExpects) {
  TQtUiServices services;  // boxes as the program shows them
  platform::ScopedUi scoped(services);

  // The splash shows while the main window is made, and is gone once it exists.
  struct SplashWatch : QObject {
    bool seen = false, clickable = true;
    bool eventFilter(QObject* watched, QEvent* event) override {
      if (event->type() == QEvent::Show) {
        if (auto* about = qobject_cast<TAboutForm*>(watched)) {
          seen = true;
          clickable = about->isEnabled();
        }
      }
      return false;
    }
  } splash;
  qApp->installEventFilter(&splash);
  auto form = CreateMainWindowUnderSplash();
  qApp->removeEventFilter(&splash);
  EXPECT_TRUE(splash.seen);
  EXPECT_FALSE(splash.clickable);
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TAboutForm*>(w), nullptr);
  {
    // What the splash shows, once it has painted.
    auto picture = TBaseForm::Create<TAboutForm>();
    picture->ShowAsSplash();
    EXPECT_TRUE(RunEventsUntil([&] { return picture->windowHandle() && picture->windowHandle()->isExposed(); },
                               "the splash on the screen"));
    EXPECT_TRUE(picture->lbAppName->isVisible());
    Screenshot(*picture, "walk_splash");
  }
  services.SetParentWindow(form.get());
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible() && form->Controller().Shown(); }));
  form->ProjectCommands().miNewClick();

  // A page to work on: one picture imported.
  const fs::path folder = testenv::Home() / "walk";
  ImportOnePicture(*form, folder);
  ASSERT_EQ(form->Controller().CurrentChapter().Pages().Count(), 1);
  QImage picture(400, 500, QImage::Format_RGB32);
  picture.fill(QColor(30, 120, 200));

  // The chosen output type reads white on its pressed face.
  form->btnPublish->click();
  form->BtnPublishZIP->click();
  EXPECT_TRUE(RunEventsUntil([&] { return form->BtnPublishZIP->VisibleState() == TBitmapButton::State::Down; }));
  EXPECT_EQ(form->BtnPublishZIP->palette().color(QPalette::ButtonText), QColor(Qt::white));
  EXPECT_EQ(form->BtnPublishZIP->VisibleState(), TBitmapButton::State::Down);
  EXPECT_EQ(form->BtnPublishHTML->palette().color(QPalette::ButtonText), QColor(74, 74, 74));
  Screenshot(*form, "walk_publish_zip");
  form->BtnPublishHTML->click();

  // About: the product's name and a close button that closes it.
  OnNextDialog<TAboutForm>("walk_about", [](TAboutForm& about) {
    EXPECT_TRUE(about.lbAppName->isVisible());
    EXPECT_EQ(about.lbAppName->text(), QStringLiteral("Vemra Pro"));
    EXPECT_TRUE(about.btnClose->isVisible());
    about.btnClose->click();
  });
  form->miAbout->trigger();
  for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_FALSE(qobject_cast<TAboutForm*>(w) && w->isVisible());

  // Save As Theme: the list shows the custom themes with the new one.
  OnNextDialog<TSaveAsTemplateForm>("walk_save_theme", [](TSaveAsTemplateForm& f) {
    f.EdtName->setText(QStringLiteral("walk"));
    f.BtnOK->click();
  });
  form->miSaveAsTemplate->trigger();
  EXPECT_TRUE(fs::exists(testenv::Home() / "res" / "templates" / "custom" / "walk.xml"));
  EXPECT_EQ(form->LookEditor->Themes->cbxCategory->currentText(), QStringLiteral("custom"));
  EXPECT_EQ(form->LookEditor->Themes->PVTheme->count(), 1);
  Screenshot(*form, "walk_theme_list");

  // The Page Edit sheet: Enter in a page size field opens nothing.
  form->btnPage->click();
  ASSERT_TRUE(EditorIsUp(*form));
  TPageEditSheet& sheet = *form->PageEdit();
  std::vector<std::string> opened;
  {
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (QWidget* modal = QApplication::activeModalWidget()) {
        opened.push_back(modal->metaObject()->className());
        modal->close();
      }
    });
    watch.start(5);
    for (QLineEdit* field : {sheet.EdtPageWd, sheet.EdtPageHt}) {
      field->setFocus();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(field, &press);
      QApplication::sendEvent(field, &release);
      RunEventsFor(50);  // no dialog opens
    }
  }
  EXPECT_EQ(opened, std::vector<std::string>{});

  // A link is made in the link dialog and edited in it again.
  TElementList& elements = form->PageEdit()->Editor().Elements();
  QString linkTitle;
  OnNextDialog<TAddLinkForm>("walk_add_link", [&](TAddLinkForm& f) {
    linkTitle = f.lbTitle->text();
    f.EdtText->setPlainText(QStringLiteral("Our site"));
    f.EdtURL->setText(QStringLiteral("https://example.org/"));
    f.BtnOK->click();
  });
  elements.SetAddTool(TAddTool::HyperLink);
  elements.AddElementAt(10, 10, 200, 40);
  EXPECT_EQ(linkTitle, QStringLiteral("Add Link"));
  QString editTitle;
  bool editedInTextDialog = false;
  OnNextDialog<TAddTextForm>("walk_edit_link", [&](TAddTextForm& f) {
    editTitle = f.lbTitle->text();
    editedInTextDialog = !dynamic_cast<TAddLinkForm*>(&f);
    f.BtnCancel->click();
  });
  elements.EditElement(1);
  EXPECT_EQ(editTitle, QStringLiteral("Add Link"));
  EXPECT_FALSE(editedInTextDialog);

  // The YouTube dialog starts with an empty id.
  OnNextDialog<TAddYTBForm>("walk_youtube", [](TAddYTBForm& f) {
    EXPECT_TRUE(f.EdtFileName->text().isEmpty());
    f.BtnCancel->click();
  });
  elements.SetAddTool(TAddTool::YouTube);
  elements.AddElementAt(10, 60, 200, 150);

  // An image, a video, a sound and a clipart, each from a file of the user's.
  const fs::path clip = folder / "our trip.mp4", tune = folder / "theme tune.mp3", logo = folder / "logo big.png";
  testenv::WriteFile(clip, std::string(2048, '\0'));
  testenv::WriteFile(tune, std::string(2048, '\0'));
  ASSERT_TRUE(picture.save(QString::fromStdString(logo.string()), "PNG"));
  const auto fill = [](const fs::path& file) {
    return [file](auto& f) {
      f.EdtFileName->setText(QString::fromStdString(file.string()));
      f.BtnOK->click();
    };
  };
  OnNextDialog<TAddImgForm>("walk_add_image", std::function<void(TAddImgForm&)>(fill(logo)));
  elements.SetAddTool(TAddTool::Image);
  elements.AddElementAt(20, 200, 100, 100);
  OnNextDialog<TAddVideoForm>("walk_add_video", std::function<void(TAddVideoForm&)>(fill(clip)));
  elements.SetAddTool(TAddTool::Video);
  elements.AddElementAt(20, 300, 160, 90);
  OnNextDialog<TAddSndForm>("walk_add_sound", std::function<void(TAddSndForm&)>(fill(tune)));
  elements.AddSoundClicked();
  fs::path clipart;
  for (const auto& e : fs::recursive_directory_iterator(testenv::Home() / "res" / "elements"))
    if (e.is_regular_file() && e.path().extension() != ".jpg" && clipart.empty()) clipart = e.path();
  ASSERT_FALSE(clipart.empty());
  elements.AddClipartElement(clipart.string(), 5, 5, false);
  const std::vector<std::string> wanted = elements.Items();
  ASSERT_EQ(wanted.size(), 5u);
  EXPECT_EQ(
      std::vector<std::string>(wanted.begin(), wanted.begin() + 4),
      (std::vector<std::string>{"Text:Our site", "Image:logo big.png", "Video:our trip.mp4", "Sound:theme tune.mp3"}));
  // The clipart by its kind and the name of its file in the palette.
  const std::string clipartName = clipart.filename().string();
  EXPECT_EQ(wanted[4].substr(wanted[4].size() - std::min(wanted[4].size(), clipartName.size())), clipartName);
  Screenshot(*form, "walk_elements_before_save");

  // Saved, opened again: the list names what the user chose, not the project's own file names.
  const std::string project = (folder / "walk.vq").string();
  {
    platform::ScriptedUi chooser;
    platform::ScopedUi pick(chooser);
    chooser.QueueFiles({project});
    ASSERT_TRUE(form->ProjectCommands().Save());
  }
  // Nothing reports a missing file once the project is open again (a video whose still could not be
  // taken has none, rather than the name of a file the project does not carry).
  std::vector<std::string> reported;
  QTimer reports;
  QObject::connect(&reports, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<TMessageForm*>(QApplication::activeModalWidget()); box && box->isVisible()) {
      reported.push_back(box->Text().toStdString());
      box->Button(box->EscapeResult())->click();
    }
  });
  reports.start(10);
  form->Controller().ProjectCommands()->Open(project);
  form->btnPage->click();
  form->PvPage->setCurrentRow(0);
  EXPECT_TRUE(RunEventsUntil([&] { return form->PageEdit()->LbElem->count() == int(wanted.size()); }));
  // The editor checks the files of the page it shows; a missing one would be reported soon after.
  EXPECT_TRUE(EditorIsUp(*form, int(wanted.size())));
  RunEventsFor(1000);
  reports.stop();
  EXPECT_EQ(reported, std::vector<std::string>{});
  std::vector<std::string> after;
  for (int i = 0; i < form->PageEdit()->LbElem->count(); ++i)
    after.push_back(form->PageEdit()->LbElem->item(i)->text().toStdString());
  EXPECT_EQ(after, wanted);
  form->PageEdit()->ShowElementsTab();
  Screenshot(*form, "walk_elements_after_reopen");
  // The link is still edited in the link dialog after the project was opened again.
  editTitle.clear();
  OnNextDialog<TAddTextForm>("walk_edit_link_reopened", [&](TAddTextForm& f) {
    editTitle = f.lbTitle->text();
    f.BtnCancel->click();
  });
  form->PageEdit()->Editor().Elements().EditElement(1);
  EXPECT_EQ(editTitle, QStringLiteral("Add Link"));

  // A help page that nothing opens: one skinned box that shows the address to copy.
  platform::SetDesktopOpenProgram("/bin/false");
  ::setenv("BROWSER", "", 1);
  QString told;
  int boxes = 0;
  {
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* box = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
      if (!box || !box->isVisible()) return;
      ++boxes;
      told = box->Text();
      EXPECT_TRUE(box->SkinError().empty()) << box->SkinError();
      EXPECT_TRUE(box->btnClose->HasBitmaps());
      EXPECT_TRUE(box->Button(platform::kIdOk)->HasBitmaps());
      EXPECT_TRUE(box->lbMessage->textInteractionFlags() & Qt::TextSelectableByMouse);
      MakerWindowTest::Screenshot(*box, "walk_no_browser");
      box->Button(platform::kIdOk)->click();
    });
    watch.start(5);
    form->MIDownloadRes->trigger();
    RunEventsFor(100);  // no second box follows
  }
  EXPECT_EQ(boxes, 1);
  EXPECT_TRUE(told.contains(QStringLiteral("http"))) << told.toStdString();

  // A failed update check is told once, in the update window's own line.
  WriteUpdateAddresses(testenv::LocalHttpServer::UnreachableUrl("/u.ini"),
                       testenv::LocalHttpServer::UnreachableUrl("/n.xml"));
  boxes = 0;
  QString connecting;
  {
    // The window stays open a while after the failure shows: a second report would come then.
    int ticksSinceFailure = -1;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* box = qobject_cast<TMessageForm*>(modal); box && box->isVisible()) {
        ++boxes;
        box->Button(platform::kIdOk)->click();
      } else if (auto* update = qobject_cast<TUpdateForm*>(modal);
                 update && update->lblConnecting->text().contains(QStringLiteral("Could not"))) {
        if (ticksSinceFailure < 0) {
          connecting = update->lblConnecting->text();
          MakerWindowTest::Screenshot(*update, "walk_update_failed");
        }
        if (++ticksSinceFailure == 20) update->BtnCancel->click();
      }
    });
    watch.start(10);
    form->miUpdate->trigger();
  }
  EXPECT_FALSE(connecting.isEmpty());
  EXPECT_EQ(boxes, 0);

  // The window at 1366 x 768 and at 1920 x 1080: on the screen, no caption cut or covered.
  std::vector<std::string> problems;
  const QRect area = form->screen()->availableGeometry();
  for (const QSize screen : {QSize(1366, 768), QSize(1920, 1080)}) {
    if (screen.width() > area.width() || screen.height() > area.height()) {
      ADD_FAILURE() << "the X server's screen is smaller than " << screen.width() << "x" << screen.height();
      continue;
    }
    const QSize size(qRound(screen.width() * 0.9), qRound(screen.height() * 0.9));
    form->resize(size);
    form->move(area.topLeft());
    EXPECT_TRUE(RunEventsUntil(
        [&] { return form->size() == size && form->windowHandle() && form->windowHandle()->isExposed(); }));
    const std::string name = std::to_string(screen.width()) + "x" + std::to_string(screen.height());
    // Each sheet as the tabs show it (the tabs' own work, such as the preview's rebuild, was tried above).
    for (QWidget* sheet : {form->tsFile, form->tsPage, form->tsDesign, form->tsPublish}) {
      form->PcMain->setCurrentWidget(sheet);
      EXPECT_TRUE(RunEventsUntil([&] { return sheet->isVisible(); }));
      const std::string where = name + " " + sheet->objectName().toStdString();
      for (const std::string& p : walk::LayoutProblems(*form, where)) problems.push_back(p);
      Screenshot(*form, "walk_" + name + "_" + sheet->objectName().toStdString());
    }
  }
  EXPECT_EQ(problems, std::vector<std::string>{});

  form->Controller().SetModified(false);
  form->close();
  // As the program does: the boxes' parent is let go before the window is freed.
  services.SetParentWindow(nullptr);
  form.reset();
}

// A project started from a PDF, by the command line or handed over by a second start, whose import
// the user gives up (OK in the page size box, then Cancel in the PDF import) is as File > New leaves
// it: the empty page area offers its Import button, and Ctrl+O (a real key) asks nothing before its
// file dialog. The same steps after File > New, with the PDF chosen in the file dialog, end alike.
TEST_F(MakerWalk, AStartFromAPdfWhoseImportIsCancelledLeavesNothingToSave) {
  TQtUiServices services;
  platform::ScopedUi scoped(services);
  auto form = CreateMainWindowUnderSplash();
  services.SetParentWindow(form.get());
  form->show();
  ASSERT_TRUE(RunEventsUntil([&] { return form->isVisible() && form->Controller().Shown(); }));
  const fs::path pdf = testenv::Home() / "walk" / "brochure.pdf";
  fs::create_directories(pdf.parent_path());
  testenv::WriteFile(pdf, testpdf::PdfBuilder()
                              .AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 400] >>"})
                              .Build());

  // What every modal window that shows is answered with, and what was asked.
  std::vector<std::string> questions;
  int fileDialogs = 0, importsCancelled = 0;
  std::string chooseInFileDialog;
  QTimer answer;
  QObject::connect(&answer, &QTimer::timeout, [&] {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* size = dynamic_cast<TBookSizeForm*>(modal)) {
      size->BtnOK->click();
    } else if (auto* import = dynamic_cast<TImportForm*>(modal)) {
      ++importsCancelled;
      Screenshot(*import, "walk_pdf_import_to_cancel");
      import->BtnCancel->click();
    } else if (auto* box = dynamic_cast<TMessageForm*>(modal)) {
      questions.push_back(box->Text().toStdString());
      box->Button(box->EscapeResult())->click();
    } else if (auto* files = dynamic_cast<QFileDialog*>(modal)) {
      ++fileDialogs;
      if (chooseInFileDialog.empty()) {
        files->reject();
      } else {
        files->selectFile(QString::fromStdString(chooseInFileDialog));
        chooseInFileDialog.clear();
        static_cast<QDialog*>(files)->accept();  // the dialog's own accept, as its Open button
      }
    }
  });
  answer.start(10);

  // Ctrl+O pressed on the keyboard of the X server, with the window in front.
  const auto pressCtrlO = [&] {
    form->raise();
    form->activateWindow();
    ASSERT_TRUE(RunEventsUntil([&] { return form->isActiveWindow(); }, "the window in front"));
    const int dialogsBefore = fileDialogs;
    QProcess xdotool;
    xdotool.start("xdotool", {"key", "--clearmodifiers", "ctrl+o"});
    ASSERT_TRUE(xdotool.waitForStarted()) << "xdotool did not start; scripts/setup installs it";
    ASSERT_TRUE(RunEventsUntil([&] { return xdotool.state() == QProcess::NotRunning; }));
    ASSERT_TRUE(RunEventsUntil([&] { return fileDialogs > dialogsBefore; }, "the Open file dialog"));
  };
  const auto expectNothingToSave = [&](const std::string& route) {
    SCOPED_TRACE(route);
    EXPECT_EQ(importsCancelled, 1);
    importsCancelled = 0;
    EXPECT_EQ(form->Controller().CurrentChapter().Pages().Count(), 0);
    EXPECT_FALSE(form->Controller().Modified());
    EXPECT_TRUE(RunEventsUntil([&] { return form->BtnImport_Big->isVisible(); }, "the big Import button"));
    Screenshot(*form, "walk_cancelled_pdf_" + route);
    questions.clear();
    pressCtrlO();
    EXPECT_EQ(questions, std::vector<std::string>{});
  };

  form->ReceiveCommandLine({pdf.string()});  // as main.cpp hands over its own or a second start's file
  expectNothingToSave("command_line");

  form->miNew->trigger();
  EXPECT_EQ(questions, std::vector<std::string>{});
  chooseInFileDialog = pdf.string();
  form->BtnImport_Big->click();
  expectNothingToSave("file_new");

  answer.stop();
  form->close();
  form.reset();
  services.SetParentWindow(nullptr);
}
