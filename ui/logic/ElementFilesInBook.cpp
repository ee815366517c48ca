#include "ui/logic/ElementFilesInBook.h"

#include <exception>
#include <filesystem>
#include <system_error>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace fs = std::filesystem;

namespace {

std::string Pad4(int n) {
  std::string s = std::to_string(n);
  return s.size() < 4 ? std::string(4 - s.size(), '0') + s : s;
}

std::string Slashed(const std::string& path) { return platform::ReplaceAll(path, "/", "\\"); }

bool Inside(const std::string& path, const std::string& folder) {
  const std::string p = Slashed(path), f = Slashed(folder);
  return p.size() > f.size() && platform::SameText(p.substr(0, f.size()), f);
}

// A file of the author's outside the book: one with a full path that exists.
bool NeedsCopy(const std::string& src, const std::string& F) {
  if (src.empty() || IsURL(src) || !platform::PathHasDrive(src) || Inside(src, F)) return false;
  std::error_code ec;
  return fs::is_regular_file(platform::ToNativePath(src), ec);
}

// Copies when the target is missing, of another size or older than the source.
bool Refresh(const fs::path& source, const fs::path& target) {
  std::error_code ec;
  if (fs::exists(target, ec) && fs::file_size(target, ec) == fs::file_size(source, ec) &&
      fs::last_write_time(target, ec) >= fs::last_write_time(source, ec) && !ec)
    return true;
  return platform::CopyFileTo(source, target, true);
}

template <class Visit>
void ForEachFileElement(const TMBook& Book, Visit visit) {
  int index = 0;
  for (int c = 0; c < Book.Chapters().Count(); ++c) {
    const TMPages& pages = Book.Chapters().GetItem(c)->Pages();
    for (int p = 0; p < pages.Count(); ++p, ++index) {
      const TBasicVisualPageElements& elements = pages.GetItem(p)->elem();
      for (int j = 0; j < elements.Count(); ++j)
        if (auto* file = dynamic_cast<TBasicVisualPageFileElement*>(elements.GetItem(j))) visit(index, j, *file);
    }
  }
}

}  // namespace

std::string ElementFileInBook(const std::string& src, const std::string& F, int page, int element,
                              const std::string& operation) {
  if (!NeedsCopy(src, F)) return src;
  const std::string name = "res\\pages\\edit_" + Pad4(page) + "_elem_" + std::to_string(element) +
                           platform::AsciiLowerCase(platform::ExtractFileExt(src));
  try {
    const fs::path target = platform::ToNativePath(F + name);
    platform::ForceDirectories(target.parent_path());
    if (Refresh(platform::ToNativePath(src), target)) return platform::ReplaceAll(name, "\\", "/");
  } catch (const std::exception& error) {
    WriteLog("[" + operation + "]: Error: " + error.what());
  }
  WriteLog("[" + operation + "]: \"" + platform::ToSlashes(src) + "\" could not be copied into the working book");
  return src;
}

std::unique_ptr<TMBook> BookWithElementFilesInside(const TMBook& Book, const std::string& F) {
  bool any = false;
  ForEachFileElement(Book, [&](int, int, TBasicVisualPageFileElement& e) { any = any || NeedsCopy(e.Getsrc(), F); });
  if (!any) return nullptr;
  auto copy = std::make_unique<TMBook>();
  Book.CopyTo(*copy);
  ForEachFileElement(*copy, [&](int page, int j, TBasicVisualPageFileElement& e) {
    e.Setsrc(ElementFileInBook(e.Getsrc(), F, page, j, "MainForm.MergeWorkingBook"));
  });
  return copy;
}
