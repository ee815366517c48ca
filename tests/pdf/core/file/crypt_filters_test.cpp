// Crypt filters beyond StmF and StrF: an AES-256 file whose embedded files have a filter of their own
// (EFF), and streams that name their crypt filter in a /Crypt entry of their filter chain (a named
// filter, or Identity). Opened with the password and saved without encryption, the attachment must
// come out plain: qpdf --check and qpdf --show-attachment judge the saved file.
#include <gtest/gtest.h>

#include <string>

#include "judges.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/core/file/VellixCrypt.h"
#include "pdf/core/objects/VellixFlate.h"
#include "pdf_builder.h"
#include "platform/crypto.h"
#include "test_env.h"

namespace {

const std::string kPassword = "000000";
const std::string kAttachment = "The attached notes, in the clear.\n";

std::string Hex(const std::string& bytes) { return "<" + platform::ToHex(bytes) + ">"; }

// The Encrypt dictionary of revision 5 (AES-256 with SHA-256 password hashes) for a fixed file key;
// the same password serves as user and owner password.
std::string Revision5Encrypt(const std::string& fileKey, const std::string& filters) {
  const std::string zeroIV(16, '\0');
  const std::string userValidation = "uvalsalt", userKeySalt = "ukeysalt";
  const std::string u = platform::Sha256(kPassword + userValidation) + userValidation + userKeySalt;
  const std::string ue = platform::AesCbcEncrypt(platform::Sha256(kPassword + userKeySalt), zeroIV, fileKey);
  const std::string ownerValidation = "ovalsalt", ownerKeySalt = "okeysalt";
  const std::string o = platform::Sha256(kPassword + ownerValidation + u) + ownerValidation + ownerKeySalt;
  const std::string oe = platform::AesCbcEncrypt(platform::Sha256(kPassword + ownerKeySalt + u), zeroIV, fileKey);
  const int32_t p = -4;
  std::string perms;
  for (int i = 0; i < 4; ++i) perms.push_back(static_cast<char>((static_cast<uint32_t>(p) >> (8 * i)) & 0xFF));
  perms += std::string(4, '\xFF') + "Tadb" + "rand";
  perms = platform::AesCbcEncrypt(fileKey, zeroIV, perms);
  return "<< /Filter /Standard /V 5 /R 5 /Length 256 /P " + std::to_string(p) + " /O " + Hex(o) + " /U " + Hex(u) +
         " /OE " + Hex(oe) + " /UE " + Hex(ue) + " /Perms " + Hex(perms) + " " + filters + " >>";
}

// One page whose content is `pageContent` as written, and one attachment "notes.txt" (object 7)
// whose stream is enciphered as `attachmentEntries` and `attachmentData` say.
std::string AttachmentFile(const std::string& encrypt, const std::string& pageContent,
                           const std::string& attachmentEntries, const std::string& attachmentData) {
  return testpdf::PdfBuilder("1.7")
      .Add(1, "<< /Type /Catalog /Pages 2 0 R /Names << /EmbeddedFiles << /Names [ (notes.txt) 6 0 R ] >> >> >>")
      .Add(2, "<< /Type /Pages /Kids [ 3 0 R ] /Count 1 >>")
      .Add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [ 0 0 300 200 ] /Contents 4 0 R >>")
      .Add(4, testpdf::StreamBody(pageContent))
      .Add(5, encrypt)
      .Add(6, "<< /Type /Filespec /F (notes.txt) /UF (notes.txt) /EF << /F 7 0 R >> >>")
      .Add(7, testpdf::StreamBody(attachmentData, attachmentEntries))
      .TrailerExtra("/Encrypt 5 0 R /ID [ <00112233445566778899AABBCCDDEEFF> <00112233445566778899AABBCCDDEEFF> ]")
      .Build();
}

}  // namespace

TEST(CryptFilters, AttachmentsWithTheirOwnFilterAreSavedPlain) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const std::string fileKey = "0123456789abcdef0123456789ABCDEF";
  const std::string aesFilter = "/CF << /StdCF << /CFM /AESV3 /AuthEvent /EFOpen /Length 32 >> >>";
  const std::string enciphered = AESEncryptWithIV(fileKey, kAttachment);
  const std::string drawing = "0 0 m 10 10 l S";
  const struct {
    const char* name;
    std::string filters;  // StmF, StrF, EFF and CF
    std::string content;  // the page's content as written
    std::string entries;  // the attachment stream's entries
    std::string data;     // its data as written
    // qpdf reads the source's attachment (it applies a crypt filter only when the stream names it in
    // a filter array)
    bool judgedSource;
  } cases[] = {
      {"EFF named in the stream, other streams and strings in the clear",
       aesFilter + " /StmF /Identity /StrF /Identity /EFF /StdCF", drawing,
       "/Type /EmbeddedFile /Filter [ /Crypt ] /DecodeParms [ << /Name /StdCF >> ]", enciphered, true},
      {"EFF by default for embedded files", aesFilter + " /StmF /Identity /StrF /Identity /EFF /StdCF", drawing,
       "/Type /EmbeddedFile", enciphered, false},
      {"a named /Crypt filter without EFF", aesFilter + " /StmF /Identity /StrF /Identity", drawing,
       "/Type /EmbeddedFile /Filter [ /Crypt ] /DecodeParms [ << /Name /StdCF >> ] ", enciphered, true},
      {"a /Crypt filter given as a single name", aesFilter + " /StmF /Identity /StrF /Identity", drawing,
       "/Type /EmbeddedFile /Filter /Crypt /DecodeParms << /Name /StdCF >>", enciphered, false},
      // Other streams are enciphered; this one is kept out by its own filter.
      {"an Identity /Crypt filter before Flate", aesFilter + " /StmF /StdCF /StrF /Identity",
       AESEncryptWithIV(fileKey, drawing),
       "/Type /EmbeddedFile /Filter [ /Crypt /FlateDecode ] /DecodeParms [ << /Name /Identity >> null ]",
       FlateCompressStr(kAttachment), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& data = c.data;
    const std::string source = (dir / "source.pdf").string();
    testenv::WriteFile(source, AttachmentFile(Revision5Encrypt(fileKey, c.filters), c.content, c.entries, data));
    // The fixture is sound: qpdf opens it with the password and shows the attachment in the clear.
    if (c.judgedSource) {
      const testenv::JudgeResult shown =
          testenv::RunJudge({"qpdf", "--password=" + kPassword, "--show-attachment=notes.txt", source});
      ASSERT_EQ(shown.out, kAttachment) << shown.err;
    }

    TVellix facade;
    facade.SetLoadPassword(kPassword);
    ASSERT_EQ(facade.OpenDocumentFile(source), 1) << facade.LastErrorText();
    const std::string saved = (dir / "saved.pdf").string();
    ASSERT_EQ(facade.WriteDocumentFile(saved), 1);
    ExpectQpdfClean(saved);
    const testenv::JudgeResult attachment = testenv::RunJudge({"qpdf", "--show-attachment=notes.txt", saved});
    EXPECT_EQ(attachment.exitCode, 0) << attachment.err;
    EXPECT_EQ(attachment.out, kAttachment);
  }
}

// A real file of this kind: strings and streams in the clear, its attachment behind EFF.
TEST(CryptFilters, CorpusAttachmentBehindEFFIsSavedPlain) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const std::string source = (testenv::CorpusDir() / "encrypted/auth-event-ef-open.pdf").string();
  const testenv::JudgeResult expected =
      testenv::RunJudge({"qpdf", "--password=" + kPassword, "--show-attachment=attachment.pdf", source});
  ASSERT_EQ(expected.exitCode, 0) << expected.err;
  ASSERT_EQ(expected.out.rfind("%PDF-", 0), 0u);
  TVellix facade;
  facade.SetLoadPassword(kPassword);
  ASSERT_EQ(facade.OpenDocumentFile(source), 1);
  const std::string saved = (dir / "saved.pdf").string();
  ASSERT_EQ(facade.WriteDocumentFile(saved), 1);
  ExpectQpdfClean(saved);
  const testenv::JudgeResult attachment = testenv::RunJudge({"qpdf", "--show-attachment=attachment.pdf", saved});
  EXPECT_EQ(attachment.exitCode, 0) << attachment.err;
  EXPECT_EQ(attachment.out, expected.out);
}
