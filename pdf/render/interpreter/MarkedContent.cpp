// Marked content: a sequence tagged /OC whose optional content is hidden on this output hides what it
// paints until its "EMC". Each open sequence remembers whether painting was on before it.
#include "pdf/core/objects/PDFObjects.h"
#include "pdf/render/interpreter/ContentRun.h"
#include "pdf/render/interpreter/VellixRenderer.h"

void TContentRun::BeginMarkedContent(const std::string& tag, const std::string& properties) {
  visibility_.push_back(paintingEnabled_);
  if (tag != "/OC" || !resources_ || properties.size() < 2 || properties[0] != '/') return;
  auto* all = PDFCast<TPDFDictionary>(resources_->GetValue("Properties", true));
  TPDFObject* group = all ? all->GetValue(std::string_view(properties).substr(1), true) : nullptr;
  // Content hidden by an enclosing sequence stays hidden whatever its own group says.
  if (group && !renderer_.OptionalContent().Visible(group)) paintingEnabled_ = false;
}

void TContentRun::EndMarkedContent() {
  if (visibility_.empty()) {
    paintingEnabled_ = true;
    return;
  }
  paintingEnabled_ = visibility_.back();
  visibility_.pop_back();
}

bool TContentRun::OptionalContentShows(TPDFDictionary* object) {
  return !object || renderer_.OptionalContent().Visible(object->GetValue("OC", true));
}
