#include "platform/crypto.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <stdexcept>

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

void RandomBytes(uint8_t* out, size_t count) {
  while (count > 0) {
    int piece = count > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(count);
    if (RAND_bytes(out, piece) != 1) throw std::runtime_error("no random bytes available");
    out += piece;
    count -= static_cast<size_t>(piece);
  }
}

}  // namespace platform
