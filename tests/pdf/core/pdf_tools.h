#pragma once
// Outside programs as judges of written PDF files, the corpus manifest, and a small five-page fixture.
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace pdftest {

// A shell-quoted argument.
std::string Quote(const std::string& text);
// Runs the command line with standard error joined to standard output; the exit code.
int Run(const std::string& commandLine, std::string& output);
// qpdf --check of the file (with the password when given); exit code and the whole output.
int QpdfCheck(const std::string& path, std::string& output, const std::string& password = std::string());

// pdfinfo's "Key: value" lines (values trimmed); empty when pdfinfo failed. extra: more arguments.
std::map<std::string, std::string> PdfinfoFields(const std::string& path, const std::string& extra = std::string());

struct ManifestRow {
  std::string path;      // relative to the corpus folder
  std::string password;  // the manifest's cell: "-", "user=..." or "user=...; owner=..."
  std::string expected;
};
void PrintTo(const ManifestRow& row, std::ostream* os);
// The rows of PDF files under the folder ("pdf", "encrypted").
std::vector<ManifestRow> ManifestRows(const std::string& folder);
// The passwords a manifest cell names, user first; {""} for "-".
std::vector<std::string> ManifestPasswords(const std::string& cell);

// Five pages of 500 x 700 points taking MediaBox and Resources from the Pages root; page p shows
// "Page p". Page 2 links to page 3 and to page 5; page 3 has its own CropBox. The outline has four
// items (a Dest, a GoTo action, a URI action, a GoToR action). Objects 16 to 18 do not exist.
// With cyclicOutline the last item's Next leads back to the first.
std::string FivePageFile(bool cyclicOutline = false);

}  // namespace pdftest
