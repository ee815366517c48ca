#pragma once
// The characters the glyph names of the ZapfDingbats font stand for.
#include <cstdint>
#include <string_view>

// The character of a dingbat glyph name ("a20" gives U+2714); 0 for any other name.
uint16_t DingbatGlyphCharacter(std::string_view name);
