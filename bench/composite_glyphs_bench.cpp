// Draws a page of text in a TrueType font whose composite glyphs use each other many times over (the
// font tests' fan-out.ttf: every code from "!" to "~" but "A" and "B" a glyph of 147,456 to 262,144
// points, past what FreeType holds for a glyph) with our renderer (page_render_probe, through the
// document facade) and with `mutool draw`, at 72 dpi, the two sides taking turns, each a process of its
// own started by rusage_launcher. Target: CPU at most 4 x mutool's (median of the runs, default 5).
// The exit code is 1 when it is missed or a side fails.
//
//   bench_composite_glyphs [runs]
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "launched_usage.h"
#include "one_page_pdf.h"

namespace fs = std::filesystem;

namespace {

using bench::Fresh;
using bench::Median;
using bench::WriteOnePagePdf;

// A Letter page showing every code of the font in lines, the font embedded as FontFile2.
bool WritePage(const fs::path& out, const std::string& font) {
  std::string text;
  for (int c = 0x21; c < 0x7F; ++c)
    if (c != '(' && c != ')' && c != '\\') text += static_cast<char>(c);
  std::string content = "BT /F1 20 Tf 20 760 Td";
  for (int repeat = 0; repeat < 4; ++repeat)
    for (size_t at = 0; at < text.size(); at += 24) content += " (" + text.substr(at, 24) + ") Tj 0 -22 Td";
  content += " ET";
  std::string widths;
  for (int c = 32; c <= 126; ++c) widths += "1000 ";
  return WriteOnePagePdf(
      out, "<< /Font << /F1 5 0 R >> >>", content,
      {{"<< /Type /Font /Subtype /TrueType /BaseFont /FanOut /FirstChar 32 /LastChar 126 /Widths [" + widths +
            "] /Encoding /WinAnsiEncoding /FontDescriptor 6 0 R >>",
        "", false},
       {"<< /Type /FontDescriptor /FontName /FanOut /Flags 32 /FontBBox [-200 -200 1000 1000] /ItalicAngle 0 "
        "/Ascent 800 /Descent -200 /CapHeight 700 /StemV 80 /FontFile2 7 0 R >>",
        "", false},
       {"<< /Length1 " + std::to_string(font.size()) + " >>", font, true}});
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const fs::path work = fs::temp_directory_path() / ("tl_composite_glyphs_bench_" + std::to_string(::getpid()));
  Fresh(work);
  std::ifstream fontFile(fs::path(TL_SOURCE_DIR) / "tests/fixtures/fonts/cases/fan-out.ttf", std::ios::binary);
  std::stringstream font;
  font << fontFile.rdbuf();
  const fs::path pdf = work / "fan-out.pdf";
  if (font.str().empty() || !WritePage(pdf, font.str())) {
    std::fprintf(stderr, "the page could not be written\n");
    return 2;
  }
  const fs::path probe = fs::read_symlink("/proc/self/exe").parent_path() / "page_render_probe";
  std::vector<double> ours, mutool;
  bool ok = true;
  for (int run = 0; run < runs; ++run)
    for (int turn = 0; turn < 2; ++turn) {
      const bool oursNow = (turn == 0) == (run % 2 == 0);
      const fs::path folder = Fresh(work / (oursNow ? "ours" : "mutool"));
      const bench::LaunchedUsage u = oursNow ? bench::Launched({probe.string(), pdf.string(), "72", folder.string()})
                                             : bench::Launched({"mutool", "draw", "-q", "-r", "72", "-o",
                                                                (folder / "p%d.png").string(), pdf.string()});
      (oursNow ? ours : mutool).push_back(u.cpu);
      ok = ok && u.exitCode == 0;
    }
  const double ratio = Median(ours) / std::max(Median(mutool), 1e-9);
  const bool met = ok && ratio <= 4;
  std::printf("composite glyphs page, 72 dpi: ours %.1f ms CPU, mutool %.1f ms, ratio %.2f (target 4): %s%s\n",
              1000 * Median(ours), 1000 * Median(mutool), ratio, met ? "met" : "MISSED", ok ? "" : " (a side failed)");
  fs::remove_all(work);
  return met ? 0 : 1;
}
