#pragma once
// Outside programs as judges of what the code under test wrote. Every program runs from an argument
// vector, never through a shell, so paths and passwords need no quoting.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace testenv {

struct JudgeResult {
  bool started = false;  // false: the program could not be run
  int exitCode = -1;     // -1 when it did not end by itself
  std::string out;       // standard output
  std::string err;       // standard error
  // Both outputs, for failure messages.
  std::string Output() const { return out + err; }
};

// Where a judge reads from and writes to, when not the defaults (no input; output captured).
struct JudgeFiles {
  std::filesystem::path input;   // standard input read from this file
  std::filesystem::path output;  // standard output written to this file instead of captured
};

// Runs argv[0] (found on PATH) with the arguments. A judge still running after two minutes is killed.
JudgeResult RunJudge(const std::vector<std::string>& argv, const JudgeFiles& files = {});

// True when the named program is on PATH.
bool HaveJudge(const std::string& name);

// `qpdf --check` passes without warnings (exit 0); with the password when one is given.
::testing::AssertionResult QpdfClean(const std::filesystem::path& pdf, const std::string& password = {});
// `xmllint --noout` accepts the file.
::testing::AssertionResult XmlWellFormed(const std::filesystem::path& xml);
// `unzip -t` finds every entry intact.
::testing::AssertionResult ZipIntact(const std::filesystem::path& zip);
// `pngcheck` accepts the file.
::testing::AssertionResult PngValid(const std::filesystem::path& png);
// `python3 -m json.tool` parses the file.
::testing::AssertionResult JsonValid(const std::filesystem::path& json);

#define ExpectQpdfClean(...) EXPECT_TRUE(::testenv::QpdfClean(__VA_ARGS__))
#define ExpectXmlWellFormed(file) EXPECT_TRUE(::testenv::XmlWellFormed(file))
#define ExpectZipIntact(file) EXPECT_TRUE(::testenv::ZipIntact(file))
#define ExpectPngValid(file) EXPECT_TRUE(::testenv::PngValid(file))
#define ExpectJsonValid(file) EXPECT_TRUE(::testenv::JsonValid(file))

// pdfinfo's "Key: value" lines (values trimmed); empty when pdfinfo failed. extra: more arguments
// placed before the file (e.g. {"-upw", password}).
std::map<std::string, std::string> PdfinfoFields(const std::filesystem::path& pdf,
                                                 const std::vector<std::string>& extra = {});
// The text of pages first to last (0: all) by pdftotext, UTF-8; empty when it failed.
std::string PdfText(const std::filesystem::path& pdf, int first = 0, int last = 0, const std::string& password = {});

// One image object's row of `pdfimages -list` (inline images, which have no object, are left out).
struct PdfImageRow {
  int number = 0;      // pdfimages' running number, as in the names of `pdfimages -png`
  std::string type;    // image, smask, mask, stencil
  std::string colour;  // gray, rgb, cmyk, index, ...
  int bits = 0;
  std::string coding;  // image, jpeg, jpx, ccitt, jbig2, ...
  int object = 0;
};
std::vector<PdfImageRow> PdfImagesList(const std::filesystem::path& pdf);

}  // namespace testenv
