#include "child_process.h"

#include <unistd.h>

namespace testenv {

std::vector<std::string> ChildEnvironment(const std::vector<std::string>& overrides) {
  std::vector<std::string> environment;
  for (char** e = environ; *e; ++e) {
    const std::string setting = *e;
    const std::string key = setting.substr(0, setting.find('='));
    bool replaced = false;
    for (const std::string& mine : overrides) replaced = replaced || mine.substr(0, mine.find('=')) == key;
    if (!replaced) environment.push_back(setting);
  }
  environment.insert(environment.end(), overrides.begin(), overrides.end());
  return environment;
}

std::vector<char*> ExecArray(std::vector<std::string>& strings) {
  std::vector<char*> raw;
  for (std::string& s : strings) raw.push_back(s.data());
  raw.push_back(nullptr);
  return raw;
}

}  // namespace testenv
