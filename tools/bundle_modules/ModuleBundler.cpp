#include "tools/bundle_modules/ModuleBundler.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace bundler {

namespace {

constexpr size_t kMaxModules = 500;
constexpr std::uintmax_t kMaxModuleBytes = 4u << 20;

struct Import {
  fs::path module;                                         // canonical path of the module imported
  std::string source;                                      // the path as the import writes it
  std::string space;                                       // `import * as space`
  std::vector<std::pair<std::string, std::string>> names;  // imported name, local name
  int line = 0;
};

struct Module {
  fs::path path;
  std::vector<std::string> body;                             // the lines, imports and export marks gone
  std::vector<std::pair<std::string, std::string>> exports;  // exported name, local name
  std::vector<Import> imports;
};

[[noreturn]] void Fail(const fs::path& file, int line, const std::string& why) {
  throw BundleError(file.string() + (line > 0 ? ":" + std::to_string(line) : "") + ": " + why);
}

std::string ReadFile(const fs::path& file) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  if (ec) Fail(file, 0, "cannot be read");
  if (size > kMaxModuleBytes) Fail(file, 0, "is larger than a module may be");
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  if (!in && !in.eof()) Fail(file, 0, "cannot be read");
  return text.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  std::istringstream in(text);
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool StartsWithWord(const std::string& line, const std::string& word) {
  if (line.compare(0, word.size(), word) != 0) return false;
  if (line.size() == word.size()) return true;
  const char next = line[word.size()];
  return next == ' ' || next == '{' || next == '*' || next == '"' || next == '\'';
}

// "a, b as c" as (name, local) pairs; `exporting` reads "b as c" as local b exported as c.
std::vector<std::pair<std::string, std::string>> NameList(const std::string& list, bool exporting, const fs::path& file,
                                                          int line) {
  static const std::regex item(R"(^\s*([A-Za-z_$][\w$]*)(?:\s+as\s+([A-Za-z_$][\w$]*))?\s*$)");
  std::vector<std::pair<std::string, std::string>> out;
  std::string part;
  std::istringstream in(list);
  while (std::getline(in, part, ',')) {
    if (part.find_first_not_of(" \t\n") == std::string::npos) continue;  // a trailing comma
    std::smatch m;
    if (!std::regex_match(part, m, item)) Fail(file, line, "\"" + part + "\" is no name");
    const std::string first = m[1], second = m[2].matched ? std::string(m[2]) : first;
    out.emplace_back(exporting ? second : first, exporting ? first : second);
  }
  return out;
}

fs::path Resolve(const fs::path& from, const std::string& source, int line) {
  if (source.rfind("./", 0) != 0 && source.rfind("../", 0) != 0)
    Fail(from, line, "\"" + source + "\" is no relative path");
  if (source.size() < 3 || source.compare(source.size() - 3, 3, ".js") != 0)
    Fail(from, line, "\"" + source + "\" does not name a .js file");
  const fs::path target = from.parent_path() / source;
  std::error_code ec;
  const fs::path canonical = fs::canonical(target, ec);
  if (ec || !fs::is_regular_file(canonical)) Fail(from, line, "\"" + source + "\" does not exist");
  return canonical;
}

Module Parse(const fs::path& path) {
  static const std::regex named(R"(^import\s*\{([^}]*)\}\s*from\s*["']([^"']+)["']\s*;\s*(//.*)?$)");
  static const std::regex space(R"(^import\s*\*\s*as\s+([A-Za-z_$][\w$]*)\s+from\s*["']([^"']+)["']\s*;\s*(//.*)?$)");
  static const std::regex bare(R"(^import\s*["']([^"']+)["']\s*;\s*(//.*)?$)");
  static const std::regex function(R"(^export\s+((?:async\s+)?function\s*\*?\s*([A-Za-z_$][\w$]*)\b.*)$)");
  static const std::regex klass(R"(^export\s+(class\s+([A-Za-z_$][\w$]*)\b.*)$)");
  static const std::regex constant(R"(^export\s+(const\s+([A-Za-z_$][\w$]*)\s*=.*)$)");
  static const std::regex list(R"(^export\s*\{([^}]*)\}\s*;\s*(//.*)?$)");
  static const std::regex dynamic(R"(\bimport\s*\(|\bimport\s*\.\s*meta\b)");

  Module module;
  module.path = path;
  const std::vector<std::string> lines = Lines(ReadFile(path));
  for (size_t i = 0; i < lines.size(); ++i) {
    const int number = int(i) + 1;
    const std::string& line = lines[i];
    const bool importing = StartsWithWord(line, "import"), exporting = StartsWithWord(line, "export");
    if (!importing && !exporting) {
      if (std::regex_search(line, dynamic)) Fail(path, number, "import() and import.meta have no place in a bundle");
      module.body.push_back(line);
      continue;
    }
    std::string statement = line;
    static const std::regex exportList(R"(^export\s*\{)");
    if (importing || std::regex_search(statement, exportList)) {
      // A statement that goes on over several lines ends with its ";".
      while (statement.find(';') == std::string::npos && i + 1 < lines.size()) statement += "\n" + lines[++i];
    }
    std::smatch m;
    if (importing) {
      Import import;
      import.line = number;
      if (std::regex_match(statement, m, named)) {
        import.source = m[2];
        import.names = NameList(m[1], false, path, number);
      } else if (std::regex_match(statement, m, space)) {
        import.source = m[2];
        import.space = m[1];
      } else if (std::regex_match(statement, m, bare)) {
        import.source = m[1];
      } else {
        Fail(path, number, "an import this bundler does not take: " + statement);
      }
      import.module = Resolve(path, import.source, number);
      module.imports.push_back(std::move(import));
      module.body.push_back("");
      continue;
    }
    if (std::regex_match(statement, m, function) || std::regex_match(statement, m, klass) ||
        std::regex_match(statement, m, constant)) {
      module.exports.emplace_back(m[2], m[2]);
      module.body.push_back(m[1]);
    } else if (std::regex_match(statement, m, list)) {
      for (auto& pair : NameList(m[1], true, path, number)) module.exports.push_back(std::move(pair));
      module.body.push_back("");
    } else {
      Fail(path, number,
           "an export this bundler does not take (export let, var, default and re-exports keep no "
           "place in a bundle): " +
               statement);
    }
  }
  std::set<std::string> seen;
  for (const auto& e : module.exports)
    if (!seen.insert(e.first).second) Fail(path, 0, "exports \"" + e.first + "\" twice");
  return module;
}

class Bundler {
 public:
  explicit Bundler(const fs::path& entry) : root_(entry.parent_path()) {}

  void Visit(const fs::path& path, std::vector<fs::path>& trail) {
    if (done_.count(path)) return;
    if (std::find(trail.begin(), trail.end(), path) != trail.end()) {
      std::string cycle;
      for (auto it = std::find(trail.begin(), trail.end(), path); it != trail.end(); ++it) cycle += Label(*it) + " -> ";
      throw BundleError("modules import each other in a cycle: " + cycle + Label(path));
    }
    if (modules_.size() >= kMaxModules) throw BundleError("more than " + std::to_string(kMaxModules) + " modules");
    trail.push_back(path);
    Module module = Parse(path);
    for (const Import& import : module.imports) Visit(import.module, trail);
    trail.pop_back();
    done_.insert(path);
    index_[path] = order_.size();
    order_.push_back(path);
    modules_.emplace(path, std::move(module));
  }

  Bundle Write() const {
    Bundle out;
    std::string& s = out.script;
    s += "// The modules of this page joined into one classic script by tl_bundle_modules; made at build\n"
         "// time from:\n";
    for (const fs::path& path : order_) s += "//   " + Label(path) + "\n";
    s += "(function () {\n\"use strict\";\nconst __tl_modules = [];\n";
    for (const fs::path& path : order_) {
      const Module& module = modules_.at(path);
      s += "\n// --- " + Label(path) + "\n__tl_modules[" + std::to_string(index_.at(path)) + "] = (function () {\n";
      for (const Import& import : module.imports) {
        const Module& from = modules_.at(import.module);
        const std::string source = "__tl_modules[" + std::to_string(index_.at(import.module)) + "]";
        if (!import.space.empty()) {
          s += "const " + import.space + " = " + source + ";\n";
          continue;
        }
        if (import.names.empty()) continue;
        std::string names;
        for (const auto& [name, local] : import.names) {
          bool found = false;
          for (const auto& e : from.exports) found = found || e.first == name;
          if (!found) Fail(path, import.line, "\"" + import.source + "\" exports no \"" + name + "\"");
          names += (names.empty() ? "" : ", ") + (name == local ? name : name + ": " + local);
        }
        s += "const { " + names + " } = " + source + ";\n";
      }
      for (const std::string& line : module.body) s += line + "\n";
      s += "return Object.freeze({";
      for (size_t k = 0; k < module.exports.size(); ++k)
        s += (k ? ", " : " ") + module.exports[k].first + ": " + module.exports[k].second;
      s += module.exports.empty() ? "});\n})();\n" : " });\n})();\n";
    }
    s += "})();\n";
    out.files = order_;
    return out;
  }

 private:
  std::string Label(const fs::path& path) const { return path.lexically_relative(root_).generic_string(); }

  fs::path root_;
  std::map<fs::path, Module> modules_;
  std::map<fs::path, size_t> index_;
  std::vector<fs::path> order_;
  std::set<fs::path> done_;
};

}  // namespace

Bundle BundleModules(const fs::path& entry) {
  std::error_code ec;
  const fs::path canonical = fs::canonical(entry, ec);
  if (ec || !fs::is_regular_file(canonical)) throw BundleError(entry.string() + ": no such module");
  Bundler bundler(canonical);
  std::vector<fs::path> trail;
  bundler.Visit(canonical, trail);
  return bundler.Write();
}

}  // namespace bundler
