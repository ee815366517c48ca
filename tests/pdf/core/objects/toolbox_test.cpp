/*
 * Exercises the helper layer under the PDF code: string and number lists, page range parsing,
 * number formatting, dates, random tags, stream insertion, MD5 and file streams. Most tests run
 * tables of inputs against exact results, with the edge cases among them. Date and tag tests
 * replace the process-wide clock, random source and time zone through FixedEnvironment and
 * WithZone, which put them back afterwards. The MD5 test also compares its result with Python's,
 * so python3 must be installed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "judges.h"
#include "pdf/core/objects/TVellixStringList.h"
#include "pdf/core/objects/TVellixWideFileStream.h"
#include "pdf/core/objects/VellixEnvironment.h"
#include "pdf/core/objects/VellixMD5.h"
#include "pdf/core/objects/VellixNumberLists.h"
#include "pdf/core/objects/VellixRoutines.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/crypto.h"
#include "test_env.h"

TEST(VellixStringList, SortedListsFindAndIgnoreDuplicatesByTheirCaseRule) {
  TVellixStringList plain;
  plain.SetSorted(true);
  plain.Add("Font");
  plain.Add("Annots");
  EXPECT_EQ(plain.Add("FONT"), 1);  // equal ignoring case: the existing index, nothing added
  EXPECT_EQ(plain.GetCount(), 2);
  EXPECT_EQ(plain.Get(0), "Annots");

  TVellixCaseSensitiveStringList exact;
  exact.SetSorted(true);
  exact.Add("Font");
  exact.Add("FONT");
  EXPECT_EQ(exact.GetCount(), 2);
  // Lookup is exact in this list: neither stored spelling matches "font".
  EXPECT_EQ(exact.IndexOf("font"), -1);
  EXPECT_EQ(exact.IndexOf("FONT"), 0);  // byte order: upper case first

  TVellixStringList many;
  for (const char* s : {"m", "c", "x", "a", "q", "b", "z", "k", "c2", "a1"}) many.Add(s);
  // The strings were added unsorted, so switching sorting on has to order what is already there.
  many.SetSorted(true);
  // Strictly less, as the ten strings are all different.
  for (int i = 1; i < many.GetCount(); ++i) EXPECT_LT(many.CompareStrings(many.Get(i - 1), many.Get(i)), 0);
  int32_t index = -1;
  // A failed Find still sets the index to the place where the string would go: "d" belongs at 5,
  // after "c2", where "k" now stands.
  EXPECT_FALSE(many.Find("d", index));
  EXPECT_EQ(many.Get(index), "k");
}

TEST(VellixStringList, TextLinesValuesAndGrowth) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // CR LF, LF, CR and a zero byte each end a line. A final line end adds no empty line, yet empty
  // text gives one empty line, and two CRs leave an empty line between them.
  for (const auto& c : {Case{"a\r\nb\nc", {"a", "b", "c"}}, Case{"abc", {"abc"}}, Case{"x\n", {"x"}}, Case{"", {""}},
                        Case{std::string("a\0b", 3), {"a", "b"}}, Case{"a\r\rb", {"a", "", "b"}}}) {
    TVellixStringList list;
    list.SetTextStr(c.text);
    ASSERT_EQ(list.GetCount(), static_cast<int32_t>(c.lines.size())) << c.text;
    for (size_t i = 0; i < c.lines.size(); ++i) EXPECT_EQ(list.Get(static_cast<int32_t>(i)), c.lines[i]);
  }
  TVellixStringList values;
  values.SetTextStr("Type=XRef\nSize=12");
  EXPECT_EQ(values.GetValue("Size"), "12");
  EXPECT_EQ(values.GetValue("size"), "12");
  EXPECT_EQ(values.GetValue("Prev"), "");
  // Writing ends each line with CR LF, the last one included, whatever line ends were read.
  EXPECT_EQ(values.GetTextStr(), "Type=XRef\r\nSize=12\r\n");

  // The step depends on the current capacity: 4 at 0 and 8, 16 at 9 and 64, and a quarter of the
  // capacity at 65 and 100, so 100 grows to 125.
  for (auto [from, to] : {std::pair{0, 4}, {8, 12}, {9, 25}, {64, 80}, {65, 81}, {100, 125}}) {
    TVellixStringList list;
    list.SetCapacity(from);
    list.Grow();
    EXPECT_EQ(list.GetCapacity(), to) << from;
  }
  TVellixStringList list;
  for (int i = 0; i < 5; ++i) list.Add("x");
  // Growing from 0 goes to 4, and the fifth string pushes it to 8.
  EXPECT_EQ(list.GetCapacity(), 8);
  // Positions outside the list are ignored without an error: the count stays 5 and GetObject gives
  // null.
  list.Insert(9, "out of range");
  list.Delete(-1);
  EXPECT_EQ(list.GetCount(), 5);
  EXPECT_EQ(list.GetObject(7), nullptr);
}

TEST(NumberLists, NextAboveAndUniqueSet) {
  TSortedNumberList list;
  // An empty list answers 0, which a caller cannot tell from a stored 0.
  EXPECT_EQ(list.NextAbove(5), 0);
  for (int v : {30, 10, 20}) list.Add(v);
  list.Sort();
  // The result is the smallest entry strictly above the value, so 10 gives 20. When nothing is
  // larger the last entry comes back, so both 30 and 99 give 30.
  for (auto [v, next] : {std::pair{5, 10}, {10, 20}, {25, 30}, {30, 30}, {99, 30}, {15, 20}})
    EXPECT_EQ(list.NextAbove(v), next) << v;

  TVLXSortedUniqueIntegerList set;
  EXPECT_FALSE(set.Contains(70000));
  // Add reports whether the value was new; a duplicate returns false and the value stays in the
  // set.
  EXPECT_TRUE(set.Add(70000));
  EXPECT_FALSE(set.Add(70000));
  EXPECT_TRUE(set.Contains(70000));
  EXPECT_FALSE(set.Contains(70001));
  EXPECT_TRUE(set.Add(-1));
  EXPECT_TRUE(set.Contains(-1));
  EXPECT_FALSE(set.Contains(2000000000));
}

TEST(TextToPageList, RangesDuplicatesAndRejections) {
  struct Case {
    const char* text;
    bool failRange, failBad, failDup, keepDup, sort;
    std::vector<int32_t> pages;
  };
  // Pages outside 1 to 10 are dropped, unless failRange is set, when one of them empties the whole
  // result: "2,11" loses the 2 as well. A range may count down, an open range such as "4-" gives
  // nothing, and 8-2000000000 stops at 10. A number too large for 32 bits is skipped, and the 4
  // after it still counts.
  const Case cases[] = {
      {"3,1-2,2", false, false, false, false, true, {1, 2, 3}},
      {"5-3", false, false, false, false, false, {5, 4, 3}},
      {"0,11", false, false, false, false, false, {}},
      {"0,11", true, false, false, false, false, {}},
      {"2,11", true, false, false, false, false, {}},
      {"1;2", true, true, false, false, false, {}},
      {"1;2", false, false, false, false, false, {1, 2}},  // ";" separates, it never joins "1" and "2"
      {"1 - 3", false, false, false, false, false, {1, 2, 3}},
      {"2,2,1-3", false, false, false, true, false, {2, 2, 1, 2, 3}},
      {"2,2", false, false, true, false, false, {}},
      {"-3,,4-,7", false, false, false, false, false, {7}},
      {"8-2000000000", false, false, false, false, false, {8, 9, 10}},
      {"99999999999,4", false, false, false, false, false, {4}},
      {"abc", false, false, false, false, false, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TextToPageList(c.text, 1, 10, c.failRange, c.failBad, c.failDup, c.keepDup, c.sort), c.pages) << c.text;
}

TEST(PDFNumbers, TextToFloatAndBack) {
  struct In {
    const char* text;
    double value;
  };
  // Malformed text gives 0 instead of an error. Decimals past the ninth are cut, not rounded:
  // 3.14159265358 becomes 3.141592653, where rounding would end in 4.
  for (auto c : {In{"12", 12},
                 {"-0.5", -0.5},
                 {"3.14159265358", 3.141592653},
                 {"1.2.3", 0},
                 {"1-2", 0},
                 {"", 0},
                 {" 7 ", 7},
                 {"-.5", -0.5},
                 {"abc", 0},
                 {"100000000000000000000", 1e20}})
    EXPECT_DOUBLE_EQ(PDFStrToFloat(c.text), c.value) << c.text;
  // Empty text passes as a number, but a leading plus does not, although the object parser reads
  // "+5" as 5.
  EXPECT_TRUE(IsPDFNumber(""));
  EXPECT_FALSE(IsPDFNumber("+1"));

  struct Out {
    double value;
    int decimals;
    const char* text;
  };
  // Trailing zeros and a bare decimal point are removed, and a tiny negative value becomes "0",
  // not "-0". The exact ties end on an even digit: -12.75 gives -12.8 and 0.5 gives 0.
  for (auto c : {Out{2.5, 4, "2.5"},
                 {3, 4, "3"},
                 {0.00004, 4, "0"},
                 {1.0 / 3, 4, "0.3333"},
                 {612, 4, "612"},
                 {-0.00001, 4, "0"},
                 {-12.75, 1, "-12.8"},
                 {1234567.891, 2, "1234567.89"},
                 {0.5, 0, "0"},
                 {1.0 / 3, 8, "0.33333333"}})
    EXPECT_EQ(FloatToPDFStr(c.value, c.decimals), c.text) << c.value;

  EXPECT_EQ(IntToZeroPaddedStr(1234, 10), "0000001234");
  // Negative values are padded as zero, and a number wider than the field, as in the next line, is
  // not cut.
  EXPECT_EQ(IntToZeroPaddedStr(-3, 5), "00000");
  EXPECT_EQ(IntToZeroPaddedStr(123456, 5), "123456");
  // A dollar sign introduces hexadecimal. The next value exceeds the 32-bit signed range, so the
  // default is returned.
  EXPECT_EQ(VLXStrToIntDef("$1F", 0), 31);
  EXPECT_EQ(VLXStrToIntDef("3000000000", -1), -1);
  EXPECT_EQ(VLXIntToHex(255, 4), "00FF");
  // Positions count from 1, so 2 starts at "b"; a count that runs past the end is cut short.
  EXPECT_EQ(VLXCopy("abcdef", 2, 3), "bcd");
  EXPECT_EQ(VLXCopy("abc", 3, 10), "c");
  EXPECT_EQ(VLXPos("cd", "abcdef"), 3u);
  EXPECT_EQ(VLXWidePos(u"", u"x"), 1u);
  EXPECT_EQ(VLXStringReplace("aXbxc", "x", "-", kReplaceAll | kIgnoreCase), "a-b-c");
  // Without flags the match is case-sensitive and stops after the first replacement.
  EXPECT_EQ(VLXStringReplace("axbxc", "x", "-", 0), "a-bxc");
  EXPECT_EQ(VLXExtractFileName("/tmp/dir/file.pdf"), "file.pdf");
  EXPECT_EQ(VLXExtractFilePath("C:\\docs\\a.pdf"), "C:\\docs\\");
}

namespace {

// Runs a body with TZ set, restoring the previous zone afterwards.
template <typename F>
void WithZone(const char* zone, F body) {
  const char* old = std::getenv("TZ");
  // The value is copied because setenv may overwrite the storage getenv points to; afterwards the
  // old pointer serves just to tell whether TZ was set at all.
  const std::string saved = old ? old : "";
  setenv("TZ", zone, 1);
  // The C library's zone data is refreshed after each change of TZ, here and again after the
  // restore.
  tzset();
  body();
  if (old)
    setenv("TZ", saved.c_str(), 1);
  else
    unsetenv("TZ");
  tzset();
}

// Replaces the global clock and random source for as long as the object lives. The destructor has
// to clear both, or later tests in the same process would run with a frozen time and repeating
// bytes.
struct FixedEnvironment {
  FixedEnvironment() {
    // 2024-01-15 12:00:00 UTC
    SetVellixClock([] { return std::chrono::system_clock::from_time_t(1705320000); });
    SetVellixRandomSource([](uint8_t* out, size_t n) {
      for (size_t i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i);
    });
  }
  ~FixedEnvironment() {
    SetVellixClock(nullptr);
    SetVellixRandomSource(nullptr);
  }
};

}  // namespace

TEST(PDFDate, LocalTimeWithItsZone) {
  FixedEnvironment fixed;
  // The clock stands at 12:00 UTC, so Kolkata at +05:30 shows 17:30 and New York in winter, at
  // -05:00, shows 07:00. UTC is written as Z without an offset.
  WithZone("Asia/Kolkata", [] { EXPECT_EQ(PDFDateNow(), "D:20240115173000+05'30'"); });
  WithZone("UTC", [] { EXPECT_EQ(PDFDateNow(), "D:20240115120000Z"); });
  WithZone("America/New_York", [] { EXPECT_EQ(PDFDateNow(), "D:20240115070000-05'00'"); });
  WithZone("UTC", [] { EXPECT_EQ(VLXDateTimeText("yyyy-mm-dd hh:mm:ss", VellixNow()), "2024-01-15 12:00:00"); });
}

TEST(RandomTag, EightHexCharactersFromTheRandomSource) {
  std::string first;
  {
    // The inner scope ends the fixed clock and random source before the last check, which expects
    // two tags to differ.
    FixedEnvironment fixed;
    WithZone("UTC", [&] {
      first = NewRandomTag();
      EXPECT_EQ(NewRandomTag(), first);  // the same clock and random bytes give the same tag
    });
  }
  EXPECT_EQ(first.size(), 8u);
  EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(NewRandomTag(), NewRandomTag());
}

TEST(InsertIntoStream, MovesTheTailAndKeepsThePosition) {
  std::string content(200000, '\0');
  // The pattern repeats after 256 bytes, so a tail moved by the wrong distance or copied over
  // itself shows up in the comparison.
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
  TVellixMemoryStream stream{content};
  stream.SetPosition(10);
  InsertIntoStream(stream, "abc", 0);
  EXPECT_EQ(stream.GetSize(), 200003);
  EXPECT_EQ(stream.DataString(), "abc" + content);
  // The insertion lies before position 10, so the position moves along by three and still points
  // at the same byte; in the second stream it lies behind position 0, which stays.
  EXPECT_EQ(stream.GetPosition(), 13);

  TVellixMemoryStream second{content};
  InsertIntoStream(second, "xyz", 70000);
  EXPECT_EQ(second.GetPosition(), 0);
  EXPECT_EQ(second.DataString(), content.substr(0, 70000) + "xyz" + content.substr(70000));
  InsertIntoStream(second, "", 5);
  EXPECT_EQ(second.GetSize(), 200003);
}

TEST(MD5, PublishedVectorsAndPythonOnRandomData) {
  struct Case {
    const char* in;
    const char* hex;
  };
  for (auto c : {Case{"", "d41d8cd98f00b204e9800998ecf8427e"},
                 {"a", "0cc175b9c0f1b6a831c399e269772661"},
                 {"abc", "900150983cd24fb0d6963f7d28e17f72"},
                 {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
                 {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
                 {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                  "57edf4a22be3c955ac49da2e2107b67a"}})
    EXPECT_EQ(MD5DigestToHex(MD5OfString(c.in)), c.hex) << c.in;

  std::string data(20000, '\0');
  // A fixed formula fills the data, so each run hashes the same bytes.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 2654435761u) >> 13);
  testenv::TempDir dir;
  testenv::WriteFile(dir / "data.bin", data);
  const testenv::JudgeResult judged = testenv::RunJudge(
      {"python3", "-c", "import hashlib,sys;print(hashlib.md5(open(sys.argv[1],'rb').read()).hexdigest())",
       (dir / "data.bin").string()});
  ASSERT_EQ(judged.exitCode, 0);
  const std::string& python = judged.out;
  // Python's print ends its output with a newline, which is added here to match.
  EXPECT_EQ(MD5DigestToHex(MD5OfString(data)) + "\n", python);
  TVellixMemoryStream stream{data};
  // Moved away from the start on purpose: a digest taken from the current position would miss 500
  // bytes.
  stream.SetPosition(500);
  EXPECT_EQ(platform::ToHex(MD5OfStream(stream)) + "\n", python);  // the whole stream, from its start
}

TEST(WideFileStream, NonAsciiNamesModesAndFailures) {
  testenv::TempDir dir;
  const std::string path = (dir / "Prüfung ü €.pdf").string();
  {
    // The block closes the file before it is checked and opened again below.
    TVellixWideFileStream out(path, kVellixCreateMode);
    EXPECT_TRUE(out.WriteBytes("hello world"));
    out.Seek(5, TSeekOrigin::Beginning);
    // Cuts the eleven bytes written down to "hello".
    EXPECT_TRUE(out.SetSize(5));
  }
  EXPECT_TRUE(VLXCheckFileExists(path));
  EXPECT_GT(VLXGetFileAge(path), 0);
  EXPECT_EQ(VLXGetFileAge(dir.path().string()), -1);
  {
    TVellixWideFileStream in(path, 0x40);  // read, deny none
    EXPECT_EQ(in.GetSize(), 5);
    // Asking for more than the file holds returns the five bytes there are.
    EXPECT_EQ(in.ReadBytes(100), "hello");
    EXPECT_EQ(in.Write("x", 1), 0);  // opened for reading only
  }
  EXPECT_EQ(VLXOpenFile(path, 3), kInvalidFileHandle);
  EXPECT_EQ(VLXOpenFile(path, 0x50), kInvalidFileHandle);
  try {
    // The constructor reports a missing file by throwing, so FAIL is reached just when the open
    // wrongly succeeds.
    TVellixWideFileStream missing((dir / "missing.pdf").string(), 0);
    FAIL() << "opened a missing file";
  } catch (const EFCreateError& e) {
    EXPECT_STREQ(e.what(), "Error");
  }
  EXPECT_TRUE(VLXDeleteFile(path));
  EXPECT_FALSE(VLXCheckFileExists(path));
}
