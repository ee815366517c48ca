#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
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
#include "qt_test_app.h"
#include "ui/QtUiServices.h"

namespace {

constexpr int kProgress = 3034;
constexpr int kPageImported = 3037;

// A dialog whose worker reports every step by a sent message and a posted one; freeing the dialog
// releases and waits for the worker.
class WorkerDialog : public QDialog {
 public:
  std::function<void(int)> onStep;
  int handled = 0;
  int posted = 0;
  bool offMainThread = false;
  std::atomic<bool> workerDone{false};

  WorkerDialog() {
    messages_.On(kPageImported, [this](intptr_t w, intptr_t) -> intptr_t {
      if (QThread::currentThread() != qApp->thread()) offMainThread = true;
      ++handled;
      if (onStep) onStep(int(w));
      return w + 1;
    });
    messages_.On(kProgress, [this](intptr_t, intptr_t) -> intptr_t { return ++posted; });
  }
  ~WorkerDialog() override {
    messages_.Close();
    stop_ = true;
    platform::JoinProcessingMessages(worker_);
  }
  void Start() {
    platform::MessageTarget target = messages_.Target();
    worker_ = std::thread([this, target] {
      for (int i = 0; i < 1000 && !stop_; ++i) {
        platform::Post(target, kProgress, i);
        if (platform::Send(target, kPageImported, i) != i + 1) break;  // closed under us: stop
      }
      workerDone = true;
    });
  }

 private:
  TMessageWindow messages_;
  std::atomic<bool> stop_{false};
  std::thread worker_;
};

}  // namespace

TEST(QtMessages, WorkerSendsToAModalDialogThatIsClosedAndFreedHalfWay) {
  TestApp();
  auto* dialog = new WorkerDialog;
  dialog->onStep = [dialog](int step) {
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
  QPointer<WorkerDialog> dialog = new WorkerDialog;
  dialog->onStep = [&dialog](int step) {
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
    if (step == 999) dialog.done(1);
  };
  dialog.Start();
  EXPECT_EQ(dialog.exec(), 1);
  EXPECT_EQ(dialog.handled, 1000);
  EXPECT_TRUE(RunEventsUntil([&] { return dialog.posted == 1000; }));
}

TEST(QtMessages, AFailingHandlerDoesNotStopTheMessagesBehindIt) {
  TestApp();
  std::vector<int> handled;
  TMessageWindow window;
  window.On(kProgress, [&](intptr_t w, intptr_t) -> intptr_t {
    handled.push_back(int(w));
    if (w == 1) throw std::runtime_error("broken page");
    return 0;
  });
  std::thread worker([&] {
    for (int i = 0; i < 3; ++i) platform::Post(window.Target(), kProgress, i);
  });
  worker.join();
  EXPECT_TRUE(RunEventsUntil([&] { return handled.size() == 3; }));
  EXPECT_EQ(handled, (std::vector<int>{0, 1, 2}));
}

// Presses a button of the first message box that comes up, from inside its own loop.
static void AnswerNextMessageBox(QMessageBox::StandardButton answer, QString* textSeen) {
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [timer, answer, textSeen] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    if (textSeen) *textSeen = box->windowTitle() + "|" + box->text();
    timer->stop();
    timer->deleteLater();
    box->button(answer)->click();
  });
  timer->start(5);
}

TEST(QtUiServices, WorkerBoxIsShownByTheMainThreadWhileItWaitsInAJoin) {
  TestApp();
  TQtUiServices services;
  platform::ScopedUi scoped(services);
  QString seen;
  AnswerNextMessageBox(QMessageBox::No, &seen);
  int result = 0;
  std::thread worker([&] {
    result = platform::Ui().ShowMessage("Replace the page?", "Info", platform::MessageButtons::YesNo,
                                        platform::MessageIcon::Question);
  });
  platform::JoinProcessingMessages(worker);
  EXPECT_EQ(result, platform::kIdNo);
  EXPECT_EQ(seen, QStringLiteral("Info|Replace the page?"));
}

TEST(QtUiServices, MainThreadBoxAndPostedBox) {
  TestApp();
  TQtUiServices services;
  AnswerNextMessageBox(QMessageBox::Cancel, nullptr);
  EXPECT_EQ(services.ShowMessage("Go on?", "", platform::MessageButtons::OkCancel, platform::MessageIcon::Information),
            platform::kIdCancel);

  std::thread worker([&] { services.PostMessage("Saved.", "Info", platform::MessageIcon::Information); });
  worker.join();  // posting never waits for the box
  QMessageBox* shown = nullptr;
  EXPECT_TRUE(RunEventsUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (box && box->isVisible() && box->text() == QStringLiteral("Saved.")) shown = box;
    }
    return shown != nullptr;
  }));
  ASSERT_NE(shown, nullptr);
  EXPECT_FALSE(shown->isModal());
  EXPECT_EQ(shown->icon(), QMessageBox::Information);
  shown->close();
}

// What the page editor reports for a crafted project: a missing file whose stored name is markup with
// a link to a local file. The box shows the name as written and makes no link of it.
TEST(QtUiServices, MarkupInAMessageIsShownAsWrittenAndMakesNoLink) {
  TestApp();
  TQtUiServices services;
  const std::string name = "<a href=\"file:///etc/passwd\"><b>page.jpg</b></a>";
  const std::string text = "A file of the page is missing: " + name;
  struct Seen {
    bool box = false;
    Qt::TextFormat format = Qt::AutoText;
    QString text;
    bool linkLabel = false;
  };
  const auto look = [](QMessageBox& box, Seen& seen) {
    seen.box = true;
    seen.format = box.textFormat();
    seen.text = box.text();
    for (QLabel* label : box.findChildren<QLabel*>())
      if (label->textFormat() != Qt::PlainText && label->text().contains(QStringLiteral("<a ")))
        seen.linkLabel = true;
      else if (label->openExternalLinks())
        seen.linkLabel = true;
  };

  Seen modal;
  auto* timer = new QTimer(qApp);
  QObject::connect(timer, &QTimer::timeout, [&, timer] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) return;
    timer->stop();
    timer->deleteLater();
    look(*box, modal);
    box->button(QMessageBox::Ok)->click();
  });
  timer->start(5);
  services.ShowMessage(text, "Error", platform::MessageButtons::Ok, platform::MessageIcon::Error);
  ASSERT_TRUE(modal.box);
  EXPECT_EQ(modal.format, Qt::PlainText);
  EXPECT_EQ(modal.text, QString::fromStdString(text));
  EXPECT_FALSE(modal.linkLabel);

  services.PostMessage(text, "Error", platform::MessageIcon::Error);
  QMessageBox* posted = nullptr;
  ASSERT_TRUE(RunEventsUntil([&] {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->text().contains("missing"))
        posted = box;
    return posted != nullptr;
  }));
  Seen later;
  look(*posted, later);
  EXPECT_EQ(later.format, Qt::PlainText);
  EXPECT_FALSE(later.linkLabel);
  posted->close();
}

TEST(QtUiServices, FileFiltersInQtForm) {
  struct Case {
    const char* filter;
    const char* qt;
  };
  const Case cases[] = {
      {"PDF Files (*.pdf)|*.pdf", "PDF Files (*.pdf) (*.pdf)"},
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
  options.multiSelect = true;
  ConfigureFileDialog(dialog, options, false);
  EXPECT_EQ(dialog.fileMode(), QFileDialog::ExistingFiles);
}
