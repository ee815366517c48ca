#pragma once
// Checks on the names a project gives for installed resources (layouts, preloaders, button and bar
// styles, reader languages). A project file comes from outside, so each name must stay inside the
// resource folder it is joined to.
#include <cstdint>
#include <string>

// Largest layout template read; the installed ones are a few kilobytes.
constexpr uint64_t kMaxLayoutTemplateSize = 4ull << 20;

// One plain folder or file name: not empty, no "\" or "/", not "." or "..", no drive.
bool IsPlainResourceName(const std::string& Name);

// True when the relative path text (either separator) stays inside the folder it is joined to and
// names something below it: not absolute, no drive, no ".." part, not empty.
bool IsInsideResourceFolder(const std::string& RelativePath);

// True when both path texts name the same file of this machine (compared as normalised native paths).
bool SameNativeFile(const std::string& A, const std::string& B);
