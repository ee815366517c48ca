#include "ui/logic/ResourceNames.h"

#include "platform/paths.h"

bool IsPlainResourceName(const std::string& Name) {
  if (Name.empty() || Name == "." || Name == "..") return false;
  if (Name.find_first_of("\\/:") != std::string::npos) return false;
  return platform::IsConfinedRelativePath(Name);
}

bool IsInsideResourceFolder(const std::string& RelativePath) {
  if (RelativePath.empty() || platform::IsPathSeparator(RelativePath.back())) return false;
  return platform::IsConfinedRelativePath(RelativePath);
}

bool SameNativeFile(const std::string& A, const std::string& B) {
  return platform::ToNativePath(A).lexically_normal() == platform::ToNativePath(B).lexically_normal();
}
