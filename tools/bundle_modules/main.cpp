// Writes the classic script that bundles an ES module and everything it imports (ModuleBundler.h).
//
//   tl_bundle_modules <entry module> <output script>
//
// An unchanged bundle is not written again, so the staged tree's time stamps move only on real changes.
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>

#include "tools/bundle_modules/ModuleBundler.h"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tl_bundle_modules <entry module> <output script>\n");
    return 2;
  }
  try {
    const bundler::Bundle bundle = bundler::BundleModules(argv[1]);
    const fs::path out = argv[2];
    std::ifstream old(out, std::ios::binary);
    std::ostringstream before;
    if (old) before << old.rdbuf();
    if (!old || before.str() != bundle.script) {
      old.close();
      if (out.has_parent_path()) fs::create_directories(out.parent_path());
      std::ofstream file(out, std::ios::binary | std::ios::trunc);
      file << bundle.script;
      if (!file.flush()) {
        std::fprintf(stderr, "tl_bundle_modules: %s cannot be written\n", out.c_str());
        return 1;
      }
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tl_bundle_modules: %s\n", e.what());
    return 1;
  }
}
