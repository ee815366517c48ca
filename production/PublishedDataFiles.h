#pragma once
// The data files through which the Flash viewer, the HTML page and the mobile viewer learn about a
// book: the viewer movie "mag.swf" with the book XML at its tail, the search text "search.txt", and
// the placeholders of the two "index.html" pages. (The mobile properties: MobileProperties.h.)
//
// Folder arguments are path texts ending with a separator, as the path getters give them.
//
// Tail of "mag.swf", appended to an unchanged copy of the installed movie:
//   16 bytes   four big-endian 32-bit words: "TLBK", the tail's format version 1, 0, 0
//   n bytes    the book XML in its published flavour
//   4 bytes    n, unsigned 32-bit big-endian
// so the file ends with the XML's length and the XML ends four bytes before the end.
#include <string>
#include <string_view>

class TMBook;
class TQBProject;

// The four words that open the tail (16 bytes).
std::string MagazineTailHeader();

// Copies {program folder}res\other\mag.swf to DestFolder + "res\other\mag.swf" and appends the tail
// holding BookXml. False, with the log entry "error in MergeMagazineXML: ToFile:... FromFile:...",
// when anything fails; the target is then removed, so a viewer never gets a movie without a book.
bool MergeMagazineXML(std::string_view BookXml, const std::string& DestFolder);

// Writes the working book's search.txt ({program folder}Temp\files\res\other\search.txt) from the
// page text files of chapter 0: one line ended by CR LF, each page's text with its line breaks turned
// into blanks, a form feed and a blank after each page (one more pair for a simple page, and one
// before the first page when it is simple). Pages without a text file still get their separators.
// Control characters of a page text (a form feed among them) are left out, so a page's text never
// spills into another page's entry.
// Raises platform::IOError when the file cannot be written.
void BuildSearchText(const TMBook& Book);

// The publishing step that gives the output its "mag.swf": on a copy of Book, the background sound of
// chapter 0 goes to F\res\sounds\bg.mp3; the copy's published XML goes into F\res\other\mag.swf; the
// mobile properties follow when the settings ask for the mobile variant. False when the movie or the
// mobile properties could not be written (each failure logged).
bool CreatePublishMagXML(const std::string& F, const TMBook& Book, const TQBProject& Project);

// True when the UI language in use is the one (identifier "3") whose pages are written in Shift-JIS.
bool UseShiftJisPages();

// "[Vemra Pro version x.y.z] at " and the product home page: the generator text of index.html.
std::string IndexGeneratorText();
// The title of the published pages: the page title field, or the book's title while that field still
// holds the program's name (or nothing).
std::string BrowserTitle(const TQBProject& Project);

// Fills the placeholders of the index.html at Source from the project and writes it to Target (the
// same path is allowed). The project's texts are HTML-escaped; lines end with CR LF; with the
// Shift-JIS language the page is converted to Shift-JIS. False (nothing written) when Source does
// not exist; raises platform::IOError when Target cannot be written.
bool FillIndexPlaceholders(const std::string& Source, const std::string& Target, const TQBProject& Project);

// The index.html of an APP bundle, which sits in the book files folder itself (the bundle's
// Contents/Resources) instead of one level above it: every address of the page that starts with
// "files/" loses that start, and the book folder "files/" becomes "./".
std::string BundleIndexText(const std::string& Text);

// The mobile viewer's page F\mobile\index.html: its title, and with the Shift-JIS language its
// charset and bytes. False when the page does not exist; raises platform::IOError when it cannot be
// written.
bool FillMobileIndexTitle(const std::string& F, const TQBProject& Project);

// The placeholder filling itself, on a text (exposed for its tests). ShiftJis: the charset
// replacement only; the byte conversion is done by the callers when writing.
std::string FillIndexText(const std::string& Text, const TQBProject& Project, bool ShiftJis);
