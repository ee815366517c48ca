#pragma once
// The program's help: an HTML page of our own, res/help/welcome.html in the program folder, opened in
// the desktop's browser ($BROWSER when it names a program, else the desktop's opener).
#include <filesystem>

std::filesystem::path HelpPageFile();
// False when the page is missing or no browser could be started; the user is then told where the page
// is.
bool OpenHelpPage();
