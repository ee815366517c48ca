// Test entry shared by every test program.
// Each process gets its own program folder in TURNLEAF_HOME so tests never touch the real one, and
// runs under the locale of TL_TEST_LOCALE (or the environment's), so a comma-decimal locale can be
// forced on our code without changing what the outside judge tools see.
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <locale>
#include <string>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

// fontconfig keeps what it reads of the system's configuration until the process ends, which
// LeakSanitizer would count against every program that draws text. Only that library is named. The
// Qt test programs define their own, longer list (tests/support/qt/qt_test_app.cpp), which wins.
extern "C" __attribute__((weak, visibility("default"), used)) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);

  const char* wanted = std::getenv("TL_TEST_LOCALE");
  if (wanted && *wanted) {
    if (!std::setlocale(LC_ALL, wanted)) std::setlocale(LC_ALL, "");
  } else {
    std::setlocale(LC_ALL, "");
  }

  std::string pattern = (fs::temp_directory_path() / "tl-home-XXXXXX").string();
  bool ownHome = false;
  if (mkdtemp(pattern.data())) {
    setenv("TURNLEAF_HOME", pattern.c_str(), 1);
    ownHome = true;
  }
  int result = RUN_ALL_TESTS();
  if (ownHome) {
    std::error_code ec;
    fs::remove_all(pattern, ec);
  }
  return result;
}
