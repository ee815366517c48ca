#pragma once
// Joins the ES modules of a web page of ours (the reader, the page editor) into one classic script, so
// the page works where module scripts do not load: from file://, which is how a published book is
// opened from disk. Browsers and node run the modules themselves as they are; the bundle gives the
// same result without a loader.
//
// The modules keep to a small form the bundler checks, and it refuses anything else with a message:
// - imports and exports are statements at the start of a line, ended by ";";
// - `import { a, b as c } from "./x.js";`, `import * as X from "./x.js";` and `import "./x.js";`,
//   with relative paths only;
// - `export function f`, `export async function f`, `export class C`, `export const a = ...` and
//   `export { a, b as c };` (no `export let`/`var`: a bundle copies values, it keeps no live
//   binding), no default exports, no `export ... from`;
// - no `import()`, no `import.meta`, no cycles between modules;
// - every imported name is exported by its module.
//
// Each module becomes a function that returns its exports, run once, in an order where every module
// runs after the ones it imports.
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace bundler {

struct BundleError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Bundle {
  std::string script;                        // the classic script
  std::vector<std::filesystem::path> files;  // the modules in the order they run, the entry last
};

// The bundle of the module `entry` and everything it imports. Raises BundleError.
Bundle BundleModules(const std::filesystem::path& entry);

}  // namespace bundler
