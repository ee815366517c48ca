#pragma once
// The plain routines of the PDF import: the page range, the password, page file names and text
// files, and the two outside converters (Ghostscript for page images, pdf2swf for SWF pages).
//
// The converters run without a shell from an argv vector; the password travels as one argument of
// its own and is never logged (the command texts written to the log carry "***" in its place).
// Ghostscript is "gs" from PATH unless a program is configured; pdf2swf has no fixed place on this
// system, so its path is a setting whose default is "nymswf.dll" in the program folder.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process.h"

class TVellix;

// ---- Page range ----

// The pages a range text names, as decimal texts, in the order given: the text is split at ","
// (empty parts dropped except the last), each part at "-". One piece is a page, two or more pieces
// the pages from the first to the second (further pieces ignored; a falling range names none).
// Duplicates, pages above Count and pages below 1 are dropped. A piece that is not a decimal number
// in the integer range (an empty bound as in "5-") raises platform::ConvertError.
std::vector<std::string> ParsePageRange(const std::string& Text, int Count);
// ParsePageRange for a non-empty Range, else "1" to "Count".
std::vector<std::string> BuildPageList(const std::string& Range, int Count);

// ---- Password ----

// True when the PDF can be read with Password (not encrypted, or the password opens it). LastError,
// when given, receives the facade's reason for a failure: kVellixErrorPassword (404) for a wrong
// password, kVellixErrorFileRead (401) or kVellixErrorStructure (409) for a file that cannot be read.
bool TryOpenWithPassword(TVellix& Facade, const std::string& Path, const std::string& Password,
                         int32_t* LastError = nullptr);
// Main thread. Tries the empty password, then asks ("PDF Security", "Password:") until a password
// opens the file or the user cancels; a wrong one is answered by "Password is incorrect. Please try
// again." before the next prompt, which starts with the last attempt. A file that cannot be read at
// all is reported in a message box and gives false without asking. True with Password set (empty
// when none was needed); false when the user gave up or the file is unreadable.
bool AskPdfPassword(TVellix& Facade, const std::string& Path, std::string& Password);

// ---- Names and text files ----

// The PDF's file name without folder and last extension: report.pdf -> report, a.b.pdf -> a.b.
std::string PdfBaseName(const std::string& PdfPath);
// "B_k_S" for a page: the position k (not the PDF page) and the import's suffix.
std::string PageFileStem(const std::string& Base, int Position, const std::string& Suffix);
// Position padded with "0" on the left to at least four digits: 1 -> 0001, 12345 -> 12345.
std::string MobilePageNumber(int Position);
// Writes Text (UTF-8) split into lines at CR, LF and CR LF, each line ended by CR LF, no byte-order
// mark; an empty text gives an empty file. Replaces an existing file.
void WritePageTextFile(const std::string& File, const std::string& Text);

// ---- Converter settings ----

struct TConverterSettings {
  std::string ghostscript = "gs";  // a name is looked up on PATH
  std::string pdf2swf;             // empty: DefaultPdf2SwfPath()
  std::chrono::milliseconds timeout{120000};
};
// The settings in use (process-wide; the authoring window or a test sets them before an import).
TConverterSettings ConverterSettings();
void SetConverterSettings(const TConverterSettings& Settings);
// The program folder + "nymswf.dll", as a "\"-separated text.
std::string DefaultPdf2SwfPath();
// The configured pdf2swf path (the default when none is configured).
std::string ConfiguredPdf2SwfPath();

// ---- Running the converters ----

// Runs the program hidden (no shell, no terminal, standard streams to /dev/null) and waits at most
// the configured timeout; a program still running then is killed and reaped.
platform::ProcessResult RunHiddenAndWait(const std::vector<std::string>& Argv);
// The argv as one line for the log: arguments with blanks quoted, and every argument that holds
// the password (when it is not empty) shown as "***".
std::string CommandTextForLog(const std::vector<std::string>& Argv, const std::string& Password);
// Why a run did not give its output, for the log ("exit code 1", "timed out after 120 s", ...).
std::string DescribeProcessResult(const platform::ProcessResult& Result);

// The largest page Ghostscript draws in memory in one piece, in bytes of its picture (24 bits a pixel).
constexpr long kGhostscriptMaxBitmapBytes = 32000000;

// Ghostscript's argv for the pages FirstPage to LastPage rendered to JPEG at Dpi, each page into
// OutputPrefix + its number in the run (from 1) + ".jpg"; the page's crop box is drawn. "-dJPEGQ="
// only for a JpegQuality of 1 to 100 (else Ghostscript's own default, 75), "-sPDFPassword=" only for a
// password that is not blank, and "%" in the output name doubled (Ghostscript reads it as a page
// format). Ghostscript writes "Page N" on its standard output as it starts page N.
std::vector<std::string> GhostscriptPagesArgv(const std::string& Program, const std::string& PdfFile,
                                              const std::string& Password, int FirstPage, int LastPage, int Dpi,
                                              const std::string& OutputPrefix, int JpegQuality = 0);
// The same for one page written to JpegFile.
std::vector<std::string> GhostscriptPageArgv(const std::string& Program, const std::string& PdfFile,
                                             const std::string& Password, int Page, int Dpi,
                                             const std::string& JpegFile, int JpegQuality = 0);
// The log line of a Ghostscript run that gave no usable image of Page: the reason and the command text.
std::string GhostscriptFailureText(const std::vector<std::string>& Argv, const std::string& Password, int Page,
                                   const std::string& Reason);
// Renders one page with Ghostscript into JpegFile (native paths). Good only when the program ended
// by itself and the JPEG exists and decodes: a run that times out, crashes (Ghostscript does on a
// wrong AES-256 password), or leaves no or a broken file is a failure, and then no file is left
// behind. A failure is logged with the reason and the command text (password masked).
// Elapsed, when given, receives the time the program ran.
bool RenderPageWithGhostscriptTo(const std::string& PdfFile, const std::string& Password, int Page, int Dpi,
                                 const std::string& JpegFile, std::chrono::nanoseconds* Elapsed = nullptr);
// True when the file is a JPEG that decodes to the end.
bool IsDecodableJpeg(const std::string& NativeFile);

// pdf2swf's argv for one page. Mode: 0 "-G -p", 1 "-G -s poly2bitmap -p", 2 "-G -s bitmap -p".
std::vector<std::string> Pdf2SwfArgv(const std::string& Program, const std::string& PdfFile,
                                     const std::string& Password, bool Links, int Quality, int Mode, int Page,
                                     const std::string& SwfFile);
