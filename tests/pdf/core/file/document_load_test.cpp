// Loading documents: files written by qpdf in every cross-reference form and encryption, and small
// hand-made files for the repairs and the guards.
#include <gtest/gtest.h>

#include "judges.h"
#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/file/TPDFXRefReader.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf_builder.h"
#include "platform/crypto.h"
#include "test_env.h"

namespace {

// The decoded content of page 1 (the first stream when /Contents is an array).
std::string FirstPageContent(TPDFDocument& document) {
  TPDFDictionary* page = document.PageTree()->GetPageDictionary(1);
  if (!page) return {};
  TPDFObject* contents = page->GetValue("Contents", true);
  if (auto* array = PDFCast<TPDFArray>(contents)) contents = array->GetItemResolved(0);
  auto* stream = PDFCast<TPDFStream>(contents);
  return stream ? stream->Decode() : std::string();
}

// A file of the given object bodies (numbered from 1) with a classic table; `tableFrom` is the first
// number the table claims (a table that wrongly starts at 1 lists object 1 as number 2).
std::string BuildPdf(const std::vector<std::string>& bodies, int tableFrom = 0, const std::string& trailerExtra = "") {
  return testpdf::PdfBuilder().AddAll(bodies).TableFrom(tableFrom).TrailerExtra(trailerExtra).Build();
}

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>";

struct Variant {
  const char* name;
  std::vector<std::string> qpdfOptions;
  bool encrypted;
  bool emptyUser;
};

}  // namespace

TEST(DocumentLoad, QpdfFilesOfEveryFormOpenWithTheirPasswords) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const auto source = testenv::CorpusDir() / "pdf" / "pdflatex-4-pages.pdf";
  const std::vector<std::string> enc = {"--allow-weak-crypto", "--encrypt", "user", "owner"};
  auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<std::string> objectStreams = {"--object-streams=generate"};
  const Variant variants[] = {
      {"plain", {"--object-streams=disable"}, false, false},
      {"object streams", objectStreams, false, false},
      {"linearized", {"--linearize"}, false, false},
      {"RC4 40", with(enc, {"40", "--"}), true, false},
      {"RC4 128", with(enc, {"128", "--use-aes=n", "--"}), true, false},
      {"AES 128", with(enc, {"128", "--use-aes=y", "--"}), true, false},
      {"AES 128 with object streams", with(objectStreams, with(enc, {"128", "--use-aes=y", "--"})), true, false},
      {"RC4 128 with object streams", with(objectStreams, with(enc, {"128", "--use-aes=n", "--"})), true, false},
      {"AES 256 (R5)", with(enc, {"256", "--force-R5", "--"}), true, false},
      {"AES 256 (R6)", with(enc, {"256", "--"}), true, false},
      {"AES 256 with object streams", with(objectStreams, with(enc, {"256", "--"})), true, false},
      {"empty user password, object streams",
       with(objectStreams, {"--encrypt", "", "owner", "128", "--use-aes=y", "--"}), true, true},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const auto file = dir / "fixture.pdf";
    ASSERT_EQ(testenv::RunJudge(with(with({"qpdf"}, v.qpdfOptions), {source.string(), file.string()})).exitCode, 0);
    const std::string bytes = testenv::ReadFile(file);
    std::vector<std::pair<std::string, bool>> tries;  // password, opens
    if (!v.encrypted) {
      tries = {{"", true}};
    } else if (v.emptyUser) {
      tries = {{"", true}, {"owner", true}, {"wrong", false}};
    } else {
      tries = {{"user", true}, {"owner", true}, {"wrong", false}, {"", false}};
    }
    for (const auto& [password, opens] : tries) {
      TPDFDocument document;
      document.SetLoadPassword(password);
      EXPECT_EQ(document.LoadFromString(bytes), opens) << "password '" << password << "'";
      if (!opens) continue;
      EXPECT_EQ(document.PageCount(), 4);
      EXPECT_NE(FirstPageContent(document).find("BT"), std::string::npos) << "password '" << password << "'";
      if (v.encrypted) {
        // The file key agrees with qpdf's.
        const testenv::JudgeResult shown = testenv::RunJudge(
            {"qpdf", "--password=" + password, "--show-encryption-key", "--show-encryption", file.string()});
        ASSERT_EQ(shown.exitCode, 0);
        const std::string key = platform::ToHex(document.FileKey());
        EXPECT_NE(shown.out.find("Encryption key = " + key + "\n"), std::string::npos) << key;
      }
    }
    if (v.emptyUser) {
      // No password at all: the empty user password opens it, object streams included.
      TPDFDocument document;
      ASSERT_TRUE(document.LoadFromString(bytes));
      EXPECT_EQ(document.PageCount(), 4);
      EXPECT_EQ(document.AcceptedPassword(), "!");
      document.PageTree()->SelectPage(1);
      document.PageTree()->NotifyPageObject();
      EXPECT_NE(FirstPageContent(document).find("BT"), std::string::npos);
    }
  }
}

TEST(DocumentLoad, PrefixAndIncrementalUpdate) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const auto source = testenv::CorpusDir() / "pdf" / "pdflatex-4-pages.pdf";
  const auto plainFile = dir / "plain.pdf";
  ASSERT_EQ(testenv::RunJudge({"qpdf", "--object-streams=disable", source.string(), plainFile.string()}).exitCode, 0);
  const std::string plain = testenv::ReadFile(plainFile);

  // Bytes before the header (a mail header, say).
  {
    TPDFDocument document;
    ASSERT_TRUE(document.LoadFromString("From: someone@example.org\r\nSubject: the paper\r\n\r\n" + plain));
    EXPECT_EQ(document.PageCount(), 4);
    EXPECT_EQ(document.FileBytes().substr(0, 5), "%PDF-");
  }

  // An update appended to the file: a new Info object and a section whose Prev leads to the old one.
  TPDFDocument original;
  ASSERT_TRUE(original.LoadFromString(plain));
  const int32_t size = original.Trailer()->GetInteger("Size", 0);
  auto* root = PDFCast<TPDFIndRef>(original.Trailer()->GetValue("Root"));
  ASSERT_NE(root, nullptr);
  TVellixMemoryStream stream(plain);
  const int32_t oldXRef = TPDFXRefReader(stream).FindStartXRef();
  const std::string updated = testpdf::AppendUpdate(
      plain, {{size, "<< /Title (Updated) >>"}},
      "/Root " + std::to_string(root->GetNumber()) + " 0 R /Info " + std::to_string(size) + " 0 R", " \n");
  EXPECT_NE(updated.find("/Prev " + std::to_string(oldXRef) + " "), std::string::npos);
  const auto updatedFile = dir / "updated.pdf";
  testenv::WriteFile(updatedFile, updated);
  ASSERT_TRUE(testenv::QpdfClean(updatedFile));
  TPDFDocument document;
  ASSERT_TRUE(document.LoadFromString(updated));
  EXPECT_EQ(document.PageCount(), 4);
  EXPECT_EQ(document.SectionOffsets().size(), 2u);
  auto* title = PDFCast<TPDFString>(document.GetInfo()->GetValue("Title", true));
  ASSERT_NE(title, nullptr);
  EXPECT_EQ(title->GetValue(), "Updated");
}

TEST(DocumentLoad, RepairsOfTableNumberingAndStreamLengths) {
  // A table that starts at 1 instead of 0: object 1 is listed as number 2.
  {
    TPDFDocument document;
    ASSERT_TRUE(
        document.LoadFromString(BuildPdf({kCatalog, kPages, kPage, "<< /Length 2 >>\nstream\nBT\nendstream"}, 1)));
    EXPECT_EQ(document.PageCount(), 1);
    auto* catalog = PDFCast<TPDFDictionary>(document.FindIndObj(1)->GetObject());
    ASSERT_NE(catalog, nullptr);
    EXPECT_EQ(catalog->GetTypeName(), "Catalog");
  }
  // Stream lengths: right, too short (runs on to endstream), too long, missing, and indirect.
  const struct {
    const char* name;
    std::string body;
    std::string expected;
  } streams[] = {
      {"right", "<< /Length 5 >>\nstream\nBT ET\nendstream", "BT ET"},
      {"too short", "<< /Length 2 >>\nstream\nBT ET\nendstream", "BT ET"},
      {"too long", "<< /Length 900 >>\nstream\nBT ET\nendstream", "BT ET"},
      {"missing", "<< >>\nstream\r\nBT ET\r\nendstream", "BT ET"},
      {"indirect", "<< /Length 5 0 R >>\nstream\nBT ET\nendstream", "BT ET"},
  };
  for (const auto& s : streams) {
    TPDFDocument document;
    ASSERT_TRUE(document.LoadFromString(BuildPdf({kCatalog, kPages, kPage, s.body, "5"}))) << s.name;
    EXPECT_EQ(FirstPageContent(document), s.expected) << s.name;
  }
}

TEST(DocumentLoad, ObjectsThatReferToThemselvesEnd) {
  // An object stream entry whose index is past N, one in a stream that names itself, a Length that
  // refers to its own stream, and an object stream that is itself listed as compressed.
  const std::string packed = "6 0 (six)";
  const std::string f = testpdf::PdfBuilder("1.5")
                            .Add(1, kCatalog)
                            .Add(2, kPages)
                            .Add(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>")
                            .Add(4, "<< /Length 4 0 R >>\nstream\nBT ET\nendstream")
                            .Add(5, testpdf::StreamBody(packed, "/Type /ObjStm /N 1 /First 4"))
                            .Compressed(6, 5, 0)  // fine
                            .Compressed(7, 5, 7)  // index past N
                            .Compressed(8, 8, 0)  // in stream 8, itself
                            .Compressed(9, 9, 0)  // in stream 9, itself compressed
                            .XRef(testpdf::XRefForm::Stream)
                            .Build();
  TPDFDocument document;
  ASSERT_TRUE(document.LoadFromString(f));
  EXPECT_EQ(document.PageCount(), 1);
  EXPECT_EQ(FirstPageContent(document), "BT ET");
  auto* six = PDFCast<TPDFString>(document.FindIndObj(6)->GetObject());
  ASSERT_NE(six, nullptr);
  EXPECT_EQ(six->GetValue(), "six");
  for (int n : {7, 8, 9}) EXPECT_NE(PDFCast<TPDFNull>(document.FindIndObj(n)->GetObject()), nullptr) << n;
}

TEST(DocumentLoad, FailuresLeaveAClearedDocument) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"no header", "just some text"},
      {"no cross-reference", "%PDF-1.4\n1 0 obj\n<< >>\nendobj\n"},
      {"no pages", BuildPdf({"<< /Type /Catalog >>"})},
      {"pages root not a dictionary", BuildPdf({"<< /Type /Catalog /Pages 5 >>"})},
  };
  for (const auto& c : cases) {
    TPDFDocument document;
    EXPECT_FALSE(document.LoadFromString(c.bytes)) << c.name;
    EXPECT_TRUE(document.FileBytes().empty()) << c.name;
    EXPECT_EQ(document.IndObjCount(), 0) << c.name;
    EXPECT_EQ(document.PageCount(), 0) << c.name;
  }
}
