// Every corpus PDF saved after loading, and one-page splits of a few, judged by qpdf --check.
#include <gtest/gtest.h>

#include <set>

#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf_tools.h"
#include "test_env.h"

namespace {

std::vector<pdftest::ManifestRow> Rows() {
  auto rows = pdftest::ManifestRows("pdf");
  for (auto& row : pdftest::ManifestRows("encrypted")) rows.push_back(row);
  return rows;
}

std::string NameOf(const std::string& path) {
  std::string name = path.substr(0, path.size() - 4);
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

void ExpectClean(const std::string& bytes, const std::string& what, const std::string& password = std::string()) {
  testenv::TempDir tmp;
  const std::string path = (tmp / "saved.pdf").string();
  testenv::WriteFile(path, bytes);
  EXPECT_TRUE(testenv::QpdfClean(path, password)) << what;
}

class CorpusSave : public ::testing::TestWithParam<pdftest::ManifestRow> {};

TEST_P(CorpusSave, SavedFilePassesQpdf) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf")) << "qpdf is needed";
  const auto& row = GetParam();
  const std::string bytes = testenv::ReadFile(testenv::CorpusDir() / row.path);
  const std::string password = row.password == "-" ? "" : pdftest::ManifestPasswords(row.password).front();

  // Opened with its password, as the import opens files: saved deciphered.
  TPDFDocument doc;
  doc.SetLoadPassword(password);
  if (!doc.LoadFromString(bytes)) {
    // Only this file may refuse: its startxref leads nowhere and only a rebuild by scanning would
    // read it, so the open fails cleanly (as FacadeImport checks); there is nothing to save.
    EXPECT_EQ(row.path, "encrypted/encrypted-attachment.pdf") << "the loader does not open it";
    return;
  }
  const int32_t pages = doc.PageCount();
  const std::string saved = doc.SaveToString();
  ASSERT_FALSE(saved.empty());
  ExpectClean(saved, "deciphered");
  TPDFDocument again;
  ASSERT_TRUE(again.LoadFromString(saved));
  EXPECT_EQ(again.PageCount(), pages);
  EXPECT_EQ(again.EncryptionState(), 0);

  // Opened without a password where the empty one opens it: saved with its encryption.
  TPDFDocument kept;
  if (row.path.rfind("encrypted/", 0) == 0 && password.empty() && kept.LoadFromString(bytes) &&
      kept.EncryptionState() == 1 && !kept.AcceptedPassword().empty())
    ExpectClean(kept.SaveToString(), "still encrypted");
}

// The suite is made from the manifest: without the corpus it would have no cases and pass unseen.
TEST(CorpusSaveFiles, TheManifestListsPlainAndEncryptedFiles) {
  EXPECT_FALSE(pdftest::ManifestRows("pdf").empty()) << testenv::CorpusDir() / "MANIFEST.tsv";
  EXPECT_FALSE(pdftest::ManifestRows("encrypted").empty()) << testenv::CorpusDir() / "MANIFEST.tsv";
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusSave, ::testing::ValuesIn(Rows()),
                         [](const auto& info) { return NameOf(info.param.path); });

struct SplitCase {
  std::string path;
  std::string password;
};
void PrintTo(const SplitCase& c, std::ostream* os) { *os << c.path; }

class CorpusSplit : public ::testing::TestWithParam<SplitCase> {};

// The import's page split: a new document, one copied page, every page compressed, saved.
TEST_P(CorpusSplit, EveryOnePageSplitPassesQpdf) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf") && testenv::HaveJudge("pdfinfo")) << "qpdf and pdfinfo are needed";
  const auto& c = GetParam();
  TPDFDocument source;
  source.SetLoadPassword(c.password);
  ASSERT_TRUE(source.LoadFromString(testenv::ReadFile(testenv::CorpusDir() / c.path)));
  const int32_t pages = std::min(source.PageCount(), 6);
  ASSERT_GT(pages, 0);
  for (int32_t page = 1; page <= pages; ++page) {
    TPDFDocument split;
    split.NewDocument();
    ASSERT_TRUE(split.CopyPages(source, std::to_string(page) + "-" + std::to_string(page))) << page;
    split.DeflateAllPages();
    testenv::TempDir tmp;
    const std::string path = (tmp / "page.pdf").string();
    ASSERT_TRUE(split.SaveToFile(path));
    EXPECT_TRUE(testenv::QpdfClean(path)) << "page " << page;
    EXPECT_EQ(testenv::PdfinfoFields(path)["Pages"], "1") << "page " << page;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, CorpusSplit,
                         ::testing::Values(SplitCase{"pdf/tracemonkey.pdf", ""}, SplitCase{"pdf/hybrid-xref.pdf", ""},
                                           SplitCase{"pdf/page-inherit-mediabox.pdf", ""},
                                           SplitCase{"pdf/annotation-link-text-popup.pdf", ""},
                                           SplitCase{"pdf/habibi-rotated.pdf", ""},
                                           SplitCase{"encrypted/bug1815476.pdf", ""},
                                           SplitCase{"encrypted/r6-both-passwords.pdf", "foo"}),
                         [](const auto& info) { return NameOf(info.param.path); });

}  // namespace
