#pragma once
// Digests and random bytes over OpenSSL's libcrypto. The PDF library's security code builds on these;
// nothing here knows about PDF.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

using Md5Digest = std::array<uint8_t, 16>;

// The MD5 digest (RFC 1321) of the bytes.
Md5Digest Md5(std::string_view bytes);

// MD5 over data that arrives in pieces. Final() may be called once; Update after Final is ignored.
class Md5Hasher {
 public:
  Md5Hasher();
  ~Md5Hasher();
  Md5Hasher(const Md5Hasher&) = delete;
  Md5Hasher& operator=(const Md5Hasher&) = delete;
  // False when the library refused the data (the hasher is then unusable).
  bool Update(std::string_view bytes);
  // False when no digest could be produced.
  bool Final(Md5Digest& digest);

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// Lower-case hexadecimal text of bytes, two digits per byte.
std::string ToHex(std::string_view bytes);

// SHA-2 digests of the bytes, as raw digest bytes (32, 48 or 64 of them).
std::string Sha256(std::string_view bytes);
std::string Sha384(std::string_view bytes);
std::string Sha512(std::string_view bytes);

// RC4 with the key (1 to 256 bytes; an empty key raises std::invalid_argument). The same call
// encrypts and decrypts; the result is as long as the data.
std::string Rc4(std::string_view key, std::string_view data);

// AES in CBC mode without padding over the whole 16-byte blocks of the data; a trailing partial block
// is copied unchanged. The key is 16, 24 or 32 bytes, the vector 16 bytes (else std::invalid_argument).
std::string AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data);
std::string AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data);

// Cryptographically strong random bytes; raises std::runtime_error when the system has none to give.
void RandomBytes(uint8_t* out, size_t count);

}  // namespace platform
