#pragma once
// INI files read and written the way Windows programs expect them: section and key names compare
// without regard to ASCII case, the first matching section and key win, names and values are trimmed
// (a value wrapped in one pair of matching quotes loses them), lines starting with ";" are comments.
// Writing changes or adds only the one line, keeps every other line byte for byte, and creates the
// file (and nothing else) when it is missing. Every call reads the file afresh.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
 public:
  explicit IniFile(std::filesystem::path file) : file_(std::move(file)) {}

  const std::filesystem::path& FileName() const { return file_; }

  // The value, or nothing when the file, the section or the key is missing.
  std::optional<std::string> Read(std::string_view section, std::string_view key) const;
  std::string ReadString(std::string_view section, std::string_view key, std::string_view fallback) const;
  bool SectionExists(std::string_view section) const;
  std::vector<std::string> SectionNames() const;
  std::vector<std::string> KeyNames(std::string_view section) const;

  // Sets key=value in the section, adding the key or the section when missing. Line breaks in the
  // value become blanks (a value cannot start a new line). Raises IOError when the file cannot be written.
  void WriteString(std::string_view section, std::string_view key, std::string_view value);

 private:
  std::filesystem::path file_;
};

}  // namespace platform
