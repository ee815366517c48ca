// The bundler of the reader's modules (tools/bundle_modules, named by TL_BUNDLE_MODULES): its classic
// script must do what node does with the same modules, and it must refuse the forms it cannot bundle.
import assert from "node:assert/strict";
import { execFileSync, spawnSync } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { test } from "node:test";

const bundler = process.env.TL_BUNDLE_MODULES;

function folder(files) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "tl-bundle-"));
  fs.writeFileSync(path.join(dir, "package.json"), '{"type": "module"}');
  for (const [name, text] of Object.entries(files)) {
    fs.mkdirSync(path.dirname(path.join(dir, name)), { recursive: true });
    fs.writeFileSync(path.join(dir, name), text);
  }
  return dir;
}

function bundle(dir, entry) {
  return spawnSync(bundler, [path.join(dir, entry), path.join(dir, "out", "bundle.js")], { encoding: "utf8" });
}

test("bundle: the classic script gives what node gives the modules", { skip: !bundler && "TL_BUNDLE_MODULES is not set" }, () => {
  const dir = folder({
    "main.js": 'import { twice, LIMIT as limit, Counter } from "./lib/b.js";\nimport * as C from "./c.js";\n' +
      'import "./side.js";\nimport {\n  renamed,\n} from "./lib/b.js";\n' +
      "const counter = new Counter();\ncounter.add(2);\n" +
      "globalThis.result = JSON.stringify([twice(limit), counter.total, C.label(), renamed(), globalThis.order, typeof this]);\n" +
      "console.log(globalThis.result);\n",
    "lib/b.js": '// exports of every kind\nexport const LIMIT = 21;\nexport function twice(n) {\n  return 2 * n;\n}\n' +
      "export class Counter {\n  constructor() {\n    this.total = 0;\n  }\n  add(n) {\n    this.total += n;\n  }\n}\n" +
      "function inner() {\n  return \"inner\";\n}\nexport { inner as renamed };\n" +
      "globalThis.order = (globalThis.order || \"\") + \"b\";\n",
    "c.js": 'import { twice } from "./lib/b.js";\nexport async function later() {}\nexport function label() {\n' +
      '  return "c" + twice(1);\n}\nglobalThis.order = (globalThis.order || "") + "c";\n',
    "side.js": 'globalThis.order = (globalThis.order || "") + "s";\n'
  });
  const native = execFileSync(process.execPath, [path.join(dir, "main.js")], { encoding: "utf8" }).trim();
  const made = bundle(dir, "main.js");
  assert.equal(made.status, 0, made.stderr);
  fs.writeFileSync(path.join(dir, "out", "package.json"), '{"type": "commonjs"}');
  const bundled = execFileSync(process.execPath, [path.join(dir, "out", "bundle.js")], { encoding: "utf8" }).trim();
  assert.equal(native, '[42,2,"c2","inner","bcs","undefined"]');
  assert.equal(bundled, native);
});

test("bundle: forms without a place in a bundle are refused with their file and line", { skip: !bundler && "TL_BUNDLE_MODULES is not set" }, () => {
  const cases = [
    [{ "main.js": 'import { a } from "./a.js";\n', "a.js": 'import { b } from "./main.js";\nexport const a = 1;\n' }, /cycle: main\.js -> a\.js -> main\.js/],
    [{ "main.js": 'import { missing } from "./a.js";\n', "a.js": "export const a = 1;\n" }, /main\.js:1: "\.\/a\.js" exports no "missing"/],
    [{ "main.js": "export let a = 1;\n" }, /main\.js:1: an export this bundler does not take/],
    [{ "main.js": "export default 1;\n" }, /main\.js:1: an export this bundler does not take/],
    [{ "main.js": 'export * from "./a.js";\n', "a.js": "" }, /main\.js:1: an export/],
    [{ "main.js": 'const a = 1;\nimport("./a.js");\n', "a.js": "" }, /main\.js:2: import\(\) and import\.meta/],
    [{ "main.js": 'import { a } from "lodash";\n' }, /main\.js:1: "lodash" is no relative path/],
    [{ "main.js": 'import { a } from "./gone.js";\n' }, /main\.js:1: "\.\/gone\.js" does not exist/],
    [{ "main.js": "export const a = 1;\nexport { a };\n" }, /exports "a" twice/]
  ];
  for (const [files, why] of cases) {
    const made = bundle(folder(files), "main.js");
    assert.equal(made.status, 1, JSON.stringify(files));
    assert.match(made.stderr, why);
  }
});
