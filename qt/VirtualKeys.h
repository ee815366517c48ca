#pragma once
// Windows virtual-key codes, which the program's key settings, the book's hot keys and the movie
// control's key event use, from Qt's key numbers.
#include <cstdint>

// 0 for keys without a code.
uint16_t VirtualKeyOf(int qtKey);
