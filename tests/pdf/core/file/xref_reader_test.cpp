/*
 * Reads cross-reference sections out of byte strings, most of them built here, and compares what
 * the reader reports with lists of expected entries. ReadAll hooks the reader's three callbacks
 * and stores entries, trailers and section offsets in the order they arrive, and the tests rely on
 * that order to see which section was read first. A read starts at the offset found from the end
 * of the file, or at a given one where the file has no startxref. Damaged input must end with a
 * result and in bounded time, and the last test takes qpdf's listing as the judge.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <sstream>

#include "judges.h"
#include "pdf/core/file/TPDFXRefReader.h"
#include "pdf/core/objects/VellixStreams.h"
#include "pdf_builder.h"
#include "test_env.h"

namespace {

// The meaning of the values depends on the kind: for 'n' they are offset and generation, for 'c'
// the number of the object stream and the index in it. An entry of unknown type has a blank kind
// and two zeros.
struct Entry {
  int32_t number, value1;
  char kind;
  int32_t value2;
  bool operator==(const Entry& o) const {
    return number == o.number && value1 == o.value1 && kind == o.kind && value2 == o.value2;
  }
};

// A section that fails adds a second number to sections, its offset negated.
struct Recorded {
  bool result = false;
  std::vector<Entry> entries;
  std::vector<std::string> trailers;
  std::vector<int32_t> sections;
};

// A negative offset means "start where startxref points". The callbacks write into r by reference,
// so they have to be set before ReadSection runs.
Recorded ReadAll(const std::string& bytes, int32_t offset = -1) {
  TVellixMemoryStream stream(bytes);
  TPDFXRefReader reader(stream);
  Recorded r;
  reader.OnEntry = [&](int32_t n, int32_t v1, char k, int32_t v2) { r.entries.push_back({n, v1, k, v2}); };
  reader.OnTrailer = [&](const std::string& t) { r.trailers.push_back(t); };
  reader.OnSection = [&](int32_t o) { r.sections.push_back(o); };
  r.result = reader.ReadSection(offset < 0 ? reader.FindStartXRef() : offset);
  return r;
}

int32_t StartXRef(const std::string& bytes) {
  TVellixMemoryStream stream(bytes);
  return TPDFXRefReader(stream).FindStartXRef();
}

// A classic table of two in-use objects (the second of generation 2) with the given line end after
// each entry.
testpdf::PdfBuilder TableFileBuilder(const std::string& lineEnd, const std::string& tail) {
  testpdf::PdfBuilder b;
  b.Add(1, "<< /Type /Catalog >>").Add(2, "(x)", 2).EntryEnd(lineEnd).Tail(tail);
  return b;
}

std::string TableFile(const std::string& lineEnd, const std::string& tail) {
  return TableFileBuilder(lineEnd, tail).Build();
}

std::string Big(uint32_t v, int width) { return testpdf::BigEndian(v, width); }

}  // namespace

TEST(XRefReader, FindsStartXRefWhateverFollowsTheEndMarker) {
  const std::string base = TableFile("\r\n", "");
  const int32_t expected = static_cast<int32_t>(base.find("xref\n0 3"));
  // This also catches a failed search: npos cast to int32_t is -1.
  ASSERT_GT(expected, 0);
  // The tail is empty, so base ends exactly in "%%EOF" and cutting one or two bytes leaves a
  // partial marker. In the last case the number begins 10 bytes after the start of "startxref\n";
  // the text put there lies behind the table, so the expected offset does not move.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"plain", base},
      {"line end", base + "\r\n"},
      {"long garbage", base + "\n" + std::string(5000, 'g')},
      {"cut to %%E", base.substr(0, base.size() - 2)},
      {"cut to %%EO", base.substr(0, base.size() - 1)},
      {"comment after the number", TableFile("\r\n", "")
                                       .replace(base.find("startxref\n") + 10, std::to_string(expected).size(),
                                                std::to_string(expected) + " % note")},
  };
  for (const auto& c : cases) EXPECT_EQ(StartXRef(c.bytes), expected) << c.name;
  // Zero is the answer when no offset can be found: without a marker, in an empty file, and with a
  // marker that has nothing before it.
  EXPECT_EQ(StartXRef("%PDF-1.4\nno end marker here"), 0);
  EXPECT_EQ(StartXRef(""), 0);
  EXPECT_EQ(StartXRef("%%EOF"), 0);
}

TEST(XRefReader, TableLineEndsAllReadTheSame) {
  // An entry has 18 bytes before its line end, so the first three forms make the usual 20 bytes
  // and the bare "\n" makes 19. A reader stepping by 20 would be one byte off at the second entry
  // and two at the third.
  for (const std::string lineEnd : {"\r\n", " \n", " \r", "\n"}) {
    // The builder is kept, not just its bytes, because the expected offsets are asked from it
    // after Build.
    testpdf::PdfBuilder file = TableFileBuilder(lineEnd, "\n");
    const std::string bytes = file.Build();
    const std::vector<Entry> expected = {{0, 0, 'f', 65535},
                                         {1, static_cast<int32_t>(file.Offset(1)), 'n', 0},
                                         {2, static_cast<int32_t>(file.Offset(2)), 'n', 2}};
    const Recorded r = ReadAll(bytes);
    EXPECT_TRUE(r.result);
    EXPECT_EQ(r.entries, expected) << "line end of " << lineEnd.size() << " bytes";
    ASSERT_EQ(r.trailers.size(), 1u);
    EXPECT_NE(r.trailers[0].find("/Root 1 0 R"), std::string::npos);
  }
}

TEST(XRefReader, HybridReportsTableThenStreamThenPrevAndUnknownTypes) {
  // Oldest section: a table for object 9. Newest: a table that names an uncompressed cross-reference
  // stream (XRefStm) holding types 2, 3 (unknown) and 1, then Prev to the old table.
  std::string f = "%PDF-1.5\n";
  const size_t oldXref = f.size();
  f += "xref\n9 1\n0000000077 00000 n\r\ntrailer\n<< /Size 10 >>\n";
  const size_t stm = f.size();
  // /W [1 2 1] makes rows of four bytes (type, two-byte value, one-byte value), and /Index [3 3]
  // numbers the three rows 3, 4 and 5. The offset 300 does not fit in one byte, so it also tests
  // the byte order.
  std::string data = Big(2, 1) + Big(7, 2) + Big(4, 1)       // 3: in object stream 7, index 4
                     + Big(3, 1) + Big(5, 2) + Big(5, 1)     // 4: type 3
                     + Big(1, 1) + Big(300, 2) + Big(1, 1);  // 5: offset 300, generation 1
  f += "8 0 obj\n<< /Type /XRef /Size 6 /Index [3 3] /W [1 2 1] /Length " + std::to_string(data.size()) +
       " >>\nstream\n" + data + "\nendstream\nendobj\n";
  const size_t newXref = f.size();
  f += "xref\n0 2\n0000000000 65535 f\r\n0000000100 00000 n\r\n";
  f += "trailer\n<< /Size 10 /XRefStm " + std::to_string(stm) + " /Prev " + std::to_string(oldXref) + " >>\n";
  f += "startxref\n" + std::to_string(newXref) + "\n%%EOF\n";
  const Recorded r = ReadAll(f);
  EXPECT_TRUE(r.result);
  // Object 4 keeps its place in the list, but the two fives of its unknown type are reported as
  // zeros. The offsets 77, 100 and 300 lead to no real objects: the reader passes on what a
  // section says without visiting them.
  const std::vector<Entry> expected = {{0, 0, 'f', 65535}, {1, 100, 'n', 0}, {3, 7, 'c', 4},
                                       {4, 0, ' ', 0},     {5, 300, 'n', 1}, {9, 77, 'n', 0}};
  EXPECT_EQ(r.entries, expected);
  EXPECT_EQ(r.sections, (std::vector<int32_t>{static_cast<int32_t>(newXref), static_cast<int32_t>(stm),
                                              static_cast<int32_t>(oldXref)}));
  // The dictionary of the cross-reference stream is reported as a trailer too, beside those of the
  // two tables.
  EXPECT_EQ(r.trailers.size(), 3u);
}

TEST(XRefReader, LoopsAndHugeCountsEnd) {
  // Prev naming the section itself, and a table whose count is far beyond the file.
  std::string loop = "%PDF-1.4\n";
  const size_t at = loop.size();
  // Both /Prev and /XRefStm lead back to this table, so either one would loop if visited offsets
  // were not remembered.
  loop += "xref\n0 1\n0000000000 65535 f\r\ntrailer\n<< /Size 1 /Prev " + std::to_string(at) + " /XRefStm " +
          std::to_string(at) + " >>\nstartxref\n" + std::to_string(at) + "\n%%EOF\n";
  const auto start = std::chrono::steady_clock::now();
  const Recorded r = ReadAll(loop);
  EXPECT_TRUE(r.result);
  EXPECT_EQ(r.sections.size(), 1u);

  std::string huge = "%PDF-1.4\n";
  const size_t h = huge.size();
  huge += "xref\n0 2000000000\n0000000000 65535 f\r\n0000000009 00000 n\r\ntrailer\n<< /Size 2 >>\nstartxref\n" +
          std::to_string(h) + "\n%%EOF\n";
  const Recorded big = ReadAll(huge);
  // Reading has to stop where the entries stop, at the trailer keyword, and not at the claimed
  // count.
  EXPECT_EQ(big.entries.size(), 2u);

  // A cross-reference stream claiming two billion entries of zero width, and one whose data is short.
  std::string wide = "%PDF-1.5\n";
  const size_t w = wide.size();
  // Entries of zero width use up no data, so running out of bytes can never end such a loop.
  wide += "1 0 obj\n<< /Type /XRef /Size 2000000000 /W [0 0 0] /Length 3 >>\nstream\nabc\nendstream\nendobj\n";
  EXPECT_TRUE(ReadAll(wide, static_cast<int32_t>(w)).entries.empty());
  std::string shortData = "%PDF-1.5\n";
  const size_t s = shortData.size();
  // Each row is 1 + 4 + 4 = 9 bytes, so 18 bytes hold two of the 1000 claimed entries. Without
  // /Index the numbers start at 0.
  shortData += "1 0 obj\n<< /Type /XRef /Size 1000 /W [1 4 4] /Length 18 >>\nstream\n" + Big(1, 1) + Big(10, 4) +
               Big(0, 4) + Big(1, 1) + Big(20, 4) + Big(0, 4) + "\nendstream\nendobj\n";
  EXPECT_EQ(ReadAll(shortData, static_cast<int32_t>(s)).entries,
            (std::vector<Entry>{{0, 10, 'n', 0}, {1, 20, 'n', 0}}));
  // One limit covers all four reads; it is wide enough for a slow machine, yet a loop over the
  // claimed counts should exceed it.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(XRefReader, FailedSectionsReportNegatedOffsets) {
  // The header line is 9 bytes long, so 9 is the first offset after it. The section is announced
  // before it is read, then reported again as -9 when it fails.
  const Recorded none = ReadAll("%PDF-1.4\nnothing\n", 9);
  EXPECT_FALSE(none.result);
  EXPECT_EQ(none.sections, (std::vector<int32_t>{9, -9}));
  // A table without a trailer, and a stream dictionary that is not of type XRef.
  EXPECT_FALSE(ReadAll("%PDF-1.4\nxref\n0 1\n0000000000 65535 f\r\n", 9).result);
  EXPECT_FALSE(ReadAll("%PDF-1.4\n1 0 obj\n<< /Size 3 >>\nstream\n\nendstream\n", 9).result);
}

TEST(XRefReader, EntriesEqualQpdfShowXref) {
  ASSERT_TRUE(testenv::HaveJudge("qpdf"));
  testenv::TempDir dir;
  const auto source = testenv::CorpusDir() / "pdf" / "pdflatex-4-pages.pdf";
  // The first mode writes a classic table and the second a cross-reference stream, so both parsers
  // meet a real file.
  for (const std::string mode : {"--object-streams=disable", "--object-streams=generate"}) {
    const auto out = dir / "x.pdf";
    ASSERT_EQ(testenv::RunJudge({"qpdf", mode, source.string(), out.string()}).exitCode, 0);
    const testenv::JudgeResult shown = testenv::RunJudge({"qpdf", "--show-xref", out.string()});
    ASSERT_EQ(shown.exitCode, 0);
    const std::string& listing = shown.out;
    // "1/0: uncompressed; offset = 15" or "2/0: compressed; stream = 1, index = 0"
    std::map<int32_t, Entry> expected;
    std::istringstream lines(listing);
    std::string line;
    while (std::getline(lines, line)) {
      int n = 0, g = 0, a = 0, b = 0;
      // sscanf counts the values it converted. A compressed line stops the first format after two
      // of them and falls through to the second, which needs four.
      if (sscanf(line.c_str(), "%d/%d: uncompressed; offset = %d", &n, &g, &a) == 3)
        expected[n] = {n, a, 'n', g};
      else if (sscanf(line.c_str(), "%d/%d: compressed; stream = %d, index = %d", &n, &g, &a, &b) == 4)
        expected[n] = {n, a, 'c', b};
    }
    ASSERT_FALSE(expected.empty());
    const Recorded r = ReadAll(testenv::ReadFile(out));
    EXPECT_TRUE(r.result);
    std::map<int32_t, Entry> got;
    // The expected map has no free entries, so they are left out here. emplace keeps the first
    // entry for a number, which is right because newer sections are reported before the ones their
    // Prev leads to.
    for (const Entry& e : r.entries)
      if (e.kind == 'n' || e.kind == 'c') got.emplace(e.number, e);
    EXPECT_EQ(got, expected) << mode;
  }
}
