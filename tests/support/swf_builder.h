#pragma once
// Small SWF movies written byte by byte for the tests: what a movie draws is known exactly.
#include <cstdint>
#include <string>

namespace testswf {

struct Box {
  int x, y, w, h;  // pixels
};

// An uncompressed version 10 movie of one frame: a white stage of Width x Height pixels with one
// rectangle filled with the colour R, G, B.
std::string RectangleMovie(int Width, int Height, Box Shape, uint8_t R, uint8_t G, uint8_t B);

}  // namespace testswf
