/*
 * Runs pdftotext on a single page and picks the page size and the word boxes out of its markup
 * with regular expressions; when nothing matches, the zero size and the empty list remain.
 */
#include "pdf_words.h"

#include <regex>

#include "judges.h"
#include "platform/numbers.h"

namespace testenv {

PdfPageWords PdftotextWords(const std::filesystem::path& pdf, int page, bool cropBox) {
  std::vector<std::string> argv = {"pdftotext", "-bbox", "-f", std::to_string(page), "-l", std::to_string(page)};
  if (cropBox) argv.push_back("-cropbox");
  argv.insert(argv.end(), {pdf.string(), "-"});
  const std::string html = RunJudge(argv).out;
  // Numbers are read without the locale: the tests may run under one with a decimal comma.
  const auto number = [](const std::ssub_match& m) { return platform::TextToFloat(m.str()); };
  PdfPageWords out;
  std::smatch m;
  if (std::regex_search(html, m, std::regex(R"re(<page width="([0-9.]+)" height="([0-9.]+)")re"))) {
    out.width = number(m[1]);
    out.height = number(m[2]);
  }
  const std::regex word(
      R"re(<word xMin="([0-9.]+)" yMin="([0-9.]+)" xMax="([0-9.]+)" yMax="([0-9.]+)">([^<]*)</word>)re");
  // The iterator refers to html and word for as long as it runs, so both are named objects that
  // outlive the loop.
  for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
    out.words.push_back({number((*it)[1]), number((*it)[2]), number((*it)[3]), number((*it)[4]), (*it)[5]});
  return out;
}

}  // namespace testenv
