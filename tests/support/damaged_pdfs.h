#pragma once
// Damaged PDF files made from one good three-page file, one kind of damage each, the way damaged files
// are met in the wild: a line inserted after the header, startxref pointing into an object, wrong
// table entries, a wrong /Size, a broken cross-reference stream, a file cut short, wrong stream
// lengths, /Kids naming missing objects, an unusable page tree, an object stream under another /Type,
// content streams written in place, damaged encrypted files. Shared by the loader's tests (page
// counts, saving) and the renderer's (pictures).
#include <filesystem>
#include <string>
#include <vector>

namespace testpdf {

struct DamagedCase {
  std::string name;
  std::string bytes;     // the damaged file
  std::string original;  // the same file before the damage
  std::string password;  // the user password that opens it; empty when there is none
  // The loader has to mend the cross-reference, trailer or page tree to read it (a load warning).
  bool repaired = true;
  // mutool cannot draw the damaged file: pages and pictures are judged against the original's.
  bool judgeOriginal = false;
};

// The good file: three pages of 300 x 200 points, each a different picture of coloured rectangles,
// a document-information dictionary, a classic cross-reference table.
std::string DamageBase();

// Every damage. The encrypted and object-stream cases are made with qpdf, run in `work` (a folder the
// caller owns); a failure to make them is a test failure of the caller's.
std::vector<DamagedCase> DamagedCases(const std::filesystem::path& work);

// `mutool info` of a file: its page count; -1 when mutool cannot open it.
// The damaged file of a case and its undamaged original, written into `folder`.
struct DamagedCaseFiles {
  std::filesystem::path damaged, original;
  // The file the outside judge reads: the original where it cannot read the damaged one.
  const std::filesystem::path& Judged(const DamagedCase& c) const { return c.judgeOriginal ? original : damaged; }
};
DamagedCaseFiles WriteDamagedCase(const std::filesystem::path& folder, const DamagedCase& c);

int MutoolPageCount(const std::filesystem::path& pdf, const std::string& password = {});

}  // namespace testpdf
