/*
 * Checks the digests and ciphers against known results, and against themselves: hashing in pieces
 * against hashing at once, decryption against encryption. Hex turns the written test vectors into
 * raw bytes and ToHex turns results back into text, so a failure prints something readable. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "platform/crypto.h"

using namespace platform;

TEST(Crypto, Md5WholeAndInPieces) {
  const Md5Digest abc = Md5("abc");
  EXPECT_EQ(ToHex(std::string_view(reinterpret_cast<const char*>(abc.data()), abc.size())),
            "900150983cd24fb0d6963f7d28e17f72");
  Md5Hasher hasher;
  EXPECT_TRUE(hasher.Update("a"));
  EXPECT_TRUE(hasher.Update(""));
  EXPECT_TRUE(hasher.Update("bc"));
  Md5Digest pieces{};
  EXPECT_TRUE(hasher.Final(pieces));
  EXPECT_EQ(pieces, abc);
  // Final closes the hasher: a second call reports false instead of giving another digest.
  EXPECT_FALSE(hasher.Final(pieces));  // only once
}

TEST(Crypto, RandomBytesDiffer) {
  uint8_t a[16] = {}, b[16] = {};
  RandomBytes(a, sizeof a);
  RandomBytes(b, sizeof b);
  // Two equal draws of 16 bytes have a chance of 1 in 2^128, so a failure here means the bytes are
  // not random.
  EXPECT_NE(std::string(reinterpret_cast<char*>(a), 16), std::string(reinterpret_cast<char*>(b), 16));
}

namespace {
std::string Hex(std::string_view text) {
  std::string out;
  // Writing the bound as i + 1 < size keeps empty text from wrapping the unsigned count, and
  // leaves out a last digit that has no partner.
  for (size_t i = 0; i + 1 < text.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  return out;
}
}  // namespace

TEST(Crypto, Sha2KnownDigests) {
  EXPECT_EQ(ToHex(Sha256("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(ToHex(Sha384("abc")).substr(0, 16), "cb00753f45a35e8b");
  EXPECT_EQ(Sha384("abc").size(), 48u);
  EXPECT_EQ(ToHex(Sha512("abc")).substr(0, 16), "ddaf35a193617aba");
  EXPECT_EQ(Sha512("").size(), 64u);
}

TEST(Crypto, Rc4KnownStreamAndRoundTrip) {
  // RFC 6229, 40-bit key 0102030405: the first key-stream bytes.
  EXPECT_EQ(ToHex(Rc4(Hex("0102030405"), std::string(8, '\0'))), "b2396305f03dc027");
  const std::string text = "any bytes at all\x00\xff";
  // RC4 combines the text with the key stream by exclusive or, so a second pass with the same key
  // gives the text back.
  EXPECT_EQ(Rc4("k", Rc4("k", text)), text);
  EXPECT_EQ(Rc4("k", ""), "");
  EXPECT_THROW(Rc4("", "x"), std::invalid_argument);
}

TEST(Crypto, AesCbcKnownBlocksAndPartialTail) {
  const std::string zeroIv(16, '\0');
  // FIPS-197 appendix C: with a zero vector the first CBC block is the plain cipher block.
  const std::string plain = Hex("00112233445566778899aabbccddeeff");
  EXPECT_EQ(ToHex(AesCbcEncrypt(Hex("000102030405060708090a0b0c0d0e0f"), zeroIv, plain)),
            "69c4e0d86a7b0430d8cdb78070b4c55a");
  const std::string key256 = Hex("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f");
  EXPECT_EQ(ToHex(AesCbcEncrypt(key256, zeroIv, plain)), "8ea2b7ca516745bfeafc49904b496089");
  const std::string iv = Hex("f0e0d0c0b0a090807060504030201000");
  const std::string data = std::string(40, 'x') + "tail";  // two whole blocks and 12 bytes more
  const std::string cipher = AesCbcEncrypt(key256, iv, data);
  ASSERT_EQ(cipher.size(), data.size());
  // The 12 bytes after the last whole block pass through unencrypted: output and input have the
  // same length, 44 bytes, and agree from byte 32 on.
  EXPECT_EQ(cipher.substr(32), data.substr(32));
  EXPECT_EQ(AesCbcDecrypt(key256, iv, cipher), data);
  EXPECT_THROW(AesCbcDecrypt("short", iv, data), std::invalid_argument);
}
