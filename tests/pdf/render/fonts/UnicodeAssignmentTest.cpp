// The code points that carry a readable character.
#include "pdf/render/fonts/UnicodeAssignment.h"

#include <gtest/gtest.h>

TEST(UnicodeAssignment, AssignedCharactersAreReadableOthersAreNot) {
  struct Case {
    uint32_t c;
    bool readable;
  };
  const Case cases[] = {
      {0x0041, true},  {0x0E01, true},  {0x0E48, true},    {0x0E5B, true},   {0x1F600, true},   {0xFFFD, true},
      {0x20000, true}, {0x2A6DF, true}, {0x10FFFF, false}, {0x0000, false},  {0x0009, false},   {0x001F, false},
      {0x0020, true},  {0x007F, false}, {0x009F, false},   {0x00A0, true},   {0x0E3B, false},   {0x0E5C, false},
      {0x0E7F, false}, {0xE000, false}, {0xF70A, false},   {0xF8FF, false},  {0xF900, true},    {0xD800, false},
      {0xDFFF, false}, {0xFDD0, false}, {0xFFFE, false},   {0xF0000, false}, {0x10FFFD, false}, {0x110000, false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsReadableCharacter(c.c), c.readable) << std::hex << c.c;
  EXPECT_TRUE(IsReadableText(u""));
  EXPECT_TRUE(IsReadableText(u"\u0E01\u0E48 \U0001F600"));
  EXPECT_FALSE(IsReadableText(u"A\uF70A"));
  EXPECT_FALSE(IsReadableText(std::u16string(1, char16_t(0xD83D))));
  EXPECT_FALSE(IsReadableText(u"\u0E5C"));
}
