#pragma once
// The boxes of a JP2 file that say how to show its picture: the colour box of the header ("colr")
// that rules, the profile it may carry, and the codestream box. Every walk is bounded; a damaged box
// ends it as if nothing followed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jpx {

// The big-endian number of `count` bytes at `at` (the caller checks they are there).
uint64_t BigEndian(std::string_view bytes, size_t at, int count);

// The contents of the colour box that rules: of the header's colour boxes, the first one this reader
// can use (an enumerated colour space it knows, method 1, or an ICC profile, methods 2 and 3; a
// vendor's colour space, method 4, is passed by). Empty when there is none.
std::string_view Jp2ColourBox(std::string_view file);
// The ICC profile of the colour box that rules; empty for an enumerated colour space, no colour box,
// or a bare codestream.
std::string Jp2IccProfile(std::string_view file);
// The first contiguous codestream box's contents; empty when there is none.
std::string Jp2Codestream(std::string_view file);

}  // namespace jpx
