#include "model/BookLinksFile.h"

#include <climits>
#include <cstdint>
#include <exception>

#include "model/MBook.h"
#include "model/NymLog.h"
#include "platform/files.h"
#include "platform/numbers.h"
#include "platform/paths.h"
#include "platform/text.h"

namespace {

// A JSON string; the text is UTF-8 already, only quotes, backslashes and control characters change.
std::string JsonString(const std::string& text) {
  static const char* digits = "0123456789abcdef";
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\u00";
      out += digits[c >> 4];
      out += digits[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + "\"";
}

int32_t TargetPage(const std::string& page) {
  int64_t value = 0;
  return platform::TryParseInteger(platform::Trim(page), value) && value > 0 && value <= INT32_MAX
             ? static_cast<int32_t>(value)
             : 0;
}

}  // namespace

std::string BookLinksJson(const TMBook& Book) {
  std::string json = "{\"version\": 1, \"pages\": [";
  bool firstPage = true;
  int index = 0;
  for (int c = 0; c < Book.Chapters().Count(); ++c) {
    const TMPages& pages = Book.Chapters().GetItem(c)->Pages();
    for (int p = 0; p < pages.Count(); ++p, ++index) {
      const TMLinks& links = pages.GetItem(p)->links();
      if (links.Count() == 0) continue;
      json += firstPage ? "\n" : ",\n";
      firstPage = false;
      json += "{\"index\": " + std::to_string(index) + ", \"links\": [";
      for (int l = 0; l < links.Count(); ++l) {
        const TMLink& link = *links.GetItem(l);
        const std::string url = link.urls().Count() > 0 ? link.urls().GetItem(0)->src : std::string();
        json += l ? ", " : "";
        json += "{\"x\": " + std::to_string(link.x) + ", \"y\": " + std::to_string(link.y) +
                ", \"width\": " + std::to_string(link.width) + ", \"height\": " + std::to_string(link.height) +
                ", \"page\": " + std::to_string(TargetPage(link.page)) + ", \"url\": " + JsonString(url) + "}";
      }
      json += "]}";
    }
  }
  return json + "\n]}\n";
}

bool WriteBookLinksFile(const std::string& F, const TMBook& Book) {
  const std::string target = F + "res\\other\\links.json";
  try {
    const std::string json = BookLinksJson(Book);
    platform::ForceDirectories(platform::ToNativePath(target).parent_path());
    platform::WriteFileBytes(platform::ToNativePath(target), json);
    return true;
  } catch (const std::exception& e) {
    WriteLog("Book links: \"" + platform::ToSlashes(target) + "\" could not be written: " + e.what());
    return false;
  }
}
