/*
 * Checks RC4 and AES by round trips, cipher lengths and one fixed AES-128 block, all on in-memory
 * strings.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "pdf/core/file/VellixCrypt.h"

TEST(VellixCrypt, RC4TwiceGivesTheInput) {
  // The length is explicit because the text holds a zero byte, where a plain C string would end.
  const std::string data("plain \0 text", 12);
  EXPECT_EQ(RC4Crypt("key", RC4Crypt("key", data)), data);
  EXPECT_NE(RC4Crypt("key", data), data);
}

TEST(VellixCrypt, AESWithVectorRoundTripsEveryLength) {
  const std::string key128(16, '\x11'), key256(32, '\x22');
  for (const std::string* key : {&key128, &key256}) {
    // 0 to 40 covers empty input and both sides of the block boundaries at 16 and 32.
    for (size_t n = 0; n <= 40; ++n) {
      const std::string data(n, static_cast<char>('a' + n % 26));
      const std::string cipher = AESEncryptWithIV(*key, data);
      // A 16-byte vector, then padding of 1 to 16 bytes: n = 15 gives 32, n = 16 gives 48.
      EXPECT_EQ(cipher.size(), 16 + (n / 16 + 1) * 16);
      EXPECT_EQ(AESDecryptWithIV(*key, cipher), data) << n;
    }
  }
  // A new vector every time, so equal plain texts differ.
  EXPECT_NE(AESEncryptWithIV(key128, "same"), AESEncryptWithIV(key128, "same"));
  EXPECT_EQ(AESDecryptWithIV(key128, std::string(16, 'v')), "");  // a vector and nothing else
  try {
    AESDecryptWithIV("", std::string(32, 'x'));
    FAIL();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "AES Decryption with empty key");
  }
}

TEST(VellixCrypt, AES128BlockKnownAnswer) {
  std::string key, plain;
  for (int i = 0; i < 16; ++i) {
    key.push_back(static_cast<char>(i));
    // Runs 00, 11 up to FF; with key 00 to 0F this is the FIPS 197 example.
    plain.push_back(static_cast<char>(i * 0x11));
  }
  TVellixAES128 aes;
  aes.SetKey(key);
  const std::string cipher = aes.EncryptBlock(plain);
  const unsigned char expected[] = {0x69, 0xc4, 0xe0, 0xd8, 0x6a, 0x7b, 0x04, 0x30,
                                    0xd8, 0xcd, 0xb7, 0x80, 0x70, 0xb4, 0xc5, 0x5a};
  EXPECT_EQ(cipher, std::string(reinterpret_cast<const char*>(expected), 16));
  EXPECT_EQ(aes.DecryptBlock(cipher), plain);
}
