#pragma once
// Which optional content shows: the document's default configuration (/OCProperties /D with its
// BaseState, ON and OFF lists, and the usage it applies for viewing or printing), optional-content
// groups and membership dictionaries (/P policies and /VE visibility expressions). Only the groups the
// document lists in /OCProperties /OCGs take part: a document without /OCProperties, or a group it
// does not list, hides nothing.
#include <unordered_map>
#include <unordered_set>

class TPDFArray;
class TPDFDictionary;
class TPDFObject;

class TOptionalContent {
 public:
  // catalog may be nullptr (everything shows).
  TOptionalContent(TPDFDictionary* catalog, bool printing);

  // Whether content marked with the group or membership dictionary shows. Anything else (a missing
  // or mistyped entry) shows.
  bool Visible(TPDFObject* groupOrMembership) const;

 private:
  bool GroupOn(const TPDFDictionary* group) const;
  bool MembershipOn(const TPDFDictionary* membership) const;
  bool ExpressionOn(TPDFObject* expression, int depth) const;
  void ReadConfiguration(TPDFDictionary* configuration);

  bool printing_;
  bool baseOn_ = true;
  // The groups of /OCProperties /OCGs.
  std::unordered_set<const TPDFObject*> listed_;
  std::unordered_map<const TPDFObject*, bool> states_;
  // Groups whose own usage the configuration applies for this output (its /AS entries).
  std::unordered_map<const TPDFObject*, bool> usageApplied_;
};
