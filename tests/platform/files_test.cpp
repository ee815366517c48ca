/*
 * Exercises the file helpers on real temporary folders: whole reads and their size limit,
 * renaming, deleting a tree, listing and making a private folder. Each test works in its own
 * TempDir, so none depends on what another left behind. Most expectations concern the edges, such
 * as NUL bytes, missing paths, read-only entries and links.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "platform/errors.h"
#include "platform/files.h"
#include "platform/program_folder.h"
#include "test_env.h"

using namespace platform;
using testenv::TempDir;

TEST(ProgramFolder, FollowsTurnleafHome) { EXPECT_EQ(ProgramFolder(), testenv::Home()); }

TEST(Files, ReadWriteAndLimits) {
  TempDir dir;
  // The length is given because the text holds a NUL byte, at which a plain literal would end.
  WriteFileBytes(dir / "a.bin", std::string("x\0y", 3));
  AppendFileBytes(dir / "a.bin", "z");
  EXPECT_EQ(ReadFileBytes(dir / "a.bin"), std::string("x\0yz", 4));
  EXPECT_EQ(FileSize(dir / "a.bin"), 4u);
  EXPECT_THROW(ReadFileBytes(dir / "a.bin", 3), IOError);
  EXPECT_THROW(ReadFileBytes(dir / "missing"), IOError);
  EXPECT_THROW(ReadFileBytes(dir.path()), IOError);
  // A file large enough for the huge-page buffer reads whole, and still respects its limit.
  std::string large(9u << 20, '\0');
  // The pattern repeats every 251 bytes, a prime, so it does not line up with power-of-two blocks
  // and a block read twice or misplaced shows up.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 131 % 251);
  WriteFileBytes(dir / "large.bin", large);
  EXPECT_EQ(ReadFileBytes(dir / "large.bin"), large);
  EXPECT_THROW(ReadFileBytes(dir / "large.bin", large.size() - 1), IOError);
  // The limit is inclusive: a file of exactly that size still reads, one byte less is refused
  // above.
  EXPECT_EQ(ReadFileBytes(dir / "large.bin", large.size()).size(), large.size());
}

TEST(Files, RenameNeverReplaces) {
  TempDir dir;
  WriteFileBytes(dir / "a", "A");
  WriteFileBytes(dir / "b", "B");
  EXPECT_FALSE(RenameNoReplace(dir / "a", dir / "b"));
  EXPECT_EQ(ReadFileBytes(dir / "b"), "B");
  // This also shows that the refused rename left "a" in place.
  EXPECT_TRUE(RenameNoReplace(dir / "a", dir / "c"));
  EXPECT_FALSE(FileExists(dir / "a"));
  EXPECT_EQ(ReadFileBytes(dir / "c"), "A");
}

TEST(Files, DeleteTreeRemovesReadOnlyAndKeepsLinkTargets) {
  TempDir dir;
  TempDir outside;
  WriteFileBytes(outside / "keep.txt", "keep");
  ForceDirectories(dir / "t/sub");
  WriteFileBytes(dir / "t/sub/ro.txt", "r");
  ::chmod((dir / "t/sub/ro.txt").c_str(), 0444);
  ::chmod((dir / "t/sub").c_str(), 0555);
  // Deleting must remove the link itself and not walk through it into the other folder.
  std::filesystem::create_directory_symlink(outside.path(), dir / "t/link");
  EXPECT_TRUE(DeleteTree(dir / "t"));
  EXPECT_FALSE(std::filesystem::exists(dir / "t"));
  EXPECT_EQ(ReadFileBytes(outside / "keep.txt"), "keep");
  // A path that does not exist counts as deleted.
  EXPECT_TRUE(DeleteTree(dir / "never-there"));
}

TEST(Files, ListingIsSorted) {
  TempDir dir;
  for (const char* n : {"b", "a", "C"}) WriteFileBytes(dir / n, "");
  ForceDirectories(dir / "d");
  auto list = ListFolder(dir.path());
  ASSERT_EQ(list.size(), 4u);
  // Names sort by character code, so the capital "C" comes before "a".
  EXPECT_EQ(list[0].name, "C");
  EXPECT_EQ(list[1].name, "a");
  EXPECT_TRUE(list[3].isFolder);
}

TEST(Files, UniqueFolderIsPrivate) {
  TempDir dir;
  auto made = MakeUniqueFolder(dir.path(), "run-");
  struct stat st {};
  ASSERT_EQ(::stat(made.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}
