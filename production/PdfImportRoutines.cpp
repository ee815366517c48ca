/*
 * Turns a user's PDF import request into page lists, file names and command lines for Ghostscript
 * and the SWF converter, and runs Ghostscript for single pages. A page render builds its argument
 * list, runs it with the configured time limit, then judges the outcome by decoding the picture,
 * and logs a failure with the password masked. The converter settings are the one state shared
 * here: they sit behind a lock and are handed out as copies. The password and page range helpers
 * stand apart from this path and supply the values the command lines take.
 */
#include "production/PdfImportRoutines.h"

#include <algorithm>
#include <mutex>
#include <unordered_set>

#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "pdf/core/facade/TVellix.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/graphics/jpeg_codec.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "platform/ui_services.h"

namespace {

// Used both to build the Ghostscript argument and to mask it in CommandTextForLog, so the two must
// keep the same spelling or the password would show up in the log.
const std::string kGhostscriptPasswordOption = "-sPDFPassword=";

// Guards `settings`; go through ConverterSettings and SetConverterSettings rather than touching
// the variable directly.
std::mutex settingsLock;
TConverterSettings settings;

// A whole decimal number in the 32-bit range, or a conversion error naming the entry it is part of.
int DecimalPiece(const std::string& piece, const std::string& entry) {
  // The limit of ten digits comes before the conversion: the largest such number, 9999999999,
  // still fits a long long, so std::stoll cannot throw out of range. Signs and blanks are refused
  // as well.
  const bool digits = !piece.empty() && piece.size() <= 10 &&
                      std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; });
  const long long value = digits ? std::stoll(piece) : -1;
  if (!digits || value > INT32_MAX)
    throw platform::ConvertError("'" + entry + "' is not a valid page range entry ('" + piece +
                                 "' is not a valid integer value)");
  return static_cast<int>(value);
}

}  // namespace

// ---- page range ----

std::vector<std::string> ParsePageRange(const std::string& Text, int Count) {
  // Pages keep the order in which they were typed, and a repeated page counts once, at its first
  // place. With Count 5, "4,2-9,4" gives 4, 2, 3, 5. Pages outside 1 to Count are dropped
  // silently, so the result can be empty without an error; only malformed numbers raise one.
  std::vector<std::string> result;
  std::unordered_set<int> taken;
  auto add = [&](int page) {
    if (page >= 1 && page <= Count && taken.insert(page).second) result.push_back(std::to_string(page));
  };
  for (const std::string& part : SplitString(Text, ",")) {
    const std::vector<std::string> pieces = SplitString(part, "-");
    if (pieces.size() == 1) {
      if (!pieces[0].empty()) add(DecimalPiece(pieces[0], part));
    } else if (pieces.size() >= 2) {
      const int from = DecimalPiece(pieces[0], part);
      const int to = DecimalPiece(pieces[1], part);
      // Pages beyond Count are dropped anyway: the loop stops there, whatever bound was typed.
      for (int64_t n = std::max(from, 1); n <= std::min(to, Count); ++n) add(static_cast<int>(n));
    }
  }
  return result;
}

// Only an empty Range means all pages. A range whose pages all lie beyond Count gives an empty
// list, not the whole document.
std::vector<std::string> BuildPageList(const std::string& Range, int Count) {
  if (!Range.empty()) return ParsePageRange(Range, Count);
  std::vector<std::string> all;
  for (int n = 1; n <= Count; ++n) all.push_back(std::to_string(n));
  return all;
}

// ---- password ----

bool TryOpenWithPassword(TVellix& Facade, const std::string& Path, const std::string& Password, int32_t* LastError) {
  TVellixStringList* list = Facade.PeekDocumentInfo(Path, Password);
  // The error is read straight after the peek, before another call on the facade. Callers that
  // need no reason may pass null.
  if (LastError) *LastError = list ? 0 : Facade.LastError();
  Facade.FreePeekList(list);
  return list != nullptr;
}

// Tries the file without a password first, so true with an empty Password means that none was
// needed. Password is filled only after an attempt has opened the file; on cancel or an unreadable
// file it stays empty.
bool AskPdfPassword(TVellix& Facade, const std::string& Path, std::string& Password) {
  Password.clear();
  int32_t error = 0;
  if (TryOpenWithPassword(Facade, Path, Password, &error)) return true;
  // Only a wrong password is worth asking about; a damaged or missing file would never open.
  auto unreadable = [&] {
    WriteLog("Cannot read the PDF file: " + platform::ToSlashes(Path) + " (" + Facade.LastErrorText() + ")");
    platform::Ui().ShowMessage("The file cannot be read as a PDF document:\n" + platform::ToSlashes(Path),
                               "PDF Security", platform::MessageButtons::Ok, platform::MessageIcon::Error);
    return false;
  };
  if (error != kVellixErrorPassword) return unreadable();
  // Declared outside the loop, so the dialog gets the previous attempt back after a wrong
  // password.
  std::string attempt;
  for (;;) {
    if (!platform::Ui().AskPassword("PDF Security", "Password:", attempt)) return false;
    if (TryOpenWithPassword(Facade, Path, attempt, &error)) {
      Password = attempt;
      return true;
    }
    // The error is checked again after each attempt, since the file may fail for another reason
    // than the password by then.
    if (error != kVellixErrorPassword) return unreadable();
    platform::Ui().ShowMessage("Password is incorrect. Please try again.", "PDF Security", platform::MessageButtons::Ok,
                               platform::MessageIcon::Warning);
  }
}

// ---- names and text files ----

std::string PdfBaseName(const std::string& PdfPath) {
  const std::string name = platform::ExtractFileName(PdfPath);
  const std::string ext = platform::ExtractFileExt(name);
  return name.substr(0, name.size() - ext.size());
}

std::string PageFileStem(const std::string& Base, int Position, const std::string& Suffix) {
  return Base + "_" + std::to_string(Position) + "_" + Suffix;
}

// Pads to at least four digits: 7 becomes "0007", while 12345 stays as it is. The size test also
// keeps the unsigned subtraction from wrapping around for longer numbers.
std::string MobilePageNumber(int Position) {
  std::string digits = std::to_string(Position);
  if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
  return digits;
}

// Writes every line with CR LF, whether it ended in CR, LF or both, and closes the last line too:
// "a\nb" becomes "a\r\nb\r\n". Empty text gives an empty file.
void WritePageTextFile(const std::string& File, const std::string& Text) {
  std::string out;
  // Only an estimate of the added line ends; text with many short lines makes the string grow
  // further.
  out.reserve(Text.size() + Text.size() / 32 + 2);
  size_t start = 0;
  while (start < Text.size()) {
    size_t end = Text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = Text.size();
    out.append(Text, start, end - start);
    out += "\r\n";
    // Steps over the LF of a CR LF pair, which would otherwise count as a second break and add an
    // empty line.
    if (end < Text.size() && Text[end] == '\r' && end + 1 < Text.size() && Text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  platform::WriteFileBytes(platform::ToNativePath(File), out);
}

// ---- converter settings ----

TConverterSettings ConverterSettings() {
  // The copy is made under the lock, so a caller never sees half-changed settings and holds no
  // lock while a converter runs.
  std::lock_guard<std::mutex> guard(settingsLock);
  return settings;
}

void SetConverterSettings(const TConverterSettings& Settings) {
  std::lock_guard<std::mutex> guard(settingsLock);
  settings = Settings;
}

std::string DefaultPdf2SwfPath() { return platform::FromNativePath(platform::ProgramFolder() / "nymswf.dll"); }

// Looked up anew on each call, so a changed setting counts from the next call on.
std::string ConfiguredPdf2SwfPath() {
  const std::string configured = ConverterSettings().pdf2swf;
  return configured.empty() ? DefaultPdf2SwfPath() : configured;
}

// ---- running the converters ----

platform::ProcessResult RunHiddenAndWait(const std::vector<std::string>& Argv) {
  platform::ProcessOptions options;
  options.killOnTimeout = true;
  return platform::RunProcess(Argv, ConverterSettings().timeout, options);
}

// Masks an argument only when the whole of it is the password or the Ghostscript option carrying
// it: with "abc", "-sPDFPassword=abc" is shown as "-sPDFPassword=***". An argument list that
// embeds the password in another form needs a case of its own here.
std::string CommandTextForLog(const std::vector<std::string>& Argv, const std::string& Password) {
  std::string text;
  for (const std::string& arg : Argv) {
    std::string shown = arg;
    if (!Password.empty() && arg == Password)
      shown = "***";
    else if (!Password.empty() && arg == kGhostscriptPasswordOption + Password)
      shown = kGhostscriptPasswordOption + "***";
    if (!text.empty()) text += ' ';
    // Quotes make the argument borders visible to a reader; quotes inside an argument are not
    // escaped, so the text is not meant to be run.
    if (shown.find_first_of(" \t\"") != std::string::npos)
      text += "\"" + shown + "\"";
    else
      text += shown;
  }
  return text;
}

std::string DescribeProcessResult(const platform::ProcessResult& Result) {
  // The order matters: the exit code is reported only once a failed start, a timeout and a signal
  // are ruled out.
  if (!Result.started) return Result.error.empty() ? std::string("not started") : Result.error;
  if (Result.timedOut) return "timed out after " + std::to_string(ConverterSettings().timeout.count() / 1000) + " s";
  if (Result.signalled) return "ended by signal " + std::to_string(Result.signal);
  return "exit code " + std::to_string(Result.exitCode);
}

namespace {

// Ghostscript reads "%" in an output name as a page number format.
std::string EscapedOutputName(const std::string& name) {
  std::string output;
  for (char c : name) {
    output += c;
    if (c == '%') output += '%';
  }
  return output;
}

}  // namespace

// The output option and the PDF file must stay the last two entries, in this order, because
// GhostscriptPageArgv replaces the entry before the last.
std::vector<std::string> GhostscriptPagesArgv(const std::string& Program, const std::string& PdfFile,
                                              const std::string& Password, int FirstPage, int LastPage, int Dpi,
                                              const std::string& OutputPrefix, int JpegQuality) {
  std::vector<std::string> argv = {
      Program, "-dBATCH", "-dNOPAUSE", "-dTextAlphaBits=4", "-sDEVICE=jpeg", "-r" + std::to_string(Dpi)};
  // A quality outside 1 to 100 leaves the option out, so Ghostscript uses its own default.
  if (JpegQuality >= 1 && JpegQuality <= 100) argv.push_back("-dJPEGQ=" + std::to_string(JpegQuality));
  // The picture shows what a PDF reader shows, the crop box, as the built-in renderer does; the page's
  // links are placed on the picture by the same box.
  argv.push_back("-dUseCropBox");
  // Past its default of 10 MB (less than a Letter page at 200 dpi) Ghostscript cuts a page into bands
  // through a command list kept in temporary files: kernel time for every page, and more of it with
  // several processes at once. Up to an A3 page at 200 dpi is drawn in memory in one piece instead (the
  // same pixels); larger pages are still banded.
  argv.push_back("-dMaxBitmap=" + std::to_string(kGhostscriptMaxBitmapBytes));
  // A password of blanks only counts as none; any other is passed on untrimmed.
  if (!platform::Trim(Password).empty()) argv.push_back(kGhostscriptPasswordOption + Password);
  argv.push_back("-dFirstPage=" + std::to_string(FirstPage));
  argv.push_back("-dLastPage=" + std::to_string(LastPage));
  // The "%d" is added after the escaping, so it remains a page number format. Ghostscript counts
  // the pages it puts out, not those of the document: with FirstPage 5 the first file ends in
  // "1.jpg".
  argv.push_back("-sOutputFile=" + EscapedOutputName(OutputPrefix) + "%d.jpg");
  // An absolute path, so that no file name can be taken for an option.
  argv.push_back(std::filesystem::absolute(PdfFile).string());
  return argv;
}

std::vector<std::string> GhostscriptPageArgv(const std::string& Program, const std::string& PdfFile,
                                             const std::string& Password, int Page, int Dpi,
                                             const std::string& JpegFile, int JpegQuality) {
  std::vector<std::string> argv = GhostscriptPagesArgv(Program, PdfFile, Password, Page, Page, Dpi, "", JpegQuality);
  // Swaps the numbered output name for the exact file; the empty prefix passed above never reaches
  // Ghostscript.
  argv[argv.size() - 2] = "-sOutputFile=" + EscapedOutputName(JpegFile);
  return argv;
}

bool IsDecodableJpeg(const std::string& NativeFile) {
  try {
    if (!platform::FileExists(NativeFile)) return false;
    const std::string bytes = platform::ReadFileBytes(NativeFile, platform::kMaxImageFileBytes);
    // The smallest scale still reads every coded block, so a cut-off file is caught cheaply.
    const platform::Bitmap image = platform::DecodeJpeg(bytes, [](platform::ImageSize) {
      return platform::ImageSize{1, 1};
    });
    return image.Width() > 0 && image.Height() > 0;
  } catch (const std::exception&) {
    // Reading and decoding errors are an answer here, not a failure, so they do not reach the
    // caller.
    return false;
  }
}

std::string GhostscriptFailureText(const std::vector<std::string>& Argv, const std::string& Password, int Page,
                                   const std::string& Reason) {
  return "Ghostscript failed on page " + std::to_string(Page) + " (" + Reason +
         "): " + CommandTextForLog(Argv, Password);
}

// The exit code does not decide success: Ghostscript must have ended by itself and left a picture
// that decodes. Elapsed covers the process alone, not the check of the picture, and is set on
// failure too.
bool RenderPageWithGhostscriptTo(const std::string& PdfFile, const std::string& Password, int Page, int Dpi,
                                 const std::string& JpegFile, std::chrono::nanoseconds* Elapsed) {
  const std::vector<std::string> argv =
      GhostscriptPageArgv(ConverterSettings().ghostscript, PdfFile, Password, Page, Dpi, JpegFile);
  const auto started = std::chrono::steady_clock::now();
  const platform::ProcessResult result = RunHiddenAndWait(argv);
  if (Elapsed) *Elapsed = std::chrono::steady_clock::now() - started;
  const bool ended = result.started && !result.timedOut && !result.signalled;
  if (ended && IsDecodableJpeg(JpegFile)) return true;
  std::string reason = DescribeProcessResult(result);
  // Has to look for the file before it is deleted below, or every such failure would read "no
  // image".
  if (ended) reason += platform::FileExists(JpegFile) ? ", the image does not decode" : ", no image";
  WriteLog(GhostscriptFailureText(argv, Password, Page, reason));
  // Removes a partial picture, so that nothing later takes it for a finished page.
  platform::DeleteFileAt(JpegFile);
  return false;
}

std::vector<std::string> Pdf2SwfArgv(const std::string& Program, const std::string& PdfFile,
                                     const std::string& Password, bool Links, int Quality, int Mode, int Page,
                                     const std::string& SwfFile) {
  std::vector<std::string> argv = {Program, "-q", "-t", "-f", "-T", "9", "-j" + std::to_string(Quality)};
  if (!platform::Trim(Password).empty()) {
    argv.push_back("-P");
    // The password is an argument of its own, which is the form CommandTextForLog masks by plain
    // comparison.
    argv.push_back(Password);
  }
  if (Links) {
    argv.push_back("-s");
    argv.push_back("internallinkfunction=true");
  }
  argv.push_back("-G");
  // Any other Mode adds no option and leaves the converter's default drawing.
  if (Mode == 1 || Mode == 2) {
    argv.push_back("-s");
    argv.push_back(Mode == 1 ? "poly2bitmap" : "bitmap");
  }
  argv.push_back("-p");
  argv.push_back(std::to_string(Page));
  argv.push_back("-f");
  // Absolute paths keep a file name with a leading dash from being read as an option.
  argv.push_back(std::filesystem::absolute(PdfFile).string());
  argv.push_back(std::filesystem::absolute(SwfFile).string());
  return argv;
}
