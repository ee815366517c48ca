// Loading documents: files written by qpdf in every cross-reference form and encryption, and small
// hand-made files for the repairs and the guards.
#include <gtest/gtest.h>

#include "pdf/core/file/TPDFDocument.h"
#include "pdf/core/page/TPDFPageTree.h"
#include "pdf/core/file/TPDFXRefReader.h"
#include "pdf/core/objects/VellixStreams.h"
#include "platform/crypto.h"
#include "test_env.h"

namespace {

std::string Quote(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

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
  std::string f = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < bodies.size(); ++i) {
    offsets.push_back(f.size());
    f += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const size_t xref = f.size();
  f += "xref\n" + std::to_string(tableFrom) + " " + std::to_string(bodies.size() + 1) + "\n0000000000 65535 f\r\n";
  char line[32];
  for (size_t o : offsets) {
    snprintf(line, sizeof line, "%010zu 00000 n\r\n", o);
    f += line;
  }
  f += "trailer\n<< /Size " + std::to_string(bodies.size() + 1) + " /Root 1 0 R" + trailerExtra + " >>\nstartxref\n" +
       std::to_string(xref) + "\n%%EOF\n";
  return f;
}

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
const std::string kPage = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>";

struct Variant {
  const char* name;
  std::string qpdfOptions;  // empty: no qpdf step beyond the plain rewrite
  bool encrypted;
  bool emptyUser;
};

}  // namespace

TEST(DocumentLoad, QpdfFilesOfEveryFormOpenWithTheirPasswords) {
  ASSERT_TRUE(testenv::HaveTool("qpdf"));
  testenv::TempDir dir;
  const auto source = testenv::CorpusDir() / "pdf" / "pdflatex-4-pages.pdf";
  const std::string enc = "--allow-weak-crypto --encrypt user owner ";
  const Variant variants[] = {
      {"plain", "--object-streams=disable", false, false},
      {"object streams", "--object-streams=generate", false, false},
      {"linearized", "--linearize", false, false},
      {"RC4 40", enc + "40 --", true, false},
      {"RC4 128", enc + "128 --use-aes=n --", true, false},
      {"AES 128", enc + "128 --use-aes=y --", true, false},
      {"AES 128 with object streams", "--object-streams=generate " + enc + "128 --use-aes=y --", true, false},
      {"RC4 128 with object streams", "--object-streams=generate " + enc + "128 --use-aes=n --", true, false},
      {"AES 256 (R5)", enc + "256 --force-R5 --", true, false},
      {"AES 256 (R6)", enc + "256 --", true, false},
      {"AES 256 with object streams", "--object-streams=generate " + enc + "256 --", true, false},
      {"empty user password, object streams", "--object-streams=generate --encrypt '' owner 128 --use-aes=y --", true,
       true},
  };
  for (const Variant& v : variants) {
    SCOPED_TRACE(v.name);
    const auto file = dir / "fixture.pdf";
    ASSERT_EQ(testenv::RunCommand("qpdf " + v.qpdfOptions + " " + Quote(source) + " " + Quote(file)), 0);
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
        std::string shown;
        ASSERT_EQ(testenv::RunCommand("qpdf --password='" + password + "' --show-encryption-key --show-encryption " +
                                          Quote(file) + " 2>/dev/null",
                                      &shown),
                  0);
        const std::string key = platform::ToHex(document.FileKey());
        EXPECT_NE(shown.find("Encryption key = " + key + "\n"), std::string::npos) << key;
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
  ASSERT_TRUE(testenv::HaveTool("qpdf"));
  testenv::TempDir dir;
  const auto source = testenv::CorpusDir() / "pdf" / "pdflatex-4-pages.pdf";
  const auto plainFile = dir / "plain.pdf";
  ASSERT_EQ(testenv::RunCommand("qpdf --object-streams=disable " + Quote(source) + " " + Quote(plainFile)), 0);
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
  std::string updated = plain;
  const size_t objectOffset = updated.size();
  updated += std::to_string(size) + " 0 obj\n<< /Title (Updated) >>\nendobj\n";
  const size_t xref = updated.size();
  char entry[32];
  snprintf(entry, sizeof entry, "%010zu 00000 n \n", objectOffset);
  updated += "xref\n" + std::to_string(size) + " 1\n" + entry + "trailer\n<< /Size " + std::to_string(size + 1) +
             " /Root " + std::to_string(root->GetNumber()) + " 0 R /Info " + std::to_string(size) + " 0 R /Prev " +
             std::to_string(oldXRef) + " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  const auto updatedFile = dir / "updated.pdf";
  testenv::WriteFile(updatedFile, updated);
  ASSERT_EQ(testenv::RunCommand("qpdf --check " + Quote(updatedFile) + " >/dev/null"), 0);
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
    ASSERT_TRUE(document.LoadFromString(BuildPdf({kCatalog, kPages, kPage, "<< /Length 2 >>\nstream\nBT\nendstream"}, 1)));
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
  std::string f = "%PDF-1.5\n";
  std::vector<size_t> at(10, 0);
  auto add = [&](int n, const std::string& body) {
    at[static_cast<size_t>(n)] = f.size();
    f += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
  };
  add(1, kCatalog);
  add(2, kPages);
  add(3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R >>");
  add(4, "<< /Length 4 0 R >>\nstream\nBT ET\nendstream");
  const std::string packed = "6 0 (six)";
  add(5, "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(packed.size()) + " >>\nstream\n" + packed +
             "\nendstream");
  const size_t xref = f.size();
  auto big = [](uint32_t v, int w) {
    std::string o;
    for (int i = w - 1; i >= 0; --i) o.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return o;
  };
  std::string data;
  data += big(0, 1) + big(0, 4) + big(255, 1);  // 0 free
  for (int n = 1; n <= 5; ++n) data += big(1, 1) + big(static_cast<uint32_t>(at[static_cast<size_t>(n)]), 4) + big(0, 1);
  data += big(2, 1) + big(5, 4) + big(0, 1);  // 6: index 0 of stream 5 (fine)
  data += big(2, 1) + big(5, 4) + big(7, 1);  // 7: index past N
  data += big(2, 1) + big(8, 4) + big(0, 1);  // 8: in stream 8, itself
  data += big(2, 1) + big(9, 4) + big(0, 1);  // 9: in stream 9, itself compressed
  f += "10 0 obj\n<< /Type /XRef /Size 11 /Root 1 0 R /W [1 4 1] /Index [0 10] /Length " +
       std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" +
       std::to_string(xref) + "\n%%EOF\n";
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
