/*
 * Builds the folders on disk that the logic tests run in and offers helpers for paths, pictures,
 * log text and an XML check. Everything lies under testenv::Home(). MakeProgramFolder has to run
 * first, since it lays out res/ and Temp/files/ and then starts the path getter and the log; Work
 * and Program merely join paths.
 */
#include "program_folder.h"

#include "model/GDIUtils.h"
#include "model/NymLog.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/graphics/bitmap.h"
#include "platform/paths.h"
#include "test_env.h"

namespace fs = std::filesystem;

namespace logictest {

void MakeProgramFolder() {
  const fs::path res = testenv::Home() / "res";
  // Copied only when absent, so a change a test makes in res/ stays for later tests in the same
  // home folder, while Temp is rebuilt on each call.
  if (!fs::exists(res)) fs::copy(testenv::StageDir() / "res", res, fs::copy_options::recursive);
  platform::DeleteTree(testenv::Home() / "Temp");
  fs::create_directories(testenv::Home() / "Temp" / "files" / "res" / "other");
  InitializePathGetter();
  InitializeAppLog();
}

fs::path Work(const std::string& relative) { return testenv::Home() / "Temp" / "files" / relative; }
fs::path Program(const std::string& relative) { return testenv::Home() / relative; }

std::string LogText() {
  const fs::path log = testenv::Home() / "Log" / "log1.txt";
  return fs::exists(log) ? testenv::ReadFile(log) : std::string();
}

void WritePicture(const fs::path& file, int width, int height) {
  platform::Bitmap bitmap(width, height, platform::PixelFormat::Bgr24);
  SaveGPImage(bitmap, platform::FromNativePath(file));
}

bool XmlLintAccepts(const fs::path& file, std::string* output) {
  if (!testenv::HaveTool("xmllint")) {
    if (output) *output = "xmllint is missing: run scripts/setup";
    return false;
  }
  return testenv::RunCommand("xmllint --noout '" + file.string() + "' 2>&1", output) == 0;
}

}  // namespace logictest
