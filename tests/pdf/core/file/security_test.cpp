// The standard security handler on files made here: an RC4 file of revision 3 with a 40-bit key (the
// revision, not the key length, chooses the algorithm), with and without /ID. qpdf is the judge that
// the files are what the standard describes.
#include <gtest/gtest.h>

#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/file/TSmartPDFCrypt.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf_builder.h"
#include "platform/crypto.h"
#include "test_env.h"

namespace {

const std::string kPad(
    "\x28\xBF\x4E\x5E\x4E\x75\x8A\x41\x64\x00\x4E\x56\xFF\xFA\x01\x08"
    "\x2E\x2E\x00\xB6\xD0\x68\x3E\x80\x2F\x0C\xA9\xFE\x64\x53\x69\x7A",
    32);

std::string Md5(std::string_view s) {
  const auto d = platform::Md5(s);
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

std::string Padded(const std::string& p) { return (p + kPad).substr(0, 32); }

std::string Xor(std::string key, int v) {
  for (char& c : key) c = static_cast<char>(c ^ v);
  return key;
}

std::string Hex(const std::string& bytes) { return "<" + platform::ToHex(bytes) + ">"; }

// Revision 3 RC4 with an n-byte key, written the way the standard's algorithms say.
std::string MakeRevision3File(size_t n, const std::string& id, const std::string& user, const std::string& owner) {
  const int32_t p = -4;
  std::string d = Md5(Padded(owner));
  for (int i = 0; i < 50; ++i) d = Md5(d);
  const std::string ownerKey = d.substr(0, n);
  std::string o = platform::Rc4(ownerKey, Padded(user));
  for (int i = 1; i <= 19; ++i) o = platform::Rc4(Xor(ownerKey, i), o);
  std::string pBytes;
  for (int i = 0; i < 4; ++i) pBytes.push_back(static_cast<char>((static_cast<uint32_t>(p) >> (8 * i)) & 0xFF));
  std::string key = Md5(Padded(user) + o + pBytes + id);
  for (int i = 0; i < 50; ++i) key = Md5(key.substr(0, n));
  key = key.substr(0, n);
  std::string u = platform::Rc4(key, Md5(kPad + id));
  for (int i = 1; i <= 19; ++i) u = platform::Rc4(Xor(key, i), u);
  u += std::string(16, '\0');
  auto objectKey = [&](int number) {
    std::string input = key;
    input += static_cast<char>(number);
    input += std::string(4, '\0');
    return Md5(input).substr(0, std::min<size_t>(n + 5, 16));
  };
  const std::string content = platform::Rc4(objectKey(4), "BT ET");
  const std::vector<std::string> bodies = {
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
      "<< /Title " + Hex(platform::Rc4(objectKey(5), "Secret title")) + " >>",
      "<< /Filter /Standard /V 2 /R 3 /Length " + std::to_string(n * 8) + " /P " + std::to_string(p) + " /O " + Hex(o) +
          " /U " + Hex(u) + " >>",
  };
  std::string trailer = "/Info 5 0 R /Encrypt 6 0 R";
  if (!id.empty()) trailer += " /ID [" + Hex(id) + Hex(id) + "]";
  return testpdf::PdfBuilder().AddAll(bodies).TrailerExtra(trailer).Build();
}

}  // namespace

TEST(SecurityHandler, RevisionChoosesTheAlgorithmAndAMissingIDIsEmpty) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const std::string id = "0123456789abcdef";
  const struct {
    const char* name;
    size_t keyBytes;
    std::string id;
  } cases[] = {{"40-bit key", 5, id}, {"56-bit key", 7, id}, {"128-bit key", 16, id}, {"no /ID", 16, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes = MakeRevision3File(c.keyBytes, c.id, "user", "owner");
    const auto file = dir / "r3.pdf";
    testenv::WriteFile(file, bytes);
    // qpdf warns (exit 3) about a missing /ID but reads the file with an empty one.
    const testenv::JudgeResult shown = testenv::RunJudge({"qpdf", "--password=user", "--show-object=5", file.string()});
    EXPECT_EQ(shown.exitCode, c.id.empty() ? 3 : 0);
    EXPECT_NE(shown.out.find("Secret title"), std::string::npos) << shown.Output();

    TPDFDocument document;
    document.SetLoadPassword("user");
    ASSERT_TRUE(document.LoadFromString(bytes));
    EXPECT_EQ(document.Revision(), 0);  // the encryption was removed with everything decrypted
    auto* title = PDFCast<TPDFString>(document.GetInfo()->GetValue("Title", true));
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->GetValue(), "Secret title");
    EXPECT_EQ(document.PageCount(), 1);

    TPDFDocument wrong;
    wrong.SetLoadPassword("nope");
    EXPECT_FALSE(wrong.LoadFromString(bytes));

    // Without a password the file is refused like a wrong password.
    TPDFDocument none;
    EXPECT_FALSE(none.LoadFromString(bytes));
    EXPECT_TRUE(none.Refused());

    // With an empty user password it opens without one and keeps its encryption; a password check
    // leaves the trailer as it was (no /ID is made up for a file without one).
    TPDFDocument lazy;
    ASSERT_TRUE(lazy.LoadFromString(MakeRevision3File(c.keyBytes, c.id, "", "owner")));
    EXPECT_EQ(lazy.EncryptionState(), 1);
    EXPECT_TRUE(lazy.CheckUserPassword(""));
    EXPECT_EQ(lazy.Trailer()->GetValue("ID") != nullptr, !c.id.empty());
    lazy.ApplyPassword("owner");
    EXPECT_EQ(lazy.AcceptedPassword(), "!owner");
    lazy.DecryptPageGraph(3, 0);
    auto* page = lazy.PageTree()->GetPageDictionary(1);
    ASSERT_NE(page, nullptr);
    TPDFObject* contents = page->GetValue("Contents", true);
    if (auto* array = PDFCast<TPDFArray>(contents)) contents = array->GetItemResolved(0);  // a marked stream may follow
    auto* content = PDFCast<TPDFStream>(contents);
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->GetData(), "BT ET");
  }
}

TEST(SecurityHandler, UnsupportedHandlersReportStateTwoAndStillLoad) {
  for (const std::string encrypt : {"<< /Filter /PubSec /V 1 /R 2 >>",
                                    "<< /Filter /Standard /V 4 /R 4 /StmF /Nope "
                                    "/StrF /Nope >>",
                                    "<< /Filter /Standard /V 0 >>"}) {
    const std::string f =
        testpdf::PdfBuilder()
            .AddAll({"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>", encrypt})
            .TrailerExtra("/Encrypt 3 0 R")
            .Build();
    TPDFDocument document;
    document.SetLoadPassword("");
    EXPECT_TRUE(document.LoadFromString(f)) << encrypt;
    EXPECT_EQ(document.EncryptionState(), 2) << encrypt;
    EXPECT_TRUE(document.AcceptedPassword().empty());
    EXPECT_FALSE(document.DecryptAll());
  }
}

TEST(SecurityHandler, OneCheckAnswersForUserAndOwnerAlikeInLoaderAndReader) {
  const std::string id = "0123456789abcdef";
  // An empty user password lets the document open without one and keep its encryption.
  TPDFDocument document;
  ASSERT_TRUE(document.LoadFromString(MakeRevision3File(16, id, "", "owner")));
  auto* encrypt = PDFCast<TPDFDictionary>(document.Trailer()->GetValue("Encrypt", true));
  ASSERT_NE(encrypt, nullptr);
  TSmartPDFCrypt reader(true, encrypt, id);
  const struct {
    const char* password;
    TPDFPasswordRole role;
    bool opens;
  } cases[] = {
      {"", TPDFPasswordRole::User, true},       {"owner", TPDFPasswordRole::Owner, true},
      {"", TPDFPasswordRole::Owner, false},     {"owner", TPDFPasswordRole::User, false},
      {"wrong", TPDFPasswordRole::User, false}, {"wrong", TPDFPasswordRole::Owner, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.password) + (c.role == TPDFPasswordRole::User ? " as user" : " as owner"));
    EXPECT_EQ(document.CheckPassword(c.password, c.role), c.opens);
    EXPECT_EQ(reader.CheckPassword(c.password, c.role), c.opens);
  }
  // Both derive the same file key from either password.
  document.ApplyPassword("owner");
  ASSERT_TRUE(reader.SetPassword(""));
  TPDFSecurityHandler handler;
  handler.Analyse(true, encrypt, id);
  handler.ApplyPassword("");
  EXPECT_EQ(handler.FileKey(), document.FileKey());
  EXPECT_EQ(handler.FileKey().size(), 16u);
}
