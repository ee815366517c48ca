#!/usr/bin/env python3
"""Writes the C++ source of the built-in CMaps: the Shift-JIS code to CID maps "90msp-RKSJ-H"
(resource 11102) and "90ms-RKSJ-H" (11103), the CID to Unicode maps of Adobe-Japan1 (11101), Adobe-GB1
(11104), Adobe-CNS1 (11105) and Adobe-Korea1 (11106), and every predefined encoding CMap of those four
character collections by its name.

Input: the Adobe CMap files that Debian's poppler-data installs (published character-collection data).
Output: each numbered map in our binary CMap form, zlib-compressed, as a byte array:
  int32 LE section count; per section: int32 LE code length L, int32 LE value width W, int32 LE count C,
  C key deltas (1 byte when L = 1, 2 bytes LE when L = 2, else 4 bytes LE; key i = delta 0 + ... + delta i),
  then C values of W bytes (big-endian units).
Each predefined encoding CMap, zlib-compressed:
  uint8 writing mode; uint8 length and the bytes of the name of the CMap it uses (usecmap, may be empty);
  uint8 length and the bytes of its character collection ("Adobe-GB1"); then three lists, the codespace
  ranges, the CID ranges (cidchar entries as ranges of one code) and the notdef ranges, each an
  int32 LE count N and then column by column: N uint8 code byte counts; N uint32 LE low codes, each
  less the previous entry's high code; N uint32 LE spans (high less low); N uint32 LE CIDs, each less
  the CID the previous entry's high code has (0 in the codespace list). Differences wrap at 2^32.

Usage: gen_builtin_cmaps.py <poppler cMap folder> <output .cpp>
"""
import os
import re
import struct
import sys
import zlib

HEX = r"<([0-9A-Fa-f]+)>"


def tokens_between(text, begin, end):
    for block in re.findall(r"begin%s(.*?)end%s" % (begin, end), text, re.S):
        for line in block.splitlines():
            line = line.strip()
            if line:
                yield line


def code_to_cid(path):
    """code length -> {code: cid} from cidrange and cidchar entries."""
    text = open(path, encoding="latin-1").read()
    maps = {}
    for line in tokens_between(text, "cidrange", "cidrange"):
        m = re.fullmatch(HEX + r"\s*" + HEX + r"\s+(\d+)", line)
        lo, hi, cid = m.group(1), m.group(2), int(m.group(3))
        length = len(lo) // 2
        for code in range(int(lo, 16), int(hi, 16) + 1):
            maps.setdefault(length, {})[code] = cid + code - int(lo, 16)
    for line in tokens_between(text, "cidchar", "cidchar"):
        m = re.fullmatch(HEX + r"\s+(\d+)", line)
        maps.setdefault(len(m.group(1)) // 2, {})[int(m.group(1), 16)] = int(m.group(2))
    return maps


def cid_to_unicode(path):
    """{cid: bytes of UTF-16BE text}"""
    text = open(path, encoding="latin-1").read()
    result = {}
    for line in tokens_between(text, "bfchar", "bfchar"):
        m = re.fullmatch(HEX + r"\s+" + HEX, line)
        result[int(m.group(1), 16)] = bytes.fromhex(m.group(2))
    for line in tokens_between(text, "bfrange", "bfrange"):
        m = re.fullmatch(HEX + r"\s+" + HEX + r"\s+(.*)", line)
        lo, hi, rest = int(m.group(1), 16), int(m.group(2), 16), m.group(3).strip()
        if rest.startswith("["):
            for i, dst in enumerate(re.findall(HEX, rest)):
                result[lo + i] = bytes.fromhex(dst)
            continue
        dst = bytes.fromhex(re.fullmatch(HEX, rest).group(1))
        for i in range(hi - lo + 1):
            last = int.from_bytes(dst[-2:], "big") + i
            result[lo + i] = dst[:-2] + (last & 0xFFFF).to_bytes(2, "big")
    return result


def section(code_length, width, entries):
    """entries: sorted list of (key, value bytes)"""
    out = struct.pack("<iii", code_length, width, len(entries))
    delta_format = {1: "<B", 2: "<H"}.get(code_length, "<I")
    previous = 0
    for key, _ in entries:
        out += struct.pack(delta_format, key - previous)
        previous = key
    for _, value in entries:
        assert len(value) == width
        out += value
    return out


def binary_cmap(sections):
    return struct.pack("<i", len(sections)) + b"".join(sections)


def rksj(path):
    maps = code_to_cid(path)
    sections = []
    for length in sorted(maps):
        entries = sorted((code, cid.to_bytes(2, "big")) for code, cid in maps[length].items())
        sections.append(section(length, 2, entries))
    return binary_cmap(sections)


def japan1_unicode(path):
    by_width = {}
    for cid, value in cid_to_unicode(path).items():
        by_width.setdefault(len(value), []).append((cid, value))
    # The widest sections last: most look-ups hit the single-unit section first.
    return binary_cmap([section(2, w, sorted(by_width[w])) for w in sorted(by_width)])


COLLECTIONS = ["Adobe-Japan1", "Adobe-GB1", "Adobe-CNS1", "Adobe-Korea1"]


def is_encoding_cmap(name):
    """The code to CID CMaps of a collection folder; the others map CIDs or Unicode to codes or text."""
    if name.startswith("Adobe-") or name.startswith("UCS2-"):
        return False
    if name.endswith("-UCS2") or name.endswith("-UCS2C"):
        return False
    return True


def cmap_tokens(text):
    text = re.sub(r"%[^\r\n]*", " ", text)
    text = re.sub(r"\((?:[^()\\]|\\.)*\)", lambda m: " " + m.group(0).replace(" ", "") + " ", text)
    return re.findall(r"<[0-9A-Fa-f]*>|\(\S*?\)|[^\s<>\[\]{}()]+|[\[\]{}]", text)


def predefined_cmap(path, collection):
    tokens = cmap_tokens(open(path, encoding="latin-1").read())
    used, wmode = "", 0
    lists = {"codespacerange": [], "cidrange": [], "cidchar": [], "notdefrange": []}
    i = 0
    while i < len(tokens):
        token = tokens[i]
        if token == "usecmap" and i > 0 and tokens[i - 1].startswith("/"):
            used = tokens[i - 1][1:]
        elif token == "/WMode" and i + 1 < len(tokens) and tokens[i + 1].isdigit():
            wmode = int(tokens[i + 1])
        elif token.startswith("begin") and token[5:] in lists:
            kind = token[5:]
            i += 1
            while tokens[i] != "end" + kind:
                lo = tokens[i][1:-1]
                if kind == "cidchar":
                    lists[kind].append((len(lo) // 2, int(lo, 16), int(lo, 16), int(tokens[i + 1])))
                    i += 2
                elif kind == "codespacerange":
                    lists[kind].append((len(lo) // 2, int(lo, 16), int(tokens[i + 1][1:-1], 16), 0))
                    i += 2
                else:
                    lists[kind].append((len(lo) // 2, int(lo, 16), int(tokens[i + 1][1:-1], 16), int(tokens[i + 2])))
                    i += 3
        i += 1
    out = struct.pack("<B", 1 if wmode == 1 else 0)
    for text in (used, collection):
        out += struct.pack("<B", len(text)) + text.encode("ascii")
    for entries in (lists["codespacerange"], lists["cidrange"] + lists["cidchar"], lists["notdefrange"]):
        out += struct.pack("<i", len(entries))
        out += bytes(entry[0] for entry in entries)
        previous_hi = previous_cid = 0
        for _, lo, hi, _ in entries:
            out += struct.pack("<I", (lo - previous_hi) & 0xFFFFFFFF)
            previous_hi = hi
        for _, lo, hi, _ in entries:
            out += struct.pack("<I", hi - lo)
        for _, lo, hi, cid in entries:
            out += struct.pack("<I", (cid - previous_cid) & 0xFFFFFFFF)
            previous_cid = cid + hi - lo
    return out


def predefined_cmaps(folder):
    """(name, data) of every encoding CMap of the four collections, by name."""
    found = {}
    for collection in COLLECTIONS:
        directory = os.path.join(folder, collection)
        for name in sorted(os.listdir(directory)):
            if is_encoding_cmap(name) and name not in found:
                found[name] = predefined_cmap(os.path.join(directory, name), collection)
    return sorted(found.items())


def cpp_array(name, data):
    packed = zlib.compress(data, 9)
    rows = [", ".join(str(b) for b in packed[i:i + 24]) for i in range(0, len(packed), 24)]
    return "const unsigned char %s[] = {\n  %s};\n" % (name, ",\n  ".join(rows))


def main():
    folder, output = sys.argv[1].rstrip("/"), sys.argv[2]
    resources = [
        (11101, japan1_unicode(folder + "/Adobe-Japan1/Adobe-Japan1-UCS2")),
        (11102, rksj(folder + "/Adobe-Japan1/90msp-RKSJ-H")),
        (11103, rksj(folder + "/Adobe-Japan1/90ms-RKSJ-H")),
        (11104, japan1_unicode(folder + "/Adobe-GB1/Adobe-GB1-UCS2")),
        (11105, japan1_unicode(folder + "/Adobe-CNS1/Adobe-CNS1-UCS2")),
        (11106, japan1_unicode(folder + "/Adobe-Korea1/Adobe-Korea1-UCS2")),
    ]
    predefined = predefined_cmaps(folder)
    with open(output, "w") as f:
        f.write("// Generated by tools/gen_builtin_cmaps.py from the Adobe CMap files; do not edit.\n")
        f.write('#include "pdf/render/fonts/BuiltinFontData.h"\n\nnamespace {\n')
        for rid, data in resources:
            f.write(cpp_array("kResource%d" % rid, data))
        f.write("}  // namespace\n\nstd::string_view BuiltinCMapData(int32_t resourceId) {\n  switch (resourceId) {\n")
        for rid, _ in resources:
            f.write("    case %d:\n      return {reinterpret_cast<const char*>(kResource%d), sizeof kResource%d};\n"
                    % (rid, rid, rid))
        f.write("    default:\n      return {};\n  }\n}\n")
        f.write("\nnamespace {\n")
        for index, (_, data) in enumerate(predefined):
            f.write(cpp_array("kPredefined%d" % index, data))
        f.write("struct PredefinedEntry {\n  std::string_view name;\n  const unsigned char* data;\n  size_t size;\n};\n")
        f.write("const PredefinedEntry kPredefined[] = {\n")
        for index, (name, _) in enumerate(predefined):
            f.write('    {"%s", kPredefined%d, sizeof kPredefined%d},\n' % (name, index, index))
        f.write("};\n}  // namespace\n\n")
        f.write("std::string_view PredefinedCMapData(std::string_view name) {\n")
        f.write("  // The names are sorted.\n  size_t lo = 0, hi = sizeof kPredefined / sizeof kPredefined[0];\n")
        f.write("  while (lo < hi) {\n    const size_t mid = lo + (hi - lo) / 2;\n")
        f.write("    if (kPredefined[mid].name < name)\n      lo = mid + 1;\n    else\n      hi = mid;\n  }\n")
        f.write("  if (lo == sizeof kPredefined / sizeof kPredefined[0] || kPredefined[lo].name != name) return {};\n")
        f.write("  return {reinterpret_cast<const char*>(kPredefined[lo].data), kPredefined[lo].size};\n}\n")


if __name__ == "__main__":
    main()
