#pragma once
// Test-only documents in memory: a store whose references resolve to its indirect objects and which
// numbers new objects, a loader for the objects of small uncompressed PDF files written by hand, and a
// plain file of its objects (written by the test PDF builder) for handing results to outside tools.
#include <cstdint>
#include <string>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/core/objects/VellixStructure.h"

namespace pdftest {

class TestDocument {
 public:
  TestDocument();
  TestDocument(const TestDocument&) = delete;
  TestDocument& operator=(const TestDocument&) = delete;

  // Reads every "N G obj ... endobj" and the trailer's /Root. False when no object was found.
  bool Load(const std::string& fileBytes);
  // Parses the text as object number n (generation 0).
  TPDFObject* AddObject(int32_t number, const std::string& text);
  TPDFObject* Object(int32_t number) const { return store.FindIndirectObject(number); }
  TPDFDictionary* Dict(int32_t number) const { return PDFCast<TPDFDictionary>(Object(number)); }
  TPDFDictionary* Catalog() const { return Dict(rootNumber); }
  // The catalog's /Pages.
  TPDFDictionary* PagesRoot() const;
  std::string Save() const;

  TPDFStructure store;
  int32_t nextNumber = 1;
  int32_t rootNumber = 0;
};

}  // namespace pdftest
