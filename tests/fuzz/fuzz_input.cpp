#include "fuzz_input.h"

#include <unistd.h>

#include <cstdlib>
#include <system_error>

namespace fuzz {

namespace {

struct Scratch {
  std::filesystem::path path;
  Scratch() {
    path = std::filesystem::temp_directory_path() / ("turnleaf-fuzz-" + std::to_string(getpid()));
    std::filesystem::create_directories(path);
  }
  ~Scratch() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

std::string PdfFile(const std::vector<std::string>& objects) {
  std::string file = "%PDF-1.7\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objects.size(); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
  }
  const size_t xref = file.size();
  file += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f\r\n";
  for (size_t offset : offsets) {
    std::string number = std::to_string(offset);
    file += std::string(10 - number.size(), '0') + number + " 00000 n\r\n";
  }
  file += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  return file;
}

std::string Stream(std::string_view data, std::string_view entries) {
  return "<< /Length " + std::to_string(data.size()) + " " + std::string(entries) + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

const std::filesystem::path& ScratchFolder() {
  static const Scratch scratch;
  return scratch.path;
}

void UseTestFonts() { setenv("FONTCONFIG_FILE", TL_SOURCE_DIR "/tests/fixtures/fonts/fonts.conf", 1); }

}  // namespace fuzz
