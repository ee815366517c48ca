#include "model/PageTextScripts.h"

#include <cctype>
#include <cstdio>
#include <exception>

#include "model/BookDataScript.h"
#include "model/BookStartData.h"
#include "model/NymLog.h"
#include "platform/files.h"
#include "platform/paths.h"

using platform::ToNativePath;

namespace {

constexpr uint64_t kMaxSearchFile = 64ull << 20;
constexpr size_t kMaxDepth = 64;

void SkipBlanks(const std::string& s, size_t& at) {
  while (at < s.size() && std::isspace(static_cast<unsigned char>(s[at]))) ++at;
}

// Moves `at` past the JSON value that starts there; false when there is none.
bool SkipValue(const std::string& s, size_t& at) {
  SkipBlanks(s, at);
  if (at >= s.size()) return false;
  size_t depth = 0;
  do {
    const char c = s[at];
    if (c == '"') {
      for (++at; at < s.size() && s[at] != '"'; ++at)
        if (s[at] == '\\') ++at;
      if (at >= s.size()) return false;
      ++at;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxDepth) return false;
      ++at;
    } else if (c == ']' || c == '}') {
      if (depth == 0) return false;
      --depth;
      ++at;
    } else if (depth == 0) {
      // A number, true, false or null.
      const size_t start = at;
      while (at < s.size() &&
             (std::isalnum(static_cast<unsigned char>(s[at])) || s[at] == '-' || s[at] == '+' || s[at] == '.'))
        ++at;
      return at > start;
    } else {
      ++at;
    }
  } while (depth > 0 && at < s.size());
  return depth == 0;
}

bool ReadString(const std::string& s, size_t& at, std::string& out) {
  SkipBlanks(s, at);
  if (at >= s.size() || s[at] != '"') return false;
  const size_t start = at + 1;
  if (!SkipValue(s, at)) return false;
  out = s.substr(start, at - start - 1);
  return true;
}

bool Expect(const std::string& s, size_t& at, char c) {
  SkipBlanks(s, at);
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

bool ReadText(const std::string& file, std::string& text) {
  const auto native = ToNativePath(file);
  if (!platform::FileExists(native)) return false;
  try {
    text = platform::ReadFileBytes(native, kMaxSearchFile);
    return true;
  } catch (const std::exception& e) {
    WriteLog("Page texts: \"" + platform::ToSlashes(file) + "\" left out: " + e.what());
    return false;
  }
}

}  // namespace

std::vector<std::string> SplitSearchText(const std::string& SearchText, const std::vector<bool>& SimplePages) {
  std::string text = SearchText;
  if (text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0)
    text.resize(text.size() - 2);
  else if (!text.empty() && text.back() == '\n')
    text.pop_back();
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = text.find('\f'); at != std::string::npos; at = text.find('\f', start)) {
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  std::vector<std::string> pages;
  size_t at = !SimplePages.empty() && SimplePages.front() ? 1 : 0;
  for (const bool simple : SimplePages) {
    pages.push_back(at < parts.size() ? parts[at] : std::string());
    at += simple ? 2 : 1;
  }
  return pages;
}

std::vector<std::string> SplitPageWords(const std::string& WordsJson, size_t Pages, int& Unit) {
  Unit = 10000;
  std::vector<std::string> lists;
  size_t at = 0;
  bool good = Expect(WordsJson, at, '{');
  while (good) {
    SkipBlanks(WordsJson, at);
    if (at < WordsJson.size() && WordsJson[at] == '}') break;
    std::string key;
    good = ReadString(WordsJson, at, key) && Expect(WordsJson, at, ':');
    if (!good) break;
    SkipBlanks(WordsJson, at);
    const size_t value = at;
    if (key == "pages" && at < WordsJson.size() && WordsJson[at] == '[') {
      ++at;
      while (good && lists.size() < Pages) {
        SkipBlanks(WordsJson, at);
        if (at < WordsJson.size() && WordsJson[at] == ']') break;
        const size_t item = at;
        good = SkipValue(WordsJson, at);
        if (good) lists.push_back(WordsJson[item] == '[' ? WordsJson.substr(item, at - item) : "[]");
        SkipBlanks(WordsJson, at);
        if (at < WordsJson.size() && WordsJson[at] == ',') ++at;
      }
      // The rest of the list (pages the book no longer has) is passed over.
      at = value;
      good = good && SkipValue(WordsJson, at);
    } else {
      good = SkipValue(WordsJson, at);
      if (good && key == "unit") {
        int unit = 0;
        if (std::sscanf(WordsJson.c_str() + value, "%d", &unit) == 1 && unit > 0 && unit <= 1000000) Unit = unit;
      }
    }
    SkipBlanks(WordsJson, at);
    if (at < WordsJson.size() && WordsJson[at] == ',') ++at;
  }
  if (!good) lists.clear();
  lists.resize(Pages, "[]");
  return lists;
}

std::string PageTextScript(int Index, const std::string& Text, const std::string& WordsJson, int Unit) {
  return "if (window.TurnleafPageText) window.TurnleafPageText(" + std::to_string(Index) +
         ", {text: " + JsStringLiteral(Text) + ",\nwords: " + JsStringLiteral(WordsJson) +
         ", unit: " + std::to_string(Unit) + "});\n";
}

std::string PageTextFileName(int Index) {
  char name[32];
  std::snprintf(name, sizeof name, "text_%04d.js", Index);
  return name;
}

bool WritePageTextScripts(const std::string& F, const std::string& BookXml) {
  const std::string folder = F + "res\\other\\pagetext\\";
  try {
    const std::vector<bool> simple = SimplePages(BookXml);
    std::string search, words;
    ReadText(F + "res\\other\\search.txt", search);
    ReadText(F + "res\\other\\searchwords.json", words);
    const std::vector<std::string> texts = SplitSearchText(search, simple);
    int unit = 10000;
    const std::vector<std::string> lists = SplitPageWords(words, simple.size(), unit);
    const auto native = ToNativePath(folder);
    platform::ForceDirectories(native);
    // Scripts of pages that are gone (the book became shorter) would only mislead.
    for (const platform::FolderEntry& entry : platform::ListFolder(native)) {
      int index = -1;
      if (!entry.isFolder && std::sscanf(entry.name.c_str(), "text_%d.js", &index) == 1 && index >= int(simple.size()))
        platform::DeleteFileAt(native / entry.name);
    }
    for (size_t i = 0; i < simple.size(); ++i)
      platform::WriteFileBytes(native / PageTextFileName(int(i)), PageTextScript(int(i), texts[i], lists[i], unit));
    return true;
  } catch (const std::exception& e) {
    WriteLog("Page texts: \"" + platform::ToSlashes(folder) + "\" could not be written: " + e.what());
    return false;
  }
}
