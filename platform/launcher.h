#pragma once
// Handing files, folders, web addresses and mail to the desktop's own programs (xdg-open, xdg-email).
// Everything is passed as separate arguments, never through a shell. The program names can be
// replaced (tests substitute a recording script).
#include <chrono>
#include <string>
#include <vector>

#include "platform/process.h"

namespace platform {

std::string DesktopOpenProgram();                        // "xdg-open" unless replaced
std::string DesktopMailProgram();                        // "xdg-email" unless replaced
void SetDesktopOpenProgram(const std::string& program);  // empty restores the default
void SetDesktopMailProgram(const std::string& program);

// Opens a file, folder or address with the program the desktop associates with it, without waiting
// for it. True when the opener started. A relative path starting with "-" is passed as "./-...", so it
// is never read as an option.
bool OpenWithDesktop(const std::string& target);

// As OpenWithDesktop, but waits up to `wait` for the opener's verdict: false when it could not start or
// ended with a failure (xdg-open ends with 3 or 4 when no program takes the target). An opener still
// running when the time is up counts as opened and is left running.
bool OpenWithDesktopChecked(const std::string& target, std::chrono::milliseconds wait);

// Starts a program with arguments, not waiting for it. True when it started.
bool LaunchDetached(const std::vector<std::string>& argv);

// Opens the desktop's mail composer with a subject, body and attachments, no recipient. Waits at most
// `wait` for the composer helper; when it is still running then, it is left running (the mail window
// is open) and the result says timedOut.
ProcessResult ComposeMail(const std::string& subject, const std::string& body,
                          const std::vector<std::string>& attachments, std::chrono::milliseconds wait);

// True when `program` is an executable file: a path with "/" as given, otherwise searched on PATH.
bool IsExecutableProgram(const std::string& program);

}  // namespace platform
