#include "platform/crypto.h"

// RC4 lives in the legacy provider of OpenSSL 3; the low-level routine works without loading it.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/rc4.h>

#include <algorithm>
#include <climits>
#include <stdexcept>
#include <vector>

namespace platform {

struct Md5Hasher::State {
  EVP_MD_CTX* context = nullptr;
  bool failed = false;
  bool finished = false;
};

Md5Hasher::Md5Hasher() : state_(std::make_unique<State>()) {
  state_->context = EVP_MD_CTX_new();
  if (!state_->context || EVP_DigestInit_ex(state_->context, EVP_md5(), nullptr) != 1) state_->failed = true;
}

Md5Hasher::~Md5Hasher() {
  if (state_->context) EVP_MD_CTX_free(state_->context);
}

bool Md5Hasher::Update(std::string_view bytes) {
  if (state_->failed || state_->finished) return false;
  if (!bytes.empty() && EVP_DigestUpdate(state_->context, bytes.data(), bytes.size()) != 1) state_->failed = true;
  return !state_->failed;
}

bool Md5Hasher::Final(Md5Digest& digest) {
  if (state_->failed || state_->finished) return false;
  state_->finished = true;
  unsigned int length = 0;
  unsigned char out[EVP_MAX_MD_SIZE];
  if (EVP_DigestFinal_ex(state_->context, out, &length) != 1 || length != digest.size()) return false;
  for (size_t i = 0; i < digest.size(); ++i) digest[i] = out[i];
  return true;
}

Md5Digest Md5(std::string_view bytes) {
  Md5Digest digest{};
  Md5Hasher hasher;
  if (!hasher.Update(bytes) || !hasher.Final(digest)) throw std::runtime_error("MD5 digest failed");
  return digest;
}

std::string ToHex(std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    out.push_back(kDigits[c >> 4]);
    out.push_back(kDigits[c & 15]);
  }
  return out;
}

namespace {

std::string Digest(const EVP_MD* md, std::string_view bytes) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  const bool ok = context && EVP_DigestInit_ex(context, md, nullptr) == 1 &&
                  EVP_DigestUpdate(context, bytes.data(), bytes.size()) == 1 &&
                  EVP_DigestFinal_ex(context, out, &length) == 1;
  if (context) EVP_MD_CTX_free(context);
  if (!ok) throw std::runtime_error("digest failed");
  return std::string(reinterpret_cast<const char*>(out), length);
}

const EVP_CIPHER* AesCbc(size_t keyLength) {
  switch (keyLength) {
    case 16:
      return EVP_aes_128_cbc();
    case 24:
      return EVP_aes_192_cbc();
    case 32:
      return EVP_aes_256_cbc();
    default:
      throw std::invalid_argument("AES key must be 16, 24 or 32 bytes");
  }
}

std::string AesCbc(std::string_view key, std::string_view iv, std::string_view data, bool encrypt) {
  const EVP_CIPHER* cipher = AesCbc(key.size());
  if (iv.size() != 16) throw std::invalid_argument("AES vector must be 16 bytes");
  std::string out(data);
  const size_t whole = data.size() / 16 * 16;
  if (whole == 0) return out;
  EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
  int written = 0;
  bool ok = context &&
            EVP_CipherInit_ex(context, cipher, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                              reinterpret_cast<const unsigned char*>(iv.data()), encrypt ? 1 : 0) == 1 &&
            EVP_CIPHER_CTX_set_padding(context, 0) == 1;
  size_t done = 0;
  // EVP takes int lengths; large data goes in pieces (CBC state carries over between updates).
  while (ok && done < whole) {
    const size_t piece = std::min<size_t>(whole - done, size_t{1} << 30);
    ok = EVP_CipherUpdate(context, reinterpret_cast<unsigned char*>(&out[done]), &written,
                          reinterpret_cast<const unsigned char*>(data.data() + done), static_cast<int>(piece)) == 1 &&
         static_cast<size_t>(written) == piece;
    done += piece;
  }
  if (context) EVP_CIPHER_CTX_free(context);
  if (!ok) throw std::runtime_error("AES failed");
  return out;
}

}  // namespace

std::string Sha256(std::string_view bytes) { return Digest(EVP_sha256(), bytes); }
std::string Sha384(std::string_view bytes) { return Digest(EVP_sha384(), bytes); }
std::string Sha512(std::string_view bytes) { return Digest(EVP_sha512(), bytes); }

std::string Rc4(std::string_view key, std::string_view data) {
  if (key.empty()) throw std::invalid_argument("RC4 key must not be empty");
  RC4_KEY state;
  RC4_set_key(&state, static_cast<int>(std::min<size_t>(key.size(), 256)),
              reinterpret_cast<const unsigned char*>(key.data()));
  std::string out(data.size(), '\0');
  if (!data.empty())
    RC4(&state, data.size(), reinterpret_cast<const unsigned char*>(data.data()),
        reinterpret_cast<unsigned char*>(out.data()));
  return out;
}

std::string AesCbcEncrypt(std::string_view key, std::string_view iv, std::string_view data) {
  return AesCbc(key, iv, data, true);
}

std::string AesCbcDecrypt(std::string_view key, std::string_view iv, std::string_view data) {
  return AesCbc(key, iv, data, false);
}

void RandomBytes(uint8_t* out, size_t count) {
  while (count > 0) {
    int piece = count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    if (RAND_bytes(out, piece) != 1) throw std::runtime_error("no random bytes available");
    out += piece;
    count -= static_cast<size_t>(piece);
  }
}

}  // namespace platform
