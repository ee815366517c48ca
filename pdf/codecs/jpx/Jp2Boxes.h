#pragma once
// The boxes of a JP2 file that say how to show its picture: the first colour box of the header
// ("colr", which alone rules) and the profile it may carry, and the codestream box. Every walk is
// bounded; a damaged box ends it as if nothing followed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace jpx {

// The big-endian number of `count` bytes at `at` (the caller checks they are there).
uint64_t BigEndian(std::string_view bytes, size_t at, int count);

// The contents of the first colour box of the file's header; empty when there is none.
std::string_view Jp2ColourBox(std::string_view file);
// The ICC profile of the first colour box (methods 2 and 3); empty for an enumerated colour space,
// no colour box, or a bare codestream.
std::string Jp2IccProfile(std::string_view file);
// The first contiguous codestream box's contents; empty when there is none.
std::string Jp2Codestream(std::string_view file);

}  // namespace jpx
