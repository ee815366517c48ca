/*
 * Reads and writes the table of contents as nested XML items. Writing walks the entry tree and
 * makes one element per entry under its parent's element; reading does the reverse into the
 * caller's vector and stops at a depth limit. Appending loads the existing document first and
 * saves the extended whole, while writing afresh starts from an empty document.
 */
#include "production/TocFile.h"

#include <string>

#include "model/NymLog.h"
#include "model/NymUtils.h"
#include "model/uPathGetter.h"
#include "platform/files.h"
#include "platform/paths.h"

using platform::XmlDocument;
using platform::XmlNode;

namespace {

void WriteEntries(XmlNode parent, const std::vector<TTocEntry>& entries) {
  for (const TTocEntry& entry : entries) {
    XmlNode item = parent.AppendChild("item");
    item.SetAttribute("page", std::to_string(entry.page));
    item.SetAttribute("value", entry.title);
    WriteEntries(item, entry.children);
  }
}

void Save(const XmlDocument& doc, const std::filesystem::path& file) {
  // A bare file name has no parent folder to create.
  if (file.has_parent_path()) platform::ForceDirectories(file.parent_path());
  doc.SaveToFile(file, platform::kXmlFile);
}

}  // namespace

std::filesystem::path WorkTocFile() { return platform::ToNativePath(GetWorkTocXML(true)); }

void AppendTocEntries(const std::filesystem::path& File, const std::vector<TTocEntry>& Entries) {
  XmlDocument doc;
  if (platform::FileExists(File)) doc = XmlDocument::LoadFromFile(File);
  XmlNode root = doc.Root();
  // Reached for a new file and for a document without a root; an existing root is kept whatever
  // its name.
  if (!root) root = doc.CreateRoot("toc");
  WriteEntries(root, Entries);
  Save(doc, File);
}

void WriteTocFile(const std::filesystem::path& File, const std::vector<TTocEntry>& Entries) {
  XmlDocument doc;
  WriteEntries(doc.CreateRoot("toc"), Entries);
  Save(doc, File);
}

std::vector<TTocEntry> ReadTocFile(const std::filesystem::path& File) {
  std::vector<TTocEntry> entries;
  if (!platform::FileExists(File)) return entries;
  const XmlDocument doc = XmlDocument::LoadFromFile(File);
  ReadTocNodes(doc.Root(), entries);
  return entries;
}

void ReadTocNodes(XmlNode Node, std::vector<TTocEntry>& Children, int Depth) {
  if (Depth > kMaxTocDepth) {
    WriteLog("[ReadTocNodes]: entries below level " + std::to_string(kMaxTocDepth) + " left out");
    return;
  }
  for (XmlNode child : Node.ChildElements()) {
    // The reference stays valid during the recursion, which grows entry.children and not Children
    // itself.
    TTocEntry& entry = Children.emplace_back();
    int page = 0;
    entry.page = TryParseInt(child.Attribute("page"), page) ? page : 0;
    entry.title = child.Attribute("value");
    ReadTocNodes(child, entry.children, Depth + 1);
  }
}
