#include "model/BookDataScript.h"

#include <cctype>
#include <cstdint>
#include <exception>
#include <vector>

#include "model/BookStartData.h"
#include "model/LibraryFiles.h"
#include "model/NymLog.h"
#include "model/PageTextScripts.h"
#include "platform/files.h"
#include "platform/paths.h"

using platform::ToNativePath;

namespace {

// Bounds for what a book folder may hand the reader; anything larger is left out (and logged).
constexpr uint64_t kMaxBookXml = 64ull << 20;
constexpr uint64_t kMaxMagazine = kMaxBookXml + (64ull << 20);
constexpr uint64_t kMaxText = 16ull << 20;
constexpr uint64_t kMaxSearchText = 64ull << 20;
constexpr size_t kMaxLanguages = 64;

const char* const kLanguageFiles[] = {"toolbar",  "magazine",  "bookmarkbox", "bookmarks", "thumbnails",
                                      "download", "toc",       "share",       "searchbox", "print",
                                      "zoom",     "slideshow", "password"};

// A language folder name the reader may ask for: letters, digits, "-" and "_".
bool PlainName(const std::string& name) {
  if (name.empty() || name.size() > 32) return false;
  for (unsigned char c : name)
    if (!(std::isalnum(c) || c == '-' || c == '_')) return false;
  return true;
}

// A file's text, or nothing when it is missing or larger than `limit`.
bool ReadText(const std::string& file, uint64_t limit, std::string& text) {
  const auto native = ToNativePath(file);
  if (!platform::FileExists(native)) return false;
  try {
    text = platform::ReadFileBytes(native, limit);
    return true;
  } catch (const std::exception& e) {
    WriteLog("Book data: \"" + platform::ToSlashes(file) + "\" left out: " + e.what());
    return false;
  }
}

void AppendHex4(std::string& out, uint32_t v) {
  static const char* digits = "0123456789abcdef";
  out += "\\u";
  for (int shift = 12; shift >= 0; shift -= 4) out += digits[(v >> shift) & 15];
}

}  // namespace

std::string MagazineTailXml(std::string_view Image) {
  if (Image.size() < 20) return {};
  const auto* b = reinterpret_cast<const unsigned char*>(Image.data() + Image.size() - 4);
  const uint64_t n = (uint64_t{b[0]} << 24) | (uint64_t{b[1]} << 16) | (uint64_t{b[2]} << 8) | b[3];
  if (n == 0 || n > Image.size() - 20 || n > kMaxBookXml) return {};
  return std::string(Image.substr(Image.size() - 4 - n, n));
}

std::string JsStringLiteral(std::string_view Text) {
  std::string out;
  out.reserve(Text.size() + Text.size() / 16 + 2);
  out += '\'';
  const auto* s = reinterpret_cast<const unsigned char*>(Text.data());
  const size_t size = Text.size();
  for (size_t i = 0; i < size;) {
    const unsigned char c = s[i];
    if (c < 0x80) {
      switch (c) {
        case '\'':
          out += "\\'";
          break;
        case '\\':
          out += "\\\\";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        case '\t':
          out += "\\t";
          break;
        default:
          if (c < 0x20 || c == 0x7F)
            AppendHex4(out, c);
          else
            out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence passes; anything else becomes U+FFFD.
    int length = c >= 0xF0 && c <= 0xF4 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c <= 0xDF ? 2 : 0;
    uint32_t cp = length == 4 ? c & 0x07 : length == 3 ? c & 0x0F : c & 0x1F;
    bool good = length > 0 && i + length <= size;
    for (int k = 1; good && k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80)
        good = false;
      else
        cp = (cp << 6) | (s[i + k] & 0x3F);
    }
    if (good && ((length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) ||
                 (length == 4 && (cp < 0x10000 || cp > 0x10FFFF))))
      good = false;
    if (!good) {
      out += "\\ufffd";
      ++i;
      continue;
    }
    // Everything beyond ASCII is escaped: the page that loads the script may be in Shift-JIS, and
    // a classic script is read in its page's encoding.
    if (cp >= 0x10000) {
      AppendHex4(out, 0xD800 + ((cp - 0x10000) >> 10));
      AppendHex4(out, 0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      AppendHex4(out, cp);
    }
    i += length;
  }
  out += '\'';
  return out;
}

namespace {

std::string BookXmlOf(const std::string& F) {
  std::string book, image;
  if (ReadText(F + "res\\other\\mag.swf", kMaxMagazine, image)) book = MagazineTailXml(image);
  if (book.empty()) WriteLog("Book data: \"" + platform::ToSlashes(F) + "res\\other\\mag.swf\" carries no book");
  return book;
}

using TextFiles = std::vector<std::pair<std::string, std::string>>;

// The skin and the language files; with `all`, also the table of contents and the page links.
TextFiles BookTexts(const std::string& F, bool all) {
  TextFiles files;
  const auto add = [&](const std::string& path, uint64_t limit) {
    std::string stored = path;
    for (char& c : stored)
      if (c == '/') c = '\\';
    std::string text;
    if (ReadText(F + stored, limit, text)) files.emplace_back(path, std::move(text));
  };
  add("res/other/toolbar.swf", kMaxText);
  if (all) {
    add("res/other/toc.xml", kMaxText);
    add("res/mobile/properties.json", kMaxText);
    add("res/other/links.json", kMaxText);
  }
  size_t languages = 0;
  for (const platform::FolderEntry& entry : platform::ListFolder(ToNativePath(F + "res\\languages\\"))) {
    if (!entry.isFolder || !PlainName(entry.name)) continue;
    if (++languages > kMaxLanguages) break;
    for (const char* name : kLanguageFiles) add("res/languages/" + entry.name + "/" + name + ".xml", kMaxText);
  }
  return files;
}

// What the reader needs to know before it asks for a file: whether the book has its preloader picture
// and the texts of its pages as scripts (a request for a missing file is an error in the browser).
std::string BookFlags(const std::string& F) {
  const bool preloader = platform::FileExists(ToNativePath(F + "res\\other\\" + kPreloaderPicture));
  const bool texts = platform::FileExists(ToNativePath(F + "res\\other\\pagetext\\" + PageTextFileName(0)));
  return std::string(",\npreloader: ") + (preloader ? "true" : "false") + ", pagetexts: " + (texts ? "true" : "false");
}

std::string FilesLiteral(const TextFiles& files) {
  std::string out = "{";
  for (size_t i = 0; i < files.size(); ++i) {
    out += i ? ",\n" : "\n";
    out += JsStringLiteral(files[i].first) + ": " + JsStringLiteral(files[i].second);
  }
  return out + "\n}";
}

}  // namespace

std::string BookDataScriptText(const std::string& F) {
  const std::string book = BookXmlOf(F);
  return "window.TurnleafBookData = {version: 1, book: " + JsStringLiteral(book) + BookFlags(F) +
         ",\npictures: " + PictureSizesLiteral(BookPictureSizes(F, book)) +
         ",\nfiles: " + FilesLiteral(BookTexts(F, true)) + "};\n";
}

std::string BookStartScriptText(const std::string& F) {
  const std::string book = BookXmlOf(F);
  TStartPages pages;
  std::string shortened;
  try {
    shortened = ShortenedBookXml(book, pages);
  } catch (const std::exception& e) {
    // The reader then waits for the whole book, which reports the fault.
    WriteLog(std::string("Book data: the start data is left empty: ") + e.what());
    return "window.TurnleafBookStart = null;\n";
  }
  return "window.TurnleafBookStart = {version: 1, first: " + std::to_string(pages.first) +
         ", last: " + std::to_string(pages.last) + ",\nbook: " + JsStringLiteral(shortened) + BookFlags(F) +
         ",\npictures: " + PictureSizesLiteral(BookPictureSizes(F, book, pages)) +
         ",\nfiles: " + FilesLiteral(BookTexts(F, false)) + "};\n";
}

std::string SearchDataScriptText(const std::string& F) {
  std::string text, words;
  ReadText(F + "res\\other\\search.txt", kMaxSearchText, text);
  ReadText(F + "res\\other\\searchwords.json", kMaxSearchText, words);
  return "window.TurnleafSearchData = {version: 1, text: " + JsStringLiteral(text) +
         ",\nwords: " + JsStringLiteral(words) + "};\n";
}

bool WriteBookDataScript(const std::string& F) {
  const std::string target = F + "res\\other\\bookdata.js";
  try {
    // The page texts first: the data scripts tell the reader they are there.
    WritePageTextScripts(F, BookXmlOf(F));
    const std::string script = BookDataScriptText(F);
    platform::ForceDirectories(ToNativePath(target).parent_path());
    platform::WriteFileBytes(ToNativePath(target), script);
    const std::string search = F + "res\\other\\searchdata.js";
    platform::WriteFileBytes(ToNativePath(search), SearchDataScriptText(F));
    platform::WriteFileBytes(ToNativePath(F + "res\\other\\bookstart.js"), BookStartScriptText(F));
    return true;
  } catch (const std::exception& e) {
    WriteLog("Book data: \"" + platform::ToSlashes(target) + "\" could not be written: " + e.what());
    return false;
  }
}
