// PDF files as the import opens them: the load (repairing what it can), what the import then asks of
// every page (size, rotation, links and other annotations), of the outline and of the document (the
// one-page copies written for download), and a save of the whole document.
#include <algorithm>
#include <cstdint>
#include <set>
#include <string>

#include "fuzz_input.h"
#include "pdf/core/facade/TVellix.h"
#include "pdf/core/page/TPDFAnnotKeys.h"

namespace {

// The outline as the import walks it: each item once, at most a few levels deep.
void WalkOutline(TVellix& facade, TPDFIndRef* item, int level, std::set<TPDFIndRef*>& seen) {
  for (; item && level < 8 && seen.size() < 256 && seen.insert(item).second; item = facade.OutlineSibling(item)) {
    facade.OutlineCaption(item);
    facade.OutlineTargetPage(item);
    WalkOutline(facade, facade.OutlineChild(item), level + 1, seen);
  }
}

void AskAboutAnnotations(TVellix& facade) {
  const int count = std::min(facade.PageAnnotCount(), 64);
  for (int i = 1; i <= count; ++i) {
    for (int key = TPDFAnnotKey::kSubtype; key <= TPDFAnnotKey::kBorderWidth; ++key) {
      facade.AnnotTextValue(i, key);
      facade.AnnotIntegerValue(i, key);
      facade.AnnotNumberValue(i, key);
    }
    if (TPDFObject* destination = facade.AnnotDestObject(i)) facade.DestTargetPage(destination);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (size_t{4} << 20)) return 0;
  TVellix facade;
  if (facade.LoadFromString(std::string(fuzz::Bytes(data, size))) != 1) return 0;
  facade.ChooseOriginCorner(1);
  const int pages = std::min(facade.CountPages(), 8);
  for (int page = 1; page <= pages; ++page) {
    if (facade.ActivatePage(page) != 1) continue;
    facade.ActivePageWidth();
    facade.ActivePageHeight();
    facade.PageRotation();
    AskAboutAnnotations(facade);
  }
  std::set<TPDFIndRef*> seen;
  WalkOutline(facade, facade.OutlineRoot(), 0, seen);
  if (pages > 0) facade.WritePagesToFile(1, 1, (fuzz::ScratchFolder() / "page.pdf").string());
  std::string saved;
  facade.SaveToString(saved);
  return 0;
}
