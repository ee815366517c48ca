// Test entry shared by every test program.
// Each test case gets a fresh, empty program folder in TURNLEAF_HOME, so tests never touch the real
// one and no case sees what another left there, in whatever order they run (ctest runs one case a
// process; a whole program, perhaps shuffled, runs them all in one). Suite set-ups and global
// environments run with the process's own folder, which outlives every case. The program runs under
// the locale of TL_TEST_LOCALE (or the environment's), so a comma-decimal locale can be forced on our
// code without changing what the outside judge tools see.
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

#include <gtest/gtest.h>

#include "test_env.h"

namespace fs = std::filesystem;

// fontconfig keeps what it reads of the system's configuration until the process ends, which
// LeakSanitizer would count against every program that draws text. Only that library is named. The
// Qt test programs define their own, longer list (tests/support/qt/qt_test_app.cpp), which wins.
extern "C" __attribute__((weak, visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

namespace {

// A fresh folder under the temporary folder; empty when none could be made.
std::string MakeHome() {
  std::string pattern = (fs::temp_directory_path() / "tl-home-XXXXXX").string();
  return mkdtemp(pattern.data()) ? pattern : std::string();
}

void RemoveHome(const std::string& home) {
  if (home.empty()) return;
  std::error_code ec;
  // Tests leave read-only files and folders behind; everything is made writable so all of it goes.
  for (auto it = fs::recursive_directory_iterator(home, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(home, ec);
}

// Gives every test case its own TURNLEAF_HOME, from before its fixture is made until after it is gone,
// and its own bound on waiting (testenv::WaitDeadline).
class FreshHomePerTest : public ::testing::EmptyTestEventListener {
 public:
  explicit FreshHomePerTest(std::string processHome) : processHome_(std::move(processHome)) {}

  void OnTestStart(const ::testing::TestInfo&) override {
    testenv::StartWaitBound();
    caseHome_ = MakeHome();
    if (caseHome_.empty()) {
      ADD_FAILURE() << "no fresh program folder could be made under " << fs::temp_directory_path();
      return;
    }
    setenv("TURNLEAF_HOME", caseHome_.c_str(), 1);
  }

  void OnTestEnd(const ::testing::TestInfo&) override {
    setenv("TURNLEAF_HOME", processHome_.c_str(), 1);
    RemoveHome(caseHome_);
    caseHome_.clear();
  }

 private:
  std::string processHome_;
  std::string caseHome_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  const char* wanted = std::getenv("TL_TEST_LOCALE");
  if (wanted && *wanted) {
    if (!std::setlocale(LC_ALL, wanted)) std::setlocale(LC_ALL, "");
  } else {
    std::setlocale(LC_ALL, "");
  }

  const std::string processHome = MakeHome();
  if (processHome.empty()) {
    std::fprintf(stderr, "no program folder could be made under %s\n", fs::temp_directory_path().c_str());
    return 1;
  }
  setenv("TURNLEAF_HOME", processHome.c_str(), 1);
  ::testing::UnitTest::GetInstance()->listeners().Append(new FreshHomePerTest(processHome));
  const int result = RUN_ALL_TESTS();
  RemoveHome(processHome);
  return result;
}
