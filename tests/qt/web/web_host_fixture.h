#pragma once
// What the web movie host's tests share: a control that records its reports, a small movie file whose
// name chooses the page shown, and a desktop opener that writes down what it is given.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "model/SWFStreamReader.h"
#include "platform/launcher.h"
#include "platform/paths.h"
#include "qt/ShockwaveEx.h"
#include "qt_test_app.h"
#include "swf_builder.h"
#include "test_env.h"

namespace webhost {

struct Seen {
  std::vector<std::string> calls;
  std::vector<std::pair<std::string, std::string>> commands;
  std::vector<int> states;
};

inline void Watch(TShockwaveFlashEx& swf, Seen& seen) {
  swf.OnFlashCall = [&seen](const std::string& r) { seen.calls.push_back(r); };
  swf.OnFSCommand = [&seen](const std::string& c, const std::string& a) { seen.commands.emplace_back(c, a); };
  swf.OnReadyStateChange = [&seen](int s) { seen.states.push_back(s); };
}

// A 400 x 300 movie of that name in `folder`, as the window names it (Windows separators).
inline std::string Movie(const std::filesystem::path& folder, const char* name) {
  TSWFMovieOptions options;
  options.Width = 400;
  options.Height = 300;
  const std::filesystem::path file = folder / name;
  WriteMinimalSWF(file.string(), options);
  return platform::FromNativePath(file, '\\');
}

class WebMovieHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    // The desktop's opener records what it is given.
    opener_ = dir_ / "opener";
    testenv::WriteFile(opener_, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + (dir_ / "opened").string() + "'\n");
    std::filesystem::permissions(opener_, std::filesystem::perms::owner_all);
    platform::SetDesktopOpenProgram(opener_.string());
  }
  void TearDown() override { platform::SetDesktopOpenProgram(""); }
  // `swf` at 400 x 300 and shown, its reports recorded in `seen`, playing the movie `name` of the test's folder.
  void Play(TShockwaveFlashEx& swf, Seen& seen, const char* name) {
    swf.resize(400, 300);
    swf.show();
    Watch(swf, seen);
    swf.SetMovie(Movie(dir_.path(), name));
  }
  std::string Opened() const {
    return std::filesystem::exists(dir_ / "opened") ? testenv::ReadFile(dir_ / "opened") : std::string();
  }
  std::filesystem::path opener_;
  testenv::TempDir dir_;
};

}  // namespace webhost
