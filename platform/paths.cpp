#include "platform/paths.h"

#include "platform/text.h"

namespace platform {

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

std::filesystem::path ToNativePath(std::string_view stored) { return std::filesystem::path(ToSlashes(stored)); }

std::string FromNativePath(const std::filesystem::path& path, char separator) {
  std::string text = path.string();
  for (char& c : text)
    if (c == '/') c = separator;
  return text;
}

std::string ToBackslashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

std::string ToSlashes(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\\') c = '/';
  return out;
}

std::string IncludeTrailingSeparator(std::string_view path, char separator) {
  std::string out(path);
  if (out.empty() || !IsPathSeparator(out.back())) out.push_back(separator);
  return out;
}

std::string ExcludeTrailingSeparator(std::string_view path) {
  std::string out(path);
  if (!out.empty() && IsPathSeparator(out.back())) out.pop_back();
  return out;
}

static size_t LastSeparator(std::string_view path) {
  size_t a = path.rfind('\\');
  size_t b = path.rfind('/');
  if (a == std::string_view::npos) return b;
  if (b == std::string_view::npos) return a;
  return a > b ? a : b;
}

std::string ExtractFileName(std::string_view path) {
  size_t s = LastSeparator(path);
  return std::string(s == std::string_view::npos ? path : path.substr(s + 1));
}

std::string ExtractFilePath(std::string_view path) {
  size_t s = LastSeparator(path);
  return s == std::string_view::npos ? std::string() : std::string(path.substr(0, s + 1));
}

std::string ExtractFileExt(std::string_view path) {
  std::string name = ExtractFileName(path);
  size_t dot = name.rfind('.');
  return dot == std::string::npos ? std::string() : name.substr(dot);
}

std::string ChangeFileExt(std::string_view path, std::string_view extension) {
  std::string name = ExtractFileName(path);
  std::string folder = ExtractFilePath(path);
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.erase(dot);
  return folder + name + std::string(extension);
}

bool PathHasDrive(std::string_view path) {
  if (path.empty()) return false;
  if (IsPathSeparator(path[0])) return true;
  return path.size() >= 2 && path[1] == ':' &&
         ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
}

bool IsConfinedRelativePath(std::string_view name) {
  // A ":" elsewhere is an ordinary character of a Linux file name ("Meeting 10:30.pdf"); only a
  // drive prefix makes a name absolute.
  if (name.empty() || PathHasDrive(name)) return false;
  for (const std::string& part : Split(ToSlashes(name), '/'))
    if (part == "..") return false;
  return true;
}

}  // namespace platform
