#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "model/NymLog.h"
#include "model/ZipRoutines.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "test_env.h"

using testenv::TempDir;
namespace fs = std::filesystem;

namespace {

const std::string kAccented =
    "\xC3\x9C"
    "bung \xC3\xA9t\xC3\xA9.txt";  // "Übung été.txt"

// A small book-like tree: files at two levels, an empty folder and a non-ASCII name.
void MakeTree(const fs::path& root) {
  testenv::WriteFile(root / "en.xml", "<lang name=\"en\"/>");
  testenv::WriteFile(root / "sub" / "de.xml", std::string(5000, 'd'));
  testenv::WriteFile(root / "sub" / kAccented, "accents");
  fs::create_directories(root / "empty");
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream s(text);
  for (std::string line; std::getline(s, line);)
    if (!line.empty()) lines.push_back(line);
  std::sort(lines.begin(), lines.end());
  return lines;
}

std::vector<std::string> ZipInfoNames(const fs::path& zip) {
  std::string out;
  EXPECT_EQ(testenv::RunCommand("zipinfo -1 '" + zip.string() + "'", &out), 0) << out;
  return Lines(out);
}

int UnzipTest(const fs::path& zip) {
  std::string out;
  int rc = testenv::RunCommand("unzip -t '" + zip.string() + "' 2>&1", &out);
  EXPECT_EQ(rc, 0) << out;
  return rc;
}

// Builds archives with Python's zipfile, one per list: each name is a file holding "x", or with the
// suffix "=symlink" a Unix symbolic-link entry pointing at /etc.
void MakeZipsWithPython(const TempDir& dir, const std::vector<std::pair<fs::path, std::vector<std::string>>>& zips) {
  std::string script = "import zipfile\n";
  for (const auto& [zip, names] : zips) {
    script += "z = zipfile.ZipFile(r'" + zip.string() + "', 'w')\n";
    for (const std::string& n : names) {
      if (n.size() > 8 && n.substr(n.size() - 8) == "=symlink") {
        script += "i = zipfile.ZipInfo(r'" + n.substr(0, n.size() - 8) + "')\n";
        script += "i.create_system = 3\ni.external_attr = 0o120777 << 16\nz.writestr(i, '/etc')\n";
      } else {
        script += "z.writestr(zipfile.ZipInfo(r'" + n + "'), 'x')\n";
      }
    }
    script += "z.close()\n";
  }
  testenv::WriteFile(dir / "make.py", script);
  ASSERT_EQ(testenv::RunCommand("python3 '" + (dir / "make.py").string() + "'"), 0);
}

}  // namespace

TEST(ZipRoutines, ZipFolderPassesUnzipAndRoundTrips) {
  TempDir dir;
  fs::path folder = dir / "languages";
  MakeTree(folder);
  // The archive is written into the folder it packs: it must not end up inside itself.
  fs::path zip = folder / "languages.zip";
  testenv::WriteFile(zip, "old archive from an earlier run");

  std::vector<int> progress;
  ASSERT_TRUE(ZipFolder(
      1, nullptr, folder.string(), [&](int p) { progress.push_back(p); }, zip.string()));
  UnzipTest(zip);
  EXPECT_EQ(ZipInfoNames(zip),
            (std::vector<std::string>{"empty/", "en.xml", "sub/", "sub/de.xml", "sub/" + kAccented}));
  ASSERT_FALSE(progress.empty());
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(progress.back(), 100);

  // Python reads the accented name as UTF-8 because the entry says so (bit 11).
  testenv::WriteFile(dir / "flags.py",
                     "import sys, zipfile\n"
                     "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                     "    print(i.flag_bits & 0x800, i.filename.encode('utf-8').hex())\n");
  std::string out;
  ASSERT_EQ(testenv::RunCommand("python3 '" + (dir / "flags.py").string() + "' '" + zip.string() + "'", &out), 0);
  std::string accentedHex;
  for (unsigned char c : "sub/" + kAccented) {
    char buf[3];
    std::snprintf(buf, sizeof buf, "%02x", c);
    accentedHex += buf;
  }
  EXPECT_NE(out.find("2048 " + accentedHex), std::string::npos) << out;

  fs::path dest = dir / "out";
  ASSERT_TRUE(UnzipAll(nullptr, zip.string(), dest.string()));
  EXPECT_EQ(testenv::ReadFile(dest / "sub" / kAccented), "accents");
  EXPECT_EQ(testenv::ReadFile(dest / "sub" / "de.xml"), std::string(5000, 'd'));
  EXPECT_EQ(testenv::ReadFile(dest / "en.xml"), "<lang name=\"en\"/>");
  EXPECT_TRUE(fs::is_directory(dest / "empty"));
  EXPECT_FALSE(fs::exists(dest / "languages.zip"));

  // Unpacking again replaces what is there.
  testenv::WriteFile(dest / "en.xml", "changed");
  ASSERT_TRUE(UnzipAll(nullptr, zip.string(), dest.string()));
  EXPECT_EQ(testenv::ReadFile(dest / "en.xml"), "<lang name=\"en\"/>");
}

TEST(ZipRoutines, RootModesNameEntries) {
  TempDir dir;
  fs::path folder = dir / "res" / "languages";
  testenv::WriteFile(folder / "en.xml", "e");
  fs::path zip = dir / "l.zip";

  ASSERT_TRUE(ZipFolder(0, nullptr, folder.string(), nullptr, zip.string()));
  UnzipTest(zip);
  EXPECT_EQ(ZipInfoNames(zip), (std::vector<std::string>{"languages/", "languages/en.xml"}));

  TZipOptions options;
  options.RootDir = dir.path().string();
  ASSERT_TRUE(ZipFolder(2, &options, folder.string() + "/", nullptr, zip.string()));
  EXPECT_EQ(ZipInfoNames(zip), (std::vector<std::string>{"res/languages/", "res/languages/en.xml"}));

  EXPECT_FALSE(ZipFolder(1, nullptr, (dir / "missing").string(), nullptr, zip.string()));
}

TEST(ZipRoutines, ZipFilesStoresBareNames) {
  TempDir dir;
  testenv::WriteFile(dir / "a" / "book.html", "<html/>");
  testenv::WriteFile(dir / "b" / "cover.jpg", "jpg");
  testenv::WriteFile(dir / "b" / "book.html", "other");
  fs::path zip = dir / "mail.zip";
  ASSERT_TRUE(ZipFiles(nullptr, {(dir / "a/book.html").string(), "", (dir / "b/cover.jpg").string()}, zip.string()));
  UnzipTest(zip);
  EXPECT_EQ(ZipInfoNames(zip), (std::vector<std::string>{"book.html", "cover.jpg"}));

  // Two files of one name would silently lose one; a missing file would silently be left out.
  EXPECT_FALSE(
      ZipFiles(nullptr, {(dir / "a/book.html").string(), (dir / "b/book.html").string()}, (dir / "dup.zip").string()));
  EXPECT_FALSE(ZipFiles(nullptr, {(dir / "nothing.txt").string()}, (dir / "none.zip").string()));

  TZipOptions withPaths;
  withPaths.StorePaths = true;
  ASSERT_TRUE(ZipFiles(&withPaths, {(dir / "a/book.html").string()}, zip.string()));
  std::vector<std::string> names = ZipInfoNames(zip);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], (dir / "a/book.html").relative_path().generic_string());
}

TEST(ZipRoutines, UnzipAllSkipsOnlyTheEntriesLeavingTheDestination) {
  InitializeAppLog();
  TempDir dir;
  fs::path outside = dir / "outside";
  fs::create_directories(outside);
  std::string absolute = (outside / "abs.txt").string();
  struct Case {
    const char* what;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"parent", {"ok.txt", "../x"}},
      {"absolute", {"ok.txt", "/etc/x"}},
      {"absolute into a known folder", {"ok.txt", absolute}},
      {"backslash parent", {"ok.txt", "sub\\..\\..\\x"}},
      {"symbolic link", {"ok.txt", "link=symlink"}},
  };
  std::vector<std::pair<fs::path, std::vector<std::string>>> zips;
  for (const Case& c : cases) zips.push_back({dir / (std::string(c.what) + ".zip"), c.names});
  MakeZipsWithPython(dir, zips);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::path zip = dir / (std::string(c.what) + ".zip");
    fs::path dest = dir / "dest" / "inner";
    ASSERT_TRUE(UnzipAll(nullptr, zip.string(), dest.string()));
    // One refused name costs only its own entry.
    EXPECT_EQ(testenv::ReadFile(dest / "ok.txt"), "x");
    EXPECT_FALSE(fs::exists(dir / "dest" / "x"));
    EXPECT_FALSE(fs::exists(dir / "x"));
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_FALSE(fs::exists(dest / "link"));
    // The log says which entry was refused.
    std::string quoted = "\"" + platform::ToSlashes(c.names.back().substr(0, c.names.back().find('='))) + "\"";
    EXPECT_NE(testenv::ReadFile(AppLog->FileName()).find("[UnzipAll]: The archive entry " + quoted), std::string::npos);
    fs::remove_all(dir / "dest");
  }
  EXPECT_FALSE(fs::exists("/etc/x"));
  FinalizeAppLog();
}

TEST(ZipRoutines, UnzipAllBoundsWhatAnArchiveUnpacksTo) {
  TempDir dir;
  fs::path zip = dir / "bomb.zip";
  // 64 MiB of zeros squeeze into a few dozen KiB.
  testenv::WriteFile(dir / "bomb.py",
                     "import sys, zipfile\n"
                     "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
                     "z.writestr('zeros.bin', bytes(64 << 20))\n"
                     "for i in range(50): z.writestr('f%d' % i, 'x')\n"
                     "z.close()\n");
  ASSERT_EQ(testenv::RunCommand("python3 '" + (dir / "bomb.py").string() + "' '" + zip.string() + "'"), 0);
  ASSERT_LT(platform::FileSize(zip), 1u << 20);

  TZipOptions small;
  small.Limits.maxTotalBytes = 16 << 20;
  EXPECT_FALSE(UnzipAll(&small, zip.string(), (dir / "a").string()));
  EXPECT_FALSE(fs::exists(dir / "a" / "zeros.bin"));

  TZipOptions few;
  few.Limits.maxEntries = 20;
  EXPECT_FALSE(UnzipAll(&few, zip.string(), (dir / "b").string()));
  EXPECT_FALSE(fs::exists(dir / "b" / "f0"));

  EXPECT_FALSE(UnzipAll(nullptr, (dir / "bomb.py").string(), (dir / "c").string()));  // not an archive
}
