#pragma once
// The encoding CMap a composite font brings as a stream: how its strings split into codes (the
// codespace ranges), which CID each code selects (cidrange, cidchar; notdefrange for codes without a
// glyph) and the writing mode. A CMap may build on another one (usecmap, or the stream's /UseCMap):
// on another stream, whose mappings it then holds below its own, or on a named CMap this program
// knows (Identity-H/V, whose codes are their CIDs, and the built-in Shift-JIS ones).
//
// The text comes from the document: tokens, entries and the chain of CMaps it uses are bounded.
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pdf/render/fonts/VellixCMap.h"

class TEmbeddedCMap {
 public:
  // Codespace, CID and notdef entries one CMap may hold, its own and those it uses together.
  static constexpr size_t kMaxEntries = 262144;
  // CMaps one usecmap chain may pass through (the stream's own included).
  static constexpr int kMaxChain = 8;
  // Codes whose CID is remembered once looked up.
  static constexpr size_t kMaxRemembered = 65536;

  struct Range {
    uint32_t lo = 0;
    uint32_t hi = 0;
    // Bytes of the codes (1 to 4).
    int32_t bytes = 1;
    // The CID of lo (cid ranges; the one CID of every code of a notdef range).
    uint32_t cid = 0;
  };

  // Reads the CMap text; entries are appended to those already held (a used CMap's come first).
  // Returns false when the text holds no CMap at all (neither a codespace nor a mapping nor a usecmap).
  bool Parse(std::string_view text);
  // Makes this CMap build on a named one (Identity-H/V, or a predefined CMap of the Adobe-Japan1, -GB1,
  // -CNS1 and -Korea1 collections with the CMaps it uses); false when the name is none this program knows.
  bool UseNamed(std::string_view name);
  // The writing mode when no text parsed so far set one (a stream's /WMode entry).
  void DefaultWMode(int32_t mode) {
    if (!wmodeSet_) wmode_ = mode == 1 ? 1 : 0;
  }
  // The name a "usecmap" of the text asked for ("" when none).
  const std::string& UsedName() const { return usedName_; }

  // Splits a string into codes by the codespace: at each position the shortest code whose bytes
  // fall in a range of that length. Bytes that fit no range are taken as one code of the shortest
  // length (a code without a glyph) so the string stays in step.
  void Decode(std::string_view bytes, TVellixCodeList& codes) const;
  // The CID of a code: the last cidrange or cidchar entry that holds it, else the named CMap it
  // builds on, else the notdef range holding it, else 0.
  uint32_t CID(uint32_t code) const;

  int32_t WMode() const { return wmode_; }
  // The character collection of the predefined CMap this one builds on ("Adobe-GB1"; "" when none).
  const std::string& Collection() const { return collection_; }
  bool Vertical() const { return wmode_ == 1; }
  bool Empty() const { return codespace_.empty() && cids_.empty() && baseTable_ < 0; }
  const std::vector<Range>& Codespace() const { return codespace_; }
  const std::vector<Range>& CIDRanges() const { return cids_; }
  const std::vector<Range>& NotdefRanges() const { return notdefs_; }

 private:
  size_t Entries() const { return codespace_.size() + cids_.size() + notdefs_.size(); }
  // Whether the code's bytes lie in a codespace range of that length, byte by byte.
  bool InCodespace(uint32_t code, int32_t bytes) const;
  // Appends the codespace, CID and notdef ranges of a predefined CMap, those of the CMaps it uses
  // first, and sets its writing mode; false when the name is unknown or the chain too long.
  bool ReadPredefined(std::string_view name, int depth, std::vector<Range> (&lists)[3], int32_t& mode);

  std::vector<Range> codespace_;
  std::vector<Range> cids_;
  std::vector<Range> notdefs_;
  int32_t wmode_ = 0;
  bool wmodeSet_ = false;
  std::string usedName_;
  std::string collection_;
  // The named CMap below this one: -1 none, 0 Identity, or the built-in table's number.
  int32_t baseTable_ = -1;
  mutable std::unordered_map<uint32_t, uint32_t> remembered_;
};
