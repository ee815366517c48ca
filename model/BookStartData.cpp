#include "model/BookStartData.h"

#include <algorithm>
#include <exception>
#include <fstream>
#include <set>

#include "model/BookDataScript.h"
#include "platform/files.h"
#include "platform/graphics/image_file.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "platform/xml.h"

namespace {

constexpr int kMaxPages = 20000;
// Picture headers lie at the start of the file; a JPEG with large metadata blocks is read whole.
constexpr std::streamsize kHeadBytes = 64 * 1024;
// Pages carried in full before and after the start page: its spread and the spreads beside it.
constexpr int kPagesBefore = 3, kPagesAfter = 4;

bool IsPage(const platform::XmlNode& node) {
  const std::string name = platform::AsciiLowerCase(node.Name());
  return name == "page" || name == "spreadpage";
}

// Every page element of the book in reading order (the pages of all chapters), at most kMaxPages.
std::vector<platform::XmlNode> PagesOf(const platform::XmlNode& root) {
  std::vector<platform::XmlNode> pages;
  for (const platform::XmlNode& chapter : root.ChildElements()) {
    if (platform::AsciiLowerCase(chapter.Name()) != "chapter") continue;
    for (const platform::XmlNode& page : chapter.ChildElements()) {
      if (!IsPage(page)) continue;
      if (pages.size() >= size_t(kMaxPages)) return pages;
      pages.push_back(page);
    }
  }
  return pages;
}

int StartPageOf(const platform::XmlNode& root) {
  try {
    return std::stoi(root.Attribute("startpage", platform::XmlCase::Insensitive));
  } catch (const std::exception&) {
    return 1;
  }
}

// A picture name as the reader asks for it: "/" separated and relative to the book files folder F.
// The working book names its files by full paths; those inside F lose F's part. Empty for names the
// reader would refuse (web addresses, other folders, "..").
std::string ReaderName(std::string name, const std::string& F) {
  name = platform::Trim(name);
  std::replace(name.begin(), name.end(), '\\', '/');
  std::string root = F;
  std::replace(root.begin(), root.end(), '\\', '/');
  if (!root.empty() && name.size() > root.size() && name.compare(0, root.size(), root) == 0)
    name = name.substr(root.size());
  if (name.empty() || name.front() == '/' || name.find(':') != std::string::npos) return {};
  for (size_t at = 0; at <= name.size();) {
    const size_t end = std::min(name.find('/', at), name.size());
    const std::string part = name.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return {};
    at = end + 1;
  }
  return name;
}

platform::ImageSize PictureSize(const std::filesystem::path& file) {
  std::string head(kHeadBytes, '\0');
  {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {};
    in.read(head.data(), kHeadBytes);
    head.resize(size_t(in.gcount()));
  }
  try {
    return platform::DecodeImageSize(head);
  } catch (const std::exception&) {
  }
  try {
    return platform::ReadImageFileSize(file);
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

TStartPages StartPagesOf(int StartPage, int PageCount) {
  if (PageCount <= 0) return {0, -1};
  const int start = std::clamp(StartPage - 1, 0, PageCount - 1);
  return {std::max(0, start - kPagesBefore), std::min(PageCount - 1, start + kPagesAfter)};
}

std::string ShortenedBookXml(const std::string& BookXml, TStartPages& Pages) {
  platform::XmlDocument doc = platform::XmlDocument::Parse(BookXml, "the book XML");
  const platform::XmlNode root = doc.Root();
  const std::vector<platform::XmlNode> pages = PagesOf(root);
  if (Pages.last < Pages.first) Pages = StartPagesOf(StartPageOf(root), int(pages.size()));
  for (int i = 0; i < int(pages.size()); ++i) {
    if (i >= Pages.first && i <= Pages.last) continue;
    platform::XmlNode page = pages[size_t(i)];
    page.RemoveChildren();
    for (const platform::XmlAttribute& a : page.Attributes()) page.RemoveAttribute(a.name);
  }
  return doc.SaveToString(platform::kXmlCompact);
}

std::vector<TBookPicture> BookPictureSizes(const std::string& F, const std::string& BookXml, TStartPages Pages) {
  std::vector<TBookPicture> out;
  platform::XmlDocument doc;
  try {
    doc = platform::XmlDocument::Parse(BookXml, "the book XML");
  } catch (const std::exception&) {
    return out;
  }
  const std::vector<platform::XmlNode> pages = PagesOf(doc.Root());
  const bool all = Pages.last < Pages.first;
  std::set<std::string> seen;
  for (int i = 0; i < int(pages.size()); ++i) {
    if (!all && (i < Pages.first || i > Pages.last)) continue;
    const platform::XmlNode& page = pages[size_t(i)];
    std::vector<std::string> names;
    const platform::XmlNode first = page.FirstChild();
    if (first.IsElement() && platform::AsciiLowerCase(first.Name()) == "img")
      names.push_back(first.Attribute("src", platform::XmlCase::Insensitive));
    for (const char* attribute : {"mobilefile1", "mobilefile2", "pagethumb"})
      names.push_back(page.Attribute(attribute, platform::XmlCase::Insensitive));
    for (const std::string& stored : names) {
      const std::string name = ReaderName(stored, F);
      if (name.empty() || !seen.insert(name).second) continue;
      std::string native = name;
      std::replace(native.begin(), native.end(), '/', '\\');
      const platform::ImageSize size = PictureSize(platform::ToNativePath(F + native));
      if (size.width > 0 && size.height > 0) out.push_back({name, size.width, size.height});
    }
  }
  return out;
}

std::vector<bool> SimplePages(const std::string& BookXml) {
  std::vector<bool> out;
  try {
    const platform::XmlDocument doc = platform::XmlDocument::Parse(BookXml, "the book XML");
    for (const platform::XmlNode& page : PagesOf(doc.Root()))
      out.push_back(platform::AsciiLowerCase(page.Name()) == "spreadpage");
  } catch (const std::exception&) {
    out.clear();
  }
  return out;
}

std::string PictureSizesLiteral(const std::vector<TBookPicture>& Pictures) {
  std::string out = "{";
  for (size_t i = 0; i < Pictures.size(); ++i) {
    if (i) out += ",\n";
    out += JsStringLiteral(Pictures[i].name) + ": [" + std::to_string(Pictures[i].width) + ", " +
           std::to_string(Pictures[i].height) + "]";
  }
  return out + "}";
}
