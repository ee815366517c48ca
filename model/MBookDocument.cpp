// Document operations of the book model: the whole book, or one page, as an XML document.
#include <istream>
#include <iterator>
#include <ostream>

#include "model/MBook.h"
#include "platform/errors.h"

using platform::XmlDocument;
using platform::XmlNode;

namespace {

XmlDocument WriteBookDocument(const TMBook& book) {
  XmlDocument doc;
  book.SaveToXML(doc.CreateRoot("book"));
  return doc;
}

void WriteToStream(const XmlDocument& doc, std::ostream& stream) {
  const std::string text = doc.SaveToString(platform::kXmlFile);
  stream.write(text.data(), static_cast<std::streamsize>(text.size()));
  if (!stream) throw platform::IOError("Cannot write the book XML to the stream");
}

}  // namespace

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
  WriteBookDocument(*this).SaveToFile(fileName, platform::kXmlFile);
}

void TMBook::SaveToStream(std::ostream& stream) const {
  TFlavourScope flavour(false);
  WriteToStream(WriteBookDocument(*this), stream);
}

void TMBook::SavePublishXML(std::ostream& stream) const {
  TFlavourScope flavour(true);
  WriteToStream(WriteBookDocument(*this), stream);
}

void TMPage::SaveToFile(const std::filesystem::path& fileName) const {
  XmlDocument doc;
  SaveToXML(doc.CreateRoot("page"));
  doc.SaveToFile(fileName, platform::kXmlFile);
}

std::string TMPage::GetXMLText() const {
  XmlDocument doc;
  XmlNode root = doc.CreateRoot("page");
  SaveToXML(root);
  return root.ToXml();
}
