#pragma once
// What the Qt test programs (tests/qt, tests/ui, tests/player) share: the one QApplication of the
// program, made on first use on the offscreen platform (unless the environment names another) with the
// message pump of the main thread; event pumping; and the LeakSanitizer settings Qt's platform
// libraries need.
#include <QApplication>
#include <filesystem>
#include <functional>

QApplication& TestApp();

// Copies the staged dialog skin into this process's program folder, so the forms find it where the
// program looks ("skin/en/common" beside the program).
void StageSkinIntoHome();

// Runs the Qt event loop until `done` returns true (checked every few milliseconds) or a minute
// passes; returns the last answer of `done`.
bool RunEventsUntil(const std::function<bool()>& done);
