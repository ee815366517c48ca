#pragma once
// What the background chooser does with the background library ("res/background" in the program
// folder: one folder per category of JPEG pictures, "dynamic" holding the previews of Flash movies of
// the same name), without widgets.
#include <string>
#include <vector>

class TQBBasicBg;

// One cell of a category view: the picture or movie preview the cell stands for, the picture it shows
// (its small "_thumb.jpg" companion when there is one) and its caption.
struct TBackgroundCell {
  std::string file;
  std::string shown;
  std::string caption;
};

// The library folder, with a trailing separator.
std::string BackgroundLibraryFolder();

// The further categories: the library's subfolders apart from the two fixed ones (names compared
// ignoring case).
std::vector<std::string> ExtraBackgroundCategories(const std::string& libraryFolder, const std::string& dynamicName,
                                                   const std::string& staticName);

// The cells of one category folder, by file name. A "_thumb.jpg" file whose picture exists is not a
// cell of its own. At most kMaxBackgroundCells cells.
constexpr size_t kMaxBackgroundCells = 5000;
std::vector<TBackgroundCell> ListBackgroundCategory(const std::string& folder);

enum class TBackgroundSheet { Dynamic, Static, Other };

// The file a cell chooses: on the dynamic sheet the moving picture (".svg", or a movie ".swf") of the
// same name, else the picture. Empty
// when that file does not exist.
std::string ChosenBackgroundFile(const TBackgroundCell& cell, TBackgroundSheet sheet);

// Writes the choice into the background: the file name, and the fill type and nine-grid from the
// file's ".ini" companion ([info] "filltype" on the static sheet, "stretch" elsewhere; "scale9grid")
// or, without one, from the name ("tile...", "center...", else "stretch"; the nine-grid kept).
void ApplyBackgroundChoice(TQBBasicBg& background, const std::string& chosen, TBackgroundSheet sheet);
