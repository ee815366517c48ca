#include "platform/launcher.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdlib>
#include <mutex>

#include "platform/text.h"

namespace platform {

namespace {
std::mutex programsLock;
std::string openProgram;
std::string mailProgram;

bool IsExecutableFile(const std::string& file) {
  struct stat st;
  return ::stat(file.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(file.c_str(), X_OK) == 0;
}

std::string ArgumentFor(const std::string& target) {
  if (!target.empty() && target[0] == '-') return "./" + target;
  return target;
}
}  // namespace

std::string DesktopOpenProgram() {
  std::lock_guard lock(programsLock);
  return openProgram.empty() ? "xdg-open" : openProgram;
}

std::string DesktopMailProgram() {
  std::lock_guard lock(programsLock);
  return mailProgram.empty() ? "xdg-email" : mailProgram;
}

void SetDesktopOpenProgram(const std::string& program) {
  std::lock_guard lock(programsLock);
  openProgram = program;
}

void SetDesktopMailProgram(const std::string& program) {
  std::lock_guard lock(programsLock);
  mailProgram = program;
}

bool LaunchDetached(const std::vector<std::string>& argv) { return StartDetached(argv); }

bool OpenWithDesktop(const std::string& target) {
  if (target.empty()) return false;
  return StartDetached({DesktopOpenProgram(), ArgumentFor(target)});
}

bool OpenWithDesktopChecked(const std::string& target, std::chrono::milliseconds wait) {
  if (target.empty()) return false;
  ProcessOptions options;
  options.killOnTimeout = false;  // a browser started by the opener stays
  const ProcessResult r = RunProcess({DesktopOpenProgram(), ArgumentFor(target)}, wait, options);
  return r.started && (r.timedOut || (!r.signalled && r.exitCode == 0));
}

ProcessResult ComposeMail(const std::string& subject, const std::string& body,
                          const std::vector<std::string>& attachments, std::chrono::milliseconds wait) {
  std::vector<std::string> argv = {DesktopMailProgram(), "--utf8", "--subject", subject, "--body", body};
  for (const std::string& file : attachments) {
    argv.push_back("--attach");
    argv.push_back(file);
  }
  ProcessOptions options;
  options.killOnTimeout = false;  // killing it could take the user's half-written mail with it
  return RunProcess(argv, wait, options);
}

bool IsExecutableProgram(const std::string& program) {
  if (program.empty()) return false;
  if (program.find('/') != std::string::npos) return IsExecutableFile(program);
  const char* path = std::getenv("PATH");
  if (!path) return false;
  for (const std::string& folder : Split(path, ':')) {
    std::string candidate = (folder.empty() ? "." : folder) + "/" + program;
    if (IsExecutableFile(candidate)) return true;
  }
  return false;
}

}  // namespace platform
