#include "pdf_test_document.h"

#include <map>
#include <regex>

namespace pdftest {

TestDocument::TestDocument() {
  store.OnResolveReference = [](TPDFStructure& s, int32_t number, int32_t) { return s.FindIndirectObject(number); };
  store.OnNumberObject = [this](TPDFStructure&, TPDFObject* object, int32_t& number, int32_t& generation) {
    number = nextNumber++;
    generation = 0;
    object->SetIndirect(number, generation);
  };
}

TPDFObject* TestDocument::AddObject(int32_t number, const std::string& text) {
  size_t used = 0;
  TPDFObject* object = store.ParseObjectEx(text, used);
  const size_t at = text.find("stream", used);
  if (auto* dict = PDFCast<TPDFDictionary>(object); dict && at != std::string::npos) {
    size_t start = at + 6;
    if (text.compare(start, 2, "\r\n") == 0) start += 2;
    else if (start < text.size() && text[start] == '\n') start += 1;
    size_t end = text.rfind("endstream");
    if (end == std::string::npos || end < start) end = text.size();
    std::string data = text.substr(start, end - start);
    if (auto* length = PDFCast<TPDFNumeric>(dict->GetValue("Length")); length && length->GetInteger() >= 0 &&
                                                                        static_cast<size_t>(length->GetInteger()) <= data.size())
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
    if (o->IsIndirect() && store.FindIndirectObject(o->ObjectNumber()) == o) objects[o->ObjectNumber()] = o;
  }
  std::string out = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
  const int32_t size = objects.empty() ? 1 : objects.rbegin()->first + 1;
  std::vector<size_t> offsets(static_cast<size_t>(size), 0);
  for (const auto& [number, object] : objects) {
    offsets[static_cast<size_t>(number)] = out.size();
    out += std::to_string(number) + " 0 obj\n" + object->ToText() + "\nendobj\n";
  }
  const size_t xref = out.size();
  out += "xref\n0 " + std::to_string(size) + "\n";
  char line[32];
  for (int32_t n = 0; n < size; ++n) {
    if (offsets[static_cast<size_t>(n)] == 0)
      snprintf(line, sizeof line, "%010d %05d f \n", 0, n == 0 ? 65535 : 0);
    else
      snprintf(line, sizeof line, "%010zu %05d n \n", offsets[static_cast<size_t>(n)], 0);
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(size) + " /Root " + std::to_string(rootNumber) + " 0 R >>\n";
  out += "startxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

}  // namespace pdftest
