// The document information reader against pdfinfo and against the document loader, over the corpus
// and small fixtures.
#include <gtest/gtest.h>

#include <set>

#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/file/TSmartPDFInfo.h"
#include "pdf/core/file/TSmartPDFReader.h"
#include "pdf/core/objects/PDFTextStrings.h"
#include "pdf/core/objects/TVellixWideFileStream.h"
#include "pdf_test_document.h"
#include "pdf_tools.h"
#include "test_env.h"

namespace {

// The reader is built over *stream and the info over *reader, so the members are declared in the
// order they depend on each other: destruction runs backwards, info first and stream last. Holding
// them by pointer keeps their addresses fixed when a Peek is returned or moved.
struct Peek {
  std::unique_ptr<TVellixMemoryStream> stream;
  std::unique_ptr<TSmartPDFReader> reader;
  std::unique_ptr<TSmartPDFInfo> info;
};

// The info object is built even when the reader found no header or cross-reference, so that a test
// can look at the state. A password that fails the check is dropped without a report, and the info
// then stays without one.
Peek PeekAt(std::string bytes, const std::string& password = std::string()) {
  Peek p;
  p.stream = std::make_unique<TVellixMemoryStream>(std::move(bytes));
  p.reader = std::make_unique<TSmartPDFReader>(*p.stream);
  p.info = std::make_unique<TSmartPDFInfo>(*p.reader, std::string());
  if (p.info->CheckPassword(password)) p.info->SetPassword(password);
  return p;
}

// pdfinfo's encryption line from our security values.
std::string EncryptionLine(TSmartPDFInfo& info) {
  if (info.GetSecurityValueText(0) == "0") return "no";
  // Compares one right with the value that grants it; anything else counts as "no".
  auto yes = [&](int index, const char* allowed) {
    return info.GetSecurityValueText(index) == allowed ? std::string("yes") : std::string("no");
  };
  // Printing is tested against the value that denies it, the other way round from the rest: the
  // tables below show 4 at this index where the other rights show 6, and all but 5 gives "yes".
  const std::string print = info.GetSecurityValueText(3) == "5" ? "no" : "yes";
  const std::string strength = info.GetSecurityValueText(10);
  const std::string algorithm = strength == "12" ? "AES" : strength == "13" ? "AES-256" : "RC4";
  // The order is pdfinfo's, not that of the indexes: copy (5) comes before change (4). The values
  // 1,2,2,4,6,6,6,5,5,5,7 give "yes (print:yes copy:yes change:yes addNotes:yes algorithm:RC4)",
  // because 7 is neither 12 nor 13.
  return "yes (print:" + print + " copy:" + yes(5, "6") + " change:" + yes(4, "6") + " addNotes:" + yes(6, "6") +
         " algorithm:" + algorithm + ")";
}

// Files with an Encrypt dictionary whose strings and streams are not enciphered (Identity crypt
// filters): pdfinfo calls them not encrypted.
const std::set<std::string> kIdentityFiltersOnly = {"encrypted/bug1782186.pdf", "encrypted/auth-event-ef-open.pdf",
                                                    "encrypted/encrypted-attachment.pdf"};

class CorpusInfo : public ::testing::TestWithParam<pdftest::ManifestRow> {};

// Each manifest row is read twice, lazily through the reader and the info object and in full by
// the loader. The two must agree with each other before pdfinfo is asked about the values.
TEST_P(CorpusInfo, EqualsPdfinfoAndAgreesWithTheLoader) {
  ASSERT_TRUE(testenv::HaveJudge("pdfinfo")) << "pdfinfo is needed";
  const pdftest::ManifestRow& row = GetParam();
  const std::string path = (testenv::CorpusDir() / row.path).string();
  // The password the manifest names first, given to pdfinfo as user or owner password.
  std::string password;
  std::vector<std::string> option;
  // A dash in the manifest means no password. An empty one adds no option to the pdfinfo call
  // either, while a row starting with "owner=" has its password passed as the owner's.
  if (row.password != "-") {
    const bool ownerOnly = row.password.rfind("owner=", 0) == 0;
    password = pdftest::ManifestPasswords(row.password).front();
    if (!password.empty()) option = {ownerOnly ? "-opw" : "-upw", password};
  }

  TVellixWideFileStream file(path, 0);
  TSmartPDFReader reader(file);
  TPDFDocument loaded;
  loaded.SetLoadPassword(password);
  const bool loads = loaded.LoadFromString(testenv::ReadFile(path));
  // Both read the cross-reference through the same reader: both fail or both read.
  EXPECT_EQ(reader.State() == TSmartPDFReader::kRead, loads) << "reader state " << int(reader.State());
  // A file that neither side can read has passed at this point; there is nothing further to
  // compare.
  if (!loads) return;

  TSmartPDFInfo info(reader, std::string());
  // An encrypted corpus file must have a supported handler: state 2 fails here, before a password
  // is tried.
  if (info.EncryptionState() != 0) {
    ASSERT_EQ(info.EncryptionState(), 1);
    ASSERT_TRUE(info.CheckPassword(password)) << "the manifest's password does not open it";
  }
  info.SetPassword(password);
  EXPECT_EQ(info.PageCount(), loaded.PageCount());
  // Loading with a password decrypts the document and removes its encryption, so the state is
  // compared with a second document loaded without one. Where that load is refused, the comparison
  // is skipped.
  TPDFDocument plain;
  if (plain.LoadFromString(testenv::ReadFile(path))) {
    EXPECT_EQ(info.EncryptionState(), plain.EncryptionState());
  }

  auto fields = testenv::PdfinfoFields(path, option);
  ASSERT_FALSE(fields.empty()) << "pdfinfo could not read it";
  EXPECT_EQ(WideToUTF8(info.GetInfoText("Title")), fields["Title"]);
  EXPECT_EQ(WideToUTF8(info.GetInfoText("Author")), fields["Author"]);
  EXPECT_EQ(WideToUTF8(info.GetInfoText("Creator")), fields["Creator"]);
  EXPECT_EQ(std::to_string(info.PageCount()), fields["Pages"]);
  EXPECT_EQ(info.Version(), fields["PDF version"]);
  if (kIdentityFiltersOnly.count(row.path))
    EXPECT_EQ(fields["Encrypted"], "no");  // the loader, like qpdf, still counts them as encrypted
  else
    EXPECT_EQ(EncryptionLine(info), fields["Encrypted"]);
  // Asking twice gives the same text (the cached objects keep their bytes).
  EXPECT_EQ(WideToUTF8(info.GetInfoText("Title")), fields["Title"]);
}

std::vector<pdftest::ManifestRow> CorpusRows() {
  auto rows = pdftest::ManifestRows("pdf");
  for (auto& row : pdftest::ManifestRows("encrypted")) rows.push_back(row);
  return rows;
}

// The suite is made from the manifest: without the corpus it would have no cases and pass unseen.
TEST(CorpusInfoFiles, TheManifestListsPlainAndEncryptedFiles) {
  EXPECT_FALSE(pdftest::ManifestRows("pdf").empty()) << testenv::CorpusDir() / "MANIFEST.tsv";
  EXPECT_FALSE(pdftest::ManifestRows("encrypted").empty()) << testenv::CorpusDir() / "MANIFEST.tsv";
}

// Test names may hold only letters, digits and underscores, and must be unique. The last four
// characters (".pdf") are cut and the rest is mapped, so "encrypted/r3-user-password.pdf" becomes
// "encrypted_r3_user_password". Two paths that differ only in punctuation would clash.
INSTANTIATE_TEST_SUITE_P(Files, CorpusInfo, ::testing::ValuesIn(CorpusRows()), [](const auto& info) {
  std::string name = info.param.path.substr(0, info.param.path.size() - 4);
  for (char& c : name)
    if (!isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

// Two pages and two form fields, the counts that the tests below expect. Those tests then edit the
// saved bytes, so each edit has to leave the recorded offsets true.
std::string SmallFile() {
  pdftest::TestDocument d;
  d.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [ 5 0 R 6 0 R ] >> >>");
  d.AddObject(2, "<< /Type /Pages /Kids [ 3 0 R 4 0 R ] /Count 2 >>");
  d.AddObject(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ] >>");
  d.AddObject(4, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 10 10 ] >>");
  d.AddObject(5, "<< /FT /Tx /T (a) >>");
  d.AddObject(6, "<< /FT /Tx /T (b) >>");
  d.rootNumber = 1;
  return d.Save();
}

TEST(InfoReader, HeaderAndStates) {
  EXPECT_EQ(PeekAt(std::string(2000, 'x')).reader->State(), TSmartPDFReader::kNoHeader);
  EXPECT_EQ(PeekAt("%PDF-1.7\n% nothing else\n").reader->State(), TSmartPDFReader::kNoXRef);
  std::string file = SmallFile();
  // Eight bytes replace eight, so the offsets in the table still hold.
  file.replace(0, 8, "%PDF-1.7");
  Peek p = PeekAt(file);
  ASSERT_EQ(p.reader->State(), TSmartPDFReader::kRead);
  EXPECT_EQ(p.info->Version(), "1.7");
  EXPECT_EQ(p.info->PageCount(), 2);
  EXPECT_EQ(p.info->FieldCount(), 2);
  EXPECT_FALSE(p.info->HasUsageRights());
  EXPECT_TRUE(p.info->GetUsageRightsName().empty());
  // The answers for a file without encryption. The 0 at index 0 is what makes EncryptionLine say
  // "no".
  const char* plain[] = {"0", "2", "2", "4", "6", "6", "6", "6", "6", "6", "11"};
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(p.info->GetSecurityValueText(i), plain[i]) << i;
  EXPECT_EQ(p.info->GetSecurityValueText(11), "11");
  // Bytes before the header: the offsets count from the header, as the loader reads it.
  Peek prefixed = PeekAt("From: someone\r\n\r\n" + file);
  ASSERT_EQ(prefixed.reader->State(), TSmartPDFReader::kRead);
  EXPECT_EQ(prefixed.info->PageCount(), 2);
}

TEST(InfoReader, ATableNumberedFromOneIsRenumbered) {
  std::string file = SmallFile();
  const size_t at = file.find("xref\n0 ");
  ASSERT_NE(at, std::string::npos);
  // The digit after the five bytes of "xref\n" is the first number of the table. With 1 there, the
  // free entry is listed as object 1 and the catalog as object 2, while /Root still asks for 1, so
  // the pages are found only if the numbers are shifted back.
  file[at + 5] = '1';
  Peek p = PeekAt(file);
  ASSERT_EQ(p.reader->State(), TSmartPDFReader::kRead);
  EXPECT_EQ(p.info->PageCount(), 2);
  TPDFDocument doc;
  ASSERT_TRUE(doc.LoadFromString(file));
  EXPECT_EQ(doc.PageCount(), 2);
}

TEST(InfoReader, AnEncryptDictionaryOfVersionZeroIsUnsupported) {
  std::string file = SmallFile();
  const size_t root = file.find("/Root 1 0 R");
  ASSERT_NE(root, std::string::npos);
  // The trailer comes after the objects and the table, so text inserted here moves nothing that an
  // offset points to.
  file.insert(root, "/Encrypt << /Filter /Standard /V 0 >> ");
  Peek p = PeekAt(file);
  EXPECT_EQ(p.info->EncryptionState(), 2);
  // With an unsupported handler every index answers 9, even index 0, so such a file is not taken
  // for an unencrypted one.
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(p.info->GetSecurityValueText(i), "9") << i;
}

TEST(InfoReader, SecurityValuesOfEncryptedFiles) {
  struct Row {
    const char* file;
    const char* password;
    const char* values;  // indexes 0..10, comma-separated
    const char* author;
  };
  // Index 1 is 2 in the files opened with an empty password and 3 in the two that need "asdfzxcv"
  // or "foo". Index 10 is the value EncryptionLine turns into the algorithm.
  const Row rows[] = {
      {"encrypted/r3-empty-password.pdf", "", "1,2,2,4,6,6,6,6,6,6,8", "cheng"},
      {"encrypted/r2-empty-password.pdf", "", "1,2,2,4,6,6,6,5,5,5,7", "cheng"},
      {"encrypted/r4-aes-v2-no-key-length.pdf", "", "1,2,2,4,6,6,6,6,6,6,12", ""},
      {"encrypted/r3-user-password.pdf", "asdfzxcv", "1,3,2,4,6,6,6,6,6,6,8", "cheng"},
      {"encrypted/r6-both-passwords.pdf", "foo", "1,3,3,4,6,6,6,6,6,6,13", "cheng"},
  };
  for (const Row& row : rows) {
    Peek p = PeekAt(testenv::ReadFile(testenv::CorpusDir() / row.file), row.password);
    std::string values;
    for (int i = 0; i <= 10; ++i) values += (i ? "," : "") + p.info->GetSecurityValueText(i);
    EXPECT_EQ(values, row.values) << row.file;
    EXPECT_EQ(WideToUTF8(p.info->GetInfoText("Author")), row.author) << row.file;
    // The second read catches a cached string that is decrypted in place: RC4 applied twice would
    // give back the enciphered bytes.
    EXPECT_EQ(WideToUTF8(p.info->GetInfoText("Author")), row.author) << row.file;
    // Only the last row has "both" in its file name, so only there does this check bite: "foo"
    // must not count as the owner password.
    EXPECT_FALSE(p.info->IsOwnerPassword() && std::string(row.file).find("both") != std::string::npos);
  }
}

TEST(InfoReader, AWrongPasswordOpensNothing) {
  Peek p = PeekAt(testenv::ReadFile(testenv::CorpusDir() / "encrypted/r4-user-password.pdf"));
  EXPECT_EQ(p.info->EncryptionState(), 1);
  // Checking only tests a password, and a refused one must not spoil a later try. The text is read
  // after SetPassword has taken the accepted one.
  EXPECT_FALSE(p.info->CheckPassword("wrong"));
  EXPECT_FALSE(p.info->CheckPassword(""));
  EXPECT_TRUE(p.info->CheckPassword("asdfzxcv"));
  p.info->SetPassword("asdfzxcv");
  EXPECT_EQ(WideToUTF8(p.info->GetInfoText("Creator")), "WPS Writer");
}

}  // namespace
