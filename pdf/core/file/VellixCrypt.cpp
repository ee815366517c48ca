/*
 * Prepares key, vector and padding for RC4 and AES and leaves the ciphers to the platform calls.
 * The free AES functions are a pair: one puts a random vector in front of its result, the other
 * reads it from there. The class works with a stored 16-byte key and adds or cuts no padding.
 */
#include "pdf/core/file/VellixCrypt.h"

#include <stdexcept>

#include "platform/crypto.h"

std::string RC4Crypt(std::string_view key, std::string_view data) { return platform::Rc4(key, data); }

std::string AESEncryptWithIV(std::string_view key, std::string_view data) {
  std::string iv(16, '\0');
  platform::RandomBytes(reinterpret_cast<uint8_t*>(iv.data()), iv.size());
  std::string padded(data);
  // The pad is never 0: 20 bytes get 12 bytes of value 12, and 32 bytes get a further block of
  // 16s.
  const size_t pad = 16 - data.size() % 16;
  padded.append(pad, static_cast<char>(pad));
  return iv + platform::AesCbcEncrypt(key, iv, padded);
}

std::string AESDecryptWithIV(std::string_view key, std::string_view data) {
  if (key.empty()) throw std::runtime_error("AES Decryption with empty key");
  if (data.size() < 32) return {};  // no vector, or no block after it
  std::string plain = platform::AesCbcDecrypt(key, data.substr(0, 16), data.substr(16));
  plain.resize(plain.size() / 16 * 16);  // a partial last block cannot be deciphered
  if (plain.empty()) return plain;
  const auto pad = static_cast<uint8_t>(plain.back());
  if (pad >= 1 && pad <= 16 && pad <= plain.size()) plain.resize(plain.size() - pad);
  return plain;
}

void TVellixAES128::SetKey(std::string_view key) {
  // A longer key is cut to 16 bytes and a shorter one filled up with zeros.
  key_.assign(key.substr(0, 16));
  key_.resize(16, '\0');
}

std::string TVellixAES128::EncryptBlock(std::string_view block) const {
  // With a zero vector, CBC on one block equals the bare block cipher.
  return platform::AesCbcEncrypt(key_, std::string(16, '\0'), block.substr(0, 16));
}

std::string TVellixAES128::DecryptBlock(std::string_view block) const {
  return platform::AesCbcDecrypt(key_, std::string(16, '\0'), block.substr(0, 16));
}

std::string TVellixAES128::EncryptCBC(std::string_view key, std::string_view iv, std::string_view data) {
  SetKey(key);
  return platform::AesCbcEncrypt(key_, iv, data);
}

std::string TVellixAES128::DecryptCBC(std::string_view key, std::string_view iv, std::string_view data) {
  SetKey(key);
  return platform::AesCbcDecrypt(key_, iv, data);
}
