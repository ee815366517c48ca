/*
 * Supplies PDF tests with their input: rows picked from the corpus manifest, the passwords in a
 * row's cell, and a generated file with known object numbers. Row selection keeps the password
 * cell as raw text, so a test has to pass it to the password parser itself. The generated file is
 * put together in a TestDocument and returned as bytes.
 */
#include "pdf_tools.h"

#include <fstream>
#include <sstream>

#include "pdf_test_document.h"
#include "test_env.h"

namespace pdftest {

// GoogleTest finds this by the argument's type and uses it to show a failing parameter by its
// path.
void PrintTo(const ManifestRow& row, std::ostream* os) { *os << row.path; }

// A manifest that can't be opened gives no rows and no error, so callers must check for an empty
// result.
std::vector<ManifestRow> ManifestRows(const std::string& folder) {
  std::ifstream in(testenv::CorpusDir() / "MANIFEST.tsv");
  std::vector<ManifestRow> rows;
  std::string line;
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::vector<std::string> cells;
    std::stringstream fields(line);
    std::string cell;
    while (std::getline(fields, cell, '\t')) cells.push_back(cell);
    // The added slash makes the folder match as a whole name: "pdf" does not take "pdfs/a.pdf".
    if (cells.size() < 6 || cells[0].rfind(folder + "/", 0) != 0) continue;
    if (cells[0].size() < 4 || cells[0].substr(cells[0].size() - 4) != ".pdf") continue;
    rows.push_back({cells[0], cells[4], cells[5]});
  }
  return rows;
}

std::vector<std::string> ManifestPasswords(const std::string& cell) {
  std::vector<std::string> out;
  std::stringstream parts(cell);
  std::string part;
  // "user=a; owner=b" gives "a" and "b". The split is at the first '=', so a password may contain
  // '=' but not ';'.
  while (std::getline(parts, part, ';')) {
    while (!part.empty() && part.front() == ' ') part.erase(0, 1);
    const size_t eq = part.find('=');
    if (eq != std::string::npos) out.push_back(part.substr(eq + 1));
  }
  // The result has at least one entry, so callers may take front() unchecked.
  if (out.empty()) out.push_back("");
  return out;
}

std::string FivePageFile(bool cyclicOutline) {
  TestDocument d;
  d.AddObject(1, "<< /Type /Catalog /Pages 2 0 R /Outlines 20 0 R >>");
  d.AddObject(2,
              "<< /Type /Pages /Kids [ 3 0 R 4 0 R 5 0 R 6 0 R 7 0 R ] /Count 5 /MediaBox [ 0 0 500 700 ] "
              "/Resources << /Font << /F1 8 0 R >> /ProcSet [ /PDF /Text ] >> >>");
  // Page p is object 2 + p and its content is object 10 + p, so page 5 is object 7 with content
  // 15.
  for (int p = 1; p <= 5; ++p) {
    std::string page = "<< /Type /Page /Parent 2 0 R /Contents " + std::to_string(10 + p) + " 0 R";
    if (p == 2) page += " /Annots [ 9 0 R 19 0 R ]";
    if (p == 3) page += " /CropBox [ 10 10 400 600 ]";
    d.AddObject(2 + p, page + " >>");
    const std::string content = "BT /F1 24 Tf 72 600 Td (Page " + std::to_string(p) + ") Tj ET";
    d.AddObject(10 + p, "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  d.AddObject(8, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
  d.AddObject(
      9, "<< /Type /Annot /Subtype /Link /Rect [ 50 50 150 80 ] /Border [ 0 0 0 ] /Dest [ 5 0 R /XYZ 0 700 0 ] >>");
  d.AddObject(19, "<< /Type /Annot /Subtype /Link /Rect [ 50 90 150 120 ] /Border [ 0 0 0 ] /Dest [ 7 0 R /Fit ] >>");
  d.AddObject(20, "<< /Type /Outlines /First 21 0 R /Last 24 0 R /Count 4 >>");
  d.AddObject(21, "<< /Title (One) /Parent 20 0 R /Next 22 0 R /Dest [ 3 0 R /Fit ] >>");
  d.AddObject(22, "<< /Title (Two) /Parent 20 0 R /Prev 21 0 R /Next 23 0 R /A << /S /GoTo /D [ 6 0 R /Fit ] >> >>");
  d.AddObject(
      23, "<< /Title (Web) /Parent 20 0 R /Prev 22 0 R /Next 24 0 R /A << /S /URI /URI (http://example.org/) >> >>");
  // With the cycle, Next runs 21, 22, 23, 24, 21, so a reader must notice repeated items to stop.
  d.AddObject(24, std::string("<< /Title (Remote) /Parent 20 0 R /Prev 23 0 R ") +
                      (cyclicOutline ? "/Next 21 0 R " : "") + "/A << /S /GoToR /F (other.pdf) /D [ 0 /Fit ] >> >>");
  d.rootNumber = 1;
  return d.Save();
}

}  // namespace pdftest
