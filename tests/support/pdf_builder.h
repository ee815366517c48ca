#pragma once
// A small writer of PDF files for tests: object bodies as text, a classic cross-reference table or a
// cross-reference stream, the line end after table entries, extra trailer entries and bytes after the
// end marker, and incremental updates. It writes exactly what it is given, so tests can also build
// damaged files.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace testpdf {

// The value as `width` bytes, most significant first (cross-reference stream fields).
std::string BigEndian(uint64_t value, int width);
// The bytes as hexadecimal digits followed by ">": ASCIIHexDecode stream data with its end marker, or
// the rest of a hexadecimal string after its "<".
std::string HexData(const std::string& bytes);
// A stream object's body: "<< /Length n entries >>\nstream\n" data "\nendstream".
std::string StreamBody(const std::string& data, const std::string& entries = {});

enum class XRefForm { Table, Stream };

class PdfBuilder {
 public:
  explicit PdfBuilder(std::string version = "1.4") : version_(std::move(version)) {}

  // Object `number` with the body; objects are written in the order they are added.
  PdfBuilder& Add(int number, const std::string& body, int generation = 0);
  // The next number after the highest so far.
  PdfBuilder& Add(const std::string& body);
  // Objects 1, 2, ... in order.
  PdfBuilder& AddAll(const std::vector<std::string>& bodies);
  // Lists the object as entry `index` of object stream `stream` (a cross-reference stream only).
  PdfBuilder& Compressed(int number, int stream, int index);

  PdfBuilder& XRef(XRefForm form) {
    form_ = form;
    return *this;
  }
  // The first number the table's subsection claims (a table that wrongly starts at 1, say).
  PdfBuilder& TableFrom(int first) {
    tableFrom_ = first;
    return *this;
  }
  // What ends each table entry after its 18 characters ("\r\n" by default).
  PdfBuilder& EntryEnd(std::string end) {
    entryEnd_ = std::move(end);
    return *this;
  }
  // Entries written into the trailer (or the cross-reference stream's dictionary) after /Size and /Root.
  PdfBuilder& TrailerExtra(std::string entries) {
    trailerExtra_ = std::move(entries);
    return *this;
  }
  // The catalog's number (0: no /Root).
  PdfBuilder& Root(int number) {
    root_ = number;
    return *this;
  }
  // What follows "%%EOF" ("\n" by default).
  PdfBuilder& Tail(std::string tail) {
    tail_ = std::move(tail);
    return *this;
  }

  std::string Build();
  // After Build: where object `number` and the cross-reference begin.
  size_t Offset(int number) const;
  size_t XRefOffset() const { return xrefOffset_; }

 private:
  struct Body {
    int number;
    int generation;
    std::string text;
  };
  std::string version_;
  std::vector<Body> bodies_;
  std::map<int, std::pair<int, int>> compressed_;
  XRefForm form_ = XRefForm::Table;
  int tableFrom_ = 0;
  std::string entryEnd_ = "\r\n";
  std::string trailerExtra_;
  int root_ = 1;
  std::string tail_ = "\n";
  std::map<int, size_t> offsets_;
  size_t xrefOffset_ = 0;
};

// An incremental update appended to the file: the objects and a table for them whose trailer holds
// /Size, /Prev (the file's last startxref) and the given entries.
std::string AppendUpdate(const std::string& file, const std::vector<std::pair<int, std::string>>& objects,
                         const std::string& trailerEntries, const std::string& entryEnd = "\r\n");

}  // namespace testpdf
