// Every PDF of the corpus (plain, encrypted and damaged files) against the page counts and
// passwords of its manifest.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>

#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf_tools.h"
#include "test_env.h"

namespace {

// Files that need a repair the loader does not make, with the reason; they must fail cleanly. (A
// startxref naming an offset where no cross-reference lies is mended by the rebuild now.)
const std::set<std::string> kBeyondRepair = {};

using Row = pdftest::ManifestRow;
using pdftest::ManifestRows;

// The page count the manifest gives (qpdf's, else the first one named); -1 when none.
int ExpectedPages(const std::string& expected) {
  std::smatch m;
  for (const char* pattern :
       {R"(qpdf (\d+) pages?)", R"(pages: qpdf (\d+))", R"((\d+) pages?)", R"(pdfinfo (\d+))", R"(mutool (\d+))"})
    if (std::regex_search(expected, m, std::regex(pattern))) return std::stoi(m[1]);
  return -1;
}

struct Opened {
  bool ok = false;
  int32_t pages = -1;
};

Opened Open(const std::string& bytes, const std::string* password) {
  TPDFDocument document;
  if (password) document.SetLoadPassword(*password);
  Opened o;
  o.ok = document.LoadFromString(bytes);
  if (o.ok) o.pages = document.PageCount();
  return o;
}

}  // namespace

TEST(DocumentCorpus, PlainFilesOpenWithTheirPageCounts) {
  const auto rows = ManifestRows("pdf");
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    const std::string bytes = testenv::ReadFile(testenv::CorpusDir() / row.path);
    const std::string none;
    const Opened o = Open(bytes, &none);
    EXPECT_TRUE(o.ok) << row.path;
    EXPECT_EQ(o.pages, ExpectedPages(row.expected)) << row.path;
    // Without any password given, too.
    EXPECT_EQ(Open(bytes, nullptr).pages, ExpectedPages(row.expected)) << row.path;
  }
}

TEST(DocumentCorpus, EncryptedFilesOpenWithEachPasswordAndRefuseAWrongOne) {
  const auto rows = ManifestRows("encrypted");
  ASSERT_FALSE(rows.empty());
  for (const Row& row : rows) {
    const std::string bytes = testenv::ReadFile(testenv::CorpusDir() / row.path);
    const int pages = ExpectedPages(row.expected);
    for (const std::string& password : pdftest::ManifestPasswords(row.password)) {
      const Opened o = Open(bytes, &password);
      if (kBeyondRepair.count(row.path)) {
        EXPECT_FALSE(o.ok) << row.path;
        continue;
      }
      EXPECT_TRUE(o.ok) << row.path << " with '" << password << "'";
      EXPECT_EQ(o.pages, pages) << row.path << " with '" << password << "'";
    }
    if (row.expected.find("wrong password: must fail") != std::string::npos) {
      const std::string wrong = "not-the-password";
      const Opened o = Open(bytes, &wrong);
      EXPECT_FALSE(o.ok) << row.path << " opened with a wrong password";
    }
  }
}

TEST(DocumentCorpus, EncryptedStringsReadInTheClear) {
  // The document information after decryption equals what pdfinfo reads with the same password.
  ASSERT_TRUE(testenv::HaveJudge("pdfinfo"));
  int compared = 0;
  for (const Row& row : ManifestRows("encrypted")) {
    if (kBeyondRepair.count(row.path) || row.password == "-") continue;
    const std::string password = pdftest::ManifestPasswords(row.password).front();
    const auto file = testenv::CorpusDir() / row.path;
    const std::string option = row.password.rfind("owner=", 0) == 0 ? "-opw" : "-upw";
    const testenv::JudgeResult judged = testenv::RunJudge({"pdfinfo", option, password, file.string()});
    if (judged.exitCode != 0) continue;
    const std::string& info = judged.out;
    TPDFDocument document;
    document.SetLoadPassword(password);
    ASSERT_TRUE(document.LoadFromString(testenv::ReadFile(file))) << row.path;
    EXPECT_EQ(document.EncryptionState(), 0) << row.path;  // the whole document was decrypted
    for (const std::string key : {"Author", "Producer", "Title"}) {
      std::smatch m;
      if (!std::regex_search(info, m, std::regex("(^|\\n)" + key + ":[ \\t]*([^\\n]*)"))) continue;
      auto* value = PDFCast<TPDFString>(document.GetInfo()->GetValue(key, true));
      ASSERT_NE(value, nullptr) << row.path << " " << key;
      EXPECT_EQ(value->GetUTF8Value(), m[2].str()) << row.path << " " << key;
      ++compared;
    }
  }
  EXPECT_GT(compared, 10);
}

TEST(DocumentCorpus, DamagedFilesOpenWithTheirPageCountOrFailCleanly) {
  const auto rows = ManifestRows("damaged");
  ASSERT_FALSE(rows.empty());
  int opened = 0;
  for (const Row& row : rows) {
    const std::string bytes = testenv::ReadFile(testenv::CorpusDir() / row.path);
    const std::string none;
    const Opened o = Open(bytes, &none);
    if (!o.ok) continue;
    ++opened;
    const bool mustFail = row.expected.rfind("must fail cleanly", 0) == 0;
    EXPECT_FALSE(mustFail) << row.path << " should not open";
    if (!mustFail) {
      EXPECT_EQ(o.pages, ExpectedPages(row.expected)) << row.path;
    }
  }
  EXPECT_GT(opened, 0);
}
