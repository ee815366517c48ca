#pragma once
// The clipart and effects palettes of the Page Edit sheet: what they list from the installed resource
// folders. Each cell shows a ".jpg" preview; the element it stands for is the SVG picture beside it
// (an effect's picture carries its own animation), or a movie of the same name in a library that
// still holds one.
#include <string>
#include <vector>

// The category chosen when the palette is filled.
inline constexpr const char* kDefaultClipartCategory = "funny";

// The subfolders of "res/elements/" (sorted).
std::vector<std::string> ClipartCategories();
// The preview pictures of a category, or of the effects folder (full paths, sorted). A category name
// that is not a plain folder name lists nothing.
std::vector<std::string> ClipartFiles(const std::string& category);
std::vector<std::string> EffectFiles();
// The element file a preview picture stands for: the ".svg" of the same name when there is one,
// else the ".swf".
std::string PaletteElementOf(const std::string& preview);
// A cell's caption: the picture's file name without its extension.
std::string PaletteCaptionOf(const std::string& preview);
