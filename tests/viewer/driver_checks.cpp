#include "driver_checks.h"

#include <sstream>

namespace viewertest {

DriverVerdicts ReadDriverChecks(const std::string& output) {
  DriverVerdicts checks;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string tag, name, verdict, detail;
    words >> tag >> name >> verdict;
    if (tag != "CHECK") continue;
    std::getline(words, detail);
    checks[name] = {verdict == "PASS", detail};
  }
  return checks;
}

}  // namespace viewertest
