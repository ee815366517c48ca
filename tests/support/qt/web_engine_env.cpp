// Linked into the test programs that show web pages in Qt WebEngine (the movie host, the player), and
// only into them. Chromium runs offscreen as root here: no sandbox (it refuses root otherwise) and
// software drawing. Under AddressSanitizer, Chromium's own code frees some objects through a base
// class of another size (new_delete_type_mismatch) and keeps a few objects to the end: both are
// switched off for these programs and, through the environment, for the programs they start.
#include <cstdlib>
#include <string>

namespace {

void Append(const char* name, const std::string& item) {
  const char* current = std::getenv(name);
  std::string value = current && *current ? std::string(current) + ":" + item : item;
  setenv(name, value.c_str(), 1);
}

// Before main(), so before any application object or web view exists.
const bool kPrepared = [] {
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox", 0);
  setenv("QT_QUICK_BACKEND", "software", 0);
  // For the programs these tests start (their own settings come from the functions below).
  Append("ASAN_OPTIONS", "new_delete_type_mismatch=0");
  Append("LSAN_OPTIONS", "suppressions=" TL_WEBENGINE_LSAN_SUPPRESSIONS);
  return true;
}();

}  // namespace

extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "new_delete_type_mismatch=0";
}

// Read by the Qt test application's leak suppressions (qt_test_app.cpp).
extern "C" const char* TlWebEngineLeakSuppressions() { return "leak:libQt6WebEngineCore.so\n"; }
