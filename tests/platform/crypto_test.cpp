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
  EXPECT_FALSE(hasher.Final(pieces));  // only once
}

TEST(Crypto, RandomBytesDiffer) {
  uint8_t a[16] = {}, b[16] = {};
  RandomBytes(a, sizeof a);
  RandomBytes(b, sizeof b);
  EXPECT_NE(std::string(reinterpret_cast<char*>(a), 16), std::string(reinterpret_cast<char*>(b), 16));
}
