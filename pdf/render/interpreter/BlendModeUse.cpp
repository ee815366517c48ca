#include "pdf/render/interpreter/BlendModeUse.h"

#include <unordered_set>

#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/device/TPDFDevice.h"

namespace {

// A walk over a hostile file's resources stops after this many dictionaries (and never visits one twice).
constexpr size_t kMaxDictionaries = 4096;

TPDFDictionary* DictionaryOf(TPDFObject* object) {
  if (auto* ref = PDFCast<TPDFIndRef>(object)) object = ref->GetTarget();
  if (auto* stream = PDFCast<TPDFStream>(object)) return stream->GetDictionary();
  return PDFCast<TPDFDictionary>(object);
}

bool BlendsOtherThanNormally(TPDFObject* bm) {
  if (auto* name = PDFCast<TPDFName>(bm)) return BlendModeFromName(name->GetValue()) != TPDFBlendMode::Normal;
  // A list names the preferred mode first; the interpreter takes the first.
  if (auto* list = PDFCast<TPDFArray>(bm); list && list->GetCount() > 0)
    if (auto* first = PDFCast<TPDFName>(list->GetItemResolved(0)))
      return BlendModeFromName(first->GetValue()) != TPDFBlendMode::Normal;
  return false;
}

class Walk {
 public:
  bool Resources(TPDFDictionary* resources) {
    if (!Visit(resources)) return false;
    if (auto* states = DictionaryOf(resources->GetValue("ExtGState")))
      if (AnyEntry(states, [](TPDFDictionary* gs) { return BlendsOtherThanNormally(gs->GetValue("BM", true)); }))
        return true;
    // Forms, tiling patterns and Type 3 fonts bring resources of their own; a shading pattern its state.
    auto own = [this](TPDFDictionary* d) {
      if (auto* inner = DictionaryOf(d->GetValue("Resources")); inner && Resources(inner)) return true;
      auto* gs = DictionaryOf(d->GetValue("ExtGState"));
      return gs && BlendsOtherThanNormally(gs->GetValue("BM", true));
    };
    for (const char* key : {"XObject", "Pattern", "Font"})
      if (auto* group = DictionaryOf(resources->GetValue(key)); group && AnyEntry(group, own)) return true;
    return false;
  }

 private:
  bool Visit(TPDFDictionary* d) {
    if (!d || seen_.size() >= kMaxDictionaries) return false;
    return seen_.insert(d).second;
  }

  template <typename Test>
  bool AnyEntry(TPDFDictionary* group, Test test) {
    if (!Visit(group)) return false;
    for (int32_t i = 0; i < group->GetCount(); ++i) {
      TPDFName* key = nullptr;
      TPDFObject* value = nullptr;
      group->GetEntry(i, key, value);
      TPDFDictionary* d = DictionaryOf(value);
      if (d && Visit(d) && test(d)) return true;
    }
    return false;
  }

  std::unordered_set<const TPDFDictionary*> seen_;
};

}  // namespace

bool ResourcesUseBlendModes(TPDFDictionary* resources) { return Walk().Resources(resources); }
