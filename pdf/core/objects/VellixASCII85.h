#pragma once
// ASCII85 (the Adobe form with "~>"), and the two other text-level filters of PDF streams.
#include <string>
#include <string_view>

#include "pdf/core/objects/VellixFlate.h"

class TVellixStream;

// Bytes of ASCII85 text. "z" stands for four zero bytes; white space and other characters outside the
// alphabet are ignored; text after "~>" is ignored and text without it is decoded as if it ended
// there. A group whose value does not fit in 32 bits makes the result empty.
std::string ASCII85DecodeStr(std::string_view text);
// ASCII85 text of the bytes in lines of at most 75 characters ended by CR LF, then "~>".
std::string ASCII85EncodeStr(std::string_view data);
void ASCII85EncodeStream(TVellixStream& source, TVellixStream& target);

// ASCIIHexDecode: pairs of hexadecimal digits up to ">", white space ignored, an odd last digit
// followed by 0. Empty on any other character.
std::string ASCIIHexDecodeStr(std::string_view text);
// RunLengthDecode, bounded by the limit; empty when the output would pass it.
std::string RunLengthDecodeStr(std::string_view data, size_t limit = kVellixDecodeLimit);
