#pragma once
// The ciphers of the standard security handler: RC4, and AES in CBC mode with the initialisation
// vector in front of the data. The work itself is OpenSSL's (platform/crypto).
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// RC4; the same call encrypts and decrypts. The key must not be empty.
std::string RC4Crypt(std::string_view key, std::string_view data);
// A fresh random vector, the data padded with 1 to 16 bytes of the pad count, CBC; the vector first.
// The key is 16 (AES-128) or 32 bytes (AES-256).
std::string AESEncryptWithIV(std::string_view key, std::string_view data);
// The first 16 bytes are the vector; the padding is cut when it is a valid pad count. An empty key
// raises std::runtime_error "AES Decryption with empty key".
std::string AESDecryptWithIV(std::string_view key, std::string_view data);

// AES-128 on single blocks and in CBC over the whole 16-byte blocks of the data (a trailing partial
// block is copied unchanged).
class TVellixAES128 {
 public:
  void SetKey(std::string_view key);
  std::string EncryptBlock(std::string_view block) const;
  std::string DecryptBlock(std::string_view block) const;
  std::string EncryptCBC(std::string_view key, std::string_view iv, std::string_view data);
  std::string DecryptCBC(std::string_view key, std::string_view iv, std::string_view data);

 private:
  std::string key_ = std::string(16, '\0');
};
