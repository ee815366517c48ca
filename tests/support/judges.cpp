#include "judges.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>

#include "test_env.h"

extern char** environ;

namespace testenv {
namespace {

// A judge may run two minutes, or as long as the test case may still wait when that is longer (a
// machine under full load).
constexpr auto kJudgeTimeout = std::chrono::minutes(2);

JudgeResult Spawn(const std::vector<std::string>& argv, int inputFile, int outputFile) {
  JudgeResult result;
  if (argv.empty()) return result;
  int outPipe[2], errPipe[2];
  if (pipe2(outPipe, O_CLOEXEC) != 0) return result;
  if (pipe2(errPipe, O_CLOEXEC) != 0) {
    close(outPipe[0]);
    close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (inputFile >= 0)
    posix_spawn_file_actions_adddup2(&actions, inputFile, 0);
  else
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outputFile >= 0 ? outputFile : outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(outPipe[1]);
  close(errPipe[1]);
  if (spawned == 0) {
    result.started = true;
    const auto deadline = std::max(std::chrono::steady_clock::now() + kJudgeTimeout, WaitDeadline());
    pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    bool killed = false;
    while (open > 0) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        kill(pid, SIGKILL);
        killed = true;
        break;
      }
      if (poll(fds, 2, static_cast<int>(left.count())) < 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
        char buffer[65536];
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          sinks[i]->append(buffer, static_cast<size_t>(n));
        } else {
          fds[i].fd = -1;
          --open;
        }
      }
    }
    int status = 0;
    waitpid(pid, &status, 0);
    if (!killed && WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  }
  close(outPipe[0]);
  close(errPipe[0]);
  return result;
}

::testing::AssertionResult Judged(const std::string& what, const std::filesystem::path& file, const JudgeResult& r) {
  if (!r.started) return ::testing::AssertionFailure() << what << " could not be run";
  if (r.exitCode == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << what << " " << file << " ended with " << r.exitCode << ":\n" << r.Output();
}

}  // namespace

JudgeResult RunJudge(const std::vector<std::string>& argv, const JudgeFiles& files) {
  int input = -1, output = -1;
  if (!files.input.empty() && (input = open(files.input.c_str(), O_RDONLY | O_CLOEXEC)) < 0) return {};
  if (!files.output.empty() &&
      (output = open(files.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)) < 0) {
    if (input >= 0) close(input);
    return {};
  }
  JudgeResult result = Spawn(argv, input, output);
  if (input >= 0) close(input);
  if (output >= 0) close(output);
  return result;
}

bool HaveJudge(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream folders(path ? path : "");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    if (folder.empty()) continue;
    const std::string candidate = folder + "/" + name;
    if (access(candidate.c_str(), X_OK) == 0) return true;
  }
  return false;
}

::testing::AssertionResult QpdfClean(const std::filesystem::path& pdf, const std::string& password) {
  std::vector<std::string> argv = {"qpdf", "--check"};
  if (!password.empty()) argv.push_back("--password=" + password);
  argv.push_back(pdf.string());
  return Judged("qpdf --check", pdf, RunJudge(argv));
}

::testing::AssertionResult XmlWellFormed(const std::filesystem::path& xml) {
  return Judged("xmllint", xml, RunJudge({"xmllint", "--noout", xml.string()}));
}

::testing::AssertionResult ZipIntact(const std::filesystem::path& zip) {
  return Judged("unzip -t", zip, RunJudge({"unzip", "-t", zip.string()}));
}

::testing::AssertionResult PngValid(const std::filesystem::path& png) {
  return Judged("pngcheck", png, RunJudge({"pngcheck", "-v", png.string()}));
}

::testing::AssertionResult JsonValid(const std::filesystem::path& json) {
  return Judged("json.tool", json, RunJudge({"python3", "-m", "json.tool", json.string()}));
}

std::map<std::string, std::string> PdfinfoFields(const std::filesystem::path& pdf,
                                                 const std::vector<std::string>& extra) {
  std::vector<std::string> argv = {"pdfinfo"};
  argv.insert(argv.end(), extra.begin(), extra.end());
  argv.push_back(pdf.string());
  const JudgeResult r = RunJudge(argv);
  std::map<std::string, std::string> fields;
  if (r.exitCode != 0) return fields;
  std::stringstream lines(r.out);
  std::string line;
  while (std::getline(lines, line)) {
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    while (!value.empty() && (value.back() == ' ' || value.back() == '\r')) value.pop_back();
    fields[line.substr(0, colon)] = value;
  }
  return fields;
}

std::string PdfText(const std::filesystem::path& pdf, int first, int last, const std::string& password) {
  std::vector<std::string> argv = {"pdftotext", "-enc", "UTF-8"};
  if (first > 0) argv.insert(argv.end(), {"-f", std::to_string(first)});
  if (last > 0) argv.insert(argv.end(), {"-l", std::to_string(last)});
  if (!password.empty()) argv.insert(argv.end(), {"-upw", password});
  argv.push_back(pdf.string());
  argv.push_back("-");
  const JudgeResult r = RunJudge(argv);
  return r.exitCode == 0 ? r.out : std::string();
}

std::vector<PdfImageRow> PdfImagesList(const std::filesystem::path& pdf) {
  const JudgeResult list = RunJudge({"pdfimages", "-list", pdf.string()});
  std::vector<PdfImageRow> rows;
  std::istringstream lines(list.out);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream cells(line);
    std::vector<std::string> cell;
    for (std::string c; cells >> c;) cell.push_back(c);
    // page num type width height color comp bpc enc interp object ID ...; the header and rule lines fail the test
    if (cell.size() < 12 || cell[0] == "page" || cell[0][0] == '-' || cell[10] == "[inline]") continue;
    rows.push_back({std::stoi(cell[1]), cell[2], cell[5], std::stoi(cell[7]), cell[8], std::stoi(cell[10])});
  }
  return rows;
}

}  // namespace testenv
