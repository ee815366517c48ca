#pragma once
// Themes, button layouts, button styles and preloaders without Qt: the picture lists the look editor
// offers from the program's res\ folder, what a choice writes into the look model, and applying a
// theme file (a feature theme changes one option, a look theme replaces the look settings).
#include <functional>
#include <string>
#include <vector>

class TMBook;
class TMPage;
class TQBProject;

// One picture of a thumbnail list: its file (full stored path) and the name shown under it.
struct TPictureItem {
  std::string file;
  std::string name;
  bool operator==(const TPictureItem&) const = default;
};

// Theme categories: "all", the subfolders of res\templates\ except "custom", then "custom" when
// that folder exists.
std::vector<std::string> ThemeCategories();
// The category selected at start.
inline constexpr const char* kStartThemeCategory = "theme";
// The theme pictures of a category (every *.jpg, named without extension); for "all", those of every
// category of Categories after the first, in order.
std::vector<TPictureItem> ThemePictures(const std::string& Category, const std::vector<std::string>& Categories);
// The theme file of a picture: the same path with ".xml".
std::string ThemeFileOf(const std::string& PictureFile);

std::vector<TPictureItem> LayoutPictures();       // res\layout\L\thumb.jpg, named L
std::vector<TPictureItem> ButtonStylePictures();  // res\navbtn\S\thumb.jpg, named S; folders without it left out
std::vector<TPictureItem> PreloaderPictures();    // res\preloader\*.jpg, named without extension
std::vector<TPictureItem> EffectPictures();       // res\effect\*.jpg, named with extension
std::vector<TPictureItem> ThumbStylePictures();   // res\thumbstyle\*.jpg, named with extension
// The clipart categories are ElementPalette's ClipartCategories.

// The size menu of the theme and layout lists, "120x120" (Large false) and "240x240" (Large true):
// on the theme sheet it sizes the theme pictures, elsewhere the button layout pictures.
struct TThumbSizeChoice {
  bool themes = true;  // PVTheme, else pvButtonLayout
  int size = 0;        // width and height
  bool operator==(const TThumbSizeChoice&) const = default;
};
TThumbSizeChoice ThumbSizeChoice(bool Large, bool ThemeSheetShowing);

// What a choice writes: the layout template relative to the program folder, the style's name, the
// preloader movie's file name.
std::string LayoutFileOfPicture(const std::string& PictureFile);
std::string PreloaderFileOfPicture(const std::string& PictureFile);
// The selectors: the index of the first matching picture, -1 for none.
int FindLayoutPicture(const std::vector<TPictureItem>& Items, const std::string& LayoutFile);
int FindButtonStylePicture(const std::vector<TPictureItem>& Items, const std::string& StyleName);
int FindPreloaderPicture(const std::vector<TPictureItem>& Items, const std::string& PreloaderFile);

// The window's side of a feature theme: the check boxes that show the changed options (set without
// their handlers) and the page properties routine that refits a page's picture.
struct TFeatureThemeView {
  std::function<void(TMPage&, bool landscape)> SetSimplePage;
  std::function<void()> ShowPageOptions;
};

// Loads the theme file into a scratch look model; when its templatename names a feature theme,
// changes that one option of Project (or the pages of chapter 0) and returns true. Raises when the
// file cannot be read.
bool ApplyFeatureTheme(const std::string& ThemeFile, TQBProject& Project, TMBook& Book, const TFeatureThemeView& View);
// Replaces the look settings by the theme's, keeping the page size, the seven hot keys, the table of
// contents file, the title's text and link, the project's file name and the places of its stored
// files. Raises when the file cannot be read, Project then unchanged.
void ApplyLookTheme(const std::string& ThemeFile, TQBProject& Project);
// A feature theme, else a look theme.
void ApplyTheme(const std::string& ThemeFile, TQBProject& Project, TMBook& Book, const TFeatureThemeView& View);

inline constexpr const char* kDefaultThemeName = "classic01";
// ApplyThemeByName: ThemeIndex becomes the index of the first picture of that name (any case) when
// there is one; the theme of the picture at ThemeIndex is then applied as a look theme when its file
// exists. Returns whether the name was found.
bool ApplyThemeByName(const std::string& Name, const std::vector<TPictureItem>& Themes, int& ThemeIndex,
                      TQBProject& Project);
