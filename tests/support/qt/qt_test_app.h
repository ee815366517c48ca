#pragma once
// What the Qt test programs (tests/qt, tests/ui, tests/player) share: the one QApplication of the
// program, made on first use on the offscreen platform (unless the environment names another) with the
// message pump of the main thread, and ended once every test has run; event pumping; finding the modal dialog a call
// opens; and the LeakSanitizer settings Qt's platform libraries need.
//
// Every wait ends at the test case's bound (testenv::WaitDeadline). A test that answers a modal
// dialog from a timer waits inside the dialog's own loop: once the bound has passed with a modal
// dialog open, the case fails, saying what was shown, and the dialogs are closed so the call returns.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

class TWebMovieHost;

QApplication& TestApp();

// Copies the staged dialog skin into this process's program folder, so the forms find it where the
// program looks ("skin/en/common" beside the program).
void StageSkinIntoHome();

// Runs the Qt event loop until `done` returns true (checked every few milliseconds) or the test case's
// bound on waiting has passed (testenv::WaitDeadline). The failure says what was awaited (`what`, and
// the caller's line) and what the program showed then: the modal dialog and what each web view last did.
[[nodiscard]] ::testing::AssertionResult RunEventsUntil(const std::function<bool()>& done, const std::string& what = {},
                                                        std::source_location where = std::source_location::current());

// Runs the Qt event loop for a while: only to show that something does NOT happen in that time.
void RunEventsFor(int milliseconds);

// What the program shows that a test may wait on: the modal dialog, and for each web view its address,
// its load, the page's last report and console lines. One line each; empty when there is nothing.
std::string ShownState();

// The result of a script run in the view's page, once the page has answered (a failure, and an invalid
// value, when it never does).
QVariant ViewJs(TWebMovieHost& view, const QString& script,
                std::source_location where = std::source_location::current());

// Runs `step` with the modal dialog of type Form that the next call opens, as soon as its modal loop
// runs: a zero timer queued now comes before anything the dialog's workers post later, and by then
// QApplication::activeModalWidget() is the dialog.
template <class Form>
void WhenModal(std::function<void(Form&)> step) {
  QTimer::singleShot(0, &TestApp(), [step = std::move(step)] {
    auto* form = dynamic_cast<Form*>(QApplication::activeModalWidget());
    if (!form) {
      ADD_FAILURE() << "no modal dialog of the expected class is open";
      return;
    }
    step(*form);
  });
}

// Every caption of `root` and its children that does not fit its control: "name: text" per control
// (labels, buttons, check and radio boxes by their size hints, group boxes by their titles), and every
// named control that lies partly outside its parent. With `shownOnly` the controls hidden now (another
// sheet, a closed group) are left out.
std::vector<std::string> CutOffTexts(QWidget& root, bool shownOnly = false);
