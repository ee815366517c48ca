#include <gtest/gtest.h>

#include <clocale>
#include <cmath>

#include "platform/errors.h"
#include "platform/numbers.h"

using namespace platform;

TEST(Round, HalvesGoToTheEvenNeighbour) {
  struct Case {
    double in;
    int64_t out;
  };
  for (auto c : {Case{0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {3.49, 3}, {3.51, 4}, {-2.5, -2}})
    EXPECT_EQ(Round(c.in), c.out) << c.in;
}

TEST(FloatToText, GeneralFormatWithFifteenDigits) {
  struct Case {
    double in;
    const char* out;
  };
  for (auto c : {Case{0.25, "0.25"},
                 {1E-5, "1E-5"},
                 {1E15, "1E15"},
                 {0.0001, "0.0001"},
                 {100, "100"},
                 {0, "0"},
                 {-0.5, "-0.5"},
                 {1E14, "100000000000000"},
                 {123456789012345.0, "123456789012345"},
                 {1.5E20, "1.5E20"},
                 {0.1 + 0.2, "0.3"},
                 {1.0 / 3, "0.333333333333333"},
                 {-2.5E-7, "-2.5E-7"},
                 {12.5, "12.5"},
                 {4294967295.0, "4294967295"}})
    EXPECT_EQ(FloatToText(c.in), c.out) << c.out;
}

TEST(FloatToText, IgnoresTheCommaLocale) {
  const char* old = std::setlocale(LC_NUMERIC, nullptr);
  std::string saved = old ? old : "C";
  ASSERT_TRUE(std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) << "the de_DE.UTF-8 locale is missing: run scripts/setup";
  EXPECT_EQ(FloatToText(0.25), "0.25");
  EXPECT_EQ(FloatToText(1.5E20), "1.5E20");
  EXPECT_DOUBLE_EQ(TextToFloat("0,25"), 0.25);
  std::setlocale(LC_NUMERIC, saved.c_str());
}

TEST(TextToFloat, AcceptsDotAndComma) {
  EXPECT_DOUBLE_EQ(TextToFloat("0.25"), 0.25);
  EXPECT_DOUBLE_EQ(TextToFloat("0,25"), 0.25);
  EXPECT_DOUBLE_EQ(TextToFloat(" 1E-5 "), 1E-5);
  EXPECT_DOUBLE_EQ(TextToFloat("-3"), -3);
  EXPECT_DOUBLE_EQ(TextToFloat("+3.5"), 3.5);
  for (const char* bad : {"", "abc", "1.2.3x", "1 2"}) {
    EXPECT_FALSE(TryTextToFloat(bad).has_value()) << bad;
    EXPECT_THROW(TextToFloat(bad), ConvertError) << bad;
  }
}

TEST(TryParseInteger, ClassicRules) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  };
  for (auto c : {Case{"12", true, 12},
                 {"  -7", true, -7},
                 {"+5", true, 5},
                 {"$1F", true, 31},
                 {"0x10", true, 16},
                 {"x0A", true, 10},
                 {"12ab", false, 12},
                 {"", false, 0},
                 {"abc", false, 0},
                 {"-", false, 0},
                 {"12 ", false, 12},
                 {"9223372036854775807", true, INT64_MAX},
                 {"-9223372036854775808", true, INT64_MIN}}) {
    int64_t v = -99;
    EXPECT_EQ(TryParseInteger(c.text, v), c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  EXPECT_THROW(TextToInt("1.5"), ConvertError);
}
