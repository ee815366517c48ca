/*
 * Writes archives with ZipWriter and reads them back with ZipReader and ExtractZip, using unzip,
 * zipinfo and Python as outside readers. An archive appears under its name only after Close, so
 * the tests close the writer before they read. Extraction is tried on destinations with planted
 * symbolic links, and what lies behind the links is checked afterwards.
 */
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/zip.h"
#include "test_env.h"

using namespace platform;
using testenv::TempDir;
namespace fs = std::filesystem;

TEST(Zip, WriteListAndReadBack) {
  TempDir dir;
  testenv::WriteFile(dir / "disk.txt", "from disk");
  fs::path zip = dir / "a.zip";
  {
    ZipWriter writer(zip);
    writer.AddFolder("docs");
    writer.AddBytes("docs/note.txt", std::string(100000, 'n'));
    writer.AddFile(dir / "disk.txt", "disk.txt");
    EXPECT_THROW(writer.AddBytes("disk.txt", "again"), ZipError);
    for (const char* bad : {"", "/abs", "../up", "a/../../b", "C:/x"})
      EXPECT_THROW(writer.AddBytes(bad, "x"), ZipError) << bad;
    // The duplicate and the five bad names were refused without leaving an entry, and the writer
    // stays usable after each refusal.
    EXPECT_EQ(writer.EntryCount(), 3u);
    writer.Close();
  }
  std::string out;
  EXPECT_EQ(testenv::RunCommand("unzip -t '" + zip.string() + "' 2>&1", &out), 0) << out;

  ZipReader reader(zip);
  ASSERT_EQ(reader.Entries().size(), 3u);
  EXPECT_EQ(reader.Entries()[0].name, "docs/");
  EXPECT_TRUE(reader.Entries()[0].isFolder);
  EXPECT_EQ(reader.Entries()[1].size, 100000u);
  // Storing the entry uncompressed would take 100000 bytes, so this shows that it was deflated.
  EXPECT_LT(reader.Entries()[1].compressedSize, 1000u);
  EXPECT_EQ(reader.ReadEntry(1, 100000), std::string(100000, 'n'));
  // The second argument is an upper limit: the exact size passes, one byte less throws instead of
  // returning a shortened text.
  EXPECT_THROW(reader.ReadEntry(1, 99999), ZipError);
  EXPECT_EQ(reader.ReadEntry(2, 1000), "from disk");
}

TEST(Zip, EmptyArchiveIsStillAnArchive) {
  TempDir dir;
  fs::path zip = dir / "empty.zip";
  ZipWriter(zip).Close();
  ASSERT_TRUE(FileExists(zip));
  EXPECT_TRUE(ZipReader(zip).Entries().empty());
  // Python exits with the number of names, so 0 means that the archive opened and is empty; a
  // Python error would exit with 1.
  EXPECT_EQ(testenv::RunCommand("python3 -c \"import zipfile,sys; sys.exit(len(zipfile.ZipFile('" + zip.string() +
                                "').namelist()))\""),
            0);
}

TEST(Zip, NoWriterOutputWithoutClose) {
  TempDir dir;
  {
    ZipWriter writer(dir / "never.zip");
    writer.AddBytes("a", "b");
  }
  EXPECT_FALSE(fs::exists(dir / "never.zip"));
}

TEST(Zip, ExtractionNeverWritesThroughLinksInTheDestination) {
  TempDir dir, outside;
  fs::path zip = dir / "a.zip";
  {
    ZipWriter writer(zip);
    writer.AddBytes("sub/x.txt", "payload");
    writer.Close();
  }
  fs::path dest = dir / "dest";
  fs::create_directories(dest);
  fs::create_directory_symlink(outside.path(), dest / "sub");
  // Following the link "sub" would put x.txt into the outside folder, so the extraction is
  // refused.
  EXPECT_THROW(ExtractZip(zip, dest), ZipError);
  EXPECT_FALSE(fs::exists(outside / "x.txt"));

  // A link where a file goes is replaced by the file, its target left alone.
  {
    ZipWriter writer(zip);
    writer.AddBytes("x.txt", "payload");
    writer.Close();
  }
  testenv::WriteFile(outside / "target.txt", "keep");
  fs::path dest2 = dir / "dest2";
  fs::create_directories(dest2);
  fs::create_symlink(outside / "target.txt", dest2 / "x.txt");
  // The second writer used the same path; a count of 1 and the new name show that it replaced the
  // first archive rather than adding to it.
  EXPECT_EQ(ExtractZip(zip, dest2), 1u);
  EXPECT_FALSE(fs::is_symlink(dest2 / "x.txt"));
  EXPECT_EQ(testenv::ReadFile(dest2 / "x.txt"), "payload");
  EXPECT_EQ(testenv::ReadFile(outside / "target.txt"), "keep");
}

TEST(Zip, ManyEntriesUseZip64) {
  // More entries than the classic end record can count.
  TempDir dir;
  fs::path zip = dir / "many.zip";
  {
    ZipWriter writer(zip);
    // The classic record counts entries in 16 bits, at most 65535. Folders carry no data, which
    // keeps 70000 entries cheap.
    for (int i = 0; i < 70000; ++i) writer.AddFolder("d" + std::to_string(i));
    writer.Close();
  }
  std::string out;
  // The exit status is that of wc, the last command in the pipe, so the count below is what shows
  // that zipinfo could read the archive.
  EXPECT_EQ(testenv::RunCommand("zipinfo -1 '" + zip.string() + "' | wc -l", &out), 0);
  EXPECT_EQ(std::stoi(out), 70000);
  EXPECT_EQ(ZipReader(zip).Entries().size(), 70000u);
}
