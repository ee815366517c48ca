#include "ui/logic/ThemeRules.h"

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/QBProjects.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "ui/logic/BookSettings.h"

namespace {

// Listings are bounded: a res\ folder with more entries than this is not one we shipped.
constexpr size_t kMaxListed = 5000;

bool Hidden(const std::string& name) { return name == "." || name == ".." || name == ".svn"; }

std::vector<std::string> SubFolders(const std::string& folder) {
  std::vector<std::string> out;
  for (const platform::FolderEntry& entry : platform::ListFolder(platform::ToNativePath(folder))) {
    if (out.size() >= kMaxListed) break;
    if (entry.isFolder && !Hidden(entry.name)) out.push_back(entry.name);
  }
  return out;
}

bool HasJpgExtension(const std::string& name) {
  return name.size() > 4 && platform::SameText(name.substr(name.size() - 4), ".jpg");
}

std::string WithoutExtension(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(0, dot);
}

// Every *.jpg of the folder (a stored path ending with "\"), named with or without its extension.
void AddJpgs(const std::string& folder, bool keepExtension, std::vector<TPictureItem>& out) {
  for (const platform::FolderEntry& entry : platform::ListFolder(platform::ToNativePath(folder))) {
    if (out.size() >= kMaxListed) break;
    if (entry.isFolder || !HasJpgExtension(entry.name)) continue;
    out.push_back({folder + entry.name, keepExtension ? entry.name : WithoutExtension(entry.name)});
  }
}

std::vector<TPictureItem> ThumbsOfSubFolders(const std::string& folder, bool onlyWithThumb) {
  std::vector<TPictureItem> out;
  for (const std::string& name : SubFolders(folder)) {
    const std::string thumb = folder + name + "\\thumb.jpg";
    if (onlyWithThumb && !platform::FileExists(platform::ToNativePath(thumb))) continue;
    out.push_back({thumb, name});
  }
  return out;
}

std::string FolderOf(const std::string& file) {
  const size_t cut = file.find_last_of("\\/");
  return cut == std::string::npos ? std::string() : file.substr(0, cut + 1);
}

std::string FileNameOf(const std::string& file) {
  const size_t cut = file.find_last_of("\\/");
  return cut == std::string::npos ? file : file.substr(cut + 1);
}

}  // namespace

std::vector<std::string> ThemeCategories() {
  std::vector<std::string> out{"all"};
  const std::string root = GetResTemplatesPath(true);
  for (const std::string& name : SubFolders(root))
    if (name != "custom") out.push_back(name);
  if (platform::DirectoryExists(platform::ToNativePath(GetResTemplatePath(true, "custom")))) out.push_back("custom");
  return out;
}

std::vector<TPictureItem> ThemePictures(const std::string& Category, const std::vector<std::string>& Categories) {
  std::vector<TPictureItem> out;
  if (Category == "all") {
    for (size_t i = 1; i < Categories.size(); ++i) AddJpgs(GetResTemplatePath(true, Categories[i]), false, out);
  } else {
    AddJpgs(GetResTemplatePath(true, Category), false, out);
  }
  return out;
}

std::string ThemeFileOf(const std::string& PictureFile) { return WithoutExtension(PictureFile) + ".xml"; }

std::vector<TPictureItem> LayoutPictures() { return ThumbsOfSubFolders(GetResLayoutPath(true), false); }
std::vector<TPictureItem> ButtonStylePictures() { return ThumbsOfSubFolders(GetResNavBtnPath(true), true); }

std::vector<TPictureItem> PreloaderPictures() {
  std::vector<TPictureItem> out;
  AddJpgs(GetResPreloaderPath(true), false, out);
  return out;
}
std::vector<TPictureItem> EffectPictures() {
  std::vector<TPictureItem> out;
  AddJpgs(GetResEffectPath(true), true, out);
  return out;
}
std::vector<TPictureItem> ThumbStylePictures() {
  std::vector<TPictureItem> out;
  AddJpgs(GetResThumbStylePath(true), true, out);
  return out;
}

TThumbSizeChoice ThumbSizeChoice(bool Large, bool ThemeSheetShowing) {
  if (ThemeSheetShowing) return {true, Large ? 240 : 120};
  return {false, Large ? 220 : 115};
}

std::string LayoutFileOfPicture(const std::string& PictureFile) {
  std::string file = FolderOf(PictureFile) + "toolbar.swf";
  const std::string& base = BaseFolder;
  if (!base.empty() && file.compare(0, base.size(), base) == 0) file.erase(0, base.size());
  return file;
}

std::string PreloaderFileOfPicture(const std::string& PictureFile) {
  return WithoutExtension(FileNameOf(PictureFile)) + ".swf";
}

int FindLayoutPicture(const std::vector<TPictureItem>& Items, const std::string& LayoutFile) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (LayoutFileOfPicture(Items[i].file) == LayoutFile) return int(i);
  return -1;
}
int FindButtonStylePicture(const std::vector<TPictureItem>& Items, const std::string& StyleName) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].name == StyleName) return int(i);
  return -1;
}
int FindPreloaderPicture(const std::vector<TPictureItem>& Items, const std::string& PreloaderFile) {
  for (size_t i = 0; i < Items.size(); ++i)
    if (PreloaderFileOfPicture(Items[i].file) == PreloaderFile) return int(i);
  return -1;
}

bool ApplyFeatureTheme(const std::string& ThemeFile, TQBProject& Project, TMBook& Book, const TFeatureThemeView& View) {
  TQBProject theme;
  theme.LoadFromFile(platform::ToNativePath(ThemeFile));
  const std::string& kind = theme.templatename;
  if (platform::SameText(kind, "landscape")) {
    if (Book.Chapters().Count() > 0) {
      TMPages& pages = Book.Chapters().GetItem(0)->Pages();
      const int count = pages.Count();
      for (int i = 0; i < count; ++i) {
        const bool inner = i != 0 && i != count - 1;
        TMPage& page = *pages.GetItem(i);
        if (View.SetSimplePage)
          View.SetSimplePage(page, inner);
        else
          page.SetisSimplePage(inner);
      }
    }
  } else if (platform::SameText(kind, "hardpage")) {
    Project.hardcover = true;
    Project.hardpage = true;
  } else if (platform::SameText(kind, "rightToleft")) {
    Project.right2left = true;
  } else if (platform::SameText(kind, "openbook")) {
    Project.canclose = false;
  } else {
    return false;
  }
  if (View.ShowPageOptions) View.ShowPageOptions();
  return true;
}

void ApplyLookTheme(const std::string& ThemeFile, TQBProject& Project) {
  std::unique_ptr<TQBProject> fresh;
  CreateNewProject(fresh);
  fresh->LoadFromFile(platform::ToNativePath(ThemeFile));

  fresh->pagewidth = Project.pagewidth;
  fresh->pageheight = Project.pageheight;
  TQBButtons& keys = fresh->navbtn();
  const TQBButtons& kept = Project.navbtn();
  keys.keyfullscreen = kept.keyfullscreen;
  keys.keyprevpage = kept.keyprevpage;
  keys.keynextpage = kept.keynextpage;
  keys.keyfirstpage = kept.keyfirstpage;
  keys.keylastpage = kept.keylastpage;
  keys.keyzoomin = kept.keyzoomin;
  keys.keyzoomout = kept.keyzoomout;
  fresh->toc().filename = Project.toc().filename;
  fresh->title().value = Project.title().value;
  fresh->title().url = Project.title().url;

  // The open project stays the one Save writes to, with the places of its stored files; a theme
  // file's own places mean nothing for this project.
  auto keepPlace = [](auto& to, const auto& from) {
    to.pos_ = from.pos_;
    to.size_ = from.size_;
  };
  keepPlace(fresh->navbar(), Project.navbar());
  keepPlace(fresh->navbtn(), Project.navbtn());
  keepPlace(fresh->background(), Project.background());
  keepPlace(fresh->preloader(), Project.preloader());
  keepPlace(fresh->logo(), Project.logo());
  keepPlace(fresh->toc(), Project.toc());
  fresh->pos_bookinfo_ = Project.pos_bookinfo_;
  fresh->size_bookinfo_ = Project.size_bookinfo_;
  fresh->pos_mag_ = Project.pos_mag_;
  fresh->size_mag_ = Project.size_mag_;
  fresh->pos_toolbar_ = Project.pos_toolbar_;
  fresh->size_toolbar_ = Project.size_toolbar_;
  fresh->pos_input_ = Project.pos_input_;
  fresh->size_input_ = Project.size_input_;
  fresh->pos_vs_ = Project.pos_vs_;
  fresh->size_vs_ = Project.size_vs_;
  fresh->pos_thumbswf_ = Project.pos_thumbswf_;
  fresh->size_thumbswf_ = Project.size_thumbswf_;

  const std::string projectFile = Project.ProjectFile();
  Project.Assign(*fresh);
  // Assign copies every published setting; the places are copied by hand in case a table leaves
  // one out, and the project's file name is never part of Assign.
  Project.SetProjectFile(projectFile);
}

void ApplyTheme(const std::string& ThemeFile, TQBProject& Project, TMBook& Book, const TFeatureThemeView& View) {
  if (!ApplyFeatureTheme(ThemeFile, Project, Book, View)) ApplyLookTheme(ThemeFile, Project);
}

bool ApplyThemeByName(const std::string& Name, const std::vector<TPictureItem>& Themes, int& ThemeIndex,
                      TQBProject& Project) {
  bool found = false;
  for (size_t i = 0; i < Themes.size(); ++i) {
    if (platform::SameText(Themes[i].name, Name)) {
      ThemeIndex = int(i);
      found = true;
      break;
    }
  }
  if (ThemeIndex >= 0 && size_t(ThemeIndex) < Themes.size()) {
    const std::string file = ThemeFileOf(Themes[size_t(ThemeIndex)].file);
    if (platform::FileExists(platform::ToNativePath(file))) {
      try {
        ApplyLookTheme(file, Project);
      } catch (const std::exception& e) {
        WriteLog("[ApplyThemeByName]: Error: " + std::string(e.what()));
      }
    }
  }
  return found;
}
