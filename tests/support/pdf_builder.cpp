/*
 * Assembles PDF files as strings, noting each object's byte offset as it is written so that the
 * cross-reference can point back to it. The setters only store state; Build turns it into a file
 * and fills offsets_ and xrefOffset_ for the getters to read afterwards. AppendUpdate works on a
 * finished file's text and shares only the table entry format with the builder.
 */
#include "pdf_builder.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace testpdf {
namespace {

// Ten digits, a space, five digits, a space and the kind make 18 characters; a two-byte end brings
// the entry to the 20 bytes that let readers seek to it by number.
std::string TableEntry(size_t offset, int generation, char kind, const std::string& end) {
  char line[32];
  std::snprintf(line, sizeof line, "%010zu %05d %c", offset, generation, kind);
  return line + end;
}

}  // namespace

std::string BigEndian(uint64_t value, int width) {
  std::string out;
  // Bytes above the width are dropped: 258 in two bytes gives 01 02, in one byte just 02.
  for (int i = width - 1; i >= 0; --i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  return out;
}

std::string HexData(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2 + 1);
  for (unsigned char b : bytes) {
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out + ">";
}

std::string StreamBody(const std::string& data, const std::string& entries) {
  // /Length counts the data alone, not the newline added before endstream.
  std::string body = "<< /Length " + std::to_string(data.size());
  if (!entries.empty()) body += " " + entries;
  return body + " >>\nstream\n" + data + "\nendstream";
}

PdfBuilder& PdfBuilder::Add(int number, const std::string& body, int generation) {
  // A number added twice is written twice, and Build's offset map keeps the later place.
  bodies_.push_back({number, generation, body});
  return *this;
}

PdfBuilder& PdfBuilder::Add(const std::string& body) {
  // Compressed numbers count as taken too; with nothing added yet the result is 1, the default
  // root.
  int highest = 0;
  for (const Body& b : bodies_) highest = std::max(highest, b.number);
  for (const auto& [number, place] : compressed_) highest = std::max(highest, number);
  return Add(highest + 1, body);
}

PdfBuilder& PdfBuilder::AddAll(const std::vector<std::string>& bodies) {
  for (size_t i = 0; i < bodies.size(); ++i) Add(static_cast<int>(i + 1), bodies[i]);
  return *this;
}

PdfBuilder& PdfBuilder::Compressed(int number, int stream, int index) {
  compressed_[number] = {stream, index};
  return *this;
}

size_t PdfBuilder::Offset(int number) const {
  const auto it = offsets_.find(number);
  if (it == offsets_.end()) throw std::out_of_range("no object " + std::to_string(number));
  return it->second;
}

std::string PdfBuilder::Build() {
  std::string f = "%PDF-" + version_ + "\n%\xE2\xE3\xCF\xD3\n";
  offsets_.clear();
  std::map<int, int> generations;
  int highest = 0;
  for (const Body& b : bodies_) {
    offsets_[b.number] = f.size();
    generations[b.number] = b.generation;
    highest = std::max(highest, b.number);
    f += std::to_string(b.number) + " " + std::to_string(b.generation) + " obj\n" + b.text + "\nendobj\n";
  }
  for (const auto& [number, place] : compressed_) highest = std::max(highest, number);
  // /Size is one above the highest number, and a cross-reference stream takes that next number
  // itself: with objects 1 to 3 a table gives 4, a stream 5.
  std::string trailer = " /Size " + std::to_string(highest + 1 + (form_ == XRefForm::Stream ? 1 : 0));
  if (root_ > 0) trailer += " /Root " + std::to_string(root_) + " 0 R";
  if (!trailerExtra_.empty()) trailer += " " + trailerExtra_;

  xrefOffset_ = f.size();
  if (form_ == XRefForm::Table) {
    f += "xref\n" + std::to_string(tableFrom_) + " " + std::to_string(highest + 1) + "\n";
    // Entries run from 0 whatever tableFrom_ claims. Gaps, and numbers known only as compressed,
    // come out as free entries.
    for (int n = 0; n <= highest; ++n) {
      const auto it = offsets_.find(n);
      f += it == offsets_.end() ? TableEntry(0, n == 0 ? 65535 : 0, 'f', entryEnd_)
                                : TableEntry(it->second, generations[n], 'n', entryEnd_);
    }
    f += "trailer\n<<" + trailer + " >>\n";
  } else {
    // The stream lists itself as the last object; fields are 1, 4 and 2 bytes wide.
    const int self = highest + 1;
    // Registered before the rows are built, so that the loop writes an in-use row for the stream
    // itself.
    offsets_[self] = xrefOffset_;
    std::string data;
    for (int n = 0; n <= self; ++n) {
      const auto c = compressed_.find(n);
      const auto o = offsets_.find(n);
      if (c != compressed_.end())
        data += BigEndian(2, 1) + BigEndian(static_cast<uint64_t>(c->second.first), 4) +
                BigEndian(static_cast<uint64_t>(c->second.second), 2);
      else if (o != offsets_.end())
        data += BigEndian(1, 1) + BigEndian(o->second, 4) + BigEndian(static_cast<uint64_t>(generations[n]), 2);
      else
        data += BigEndian(0, 1) + BigEndian(0, 4) + BigEndian(n == 0 ? 65535 : 0, 2);
    }
    f += std::to_string(self) + " 0 obj\n" + StreamBody(data, "/Type /XRef /W [1 4 2]" + trailer) + "\nendobj\n";
  }
  f += "startxref\n" + std::to_string(xrefOffset_) + "\n%%EOF" + tail_;
  return f;
}

std::string AppendUpdate(const std::string& file, const std::vector<std::pair<int, std::string>>& objects,
                         const std::string& trailerEntries, const std::string& entryEnd) {
  const size_t mark = file.rfind("startxref");
  if (mark == std::string::npos) throw std::invalid_argument("no startxref to chain to");
  // Skips the nine letters of startxref; stoll passes over the line break, stops after the digits
  // and throws when there are none.
  const std::string previous = std::to_string(std::stoll(file.substr(mark + 9)));
  std::string f = file;
  if (f.back() != '\n' && f.back() != '\r') f += '\n';
  std::vector<std::pair<int, size_t>> written;
  int highest = 0;
  for (const auto& [number, body] : objects) {
    written.emplace_back(number, f.size());
    highest = std::max(highest, number);
    f += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
  }
  const size_t xref = f.size();
  f += "xref\n";
  // Each object gets a subsection of its own, so the numbers need not be consecutive or sorted.
  for (const auto& [number, offset] : written)
    f += std::to_string(number) + " 1\n" + TableEntry(offset, 0, 'n', entryEnd);
  f += "trailer\n<< /Size " + std::to_string(highest + 1) + " /Prev " + previous;
  if (!trailerEntries.empty()) f += " " + trailerEntries;
  f += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return f;
}

}  // namespace testpdf
