#pragma once
// MD5 digests of byte strings and streams (RFC 1321 byte order).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

class TVellixStream;

using TVellixMD5Digest = std::array<uint8_t, 16>;

// The digest of the bytes; all zero in the (not expected) case that the digest cannot be made.
TVellixMD5Digest MD5OfString(std::string_view bytes);
// The 16 digest bytes of the whole stream (read from its start in 8,000-byte pieces); empty on failure.
std::string MD5OfStream(TVellixStream& stream);
std::string MD5DigestToHex(const TVellixMD5Digest& digest);
std::string MD5DigestToBytes(const TVellixMD5Digest& digest);
