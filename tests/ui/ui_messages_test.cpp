/*
 * Checks how messages cross from worker threads to the main thread, and how the boxes, prompts and
 * file dialogs built on that behave. A sent message holds the worker until its handler has
 * answered on the main thread, while a posted one lets it go on. Modal calls block the test body,
 * so the code that inspects and answers a dialog is put on a timer first and runs inside the
 * dialog's own event loop. Boxes that are only posted have no such loop; the tests run events and
 * look for them among the top-level widgets.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/ui_services.h"
#include "qt/MessageWindow.h"
#include "qt/PlainMessageBox.h"
#include "qt/SkinWidgets.h"
#include "qt_test_app.h"
#include "ui/QtUiServices.h"
#include "ui/frmMessage.h"
#include "ui/frmPassword.h"

namespace {

// Two separate ids keep the posted and the sent messages in separate handlers, so each kind can be
// counted by itself.
constexpr int kProgress = 3034;
constexpr int kPageImported = 3037;

// A dialog whose worker reports every step by a sent message and a posted one; freeing the dialog
// releases and waits for the worker.
class WorkerDialog : public QDialog {
 public:
  // Runs inside the handler of the sent message, while the worker is still waiting for that step's
  // answer.
  std::function<void(int)> onStep;
  // The counters are plain ints because only the message handlers change them, and those are
  // expected to run on the main thread; offMainThread records any call that does not.
  int handled = 0;
  int posted = 0;
  bool offMainThread = false;
  std::atomic<bool> workerDone{false};

  WorkerDialog() {
    // The step is counted before onStep runs, so a callback that ends the dialog at step 499
    // leaves handled at 500 or more. The answer w + 1 is what tells the worker that its step was
    // really handled: step 0 must give 1.
    messages_.On(kPageImported, [this](intptr_t w, intptr_t) -> intptr_t {
      if (QThread::currentThread() != qApp->thread()) offMainThread = true;
      ++handled;
      if (onStep) onStep(int(w));
      return w + 1;
    });
    messages_.On(kProgress, [this](intptr_t, intptr_t) -> intptr_t { return ++posted; });
  }
  // The order matters. Closing the window first releases a worker blocked in a send, the flag then
  // ends its loop, and the join keeps handling messages while it waits. The thread must be
  // finished before the members go, since it uses stop_ and workerDone, and destroying a
  // std::thread that is still joinable terminates the program.
  ~WorkerDialog() override {
    messages_.Close();
    stop_ = true;
    platform::JoinProcessingMessages(worker_);
  }
  void Start() {
    // The target is taken here, on the calling thread, and copied into the lambda, so the worker
    // never touches messages_ itself.
    platform::MessageTarget target = messages_.Target();
    worker_ = std::thread([this, target] {
      for (int i = 0; i < 1000 && !stop_; ++i) {
        // The post comes before the send of the same step. Because the send waits for its answer,
        // the worker cannot run ahead and fill the queue with all its posts at once.
        platform::Post(target, kProgress, i);
        if (platform::Send(target, kPageImported, i) != i + 1) break;  // closed under us: stop
      }
      workerDone = true;
    });
  }

 private:
  TMessageWindow messages_;
  // Atomic because the destructor sets it while the worker reads it at each turn of its loop.
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace

TEST(QtMessages, WorkerSendsToAModalDialogThatIsClosedAndFreedHalfWay) {
  TestApp();
  auto* dialog = new WorkerDialog;
  dialog->onStep = [dialog](int step) {
    // Steps count from 0, so step 499 is the 500th handled message. That gives the lower bound
    // below; the upper bound shows that the worker had not finished when the dialog closed.
    if (step == 499) dialog->done(2);
  };
  dialog->Start();
  EXPECT_EQ(dialog->exec(), 2);
  EXPECT_GE(dialog->handled, 500);
  EXPECT_LT(dialog->handled, 1000);
  EXPECT_FALSE(dialog->offMainThread);
  delete dialog;  // the worker is blocked in a send or about to send: neither may hang
}

TEST(QtMessages, DialogFreedFromItsOwnHandlerWhileTheWorkerKeepsSending) {
  TestApp();
  // The QPointer turns null when the dialog is destroyed, which is how the test learns that it is
  // gone without touching freed memory.
  QPointer<WorkerDialog> dialog = new WorkerDialog;
  dialog->onStep = [&dialog](int step) {
    // The dialog cannot be deleted directly here, as its own handler is still on the stack.
    // deleteLater leaves that to the event loop, and the destructor then stops the worker, which
    // goes on sending until then.
    if (step == 500) dialog->deleteLater();
  };
  dialog->show();
  dialog->Start();
  EXPECT_TRUE(RunEventsUntil([&] { return dialog.isNull(); }));
}

TEST(QtMessages, AllThousandMessagesArriveThroughTheEventLoop) {
  TestApp();
  WorkerDialog dialog;
  dialog.onStep = [&dialog](int step) {
    // Step 999 is the last of 0 to 999, so all 1000 sends have been handled when the dialog ends.
    if (step == 999) dialog.done(1);
  };
  dialog.Start();
  EXPECT_EQ(dialog.exec(), 1);
  EXPECT_EQ(dialog.handled, 1000);
  // Posted messages may still be in the queue when exec() returns, so the loop runs on until they
  // have arrived too.
  EXPECT_TRUE(RunEventsUntil([&] { return dialog.posted == 1000; }));
}

TEST(QtMessages, AFailingHandlerDoesNotStopTheMessagesBehindIt) {
  TestApp();
  std::vector<int> handled;
  TMessageWindow window;
  window.On(kProgress, [&](intptr_t w, intptr_t) -> intptr_t {
    // Recorded before the throw, so the failing message 1 is in the list as well; message 2 after
    // it is the one that proves delivery went on.
    handled.push_back(int(w));
    if (w == 1) throw std::runtime_error("broken page");
    return 0;
  });
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) platform::Post(window.Target(), kProgress, i);
  });
  // A plain join is enough here: posting does not need the main thread, and the three messages are
  // handled afterwards by the event loop.
  worker.join();
  EXPECT_TRUE(RunEventsUntil([&] { return handled.size() == 3; }));
  EXPECT_EQ(handled, (std::vector<int>{0, 1, 2}));
}

// Presses a button of the first message box that comes up, from inside its own loop.
static void AnswerNextMessageBox(int answer, QString* textSeen) {
  // Must be called before the box is opened, because showing it blocks the caller. The timer looks
  // every 5 milliseconds and ignores any active modal widget that is not a TMessageForm.
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, textSeen] {
    auto* box = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
    if (!box) return;
    if (textSeen) *textSeen = box->windowTitle() + "|" + box->Text();
    // Everything needed is read and the timer stopped before the click, since the click ends the
    // box and a further tick could answer the next one.
    timer->stop();
    timer->deleteLater();
    box->Button(answer)->click();
  });
  timer->start(5);
}

TEST(QtUiServices, WorkerBoxIsShownByTheMainThreadWhileItWaitsInAJoin) {
  TestApp();
  StageSkinIntoHome();
  TQtUiServices services;
  platform::ScopedUi scoped(services);
  QString seen;
  AnswerNextMessageBox(platform::kIdNo, &seen);
  int result = 0;
  // The worker's call returns only after the main thread has shown the box and got its answer. The
  // main thread is itself waiting for the worker, so its join has to process messages or both
  // would wait for ever. The join also makes it sound to read result afterwards.
  std::thread worker([&] {
    result = platform::Ui().ShowMessage("Replace the page?", "Info", platform::MessageButtons::YesNo,
                                        platform::MessageIcon::Question);
  });
  platform::JoinProcessingMessages(worker);
  EXPECT_EQ(result, platform::kIdNo);
  EXPECT_EQ(seen, QStringLiteral("Info|Replace the page?"));
}

// The boxes of the pieces both programs share (a print that cannot be made in the Design preview) are
// the program's skinned box while its services exist, with the text as written; without them, Qt's own.
TEST(QtUiServices, TheSharedPiecesBoxesLookLikeTheProgramsOthers) {
  TestApp();
  StageSkinIntoHome();
  // The doubled backslash puts a backslash and the letter t into the text, not a tab, so the
  // comparison notices if escapes are interpreted on the way. The blank line has to survive too.
  const QString text = QStringLiteral("No printer is set up on this computer.\n\na\\tb stays as written");
  {
    // No ScopedUi is needed: the services merely have to exist. They end with this block, so the
    // second call finds none and falls back to Qt's own box.
    TQtUiServices services;
    QString seen;
    AnswerNextMessageBox(platform::kIdOk, &seen);
    ShowPlainMessage(QMessageBox::Information, QStringLiteral("Print"), text, nullptr);
    EXPECT_EQ(seen, QStringLiteral("Print|") + text);
  }
  bool plain = false;
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, &plain] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    plain = true;
    timer->stop();
    timer->deleteLater();
    box->accept();
  });
  timer->start(5);
  ShowPlainMessage(QMessageBox::Information, QStringLiteral("Print"), text, nullptr);
  EXPECT_TRUE(plain);
}

TEST(QtUiServices, MainThreadBoxAndPostedBox) {
  TestApp();
  StageSkinIntoHome();
  TQtUiServices services;
  AnswerNextMessageBox(platform::kIdCancel, nullptr);
  EXPECT_EQ(services.ShowMessage("Go on?", "", platform::MessageButtons::OkCancel, platform::MessageIcon::Information),
            platform::kIdCancel);

  std::thread worker([&] { services.PostMessage("Saved.", "Info", platform::MessageIcon::Information); });
  worker.join();  // posting never waits for the box
  TMessageForm* shown = nullptr;
  // A posted box is not modal, so activeModalWidget() would not find it. It is recognised by its
  // text among the visible top-level widgets, once the event loop has had a chance to create it.
  EXPECT_TRUE(RunEventsUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<TMessageForm*>(w);
      if (box && box->isVisible() && box->Text() == QStringLiteral("Saved.")) shown = box;
    }
    return shown != nullptr;
  }));
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->isModal());
  EXPECT_EQ(shown->Icon(), platform::MessageIcon::Information);
  shown->close();
}

// What the page editor reports for a crafted project: a missing file whose stored name is markup with
// a link to a local file. The box shows the name as written and makes no link of it.
TEST(QtUiServices, MarkupInAMessageIsShownAsWrittenAndMakesNoLink) {
  TestApp();
  StageSkinIntoHome();
  TQtUiServices services;
  const std::string name = "<a href=\"file:///etc/passwd\"><b>page.jpg</b></a>";
  const std::string text = "A file of the page is missing: " + name;
  struct Seen {
    bool box = false;
    // Starts as AutoText so that the check for PlainText can pass only with a format really read
    // from a box.
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    bool linkLabel = false;
  };
  // Counts a label as a link if it holds an anchor in any format other than plain text, or if it
  // opens external links at all. The same look is used for the modal and the posted box, which are
  // shown in different ways.
  const auto look = [](TMessageForm& box, Seen& seen) {
    seen.box = true;
    seen.format = box.lbMessage->textFormat();
    seen.text = box.Text();
    for (QLabel* label : box.findChildren<QLabel*>())
      if (label->textFormat() != Qt::PlainText && label->text().contains(QStringLiteral("<a ")))
        seen.linkLabel = true;
      else if (label->openExternalLinks())
        seen.linkLabel = true;
  };

  Seen modal;
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* box = qobject_cast<TMessageForm*>(QApplication::activeModalWidget());
    if (!box) return;
    timer->stop();
    timer->deleteLater();
    look(*box, modal);
    box->Button(platform::kIdOk)->click();
  });
  timer->start(5);
  services.ShowMessage(text, "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
  ASSERT_TRUE(modal.box);
  EXPECT_EQ(modal.format, Qt::PlainText);
  EXPECT_EQ(modal.text, QString::fromStdString(text));
  EXPECT_FALSE(modal.linkLabel);

  services.PostMessage(text, "Error", platform::MessageIcon::Error);
  TMessageForm* posted = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<TMessageForm*>(w); box && box->isVisible() && box->Text().contains("missing"))
        posted = box;
    return posted != nullptr;
  }));
  Seen later;
  look(*posted, later);
  EXPECT_EQ(later.format, Qt::PlainText);
  EXPECT_FALSE(later.linkLabel);
  posted->close();
}

// Every box is the program's skinned dialog: its frame and command buttons carry the skin's
// pictures, its centre is the dark panel, and its keys and close button answer as the buttons say.
TEST(QtUiServices, MessageBoxesAreTheSkinnedDialogWithTheirDefaultAndEscapeAnswers) {
  TestApp();
  StageSkinIntoHome();
  struct Case {
    platform::MessageButtons buttons;
    std::vector<int> shown;
    // The results for the Return key and for Escape. The close button is expected to answer as
    // Escape does, so it has no field: a YesNo box closed that way gives No, and one with only OK
    // gives OK.
    int enter, escape;
  };
  using B = platform::MessageButtons;
  const Case cases[] = {
      {B::Ok, {platform::kIdOk}, platform::kIdOk, platform::kIdOk},
      {B::OkCancel, {platform::kIdOk, platform::kIdCancel}, platform::kIdOk, platform::kIdCancel},
      {B::YesNo, {platform::kIdYes, platform::kIdNo}, platform::kIdYes, platform::kIdNo},
      {B::YesNoCancel, {platform::kIdYes, platform::kIdNo, platform::kIdCancel}, platform::kIdYes, platform::kIdCancel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.buttons));
    for (const char* way : {"enter", "escape", "close"}) {
      SCOPED_TRACE(way);
      TMessageForm box(platform::MessageIcon::Question, "Caption", "Text of the box", c.buttons);
      std::vector<int> shown;
      for (TBitmapButton* b : box.CommandButtons()) shown.push_back(b->ModalResult());
      EXPECT_EQ(shown, c.shown);
      // Fires once Run() has started its loop, when the box is visible and laid out. With the box
      // as context the call is dropped if the box is gone.
      QTimer::singleShot(0, &box, [&box, way] {
        EXPECT_TRUE(box.isVisible());
        EXPECT_TRUE(box.SkinError().empty()) << box.SkinError();
        EXPECT_TRUE(box.btnClose->HasBitmaps());
        for (TBitmapButton* b : box.CommandButtons()) EXPECT_TRUE(b->HasBitmaps());
        EXPECT_EQ(box.lbTitle->text(), QStringLiteral("Caption"));
        EXPECT_TRUE(box.windowFlags() & Qt::FramelessWindowHint);
        const QImage face = box.grab().toImage();
        // The sample is taken 4 pixels in from the panel's left edge and 4 above its bottom, then
        // mapped to the box, because the picture covers the whole box.
        const QPoint centre = box.pnlCenter->mapTo(&box, QPoint(4, box.pnlCenter->height() - 4));
        EXPECT_EQ(QColor(face.pixel(centre)), QColor(Qt::white));  // the main window's face
        if (std::string(way) == "close") {
          box.btnClose->click();
          return;
        }
        QKeyEvent press(QEvent::KeyPress, std::string(way) == "enter" ? Qt::Key_Return : Qt::Key_Escape,
                        Qt::NoModifier);
        // Sent straight to the box, so the result does not depend on which widget has the keyboard
        // focus.
        QApplication::sendEvent(&box, &press);
      });
      EXPECT_EQ(box.Run(), std::string(way) == "enter" ? c.enter : c.escape);
    }
  }
}

TEST(QtUiServices, PasswordPromptIsSkinnedAndHidesWhatIsTyped) {
  TestApp();
  StageSkinIntoHome();
  TQtUiServices services;
  for (const bool ok : {true, false}) {
    // Queued before the prompt opens and run inside its loop. A failed ASSERT leaves only this
    // lambda, not the test.
    QTimer::singleShot(0, [ok] {
      auto* form = qobject_cast<TPasswordForm*>(QApplication::activeModalWidget());
      ASSERT_NE(form, nullptr);
      EXPECT_EQ(form->lbPrompt->text(), QStringLiteral("Password of a.pdf"));
      EXPECT_EQ(form->EdtPassword->echoMode(), QLineEdit::Password);
      EXPECT_TRUE(form->BtnOK->HasBitmaps());
      form->EdtPassword->setText(QStringLiteral("secret"));
      (ok ? form->BtnOK : form->BtnCancel)->click();
    });
    // A value other than the typed one shows that Cancel leaves the caller's string alone.
    std::string password = "before";
    EXPECT_EQ(services.AskPassword("Password", "Password of a.pdf", password), ok);
    EXPECT_EQ(password, ok ? "secret" : "before");
  }
}

// The file choosers are the desktop's: Qt's native dialog through the platform theme is never
// switched off, for the dialogs the program makes or for the whole application.
TEST(QtUiServices, FileChoosersAreTheDesktopsOwn) {
  TestApp();
  EXPECT_FALSE(QCoreApplication::testAttribute(Qt::AA_DontUseNativeDialogs));
  QFileDialog dialog;
  platform::FileDialogOptions options;
  options.filter = "Project|*.vq";
  // One dialog is configured for both modes in turn, so an option switched on by either call would
  // be seen.
  for (const bool save : {true, false}) {
    ConfigureFileDialog(dialog, options, save);
    EXPECT_FALSE(dialog.testOption(QFileDialog::DontUseNativeDialog));
  }
}

TEST(QtUiServices, FileFiltersInQtForm) {
  struct Case {
    const char* filter;
    const char* qt;
  };
  // The input is description and patterns in turn, parted by bars. Patterns split at semicolons
  // and are joined by one blank, and the pairs are joined by ";;". A bar at the end adds nothing,
  // an empty description leaves the bare pattern, and a description without patterns gives an
  // empty filter.
  const Case cases[] = {
      {"PDF Files (*.pdf)|*.pdf", "PDF Files (*.pdf)"},
      // The patterns named once, in Qt's form, also where the description writes them without a blank.
      {"Vemra Project(*.vq)|*.vq", "Vemra Project (*.vq)"},
      {"Support file(*.pdf;*.swf)|*.pdf;*.swf|SWF file(*.swf)|*.swf", "Support file (*.pdf *.swf);;SWF file (*.swf)"},
      // Brackets that name something else stay, and the patterns follow them.
      {"Movies (old)|*.swf", "Movies (old) (*.swf)"},
      {"Images|*.jpg;*.png; *.bmp|All files|*.*", "Images (*.jpg *.png *.bmp);;All files (*.*)"},
      {"Project|*.vq|", "Project (*.vq)"},
      {"|*.swf", "*.swf"},
      {"Broken", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(QtFileFilter(c.filter), c.qt) << c.filter;

  TestApp();
  QFileDialog dialog;
  platform::FileDialogOptions options;
  options.title = "Save project";
  options.filter = "Project|*.vq";
  options.defaultExtension = "vq";
  options.initialFolder = "/tmp";
  ConfigureFileDialog(dialog, options, true);
  EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Save project"));
  EXPECT_EQ(dialog.nameFilters(), QStringList{QStringLiteral("Project (*.vq)")});
  EXPECT_EQ(dialog.defaultSuffix(), QStringLiteral("vq"));
  EXPECT_EQ(dialog.acceptMode(), QFileDialog::AcceptSave);
  // The same dialog is set up again, now for opening, so the file mode has to change from what the
  // save call left behind.
  options.multiSelect = true;
  ConfigureFileDialog(dialog, options, false);
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
}
