#pragma once
// Windows virtual-key codes, which the program's key settings, the book's hot keys and the movie
// control's key event use, from Qt's key numbers.
#include <cstdint>

// 0 for keys without a code.
uint16_t VirtualKeyOf(int qtKey);
// The Qt key number of a virtual-key code, for showing a stored key; 0 for codes without one.
int QtKeyOfVirtualKey(uint16_t code);
