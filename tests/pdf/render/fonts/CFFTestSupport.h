#pragma once
// A writer of small CFF fonts for the tests of the CFF reader and the Type 2 interpreter.
#include <cstdint>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "FontTestSupport.h"

namespace fonttest {

inline std::string Index(const std::vector<std::string>& items) {
  std::string s;
  U16(s, static_cast<uint32_t>(items.size()));
  if (items.empty()) return s;
  U8(s, 4);
  uint32_t offset = 1;
  U32(s, offset);
  for (const std::string& item : items) U32(s, offset += static_cast<uint32_t>(item.size()));
  for (const std::string& item : items) s += item;
  return s;
}

// DICT operands: a five-byte integer (so that offsets can be patched in place), a real in nibbles.
inline std::string Int(int32_t v) {
  std::string s = "\x1d";
  U32(s, static_cast<uint32_t>(v));
  return s;
}
inline std::string Real(const std::string& text) {
  std::string nibbles;
  for (char c : text) {
    if (c >= '0' && c <= '9') nibbles.push_back(static_cast<char>(c - '0'));
    if (c == '.') nibbles.push_back(10);
    if (c == '-') nibbles.push_back(14);
    if (c == 'E') nibbles.push_back(11);
    if (c == 'M') nibbles.push_back(12);  // "E-"
  }
  nibbles.push_back(15);
  if (nibbles.size() % 2) nibbles.push_back(15);
  std::string s = "\x1e";
  for (size_t i = 0; i < nibbles.size(); i += 2) s.push_back(static_cast<char>((nibbles[i] << 4) | nibbles[i + 1]));
  return s;
}
inline std::string Op(int op) {
  return op >= 1200 ? std::string{12, static_cast<char>(op - 1200)} : std::string(1, static_cast<char>(op));
}

// A CFF font laid out in a fixed order; the Top DICT's offsets are known after one layout pass.
struct CFFBuilder {
  std::vector<std::string> charStrings{"cs0", "cs1", "cs2", "cs3"};
  std::string charset;  // the data at the charset offset; empty: predefinedCharset
  int predefinedCharset = 0;
  int predefinedEncoding = 0;
  std::string encoding;    // the data at the encoding offset; empty: none written
  std::string fontMatrix;  // Top DICT operands of FontMatrix; empty: none
  bool cid = false;
  std::string fdSelect;                           // CID-keyed only
  std::vector<std::vector<std::string>> fdSubrs;  // one Font DICT each
  std::vector<std::string> fdMatrices;            // FontMatrix operands per Font DICT; missing or empty: none
  std::vector<std::string> localSubrs;
  std::vector<std::string> strings;
  std::vector<std::string> globalSubrs{"g0"};

  std::string Build() const {
    std::string top, body;
    for (int pass = 0; pass < 2; ++pass) {
      const std::string head = std::string("\x01\x00\x04\x04", 4) + Index({"Font"});
      const std::string tail = Index(strings) + Index(globalSubrs);
      // Size of the Top DICT INDEX does not change between passes: every offset is five bytes.
      const size_t base = head.size() + Index({top}).size() + tail.size();
      std::string b;
      std::map<std::string, size_t> at;
      auto place = [&](const std::string& name, const std::string& data) {
        at[name] = base + b.size();
        b += data;
      };
      if (!charset.empty()) place("charset", charset);
      if (!encoding.empty()) place("encoding", encoding);
      if (cid) place("fdselect", fdSelect);
      place("charstrings", Index(charStrings));
      std::string priv;
      if (!localSubrs.empty()) priv = Int(static_cast<int32_t>(Int(0).size() + 1)) + Op(19);
      place("private", priv);
      if (!localSubrs.empty()) b += Index(localSubrs);
      std::vector<std::string> fds;
      for (size_t i = 0; i < fdSubrs.size(); ++i) {
        std::string fdPriv = Int(static_cast<int32_t>(Int(0).size() + 1)) + Op(19);
        place("fdpriv" + std::to_string(i), fdPriv);
        b += Index(fdSubrs[i]);
        const std::string fdMatrix = i < fdMatrices.size() && !fdMatrices[i].empty() ? fdMatrices[i] + Op(1207) : "";
        fds.push_back(fdMatrix + Int(static_cast<int32_t>(fdPriv.size())) +
                      Int(static_cast<int32_t>(at["fdpriv" + std::to_string(i)])) + Op(18));
      }
      if (cid) place("fdarray", Index(fds));
      top.clear();
      if (cid) top += Int(391) + Int(392) + Int(0) + Op(1230);
      if (!fontMatrix.empty()) top += fontMatrix + Op(1207);
      if (!charset.empty()) top += Int(static_cast<int32_t>(at["charset"])) + Op(15);
      if (charset.empty() && predefinedCharset) top += Int(predefinedCharset) + Op(15);
      if (!encoding.empty()) top += Int(static_cast<int32_t>(at["encoding"])) + Op(16);
      if (encoding.empty() && predefinedEncoding) top += Int(predefinedEncoding) + Op(16);
      top += Int(static_cast<int32_t>(at["charstrings"])) + Op(17);
      top += Int(static_cast<int32_t>(priv.size())) + Int(static_cast<int32_t>(at["private"])) + Op(18);
      if (cid)
        top +=
            Int(static_cast<int32_t>(at["fdselect"])) + Op(1237) + Int(static_cast<int32_t>(at["fdarray"])) + Op(1236);
      body = head + Index({top}) + tail + b;
    }
    return body;
  }
};

// Assembles a Type 2 charstring from numbers, operator names and raw bytes written "#A0".
inline std::string T2(const std::string& source) {
  static const std::map<std::string, int> ops{
      {"hstem", 1},      {"vstem", 3},       {"vmoveto", 4},     {"rlineto", 5},    {"hlineto", 6},
      {"vlineto", 7},    {"rrcurveto", 8},   {"callsubr", 10},   {"return", 11},    {"endchar", 14},
      {"hstemhm", 18},   {"hintmask", 19},   {"cntrmask", 20},   {"rmoveto", 21},   {"hmoveto", 22},
      {"vstemhm", 23},   {"rcurveline", 24}, {"rlinecurve", 25}, {"vvcurveto", 26}, {"hhcurveto", 27},
      {"callgsubr", 29}, {"vhcurveto", 30},  {"hvcurveto", 31},  {"and", 1203},     {"or", 1204},
      {"not", 1205},     {"abs", 1209},      {"add", 1210},      {"sub", 1211},     {"div", 1212},
      {"neg", 1214},     {"eq", 1215},       {"drop", 1218},     {"put", 1220},     {"get", 1221},
      {"ifelse", 1222},  {"mul", 1224},      {"sqrt", 1226},     {"dup", 1227},     {"exch", 1228},
      {"index", 1229},   {"roll", 1230},     {"hflex", 1234},    {"flex", 1235},    {"hflex1", 1236},
      {"flex1", 1237},   {"unknown13", 13}};
  std::string out;
  std::istringstream in(source);
  for (std::string word; in >> word;) {
    if (auto op = ops.find(word); op != ops.end()) {
      out += Op(op->second);
    } else if (word[0] == '#') {
      out.push_back(static_cast<char>(std::stoi(word.substr(1), nullptr, 16)));
    } else {
      const int v = std::stoi(word);
      if (v >= -107 && v <= 107) {
        out.push_back(static_cast<char>(v + 139));
      } else {
        out.push_back(28);
        U16(out, static_cast<uint16_t>(v));
      }
    }
  }
  return out;
}

}  // namespace fonttest
