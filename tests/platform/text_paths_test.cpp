/*
 * Checks text comparison, UTF-8 and UTF-16 conversion, path handling and GUID creation. The text
 * and path cases are plain calls with literal input and touch no disk. The GUID cases look at the
 * form and uniqueness of the generated text, and one of them forks so that two processes draw from
 * a generator that began with the same state.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <regex>
#include <set>

#include "platform/guid.h"
#include "platform/paths.h"
#include "platform/text.h"

using namespace platform;

TEST(Text, CaseInsensitiveAsciiCompare) {
  EXPECT_TRUE(SameText("Chapters", "chapters"));
  EXPECT_FALSE(SameText("abc", "abd"));
  // Comparing raw bytes would put "B" (0x42) before "a" (0x61); folding case first makes the
  // result negative.
  EXPECT_LT(CompareText("a", "B"), 0);
  EXPECT_TRUE(StartsWithText("HTTP://x", "http://"));
  EXPECT_TRUE(EndsWithText("photo.JPG", ".jpg"));
  EXPECT_EQ(Trim("  \t x y \r\n"), "x y");
}

TEST(Text, Utf8Utf16RoundTrip) {
  std::string text = "a\xC3\xA9\xE6\x97\xA5\xF0\x9F\x98\x80";  // a é 日 😀
  std::u16string wide = Utf8ToUtf16(text);
  // The last character, U+1F600, needs a surrogate pair: 0x1F600 - 0x10000 = 0xF600, whose upper
  // ten bits give 0xD800 + 0x3D and lower ten 0xDC00 + 0x200.
  EXPECT_EQ(wide, (std::u16string{u'a', 0x00E9, 0x65E5, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf16ToUtf8(wide), text);
  // The literal is split because a hex escape would swallow the "a" as another digit. One bad byte
  // becomes one U+FFFD and decoding resumes at the next byte.
  EXPECT_EQ(Utf8ToUtf16("\xFF"
                        "a"),
            (std::u16string{0xFFFD, u'a'}));
  EXPECT_EQ(Utf8ToUtf16("\xC3"), std::u16string{0xFFFD});  // truncated sequence
  EXPECT_EQ(Utf16ToUtf8(std::u16string{0xD800}), "\xEF\xBF\xBD");
}

TEST(Paths, PartsAcceptBothSeparators) {
  EXPECT_EQ(ExtractFileName("a\\b/c.txt"), "c.txt");
  EXPECT_EQ(ExtractFilePath("a\\b/c.txt"), "a\\b/");
  // Only the last dot of the last part counts, and its case is kept; the dot in the folder name
  // "dir.x" makes no extension.
  EXPECT_EQ(ExtractFileExt("dir.x\\name.Tar.GZ"), ".GZ");
  EXPECT_EQ(ExtractFileExt("dir.x\\name"), "");
  EXPECT_EQ(ChangeFileExt("p\\page1.swf", ".jpg"), "p\\page1.jpg");
  EXPECT_EQ(IncludeTrailingSeparator("a"), "a\\");
  EXPECT_EQ(IncludeTrailingSeparator("a/"), "a/");
  EXPECT_EQ(ToNativePath("files\\pages\\1.jpg").string(), "files/pages/1.jpg");
}

TEST(Paths, DriveMeansAbsolute) {
  for (const char* yes : {"/tmp", "\\x", "C:\\x", "c:/x", "\\\\server\\share"}) EXPECT_TRUE(PathHasDrive(yes)) << yes;
  for (const char* no : {"", "x", "files\\a", "1:x"}) EXPECT_FALSE(PathHasDrive(no)) << no;
}

TEST(Paths, ConfinedRelativeNames) {
  for (const char* ok : {"a.jpg", "files\\pages\\1.jpg", "a/b", "a..b"}) EXPECT_TRUE(IsConfinedRelativePath(ok)) << ok;
  // "a\..\..\x" goes one folder down and two up, so it ends outside although it starts inside.
  for (const char* bad : {"", "../x", "a\\..\\..\\x", "/etc/x", "C:\\x", "c:x", ".."})
    EXPECT_FALSE(IsConfinedRelativePath(bad)) << bad;
}

TEST(Paths, AColonIsAnOrdinaryCharacterUnlessItMakesADrive) {
  for (const char* ok : {"Meeting 10:30.pdf", "res\\downloads\\10:30.pdf", "a/b:c", "ab:c"})
    EXPECT_TRUE(IsConfinedRelativePath(ok)) << ok;
  for (const char* bad : {"C:", "z:name.pdf", "Q:/x"}) EXPECT_FALSE(IsConfinedRelativePath(bad)) << bad;
}

TEST(Guid, AForkedProcessNeverRepeatsTheParentsGuids) {
  NewGuidText();  // whatever state the generator keeps now exists in both processes
  int channel[2];
  ASSERT_EQ(::pipe(channel), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child leaves by _exit so that it neither returns into the test runner nor flushes output
    // buffers copied from the parent.
    const std::string g = NewGuidText();
    [[maybe_unused]] ssize_t n = ::write(channel[1], g.data(), g.size());
    ::_exit(0);
  }
  ::close(channel[1]);
  const std::string mine = NewGuidText();
  char buffer[64] = {};
  // Blocks until the child has written. The parent's write end is closed by now, so a child that
  // dies early gives 0 bytes instead of a hang.
  ssize_t got = ::read(channel[0], buffer, sizeof buffer);
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_EQ(got, 38);
  EXPECT_NE(std::string(buffer, 38), mine);
}

TEST(Guid, BracedUpperCase38Characters) {
  // 32 hex digits, four hyphens and two braces make the 38 characters; the fixed 4 is the version
  // and [89AB] the variant of a random GUID.
  std::regex form("^\\{[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}\\}$");
  std::set<std::string> seen;
  for (int i = 0; i < 100; ++i) {
    std::string g = NewGuidText();
    EXPECT_EQ(g.size(), 38u);
    EXPECT_TRUE(std::regex_match(g, form)) << g;
    seen.insert(g);
  }
  EXPECT_EQ(seen.size(), 100u);
}
