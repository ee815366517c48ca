#pragma once
// Word recall of a page text against a judge's text: the share of the judge's words that our text
// holds too (as a multiset, in any order). Words are runs of letters and digits (every byte beyond
// ASCII counts as a letter), so punctuation that tools attach differently does not count; ligature
// characters are spelled out first on both sides.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace wordrecall {

inline std::string SpellLigatures(std::string text) {
  static const std::pair<const char*, const char*> kLigatures[] = {
      {"\xEF\xAC\x80", "ff"},  {"\xEF\xAC\x81", "fi"}, {"\xEF\xAC\x82", "fl"}, {"\xEF\xAC\x83", "ffi"},
      {"\xEF\xAC\x84", "ffl"}, {"\xEF\xAC\x85", "st"}, {"\xEF\xAC\x86", "st"}};
  for (const auto& [from, to] : kLigatures)
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) text.replace(at, 3, to);
  return text;
}

inline std::vector<std::string> Words(const std::string& raw) {
  const std::string text = SpellLigatures(raw);
  std::vector<std::string> words;
  std::string word;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 0x80 || (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z')) {
      word += c;
    } else if (!word.empty()) {
      words.push_back(word);
      word.clear();
    }
  }
  if (!word.empty()) words.push_back(word);
  return words;
}

struct Recall {
  size_t found = 0;
  size_t total = 0;
  std::vector<std::string> missing;  // the first few judge's words we lack
  void Add(const std::string& ours, const std::string& judge) {
    std::map<std::string, int> have;
    for (const std::string& w : Words(ours)) ++have[w];
    for (const std::string& w : Words(judge)) {
      ++total;
      auto it = have.find(w);
      if (it != have.end() && it->second > 0) {
        --it->second;
        ++found;
      } else if (missing.size() < 20) {
        missing.push_back(w);
      }
    }
  }
  double Value() const { return total ? double(found) / double(total) : 1.0; }
  std::string Missing() const {
    std::string out;
    for (const std::string& w : missing) out += w + " ";
    return out;
  }
};

}  // namespace wordrecall
