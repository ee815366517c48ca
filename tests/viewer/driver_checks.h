#pragma once
// The browser drivers (the *_driver.py scripts) report each check on a line of its own:
// "CHECK <name> PASS|FAIL <detail>".
#include <map>
#include <string>
#include <utility>

namespace viewertest {

using DriverVerdicts = std::map<std::string, std::pair<bool, std::string>>;

// name -> (passed, detail) for every CHECK line of a driver's output; other lines are left out.
DriverVerdicts ReadDriverChecks(const std::string& output);

}  // namespace viewertest
