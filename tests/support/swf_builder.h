#pragma once
// Small SWF movies written byte by byte for the tests: what a movie draws is known exactly.
#include <cstdint>
#include <string>
#include <vector>

namespace testswf {

struct Box {
  int x, y, w, h;  // pixels
};

// An uncompressed version 10 movie of one frame: a white stage of Width x Height pixels with one
// rectangle filled with the colour R, G, B.
std::string RectangleMovie(int Width, int Height, Box Shape, uint8_t R, uint8_t G, uint8_t B);
// A movie of one rectangle a frame, at the frame's box and in a colour of its own: frame k of n has red
// k x 255 / (n - 1), green 64 and blue 255 minus the red.
std::string FramesMovie(int Width, int Height, const std::vector<Box>& Frames);

}  // namespace testswf
