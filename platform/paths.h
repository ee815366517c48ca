#pragma once
// Path texts. Models and files keep the separators the format asks for ("\" in projects, "/" in
// published XML); conversion to a native path happens only here, at the file-system boundary.
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// "a\b/c" -> native path "a/b/c". A Windows drive prefix is not interpreted.
std::filesystem::path ToNativePath(std::string_view stored);
// Native path -> text with the given separator.
std::string FromNativePath(const std::filesystem::path& path, char separator = '\\');
std::string ToBackslashes(std::string_view text);
std::string ToSlashes(std::string_view text);

bool IsPathSeparator(char c);  // "\" or "/"
// Adds the separator when the text does not already end with "\" or "/".
std::string IncludeTrailingSeparator(std::string_view path, char separator = '\\');
std::string ExcludeTrailingSeparator(std::string_view path);

// Parts of a path text, accepting both separators.
std::string ExtractFileName(std::string_view path);  // after the last separator
std::string ExtractFilePath(std::string_view path);  // up to and including the last separator
std::string ExtractFileExt(std::string_view path);   // from the last "." of the name, with the dot
std::string ChangeFileExt(std::string_view path, std::string_view extension);

// "Has a drive" means "is absolute": "/x", "\x", "C:\x", "C:/x" and "\\server\share" all count.
bool PathHasDrive(std::string_view path);

// True when `name` is a plain relative path that stays inside the folder it is joined to: not
// absolute, no drive letter, no ".." part. Used for every name taken from an outside file.
bool IsConfinedRelativePath(std::string_view name);

}  // namespace platform
