/*
 * Turns object text into a store of PDF objects and writes that store back out as a whole file.
 * Loading cuts a file into object texts and hands each to the same call that hand-built fixtures
 * use; saving walks the store by index. Numbers tie the parts together: references are looked up
 * by number, and nextNumber stays above the numbers added. rootNumber must be set, by a trailer or
 * by the caller, before the catalog can be found.
 */
#include "pdf_test_document.h"

#include <map>
#include <regex>

#include "pdf_builder.h"

namespace pdftest {

TestDocument::TestDocument() {
  store.OnResolveReference = [](TPDFStructure& s, int32_t number, int32_t) { return s.FindIndirectObject(number); };
  // Captures this, so the document has to stay at its address while the store uses the callback.
  store.OnNumberObject = [this](TPDFStructure&, TPDFObject* object, int32_t& number, int32_t& generation) {
    number = nextNumber++;
    generation = 0;
    object->SetIndirect(number, generation);
  };
}

TPDFObject* TestDocument::AddObject(int32_t number, const std::string& text) {
  size_t used = 0;
  TPDFObject* object = store.ParseObjectEx(text, used);
  // Searching from where the parser stopped keeps a "stream" inside the dictionary from being
  // taken for the keyword.
  const size_t at = text.find("stream", used);
  if (auto* dict = PDFCast<TPDFDictionary>(object); dict && at != std::string::npos) {
    size_t start = at + 6;
    if (text.compare(start, 2, "\r\n") == 0)
      start += 2;
    else if (start < text.size() && text[start] == '\n')
      start += 1;
    size_t end = text.rfind("endstream");
    if (end == std::string::npos || end < start) end = text.size();
    std::string data = text.substr(start, end - start);
    // Length cuts off the line end before endstream: with /Length 8, nine bytes shrink to eight. A
    // Length beyond the data is ignored.
    if (auto* length = PDFCast<TPDFNumeric>(dict->GetValue("Length"));
        length && length->GetInteger() >= 0 && static_cast<size_t>(length->GetInteger()) <= data.size())
      data.resize(static_cast<size_t>(length->GetInteger()));
    object = store.NewStreamOf(data, dict);
  }
  object->SetIndirect(number, 0);
  if (number >= nextNumber) nextNumber = number + 1;
  return object;
}

bool TestDocument::Load(const std::string& bytes) {
  static const std::regex header(R"((\d+)\s+(\d+)\s+obj\b)");
  bool any = false;
  for (auto it = std::sregex_iterator(bytes.begin(), bytes.end(), header); it != std::sregex_iterator(); ++it) {
    const size_t start = static_cast<size_t>(it->position() + it->length());
    const size_t end = bytes.find("endobj", start);
    if (end == std::string::npos) break;
    AddObject(std::stoi((*it)[1].str()), bytes.substr(start, end - start));
    any = true;
  }
  const size_t trailer = bytes.rfind("trailer");
  if (trailer != std::string::npos) {
    // A separate store keeps the trailer's objects out of Save; just the root's number is taken
    // over.
    TPDFStructure scratch;
    if (auto* dict = PDFCast<TPDFDictionary>(scratch.ParseObject(std::string_view(bytes).substr(trailer + 7))))
      if (auto* root = PDFCast<TPDFIndRef>(dict->GetValue("Root"))) rootNumber = root->GetNumber();
  }
  return any;
}

TPDFDictionary* TestDocument::PagesRoot() const {
  TPDFDictionary* catalog = Catalog();
  return catalog ? PDFCast<TPDFDictionary>(catalog->GetValue("Pages", true)) : nullptr;
}

std::string TestDocument::Save() const {
  std::map<int32_t, const TPDFObject*> objects;
  for (int32_t i = 0;; ++i) {
    const TPDFObject* o = const_cast<TPDFStructure&>(store).GetObject(i);
    if (!o) break;
    // Leaves out direct objects and those whose number the store resolves to another object.
    if (o->IsIndirect() && store.FindIndirectObject(o->ObjectNumber()) == o) objects[o->ObjectNumber()] = o;
  }
  testpdf::PdfBuilder file;
  for (const auto& [number, object] : objects) file.Add(number, object->ToText());
  return file.Root(rootNumber).EntryEnd(" \n").Build();
}

}  // namespace pdftest
