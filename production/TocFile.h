#pragma once
// The book's table of contents as it travels between the importers, the outline tree, the project
// file and publishing: "res\other\toc.xml" of the working book. An XML file (UTF-8, indented) with
// the root "toc"; each entry is an element "item" with the attributes "page" (the 1-based page the
// entry leads to, decimal) and "value" (its title); sub-entries are the children of their entry.
//
// Every reader and writer of the file goes through this unit. The file comes back from project
// files, so the reader takes it as outside input: it reads only elements, in order, whatever their
// names, and stops descending below kMaxTocDepth levels.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/xml.h"

struct TTocEntry {
  int32_t page = 0;  // 0 when the file gives no whole number
  std::string title;
  std::vector<TTocEntry> children;
  bool operator==(const TTocEntry&) const = default;
};

// Far more levels than any outline has (the importers write at most three); deeper entries are
// left out when reading.
constexpr int kMaxTocDepth = 32;

// The working book's toc.xml as a native path.
std::filesystem::path WorkTocFile();

// Adds the entries after those already in the file, or makes a new file holding only them. Raises
// platform::IOError when the file cannot be read or written and platform::XmlError when an existing
// file is not XML (the file is then left as it was).
void AppendTocEntries(const std::filesystem::path& File, const std::vector<TTocEntry>& Entries);
// Replaces the file by one holding exactly the entries (the outline tree writing itself back).
void WriteTocFile(const std::filesystem::path& File, const std::vector<TTocEntry>& Entries);
// The entries of the file; none when it does not exist. Raises as AppendTocEntries for a file that
// cannot be read or is not XML.
std::vector<TTocEntry> ReadTocFile(const std::filesystem::path& File);
// The recursive step of the reader: the element children of Node become Children, in order.
void ReadTocNodes(platform::XmlNode Node, std::vector<TTocEntry>& Children, int Depth = 1);
