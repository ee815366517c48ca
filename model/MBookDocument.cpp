// Document operations of the book model: the whole book, or one page, as an XML document.
#include <istream>
#include <iterator>
#include <ostream>

#include "model/MBook.h"
#include "model/PropertyXml.h"
#include "platform/errors.h"
#include "platform/files.h"

using platform::XmlDocument;
using platform::XmlNode;

namespace {

// The flavour is not a parameter: the caller must have its TFlavourScope in place before calling,
// since it is looked up during the write.
XmlDocument WriteBookDocument(const TMBook& book) {
  XmlDocument doc;
  book.SaveToXML(doc.CreateRoot("book"));
  return doc;
}

// The text of a book document that its reader will accept; raises, with nothing written, otherwise.
std::string CheckedBookText(const TMBook& book, const XmlDocument& doc) {
  std::string text = doc.SaveToString(platform::kXmlFile);
  CheckWritableDocument(book, text, "book");
  return text;
}

void WriteToStream(const std::string& text, std::ostream& stream) {
  // A stream that had already failed ignores the write and is still failed afterwards, so it
  // raises here too.
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!stream) throw platform::IOError("Cannot write the book XML to the stream");
}

}  // namespace

// The XML is parsed completely before the book is touched, so a malformed file changes nothing. An
// attribute that fails later ends the load midway, and the values read up to then stay in the
// book.
void TMBook::LoadFromFile(const std::filesystem::path& fileName) {
  XmlDocument doc = XmlDocument::LoadFromFile(fileName);
  LoadFromXML(doc.Root());
}

void TMBook::LoadFromStream(std::istream& stream) {
  const std::string text = platform::ReadXmlText(stream, "book stream");
  XmlDocument doc = XmlDocument::Parse(text, "book stream");
  LoadFromXML(doc.Root());
}

void TMBook::SaveToFile(const std::filesystem::path& fileName) const {
  TFlavourScope flavour(false);
  // The whole text is built and checked in memory first, so a book that is refused leaves an
  // existing file untouched.
  const std::string text = CheckedBookText(*this, WriteBookDocument(*this));
  platform::WriteFileBytes(fileName, text);
}

void TMBook::SaveToStream(std::ostream& stream) const {
  TFlavourScope flavour(false);
  WriteToStream(CheckedBookText(*this, WriteBookDocument(*this)), stream);
}

void TMBook::SavePublishXML(std::ostream& stream) const {
  TFlavourScope flavour(true);
  // Skips CheckedBookText, which tests for this program's own reader; the publish flavour is meant
  // for the viewer.
  WriteToStream(WriteBookDocument(*this).SaveToString(platform::kXmlFile), stream);
}

void TMPage::SaveToFile(const std::filesystem::path& fileName) const {
  XmlDocument doc;
  // The root is "page" even for a simple page, whose "spreadpage" name counts only inside a list.
  SaveToXML(doc.CreateRoot("page"));
  doc.SaveToFile(fileName, platform::kXmlFile);
}

std::string TMPage::GetXMLText() const {
  XmlDocument doc;
  XmlNode root = doc.CreateRoot("page");
  SaveToXML(root);
  return root.ToXml();
}
