#pragma once
// The corpus manifest and a small five-page fixture. The outside judges are in tests/support/judges.h.
#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace pdftest {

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
