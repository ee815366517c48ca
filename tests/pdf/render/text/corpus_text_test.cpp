// Page texts of the corpus through the document facade against pdftotext.
//
// What is compared: for every page, the words of our plain text (option 0) and the words of
// `pdftotext -raw` (content-stream order, as our extractor reads) of the same page; words are the runs
// between white space, after the ligature characters U+FB00..U+FB06 are spelled out, since tools
// differ on whether they split them. The similarity of a file is 1 - (sum of the word-level edit
// distances of its pages) / (sum over its pages of the longer word count).
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "pdf/core/facade/TVellix.h"
#include "pdf/render/VellixRenderServices.h"
#include "tests/pdf/render/fonts/FontTestSupport.h"
#include "tests/pdf/render/text/WordRecall.h"
#include "tests/support/judges.h"
#include "tests/support/test_env.h"

namespace {

std::vector<std::string> Words(std::string text) {
  static const std::pair<const char*, const char*> kLigatures[] = {
      {"\xEF\xAC\x80", "ff"},  {"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}, {"\xEF\xAC\x83", "ffi"},
      {"\xEF\xAC\x84", "ffl"}, {"\xEF\xAC\x85", "st"}, {"\xEF\xAC\x86", "st"}};
  for (const auto& [from, to] : kLigatures)
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) text.replace(at, 3, to);
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

size_t EditDistance(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      const size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

struct Score {
  size_t distance = 0;
  size_t words = 0;
  void Add(const std::vector<std::string>& ours, const std::vector<std::string>& theirs) {
    distance += EditDistance(ours, theirs);
    words += std::max(ours.size(), theirs.size());
  }
  double Similarity() const { return words ? 1.0 - double(distance) / double(words) : 1.0; }
};

struct CorpusFile {
  std::string path;
  std::string password;  // user password, else owner password
  bool owner = false;
};

// The PDFs of pdf/ and encrypted/ with the password the manifest gives.
std::vector<CorpusFile> TextCorpus() {
  std::vector<CorpusFile> files;
  std::ifstream manifest(testenv::CorpusDir() / "MANIFEST.tsv");
  for (std::string line; std::getline(manifest, line);) {
    std::vector<std::string> cells;
    std::istringstream split(line);
    for (std::string cell; std::getline(split, cell, '\t');) cells.push_back(cell);
    if (cells.size() < 5) continue;
    const std::string& path = cells[0];
    if (path.rfind("pdf/", 0) != 0 && path.rfind("encrypted/", 0) != 0 && path.rfind("text/", 0) != 0) continue;
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".pdf") != 0) continue;
    CorpusFile f{path, {}, false};
    const auto value = [&](const std::string& key) -> std::string {
      const size_t at = cells[4].find(key + "=");
      if (at == std::string::npos) return "\x01";
      const size_t start = at + key.size() + 1;
      return cells[4].substr(start, cells[4].find(';', start) - start);
    };
    const std::string user = value("user"), owner = value("owner");
    if (user != "\x01" && !user.empty()) {
      f.password = user;
    } else if (owner != "\x01" && !owner.empty() && user == "\x01") {
      f.password = owner;
      f.owner = true;
    }
    files.push_back(f);
  }
  return files;
}

std::string PdftotextPage(const CorpusFile& f, int page) {
  std::vector<std::string> argv = {"pdftotext",         "-raw", "-enc", "UTF-8", "-f", std::to_string(page), "-l",
                                   std::to_string(page)};
  if (!f.password.empty()) argv.insert(argv.end(), {f.owner ? "-opw" : "-upw", f.password});
  argv.push_back((testenv::CorpusDir() / f.path).string());
  argv.push_back("-");
  return testenv::RunJudge(argv).out;
}

// Files that cannot reach the mark, with the reason and the similarity they do reach. Page texts read
// the page's own content and, after it, what annotations and form fields draw, as pdftotext does.
struct KnownDifference {
  const char* reason;
  double least;
  bool opens = true;
};
const std::map<std::string, KnownDifference> kKnownDifferences = {
    {"pdf/ArabicCIDTrueType.pdf",
     {"right-to-left text: pdftotext puts it into reading order, the page text keeps the drawing order", 0}},
    {"pdf/habibi-rotated.pdf",
     {"right-to-left text, as above; pdftotext also splits the Latin word between the Arabic ones into three", 0}},
    {"pdf/Type3WordSpacing.pdf",
     {"the last line shows its space characters with no width: pdftotext sees no gap there, the page text "
      "keeps the spaces",
      0.8}},
    {"encrypted/issue17069.pdf",
     {"pdftotext reads the turned watermark and stamp one letter per word (mutool reads their words, as the "
      "page text does)",
      0.35}},
    {"encrypted/bug1815476.pdf",
     {"pdftotext runs dot leaders into the page numbers after them; one word is a form button's caption", 0.94}},
    {"encrypted/encrypted-attachment.pdf",
     {"opens only through the rebuilt cross-reference (its startxref is broken); its text is not yet compared", 0}},
    {"pdf/toy.pdf",
     {"pdftotext (as mutool) reads the letters of lines spread by character spacing (Tc) one per word and parts "
      "\"AWAY\" at a kern; the page text keeps their words",
      0.2}},
    {"pdf/simple3.pdf",
     {"pdftotext -raw reads each kana of the vertical column as a line of its own and parts a word raised by Ts "
      "from the one it touches; the page text reads the column, and the touching words, as one word each",
      0}},
    {"encrypted/bug900822.pdf",
     {"a line in a bold look, each glyph drawn four times a quarter point apart: pdftotext -raw keeps every "
      "copy, the page text reads each glyph once, as pdftotext's own layout does (FauxBoldReadOnce)",
      0.3}},
};

TEST(CorpusText, PageTextsMatchPdftotext) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is missing: run scripts/setup";
  fonttest::UseTestFontConfig();
  InstallVellixRenderServices();
  int checked = 0;
  for (const CorpusFile& f : TextCorpus()) {
    SCOPED_TRACE(f.path);
    const auto known = kKnownDifferences.find(f.path);
    TVellix facade;
    if (!f.password.empty()) facade.SetLoadPassword(f.password);
    if (known != kKnownDifferences.end() && !known->second.opens) {
      EXPECT_EQ(facade.OpenDocumentFile((testenv::CorpusDir() / f.path).string()), 0) << "opens now: check its text";
      continue;
    }
    ASSERT_GT(facade.OpenDocumentFile((testenv::CorpusDir() / f.path).string()), 0) << facade.LastErrorText();
    Score score;
    const int pages = facade.CountPages();
    for (int page = 1; page <= pages; ++page) {
      ASSERT_EQ(facade.ActivatePage(page), 1);
      score.Add(Words(facade.PageTextContent(0)), Words(PdftotextPage(f, page)));
    }
    if (score.words == 0) continue;  // no text on any page
    ++checked;
    const double least = known == kKnownDifferences.end() ? 0.95 : known->second.least;
    EXPECT_GE(score.Similarity(), least) << score.distance << " edits over " << score.words << " words";
  }
  EXPECT_GT(checked, 20);
  RegisterPDFRenderServices(nullptr);
}

// What a reader searches for: every word pdftotext reads on a page is in that page's text (order and
// layout aside), and no page text holds a character that would end its entry of the book's search
// text early (control characters other than line breaks).
const std::map<std::string, KnownDifference> kKnownRecallGaps = {
    {"pdf/ArabicCIDTrueType.pdf",
     {"right-to-left text: pdftotext reverses each word into reading order, the page text keeps the drawing order", 0}},
    {"pdf/habibi-rotated.pdf", {"right-to-left text, as above", 0}},
    {"pdf/Type3WordSpacing.pdf",
     {"the last line shows its space characters with no width: pdftotext joins the words, the page text keeps "
      "the spaces",
      0.9}},
    {"encrypted/issue17069.pdf", {"pdftotext reads the turned watermark and stamp one letter per word", 0.4}},
    {"encrypted/encrypted-attachment.pdf", {"the document core cannot open it (its startxref is broken)", 0, false}},
    {"encrypted/bug900822.pdf", {"each glyph of a bold line drawn four times: pdftotext -raw reads every copy", 0.3}},
    {"pdf/toy.pdf",
     {"pdftotext reads the letters of lines spread by character spacing (Tc) one per word; the page text keeps "
      "their words",
      0.25}},
    {"pdf/simple3.pdf",
     {"pdftotext reads each kana of the vertical column, and each word raised by Ts, as a word of its own; the "
      "page text joins the column, and the touching words",
      0}},
};

TEST(CorpusText, EveryTextFileKeepsNearlyAllWordsOfPdftotext) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of page texts";
  fonttest::UseTestFontConfig();
  InstallVellixRenderServices();
  int checked = 0;
  for (const CorpusFile& f : TextCorpus()) {
    SCOPED_TRACE(f.path);
    const auto known = kKnownRecallGaps.find(f.path);
    if (known != kKnownRecallGaps.end() && !known->second.opens) continue;
    TVellix facade;
    if (!f.password.empty()) facade.SetLoadPassword(f.password);
    ASSERT_GT(facade.OpenDocumentFile((testenv::CorpusDir() / f.path).string()), 0) << facade.LastErrorText();
    wordrecall::Recall recall;
    const int pages = facade.CountPages();
    for (int page = 1; page <= pages; ++page) {
      ASSERT_EQ(facade.ActivatePage(page), 1);
      const std::string text = facade.PageTextContent(0);
      for (const char c : text)
        ASSERT_FALSE(static_cast<unsigned char>(c) < 0x20 && c != '\r' && c != '\n')
            << "page " << page << " holds the control character " << int(c);
      recall.Add(text, PdftotextPage(f, page));
    }
    if (recall.total == 0) continue;  // no text on any page
    ++checked;
    const double least = known == kKnownRecallGaps.end() ? 0.97 : known->second.least;
    EXPECT_GE(recall.Value(), least) << recall.found << " of " << recall.total << " words; missing "
                                     << recall.Missing();
  }
  EXPECT_GT(checked, 20);
  RegisterPDFRenderServices(nullptr);
}

// A line drawn four times over for a bold look reads once, as pdftotext reads it when it lays the page
// out (its -raw order keeps every copy): every word it reads is there, and none more often.
TEST(CorpusText, FauxBoldReadOnce) {
  ASSERT_TRUE(testenv::HaveJudge("pdftotext")) << "pdftotext is needed as the judge of page texts";
  fonttest::UseTestFontConfig();
  InstallVellixRenderServices();
  const auto file = testenv::CorpusDir() / "encrypted/bug900822.pdf";
  TVellix facade;
  ASSERT_GT(facade.OpenDocumentFile(file.string()), 0);
  ASSERT_EQ(facade.ActivatePage(1), 1);
  const std::string ours = facade.PageTextContent(0);
  const std::string judge = testenv::RunJudge({"pdftotext", "-enc", "UTF-8", file.string(), "-"}).out;
  std::map<std::string, int> counts;
  for (const std::string& w : wordrecall::Words(judge)) ++counts[w];
  // pdftotext lays the bold line out as "T es t tes t ...": its words are judged by their letters.
  size_t judgeLetters = 0, ourLetters = 0;
  for (const auto& [word, count] : counts) judgeLetters += word.size() * size_t(count);
  for (const std::string& w : wordrecall::Words(ours)) ourLetters += w.size();
  EXPECT_EQ(ourLetters, judgeLetters) << "ours: " << ours << "\npdftotext: " << judge;
  // Six lines, the bold one among them, read "Test test test test test test".
  int lines = 0;
  for (size_t at = ours.find("Test test test test test test"); at != std::string::npos;
       at = ours.find("Test test test test test test", at + 1))
    ++lines;
  EXPECT_EQ(lines, 6) << ours;
  RegisterPDFRenderServices(nullptr);
}

TEST(CorpusText, CrazyOnesMatchesItsTranscript) {
  fonttest::UseTestFontConfig();
  InstallVellixRenderServices();
  TVellix facade;
  ASSERT_GT(facade.OpenDocumentFile((testenv::CorpusDir() / "text/crazyones.pdf").string()), 0);
  ASSERT_EQ(facade.ActivatePage(1), 1);
  Score score;
  score.Add(Words(facade.PageTextContent(0)), Words(testenv::ReadFile(testenv::CorpusDir() / "text/crazyones.txt")));
  EXPECT_GE(score.Similarity(), 0.95) << score.distance << " edits over " << score.words << " words";
  RegisterPDFRenderServices(nullptr);
}

}  // namespace
