#pragma once
// General converters between UTF-8, UTF-16 and UCS-2 in either byte order, working on byte strings,
// with a choice of byte-order-mark handling and of what happens to a bad character.
#include <string>
#include <string_view>

// Forms of the source and target.
enum TUnicodeForm : int {
  ufUTF8 = 0,
  ufUTF16LE = 1,  // surrogate pairs allowed
  ufUTF16BE = 2,
  ufUCS2LE = 3,  // characters up to U+FFFF only
  ufUCS2BE = 4,
};

// Byte-order-mark modes: 0 a leading U+FEFF is an ordinary character; 1 it is dropped; 2 it is dropped
// and the target begins with a byte-order mark in its own form.
// Error modes: 0 stop and keep only the mark of mode 2; 1 stop and keep what was converted; 2 skip the
// bad character; 3 replace it by U+FFFD; any other value writes it as decoded (U+FFFD when malformed).
// Each returns true when the whole source was converted without a stop; an unsupported form gives false
// and leaves the target empty. An odd trailing byte of a UTF-16 source is read as a unit whose missing
// byte is 0.
bool ConvertUTF8ToUTF16(std::string_view source, std::string& target, int sourceForm, int targetForm, int bomMode,
                        int errorMode);
bool ConvertUTF16ToUTF16(std::string_view source, std::string& target, int sourceForm, int targetForm, int bomMode,
                         int errorMode);
bool ConvertUTF16ToUTF8(std::string_view source, std::string& target, int sourceForm, int targetForm, int bomMode,
                        int errorMode);

// Machine-independent bridges between std::u16string and UTF-16LE bytes.
std::string WideToUTF16LEBytes(std::u16string_view text);
std::u16string UTF16LEBytesToWide(std::string_view bytes);
