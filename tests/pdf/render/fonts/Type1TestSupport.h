#pragma once
// Writers of small Type 1 fonts: a charstring assembler and whole font programs, for the tests of the
// Type 1 reader and interpreter and as fixtures that FreeType can load.
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "FontTestSupport.h"

namespace fonttest {

// Assembles a Type 1 charstring from numbers and operator names.
inline std::string T1(const std::string& source) {
  static const std::map<std::string, std::string> ops{{"hstem", "\x01"},
                                                      {"vstem", "\x03"},
                                                      {"vmoveto", "\x04"},
                                                      {"rlineto", "\x05"},
                                                      {"hlineto", "\x06"},
                                                      {"vlineto", "\x07"},
                                                      {"rrcurveto", "\x08"},
                                                      {"closepath", "\x09"},
                                                      {"callsubr", "\x0a"},
                                                      {"return", "\x0b"},
                                                      {"hsbw", "\x0d"},
                                                      {"endchar", "\x0e"},
                                                      {"rmoveto", "\x15"},
                                                      {"hmoveto", "\x16"},
                                                      {"vhcurveto", "\x1e"},
                                                      {"hvcurveto", "\x1f"},
                                                      {"dotsection", std::string("\x0c\x00", 2)},
                                                      {"vstem3", "\x0c\x01"},
                                                      {"hstem3", "\x0c\x02"},
                                                      {"seac", "\x0c\x06"},
                                                      {"sbw", "\x0c\x07"},
                                                      {"div", "\x0c\x0c"},
                                                      {"callothersubr", "\x0c\x10"},
                                                      {"pop", "\x0c\x11"},
                                                      {"setcurrentpoint", "\x0c\x21"}};
  std::string out;
  std::istringstream in(source);
  for (std::string word; in >> word;) {
    if (auto op = ops.find(word); op != ops.end()) {
      out += op->second;
      continue;
    }
    const int v = std::stoi(word);
    if (v >= -107 && v <= 107) {
      out.push_back(static_cast<char>(v + 139));
    } else if (v >= 108 && v <= 1131) {
      out.push_back(static_cast<char>(247 + (v - 108) / 256));
      out.push_back(static_cast<char>((v - 108) % 256));
    } else if (v <= -108 && v >= -1131) {
      out.push_back(static_cast<char>(251 + (-v - 108) / 256));
      out.push_back(static_cast<char>((-v - 108) % 256));
    } else {
      out.push_back('\xff');
      fonttest::U32(out, static_cast<uint32_t>(v));
    }
  }
  return out;
}

// A Type 1 font file (binary eexec part, trailer of zeros) with the given glyphs and Subrs, the
// charstrings in the clear (lenIV -1).
inline std::string Type1Program(const std::vector<std::pair<std::string, std::string>>& glyphs,
                                const std::vector<std::string>& subrs,
                                const std::string& fontMatrix = "[0.001 0 0 0.001 0 0]") {
  std::string priv =
      "dup /Private 8 dict dup begin\n/RD {string currentfile exch readstring pop} executeonly def\n"
      "/ND {noaccess def} executeonly def\n/NP {noaccess put} executeonly def\n/lenIV -1 def\n/BlueValues [] def\n";
  priv += "/Subrs " + std::to_string(subrs.size()) + " array\n";
  for (size_t i = 0; i < subrs.size(); ++i)
    priv += "dup " + std::to_string(i) + " " + std::to_string(subrs[i].size()) + " RD " + subrs[i] + " NP\n";
  priv += "ND\n2 index /CharStrings " + std::to_string(glyphs.size()) + " dict dup begin\n";
  for (const auto& [name, data] : glyphs)
    priv += "/" + name + " " + std::to_string(data.size()) + " RD " + data + " ND\n";
  priv += "end\nend\nreadonly put\nnoaccess put\ndup /FontName get exch definefont pop\nmark currentfile closefile\n";
  std::string encrypted;
  uint16_t r = 55665;
  for (unsigned char p : std::string(4, '\0') + priv) {
    const unsigned char c = p ^ static_cast<unsigned char>(r >> 8);
    r = static_cast<uint16_t>((c + r) * 52845u + 22719u);
    encrypted.push_back(static_cast<char>(c));
  }
  const std::string clear =
      "%!PS-AdobeFont-1.0: T 1\n12 dict begin\n/FontName /T def\n/PaintType 0 def\n/FontType 1 def\n"
      "/FontMatrix " +
      fontMatrix +
      " readonly def\n/FontBBox {0 0 1000 1000} readonly def\n"
      "/Encoding StandardEncoding def\ncurrentdict end\ncurrentfile eexec\n";
  return clear + encrypted + "\n" + std::string(512, '0') + "\ncleartomark\n";
}

}  // namespace fonttest
