#pragma once
// Line glyphs of the toolbar buttons and the program icon, drawn in a square box.
#include <string>
#include <vector>

#include "tools/make_assets/raster.h"

namespace assets {

// The names of the viewer's toolbar buttons, in the order of the button style's info.ini.
const std::vector<std::string>& ToolbarButtonNames();

// The glyph of one button (a name above) in the square (x, y, size); an unknown name gives a dot.
Sdf ToolbarGlyph(const std::string& name, double x, double y, double size);

// An open book seen from above: two pages meeting at the spine.
Sdf BookGlyph(double x, double y, double size);
// A diagonal cross.
Sdf CrossGlyph(double x, double y, double size, double stroke);

}  // namespace assets
