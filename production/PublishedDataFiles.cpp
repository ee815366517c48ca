/*
 * Turns a book and its project settings into the files the published viewers read. The book's XML
 * is appended to a copy of the installed movie, the page texts are flattened into one search line,
 * and the HTML templates get their placeholders filled. CreatePublishMagXML works on a copy of the
 * book and drives the movie and mobile steps, while the index functions build their text in memory
 * before writing it. Failures of the movie step are logged and returned as false; write errors
 * elsewhere are left to reach the caller.
 */
#include "production/PublishedDataFiles.h"

#include <cstdint>
#include <sstream>
#include <utility>
#include <vector>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/QBProjects.h"
#include "model/UILang.h"
#include "model/uPathGetter.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/program_folder.h"
#include "platform/text.h"
#include "production/HtmlText.h"
#include "production/MobileProperties.h"

using platform::ToNativePath;

namespace {

// Shifts the highest byte out first, so the byte order doesn't depend on the machine: 1 becomes 00
// 00 00 01.
void AppendU32BigEndian(std::string& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// A file named in the working book: absolute names as they stand, others relative to its files folder.
std::filesystem::path WorkFile(const std::string& name) {
  return ToNativePath(platform::PathHasDrive(name) ? name : GetWorkFilesPath(true) + name);
}

// The lines of a text; a line ends at CR LF, CR or LF, and a break at the very end opens no line.
std::vector<std::string> TextLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    // Steps over the LF of a CR LF pair, which would otherwise open an extra empty line. "a", CR
    // LF, CR LF, "b" gives "a", "" and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// A page text holds no control character apart from its line breaks: a form feed would read as a
// page separator and give the text after it to the next page. A tab is a space.
std::string WithoutControlCharacters(std::string text) {
  // Compacts the text in place: kept never runs ahead of the character being read, so nothing
  // unread is overwritten.
  size_t kept = 0;
  for (const char c : text) {
    // Where char is signed, the bytes of a multi-byte UTF-8 character are negative and would fail
    // the test against 0x20; the cast keeps them.
    const auto u = static_cast<unsigned char>(c);
    if (u == '\t')
      text[kept++] = ' ';
    else if (u >= 0x20 || u == '\r' || u == '\n')
      text[kept++] = c;
  }
  text.resize(kept);
  return text;
}

std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace

std::string MagazineTailHeader() {
  std::string words;
  AppendU32BigEndian(words, 0x544C424B);  // "TLBK"
  AppendU32BigEndian(words, 1);
  AppendU32BigEndian(words, 0);
  AppendU32BigEndian(words, 0);
  return words;
}

bool MergeMagazineXML(std::string_view BookXml, const std::string& DestFolder) {
  const std::string source = GetResMagSWF(true);
  const std::string target = DestFolder + "res\\other\\mag.swf";
  try {
    // The tail stores the length in 32 bits, so a longer text could not be described by it. The
    // throw lands in the catch below, like any read or write error.
    if (BookXml.size() > UINT32_MAX) throw platform::IOError("the book XML is too large for the movie's tail");
    std::string image = platform::ReadFileBytes(ToNativePath(source));
    image += MagazineTailHeader();
    image.append(BookXml);
    // The length comes last so that a reader can work back from the end of the file. An XML of
    // 1000 bytes makes the file 16 + 1000 + 4 = 1020 bytes longer than the installed movie.
    AppendU32BigEndian(image, static_cast<uint32_t>(BookXml.size()));
    platform::ForceDirectories(ToNativePath(target).parent_path());
    platform::WriteFileBytes(ToNativePath(target), image);
    return true;
  } catch (const std::exception& error) {
    // This also removes a movie left at the target by an earlier run.
    platform::DeleteFileAt(ToNativePath(target));
    WriteLog("error in MergeMagazineXML: ToFile:" + platform::ToSlashes(target) +
             "\r\n FromFile:" + platform::ToSlashes(source) + " (" + error.what() + ")");
    return false;
  }
}

// Collects texts and form feeds as entries, then joins them into one line. A simple first page
// reading "a", CR LF, "b" and a second, not simple page without text give: form feed, blank, "a
// b", two blanks, then three form feeds each followed by a blank. The second blank after "b"
// arises because the page text already ends in CR LF when the join adds another. A book without
// chapters gives a file holding just CR LF.
void BuildSearchText(const TMBook& Book) {
  const std::string separator = "\f";
  std::vector<std::string> entries;
  if (Book.Chapters().Count() > 0) {
    const TMPages& pages = Book.Chapters().GetItem(0)->Pages();
    for (int k = 0; k < pages.Count(); ++k) {
      const TMPage& page = *pages.GetItem(k);
      if (k == 0 && page.GetisSimplePage()) entries.push_back(separator);
      if (!page.searchtxt.empty()) {
        const std::filesystem::path file = WorkFile(page.searchtxt);
        if (platform::FileExists(file))
          entries.push_back(JoinCrLf(TextLines(WithoutControlCharacters(platform::ReadFileBytes(file)))));
      }
      // Stands outside the text test on purpose: the separators carry the page position, so a page
      // skipped here would shift the text of the pages after it.
      entries.push_back(separator);
      if (page.GetisSimplePage()) entries.push_back(separator);
    }
  }
  const std::string line = platform::ReplaceAll(JoinCrLf(entries), "\r\n", " ");
  const std::filesystem::path target = ToNativePath(GetWorkSearchTxt(true));
  platform::ForceDirectories(target.parent_path());
  platform::WriteFileBytes(target, line + "\r\n");
}

bool CreatePublishMagXML(const std::string& F, const TMBook& Book, const TQBProject& Project) {
  TMBook copy;
  // The sound path is rewritten below for the published folder; the copy keeps that change out of
  // the caller's book.
  Book.CopyTo(copy);
  if (copy.Chapters().Count() > 0) {
    TMChapter& chapter = *copy.Chapters().GetItem(0);
    if (!chapter.bgsound.empty() && platform::FileExists(WorkFile(chapter.bgsound))) {
      const std::filesystem::path sounds = ToNativePath(F + "res\\sounds\\");
      platform::ForceDirectories(sounds);
      if (platform::CopyFileTo(WorkFile(chapter.bgsound), sounds / "bg.mp3", true)) {
        // Set only once the file has been copied. After a failed copy the old path stays in the
        // XML and publishing goes on, with the return value unaffected.
        chapter.bgsound = ToWebPath("res\\sounds\\") + "bg.mp3";
      } else {
        WriteLog("[CreatePublishMagXML]: Error: the background sound could not be copied from " +
                 platform::ToSlashes(chapter.bgsound));
      }
    }
  }
  WriteLog("start merge magazine files....");
  WriteLog("BasePath:" + platform::ToSlashes(F));
  std::ostringstream xml;
  copy.SavePublishXML(xml);
  bool ok = MergeMagazineXML(xml.str(), F);
  // The call stands left of && so that the mobile properties are still written when the movie
  // failed. It gets the copy, and with it the new sound path.
  if (Project.settings().genmobile) ok = BuildMobileProperties(F, copy, Project) && ok;
  return ok;
}

bool UseShiftJisPages() { return UILanguage && UILanguage->DefaultID() == "3"; }

std::string IndexGeneratorText() {
  return "[Vemra Pro version " + GetFileVersionText(platform::FromNativePath(platform::ExecutablePath()), true) +
         "] at " + ProductHomePage();
}

namespace {

// Every pattern replaced in one walk over the template: a value put in is never searched again, so
// a title that holds "###Keywords###" keeps it as written. At each place the first pattern of the
// list that matches there wins.
std::string ReplaceInOnePass(const std::string& text, const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  out.reserve(text.size());
  size_t at = 0;
  while (at < text.size()) {
    bool replaced = false;
    for (const auto& [pattern, replacement] : pairs) {
      // An empty pattern would match everywhere without moving at forward, and the loop would
      // never end.
      if (!pattern.empty() && text.compare(at, pattern.size(), pattern) == 0) {
        out += replacement;
        at += pattern.size();
        replaced = true;
        break;
      }
    }
    if (!replaced) out += text[at++];
  }
  return out;
}

}  // namespace

std::string BrowserTitle(const TQBProject& Project) {
  // The page title field starts with the program's name; a book whose author left it so is named
  // by its own title.
  const std::string tag = platform::Trim(Project.tag_title);
  const std::string title = platform::Trim(Project.title().value);
  // A freshly built project supplies the untouched default, so this comparison follows the default
  // if it changes.
  static const std::string kUnset = TQBProject().tag_title;
  if ((tag.empty() || tag == kUnset) && !title.empty()) return title;
  return Project.tag_title;
}

// The analytics block is cut from the template before any value goes in, so marker texts inside a
// title or description can't affect the cut. Splitting and joining the lines comes last and
// therefore also evens out line breaks inside the values.
std::string FillIndexText(const std::string& Text, const TQBProject& Project, bool ShiftJis) {
  std::string text = Text;
  std::vector<std::pair<std::string, std::string>> pairs = {
      {"###Title###", HtmlEscape(BrowserTitle(Project))},
      {"###Keywords###", HtmlEscape(Project.tag_keywords)},
      {"###Description###", HtmlEscape(Project.tag_description)},
      {"###Generator###", HtmlEscape(IndexGeneratorText())},
      {"###HomePage###", HtmlEscape(ProductHomePage())},
      {"###WMODE###", Project.background().alpha != 1 ? "transparent" : "window"},
  };
  if (ShiftJis) pairs.emplace_back("charset=utf-8", "charset=Shift-Jis");
  if (!platform::Trim(Project.gaaccount).empty()) {
    pairs.emplace_back("UA-xxxx-yy", HtmlEscape(Project.gaaccount));
  } else {
    // Without an account the analytics block of the template goes, but only a well-formed one:
    // markers in the wrong order mark no block.
    const std::string open = "<!-- ga -->", close = "<!-- ga end -->";
    const size_t start = text.find(open), end = text.find(close);
    if (start != std::string::npos && end != std::string::npos && end > start) {
      const std::string block = text.substr(start, end + close.size() - start);
      text = StringReplaceAll(text, block, "");
    }
  }
  return JoinCrLf(TextLines(ReplaceInOnePass(text, pairs)));
}

bool FillIndexPlaceholders(const std::string& Source, const std::string& Target, const TQBProject& Project) {
  const std::filesystem::path source = ToNativePath(Source);
  if (!platform::FileExists(source)) return false;
  const bool shiftJis = UseShiftJisPages();
  // The source is read completely before the target is opened, which is what allows both to be the
  // same path. Filling also precedes the conversion, since the project texts are put in as UTF-8
  // and must be converted along with the page.
  std::string text = FillIndexText(platform::ReadFileBytes(source), Project, shiftJis);
  if (shiftJis) text = Utf8ToShiftJisHtml(text);
  platform::WriteFileBytes(ToNativePath(Target), text);
  return true;
}

std::string BundleIndexText(const std::string& Text) {
  // The inner replacement has to run first: the shorter pattern also matches the bare folder and
  // would leave an empty address. As it is, "files/" becomes "./" and "files/res/a.js" becomes
  // "res/a.js".
  return StringReplaceAll(StringReplaceAll(Text, "\"files/\"", "\"./\""), "\"files/", "\"");
}

bool FillMobileIndexTitle(const std::string& F, const TQBProject& Project) {
  const std::filesystem::path page = ToNativePath(F + "mobile\\index.html");
  if (!platform::FileExists(page)) return false;
  // Replaces the title directly instead of going through FillIndexText, so other placeholders and
  // the line ends of this page stay as they are.
  std::string text = StringReplaceAll(platform::ReadFileBytes(page), "###Title###", HtmlEscape(BrowserTitle(Project)));
  if (UseShiftJisPages()) text = Utf8ToShiftJisHtml(StringReplaceAll(text, "charset=utf-8", "charset=Shift-Jis"));
  platform::WriteFileBytes(ToNativePath(F + "mobile\\index.html"), text);
  return true;
}
