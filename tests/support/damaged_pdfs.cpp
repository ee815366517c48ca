#include "damaged_pdfs.h"

#include <regex>
#include <stdexcept>

#include "judges.h"
#include "pdf_builder.h"
#include "test_env.h"

namespace testpdf {
namespace {

// Each page draws its own set of rectangles, so that pages that change places are told apart. (Numbers
// are written as text of their own: the tests run under a comma-decimal locale.)
std::string PageContent(int page) {
  static const char* const kColours[] = {"0 0.2 1", "0.3 0.2 0.7", "0.6 0.2 0.4"};
  std::string c = "1 1 0.8 rg 0 0 300 200 re f\n";
  for (int i = 0; i < page && i < 3; ++i)
    c += std::string(kColours[i]) + " rg " + std::to_string(20 + 70 * i) + " 40 50 " + std::to_string(60 + 30 * i) +
         " re f\n";
  c += "0 0 0 RG 4 w 10 10 280 180 re S\n";
  return c;
}

// The content of a page as a stream written in place (not as an object of its own).
std::string InPlaceContent(int page) {
  const std::string data = PageContent(page);
  return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

PdfBuilder BaseBuilder(const std::string& kids = "[ 3 0 R 4 0 R 5 0 R ]", int count = 3,
                       const std::vector<int>& lengthErrors = {0, 0, 0},
                       const std::vector<std::string>& contents = {"6 0 R", "7 0 R", "8 0 R"}) {
  PdfBuilder b;
  b.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  b.Add(2, "<< /Type /Pages /Kids " + kids + " /Count " + std::to_string(count) + " /MediaBox [ 0 0 300 200 ] >>");
  for (int p = 0; p < 3; ++p)
    b.Add(3 + p, "<< /Type /Page /Parent 2 0 R /Contents " + contents[static_cast<size_t>(p)] + " /Resources << >> >>");
  for (int p = 0; p < 3; ++p) {
    const std::string data = PageContent(p + 1);
    const long length = static_cast<long>(data.size()) + lengthErrors[static_cast<size_t>(p)];
    b.Add(6 + p, "<< /Length " + std::to_string(length) + " >>\nstream\n" + data + "\nendstream");
  }
  b.Add(9, "<< /Producer (Turnleaf tests) /Title (Damaged) >>");
  b.Add(10, "(not a kids array)");
  b.TrailerExtra("/Info 9 0 R");
  return b;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.find(from);
  if (at == std::string::npos) throw std::runtime_error("damage: '" + from + "' not found");
  return text.replace(at, from.size(), to);
}

std::string ReplaceLast(std::string text, const std::string& from, const std::string& to) {
  const size_t at = text.rfind(from);
  if (at == std::string::npos) throw std::runtime_error("damage: '" + from + "' not found");
  return text.replace(at, from.size(), to);
}

void Add(std::vector<DamagedCase>& cases, std::string name, std::string bytes, std::string original,
         std::string password = {}, bool repaired = true, bool judgeOriginal = false) {
  DamagedCase c;
  c.name = std::move(name);
  c.bytes = std::move(bytes);
  c.original = std::move(original);
  c.password = std::move(password);
  c.repaired = repaired;
  c.judgeOriginal = judgeOriginal;
  cases.push_back(std::move(c));
}

std::string StartXRefSetTo(const std::string& file, size_t offset) {
  const size_t at = file.rfind("startxref\n");
  if (at == std::string::npos) throw std::runtime_error("damage: no startxref");
  const size_t from = at + 10;
  const size_t end = file.find('\n', from);
  return file.substr(0, from) + std::to_string(offset) + file.substr(end);
}

std::string WithComment(const std::string& file) {
  const size_t line = file.find('\n') + 1;
  return file.substr(0, line) + "% a comment line inserted after the header\n" + file.substr(line);
}

// qpdf over the base with the options; its output.
std::string Qpdf(const std::filesystem::path& work, const std::vector<std::string>& options) {
  const auto in = work / "damage-base.pdf";
  const auto out = work / "damage-qpdf.pdf";
  testenv::WriteFile(in, DamageBase());
  std::vector<std::string> argv = {"qpdf"};
  argv.insert(argv.end(), options.begin(), options.end());
  argv.insert(argv.end(), {in.string(), out.string()});
  const testenv::JudgeResult run = testenv::RunJudge(argv);
  if (run.exitCode != 0) throw std::runtime_error("qpdf failed: " + run.Output());
  return testenv::ReadFile(out);
}

}  // namespace

std::string DamageBase() { return BaseBuilder().Build(); }

std::vector<DamagedCase> DamagedCases(const std::filesystem::path& work) {
  std::vector<DamagedCase> cases;
  const std::string base = DamageBase();
  PdfBuilder offsets = BaseBuilder();
  offsets.Build();

  Add(cases, "comment line after the header", WithComment(base), base);
  Add(cases, "startxref into the middle of an object", StartXRefSetTo(base, offsets.Offset(4) + 9), base);
  {
    // Three entries point a few bytes into their objects.
    std::string damaged = base;
    for (int n : {3, 6, 8}) {
      char wrong[16], right[16];
      std::snprintf(right, sizeof right, "%010zu", offsets.Offset(n));
      std::snprintf(wrong, sizeof wrong, "%010zu", offsets.Offset(n) + 5);
      damaged = ReplaceLast(damaged, std::string(right) + " 00000 n", std::string(wrong) + " 00000 n");
    }
    Add(cases, "table entries pointing beside their objects", damaged, base);
  }
  Add(cases, "trailer /Size too small", Replace(base, "/Size 11", "/Size 4"), base, "", false);
  Add(cases, "table and /Size counting too few objects",
      Replace(Replace(base, "xref\n0 11\n", "xref\n0 6\n"), "/Size 11", "/Size 6"), base);
  {
    const std::string streamBase = BaseBuilder().XRef(XRefForm::Stream).Build();
    Add(cases, "broken cross-reference stream", Replace(streamBase, "/W [1 4 2]", "/W [1 9 2]"), streamBase);
  }
  Add(cases, "file cut short in its cross-reference table", base.substr(0, offsets.XRefOffset() + 60), base);
  {
    const std::string damaged = BaseBuilder("[ 3 0 R 4 0 R 5 0 R ]", 3, {-7, 9, 0}).Build();
    Add(cases, "stream lengths too short and too long", damaged, base, "", false);
  }
  {
    const std::string damaged = BaseBuilder("[ 3 0 R 42 0 R 4 0 R 5 0 R ]", 4).Build();
    Add(cases, "/Kids naming a missing object", damaged, base, "", false);
  }
  {
    const std::string damaged = BaseBuilder("10 0 R", 3).Build();
    Add(cases, "page tree whose /Kids is no array", damaged, base, "", true, true);
  }
  {
    const std::string packed = Qpdf(work, {"--object-streams=generate"});
    Add(cases, "object streams with a broken cross-reference stream", Replace(packed, "/Type /XRef", "/Type /XRaf"),
        packed);
    // An object stream known by its /N and /First under another /Type, as readers take it.
    const std::string mistyped = Replace(packed, "/Type /ObjStm", "/Type /XObject");
    Add(cases, "object stream under another /Type", mistyped, packed, "", false);
    Add(cases, "object stream under another /Type, broken cross-reference stream",
        Replace(mistyped, "/Type /XRef", "/Type /XRaf"), packed, "", true, true);
  }
  {
    // Content streams written in place: as the value of a page's /Contents and as an item of its
    // /Contents array. mutool reads the pages but does not draw them.
    const std::string damaged = BaseBuilder("[ 3 0 R 4 0 R 5 0 R ]", 3, {0, 0, 0},
                                            {InPlaceContent(1), "[ " + InPlaceContent(2) + " ]", "8 0 R"})
                                    .Build();
    Add(cases, "content streams written in place", damaged, base, "", false, true);
  }
  {
    const std::string encrypted =
        Qpdf(work, {"--object-streams=disable", "--encrypt", "user", "owner", "128", "--use-aes=y", "--"});
    Add(cases, "encrypted, comment line after the header", WithComment(encrypted), encrypted, "user");
  }
  {
    const std::string encrypted = Qpdf(work, {"--object-streams=generate", "--encrypt", "user", "owner", "256", "--"});
    Add(cases, "encrypted with object streams, broken cross-reference stream",
        Replace(encrypted, "/Type /XRef", "/Type /XRaf"), encrypted, "user");
  }
  return cases;
}

int MutoolPageCount(const std::filesystem::path& pdf, const std::string& password) {
  std::vector<std::string> argv = {"mutool", "info"};
  if (!password.empty()) argv.insert(argv.end(), {"-p", password});
  argv.push_back(pdf.string());
  const testenv::JudgeResult run = testenv::RunJudge(argv);
  std::smatch m;
  const std::string out = run.out;
  if (!std::regex_search(out, m, std::regex(R"(Pages: (\d+))"))) return -1;
  return std::stoi(m[1]);
}

DamagedCaseFiles WriteDamagedCase(const std::filesystem::path& folder, const DamagedCase& c) {
  DamagedCaseFiles files{folder / "damaged.pdf", folder / "original.pdf"};
  testenv::WriteFile(files.damaged, c.bytes);
  testenv::WriteFile(files.original, c.original);
  return files;
}

}  // namespace testpdf
