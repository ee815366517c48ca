#pragma once
// The one QApplication of a ui test program, made on first use on the offscreen platform (unless the
// environment names another), with the message pump of the main thread.
#include <QApplication>
#include <filesystem>
#include <string>
#include <vector>

QApplication& TestApp();

// Copies the staged dialog skin into this process's program folder, so the forms find it where the
// program looks ("skin/en/common" beside the program).
void StageSkinIntoHome();

// Runs the Qt event loop until `done` returns true (checked every few milliseconds) or a minute
// passes; returns the last answer of `done`.
bool RunEventsUntil(const std::function<bool()>& done);

// Every caption of `root` and its children that does not fit its control: "name: text" per control
// (labels, buttons, check and radio boxes by their size hints, group boxes by their titles).
std::vector<std::string> CutOffTexts(QWidget& root);
