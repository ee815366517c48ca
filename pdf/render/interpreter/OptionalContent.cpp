#include "pdf/render/interpreter/OptionalContent.h"

#include <algorithm>
#include <string>
#include <vector>

#include "pdf/core/objects/PDFObjects.h"

namespace {

// Entries read from one list of a hostile file, at most.
constexpr int32_t kMaxListItems = 100000;
// Nesting of visibility expressions followed, at most.
constexpr int kMaxExpressionDepth = 32;

bool NameIs(TPDFObject* object, std::string_view name) {
  auto* n = PDFCast<TPDFName>(object);
  return n && n->GetValue() == name;
}

}  // namespace

TOptionalContent::TOptionalContent(TPDFDictionary* catalog, bool printing) : printing_(printing) {
  auto* properties = catalog ? PDFCast<TPDFDictionary>(catalog->GetValue("OCProperties", true)) : nullptr;
  if (!properties) return;
  auto* groups = PDFCast<TPDFArray>(properties->GetValue("OCGs", true));
  const int32_t count = groups ? std::min(groups->GetCount(), kMaxListItems) : 0;
  for (int32_t i = 0; i < count; ++i)
    if (TPDFObject* group = PDFCast<TPDFDictionary>(groups->GetItemResolved(i))) listed_.insert(group);
  ReadConfiguration(PDFCast<TPDFDictionary>(properties->GetValue("D", true)));
}

void TOptionalContent::ReadConfiguration(TPDFDictionary* configuration) {
  if (!configuration) return;
  baseOn_ = !NameIs(configuration->GetValue("BaseState", true), "OFF");
  for (const char* key : {"ON", "OFF"}) {
    auto* list = PDFCast<TPDFArray>(configuration->GetValue(key, true));
    const int32_t count = list ? std::min(list->GetCount(), kMaxListItems) : 0;
    for (int32_t i = 0; i < count; ++i)
      if (TPDFObject* group = PDFCast<TPDFDictionary>(list->GetItemResolved(i))) states_[group] = key[1] == 'N';
  }
  // Usage applications: for this output's event, the groups whose own usage state decides.
  auto* applications = PDFCast<TPDFArray>(configuration->GetValue("AS", true));
  const int32_t count = applications ? std::min(applications->GetCount(), kMaxListItems) : 0;
  for (int32_t i = 0; i < count; ++i) {
    auto* application = PDFCast<TPDFDictionary>(applications->GetItemResolved(i));
    if (!application || !NameIs(application->GetValue("Event", true), printing_ ? "Print" : "View")) continue;
    auto* groups = PDFCast<TPDFArray>(application->GetValue("OCGs", true));
    const int32_t n = groups ? std::min(groups->GetCount(), kMaxListItems) : 0;
    for (int32_t j = 0; j < n; ++j)
      if (TPDFObject* group = PDFCast<TPDFDictionary>(groups->GetItemResolved(j))) usageApplied_[group] = true;
  }
}

bool TOptionalContent::Visible(TPDFObject* groupOrMembership) const {
  auto* dict = PDFCast<TPDFDictionary>(groupOrMembership);
  if (!dict) return true;
  if (NameIs(dict->GetValue("Type", true), "OCMD")) return MembershipOn(dict);
  return GroupOn(dict);
}

bool TOptionalContent::GroupOn(const TPDFDictionary* group) const {
  // A group the document does not list is no optional content of it.
  if (!listed_.count(group)) return true;
  // The group's own usage for this output decides where the configuration applies it.
  if (usageApplied_.count(group)) {
    const std::string key = printing_ ? "Print" : "View";
    auto* usage = PDFCast<TPDFDictionary>(group->GetValue("Usage", true));
    auto* use = usage ? PDFCast<TPDFDictionary>(usage->GetValue(key, true)) : nullptr;
    if (auto* state = use ? PDFCast<TPDFName>(use->GetValue(key + "State", true)) : nullptr)
      return state->GetValue() != "OFF";
  }
  auto it = states_.find(group);
  return it == states_.end() ? baseOn_ : it->second;
}

bool TOptionalContent::MembershipOn(const TPDFDictionary* membership) const {
  if (TPDFObject* expression = membership->GetValue("VE", true); PDFCast<TPDFArray>(expression))
    return ExpressionOn(expression, 0);
  TPDFObject* groups = membership->GetValue("OCGs", true);
  std::vector<bool> states;
  if (auto* one = PDFCast<TPDFDictionary>(groups)) states.push_back(GroupOn(one));
  if (auto* list = PDFCast<TPDFArray>(groups)) {
    const int32_t count = std::min(list->GetCount(), kMaxListItems);
    for (int32_t i = 0; i < count; ++i)
      if (auto* group = PDFCast<TPDFDictionary>(list->GetItemResolved(i))) states.push_back(GroupOn(group));
  }
  // A membership of no groups does not hide anything.
  if (states.empty()) return true;
  auto* policy = PDFCast<TPDFName>(membership->GetValue("P", true));
  const std::string p = policy ? policy->GetValue() : "AnyOn";
  const bool anyOn = std::find(states.begin(), states.end(), true) != states.end();
  const bool anyOff = std::find(states.begin(), states.end(), false) != states.end();
  if (p == "AllOn") return !anyOff;
  if (p == "AnyOff") return anyOff;
  if (p == "AllOff") return !anyOn;
  return anyOn;
}

bool TOptionalContent::ExpressionOn(TPDFObject* expression, int depth) const {
  if (auto* group = PDFCast<TPDFDictionary>(expression)) return GroupOn(group);
  auto* list = PDFCast<TPDFArray>(expression);
  if (!list || list->GetCount() < 1 || depth > kMaxExpressionDepth) return true;
  auto* op = PDFCast<TPDFName>(list->GetItemResolved(0));
  if (!op) return true;
  const int32_t count = std::min(list->GetCount(), kMaxListItems);
  if (op->GetValue() == "Not") return count < 2 || !ExpressionOn(list->GetItemResolved(1), depth + 1);
  const bool isAnd = op->GetValue() == "And";
  if (!isAnd && op->GetValue() != "Or") return true;
  bool result = isAnd;
  for (int32_t i = 1; i < count; ++i) {
    const bool on = ExpressionOn(list->GetItemResolved(i), depth + 1);
    result = isAnd ? result && on : result || on;
  }
  return result;
}
