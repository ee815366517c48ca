/*
 * Computes MD5 digests of strings and streams through the platform hasher and converts digests to
 * raw bytes or hexadecimal text. Strings report failure as an all-zero digest, streams as an empty
 * string.
 */
#include "pdf/core/objects/VellixMD5.h"

#include "pdf/core/objects/VellixStreams.h"
#include "platform/crypto.h"

TVellixMD5Digest MD5OfString(std::string_view bytes) {
  TVellixMD5Digest digest{};
  if (bytes.empty()) {
    static constexpr TVellixMD5Digest kEmpty = {0xd4, 0x1d, 0x8c, 0xd9, 0x8f, 0x00, 0xb2, 0x04,
                                                0xe9, 0x80, 0x09, 0x98, 0xec, 0xf8, 0x42, 0x7e};
    return kEmpty;
  }
  platform::Md5Hasher hasher;
  // Clearing the digest keeps a partly written one from being returned.
  if (!hasher.Update(bytes) || !hasher.Final(digest)) digest.fill(0);
  return digest;
}

std::string MD5OfStream(TVellixStream& stream) {
  platform::Md5Hasher hasher;
  if (stream.Seek(0, TSeekOrigin::Beginning) != 0) return {};
  const int64_t size = stream.GetSize();
  if (size < 0) return {};
  // Reading must begin at the start wherever GetSize left the position.
  stream.Seek(0, TSeekOrigin::Beginning);
  char piece[8000];
  bool ok = true;
  int64_t remaining = size;
  while (remaining > 0) {
    const int64_t want = remaining < 8000 ? remaining : 8000;
    const int64_t got = stream.Read(piece, want);
    // The size was fixed beforehand, so a stream that ends early yields no digest instead of one
    // for part of its data. Short reads are fine.
    if (got <= 0) return {};
    if (ok) ok = hasher.Update(std::string_view(piece, static_cast<size_t>(got)));
    remaining -= got;
  }
  platform::Md5Digest digest{};
  if (!ok || !hasher.Final(digest)) return {};
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}

std::string MD5DigestToHex(const TVellixMD5Digest& digest) { return platform::ToHex(MD5DigestToBytes(digest)); }

std::string MD5DigestToBytes(const TVellixMD5Digest& digest) {
  return std::string(reinterpret_cast<const char*>(digest.data()), digest.size());
}
