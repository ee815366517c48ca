// Marked content: a sequence tagged /OC whose optional-content usage says OFF for this output hides
// what it paints until its "EMC". Each open sequence remembers whether painting was on before it.
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/VellixRenderer.h"

void TContentRun::BeginMarkedContent(const std::string& tag, const std::string& properties) {
  visibility_.push_back(paintingEnabled_);
  if (tag != "/OC" || !resources_ || properties.size() < 2 || properties[0] != '/') return;
  const std::string usageKey = renderer_.outputKind == rkPrinter ? "Print" : "View";
  auto* all = PDFCast<TPDFDictionary>(resources_->GetValue("Properties", true));
  auto* group = all ? PDFCast<TPDFDictionary>(all->GetValue(std::string_view(properties).substr(1), true)) : nullptr;
  auto* usage = group ? PDFCast<TPDFDictionary>(group->GetValue("Usage", true)) : nullptr;
  auto* use = usage ? PDFCast<TPDFDictionary>(usage->GetValue(usageKey, true)) : nullptr;
  auto* state = use ? PDFCast<TPDFName>(use->GetValue(usageKey + "State", true)) : nullptr;
  if (state) paintingEnabled_ = state->GetValue() != "OFF";
}

void TContentRun::EndMarkedContent() {
  if (visibility_.empty()) {
    paintingEnabled_ = true;
    return;
  }
  paintingEnabled_ = visibility_.back();
  visibility_.pop_back();
}
