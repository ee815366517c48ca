#pragma once
// The one QApplication of the player's test program, on the offscreen platform, with the message
// pump of the main thread.
#include <QApplication>
#include <functional>

QApplication& PlayerTestApp();

// Runs the Qt event loop until `done` returns true or a minute passes; returns the last answer.
bool RunEventsUntil(const std::function<bool()>& done);
