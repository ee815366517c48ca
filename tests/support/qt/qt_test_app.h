#pragma once
// What the Qt test programs (tests/qt, tests/ui, tests/player) share: the one QApplication of the
// program, made on first use on the offscreen platform (unless the environment names another) with the
// message pump of the main thread; event pumping; finding the modal dialog a call opens; and the
// LeakSanitizer settings Qt's platform libraries need.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class TWebMovieHost;

QApplication& TestApp();

// Copies the staged dialog skin into this process's program folder, so the forms find it where the
// program looks ("skin/en/common" beside the program).
void StageSkinIntoHome();

// Runs the Qt event loop until `done` returns true (checked every few milliseconds) or a minute
// passes; returns the last answer of `done`.
bool RunEventsUntil(const std::function<bool()>& done);

// The result of a script run in the view's page, once the page has answered.
QVariant ViewJs(TWebMovieHost& view, const QString& script);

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
