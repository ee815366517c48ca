#include "ipp_test_printer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "child_process.h"

namespace fs = std::filesystem;

namespace testenv {

namespace {

// Only a printer that never comes up is waited for this long.
constexpr auto kStartBound = std::chrono::seconds(120);

bool WaitFor(const std::function<bool()>& done) {
  const auto end = std::chrono::steady_clock::now() + kStartBound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

// Starts argv with the environment given, its output into `log`; -1 when it could not be started.
pid_t Spawn(std::vector<std::string> argv, std::vector<std::string> environment, const fs::path& log) {
  std::vector<char*> args = ExecArray(argv);
  std::vector<char*> env = ExecArray(environment);
  const std::string logFile = log.string();
  const pid_t pid = fork();
  if (pid == 0) {
    const int out = open(logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int none = open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (out >= 0) {
      dup2(out, 1);
      dup2(out, 2);
    }
    if (none >= 0) dup2(none, 0);
    // Its own process group, so that what it starts ends with it.
    setpgid(0, 0);
    execvpe(args[0], args.data(), env.data());
    _exit(127);
  }
  return pid;
}

bool Exited(pid_t pid) {
  int status = 0;
  return waitpid(pid, &status, WNOHANG) == pid;
}

void End(pid_t& pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  kill(pid, SIGTERM);
  int status = 0;
  if (!WaitFor([&] { return waitpid(pid, &status, WNOHANG) != 0; })) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
  }
  pid = -1;
}

int FreePort() {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  int port = 0;
  if (s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
      getsockname(s, reinterpret_cast<sockaddr*>(&address), &length) == 0)
    port = ntohs(address.sin_port);
  if (s >= 0) close(s);
  return port;
}

bool Answers(int port) {
  const int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port));
  const bool ok = s >= 0 && connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  if (s >= 0) close(s);
  return ok;
}

}  // namespace

std::string TwoSizePpd(const std::string& defaultSize, int dpi) {
  const std::string resolution = std::to_string(dpi) + "dpi";
  return "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
         "*LanguageEncoding: ISOLatin1\n*PCFileName: \"TLTEST.PPD\"\n*Manufacturer: \"Turnleaf\"\n"
         "*Product: \"(Test)\"\n*ModelName: \"Turnleaf Test\"\n*ShortNickName: \"Turnleaf Test\"\n"
         "*NickName: \"Turnleaf Test\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
         "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
         "*LandscapeOrientation: Plus90\n*TTRasterizer: Type42\n"
         "*cupsFilter2: \"application/pdf application/pdf 0 -\"\n"
         "*OpenUI *PageSize/Page Size: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
         "*DefaultPageSize: " +
         defaultSize +
         "\n*PageSize Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
         "*PageSize A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
         "*OpenUI *PageRegion: PickOne\n*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: " +
         defaultSize +
         "\n*PageRegion Letter/US Letter: \"<</PageSize[612 792]>>setpagedevice\"\n"
         "*PageRegion A4/A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageRegion\n"
         "*DefaultImageableArea: " +
         defaultSize +
         "\n*ImageableArea Letter/US Letter: \"18 36 594 756\"\n*ImageableArea A4/A4: \"14.17 14.17 581 828\"\n"
         "*DefaultPaperDimension: " +
         defaultSize +
         "\n*PaperDimension Letter/US Letter: \"612 792\"\n*PaperDimension A4/A4: \"595 842\"\n"
         "*OpenUI *Resolution/Resolution: PickOne\n*OrderDependency: 10 AnySetup *Resolution\n"
         "*DefaultResolution: " +
         resolution + "\n*Resolution " + resolution + "/" + resolution + ": \"<</HWResolution[" + std::to_string(dpi) +
         " " + std::to_string(dpi) + "]>>setpagedevice\"\n*CloseUI: *Resolution\n";
}

IppTestPrinter::IppTestPrinter(const std::string& ppd) {
  const fs::path ppdFile = dir_ / "printer.ppd";
  WriteFile(ppdFile, ppd);
  fs::create_directories(dir_ / "spool");
  if (!Start(ppdFile.string())) Stop();
}

IppTestPrinter::~IppTestPrinter() { Stop(); }

bool IppTestPrinter::Start(const std::string& ppdFile) {
  if (!HaveTool("ippeveprinter") || !HaveTool("dbus-daemon")) {
    error_ = "ippeveprinter or dbus-daemon is missing (scripts/setup installs cups-ipp-utils and dbus-daemon)";
    return false;
  }
  const fs::path bus = dir_ / "bus";
  const std::string busAddress = "unix:path=" + bus.string();
  bus_ = Spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + busAddress}, ChildEnvironment({}),
               dir_ / "bus.log");
  bool busGone = false;
  if (bus_ < 0 || !WaitFor([&] { return fs::exists(bus) || (busGone = Exited(bus_)); }) || !fs::exists(bus)) {
    if (busGone) bus_ = -1;
    error_ = "the private D-Bus did not start: " + ReadFile(dir_ / "bus.log");
    return false;
  }
  // A free port may be taken by another test between the look and the printer's start: a few tries.
  for (int attempt = 0; attempt < 5; ++attempt) {
    const int port = FreePort();
    if (port <= 0) continue;
    printer_ = Spawn({"ippeveprinter", "-r", "off", "-p", std::to_string(port), "-k", "-d", (dir_ / "spool").string(),
                      "-P", ppdFile, "-c", "/bin/true", "-n", "localhost", "Turnleaf Test"},
                     ChildEnvironment({"DBUS_SYSTEM_BUS_ADDRESS=" + busAddress}), dir_ / "printer.log");
    if (printer_ < 0) break;
    bool gone = false;
    WaitFor([&] { return Answers(port) || (gone = Exited(printer_)); });
    if (!gone && Answers(port)) {
      uri_ = "ipp://localhost:" + std::to_string(port) + "/ipp/print";
      return true;
    }
    if (!gone) End(printer_);
    printer_ = -1;
  }
  error_ = "ippeveprinter did not start: " + ReadFile(dir_ / "printer.log");
  return false;
}

void IppTestPrinter::Stop() {
  End(printer_);
  End(bus_);
}

std::vector<fs::path> IppTestPrinter::Documents() const {
  std::vector<std::pair<int, fs::path>> jobs;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(dir_ / "spool", ec)) {
    const fs::path& p = entry.path();
    if (p.extension() != ".pdf") continue;
    jobs.emplace_back(std::atoi(p.filename().string().c_str()), p);
  }
  std::sort(jobs.begin(), jobs.end());
  std::vector<fs::path> documents;
  for (auto& job : jobs) documents.push_back(job.second);
  return documents;
}

std::vector<fs::path> IppTestPrinter::WaitForDocuments(size_t count) const {
  std::vector<fs::path> documents;
  WaitFor([&] { return (documents = Documents()).size() >= count; });
  return documents;
}

}  // namespace testenv
