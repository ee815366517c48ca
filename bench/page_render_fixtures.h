#pragma once
// The documents bench_page_render draws: every corpus PDF's pages in one document, and one-page
// documents of the kinds of page that cost most in real books (a full-page scan drawn far below its
// size, a photograph with a colour profile and a soft mask).
#include <filesystem>
#include <string>
#include <vector>

#include "scan_pages.h"

namespace bench {

// Every PDF of the corpus manifest (with its password) that `mutool draw` draws and qpdf reads, each
// copied whole into `out` as pages of their own: no object is shared between two files. The files left
// out go to `skipped`. False when qpdf fails.
bool WriteCorpusDocument(const std::filesystem::path& corpus, const std::filesystem::path& out,
                         std::vector<std::string>& skipped);

// Lines of words whose letters are solid strokes, as a scanned book page shows them.
OneBitPage StrokedTextScan(int width, int height);
// Lines of word-like blocks of scattered dots (hard on every coding).
OneBitPage DottedWordsScan(int width, int height);

// A Letter page filled by the page as a one-bit image mask coded as named: "Flate", "CCITT" (Group 4)
// or "JBIG2" (an arithmetically coded generic region). `folder` holds files made on the way.
bool WriteScanMaskPage(const std::filesystem::path& out, const OneBitPage& page, const std::string& coding,
                       const std::filesystem::path& folder);

// A Letter page filled by a 1366 x 2048 photograph-like JPEG in an ICCBased colour space (an RGB
// profile of its own) with an 8-bit soft mask that fades it out towards its edges.
bool WriteProfiledPhotoPage(const std::filesystem::path& out);

// A Letter page with a banner drawn twice: a 2 x 2 Indexed picture whose soft mask has 34,862 x 4,332
// samples (Flate-coded), a form that real files use for shadows and fades.
bool WriteWideSoftMaskPage(const std::filesystem::path& out);

}  // namespace bench
