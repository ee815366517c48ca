#include "platform/ini_file.h"

#include "platform/files.h"
#include "platform/text.h"

namespace platform {

namespace {

constexpr uint64_t kMaxIniBytes = 16u << 20;

struct Line {
  std::string text;  // without the line end
  std::string end;   // "\r\n", "\n" or "" for the last line
};

struct Parsed {
  enum Kind { Other, Section, Key };
  Kind kind = Other;
  std::string name;   // section or key name, trimmed
  std::string value;  // key value, trimmed and unquoted
};

std::vector<Line> ReadLines(const std::filesystem::path& file) {
  std::vector<Line> lines;
  if (!FileExists(file)) return lines;
  std::string bytes = ReadFileBytes(file, kMaxIniBytes);
  size_t start = 0;
  while (start < bytes.size()) {
    size_t lf = bytes.find('\n', start);
    Line line;
    if (lf == std::string::npos) {
      line.text = bytes.substr(start);
      start = bytes.size();
    } else {
      size_t end = lf;
      if (end > start && bytes[end - 1] == '\r') --end;
      line.text = bytes.substr(start, end - start);
      line.end = bytes.substr(end, lf + 1 - end);
      start = lf + 1;
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

Parsed Parse(const Line& line, bool first) {
  std::string_view text = line.text;
  if (first && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::string trimmed = Trim(text);
  Parsed p;
  if (trimmed.empty() || trimmed[0] == ';') return p;
  if (trimmed[0] == '[') {
    size_t close = trimmed.find(']');
    p.kind = Parsed::Section;
    p.name = Trim(std::string_view(trimmed).substr(1, close == std::string::npos ? std::string::npos : close - 1));
    return p;
  }
  size_t eq = trimmed.find('=');
  if (eq == std::string::npos) return p;
  p.kind = Parsed::Key;
  p.name = Trim(std::string_view(trimmed).substr(0, eq));
  p.value = Trim(std::string_view(trimmed).substr(eq + 1));
  if (p.value.size() >= 2 && (p.value.front() == '"' || p.value.front() == '\'') && p.value.back() == p.value.front())
    p.value = p.value.substr(1, p.value.size() - 2);
  return p;
}

std::string LineEndOf(const std::vector<Line>& lines) {
  for (const Line& line : lines)
    if (!line.end.empty()) return line.end;
  return "\r\n";
}

std::string OneLine(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n') c = ' ';
  return out;
}

}  // namespace

std::optional<std::string> IniFile::Read(std::string_view section, std::string_view key) const {
  std::vector<Line> lines = ReadLines(file_);
  bool inSection = false;
  bool seenSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    Parsed p = Parse(lines[i], i == 0);
    if (p.kind == Parsed::Section) {
      if (inSection) return std::nullopt;  // only the first section of that name counts
      inSection = !seenSection && SameText(p.name, section);
      seenSection = seenSection || inSection;
    } else if (p.kind == Parsed::Key && inSection && SameText(p.name, key)) {
      return p.value;
    }
  }
  return std::nullopt;
}

std::string IniFile::ReadString(std::string_view section, std::string_view key, std::string_view fallback) const {
  auto value = Read(section, key);
  return value ? *value : std::string(fallback);
}

bool IniFile::SectionExists(std::string_view section) const {
  for (const std::string& name : SectionNames())
    if (SameText(name, section)) return true;
  return false;
}

std::vector<std::string> IniFile::SectionNames() const {
  std::vector<std::string> names;
  std::vector<Line> lines = ReadLines(file_);
  for (size_t i = 0; i < lines.size(); ++i) {
    Parsed p = Parse(lines[i], i == 0);
    if (p.kind == Parsed::Section) names.push_back(p.name);
  }
  return names;
}

std::vector<std::string> IniFile::KeyNames(std::string_view section) const {
  std::vector<std::string> names;
  std::vector<Line> lines = ReadLines(file_);
  bool inSection = false;
  for (size_t i = 0; i < lines.size(); ++i) {
    Parsed p = Parse(lines[i], i == 0);
    if (p.kind == Parsed::Section) {
      if (inSection) break;
      inSection = SameText(p.name, section);
    } else if (p.kind == Parsed::Key && inSection) {
      names.push_back(p.name);
    }
  }
  return names;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  std::vector<Line> lines = ReadLines(file_);
  const std::string end = LineEndOf(lines);
  const std::string keyLine = Trim(OneLine(key)) + "=" + OneLine(value);

  // Find the first section of that name, the key in it, and the last non-blank line of it.
  size_t sectionLine = std::string::npos, keyAt = std::string::npos, lastContent = std::string::npos;
  for (size_t i = 0; i < lines.size(); ++i) {
    Parsed p = Parse(lines[i], i == 0);
    if (p.kind == Parsed::Section) {
      if (sectionLine != std::string::npos) break;
      if (SameText(p.name, section)) sectionLine = lastContent = i;
    } else if (sectionLine != std::string::npos) {
      if (p.kind == Parsed::Key && SameText(p.name, key)) {
        keyAt = i;
        break;
      }
      if (!Trim(lines[i].text).empty()) lastContent = i;
    }
  }

  if (keyAt != std::string::npos) {
    lines[keyAt].text = keyLine;
  } else {
    if (!lines.empty() && lines.back().end.empty()) lines.back().end = end;
    if (sectionLine == std::string::npos) {
      lines.push_back({"[" + Trim(OneLine(section)) + "]", end});
      lines.push_back({keyLine, end});
    } else {
      if (lines[lastContent].end.empty()) lines[lastContent].end = end;
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), Line{keyLine, end});
    }
  }

  std::string bytes;
  for (const Line& line : lines) bytes += line.text + line.end;
  WriteFileBytes(file_, bytes);
}

}  // namespace platform
