#pragma once
// What the page editor places on a page, for the tests of what a printed page shows: a text, a text
// that is a link, and a picture of one colour, each at a place of its own; and the arguments with which
// tests/viewer/print_judge.py looks for them on a printed sheet.
#include <filesystem>
#include <string>

#include "model/MBook.h"

namespace testbooks {

// The picture's colour (sRGB).
inline constexpr int kEditorPictureRed = 208, kEditorPictureGreen = 32, kEditorPictureBlue = 32;

// Adds the three elements to `page` of `book` (its picture file written as `pictureFile`) and gives
// print_judge.py's arguments for them (--page-size, --text, --picture, --colour), quoted for a shell.
std::string AddEditorElements(const TMBook& book, TMPage& page, const std::filesystem::path& pictureFile);

}  // namespace testbooks
