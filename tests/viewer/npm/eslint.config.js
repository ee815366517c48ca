// The lint of the reader's and the page editor's modules and of their node tests: ESLint's
// recommended rules and a few of our own, for browsers (the reader runs in Chromium, Qt WebEngine and
// phones) and for node (the unit tests). Run from the repository root:
//   node tests/viewer/npm/node_modules/eslint/bin/eslint.js -c tests/viewer/npm/eslint.config.js
const js = require("@eslint/js");

const browser = Object.fromEntries(["window", "document", "navigator", "location", "history", "performance",
  "requestAnimationFrame", "requestIdleCallback", "setTimeout", "clearTimeout", "setInterval", "clearInterval",
  "console", "fetch", "URL", "Image", "DOMParser", "TextDecoder", "Event", "localStorage", "getComputedStyle",
  "AudioContext", "HTMLElement", "XMLHttpRequest"].map((name) => [name, "readonly"]));
const node = Object.fromEntries(["process", "console", "URL", "TextDecoder", "setTimeout", "clearTimeout", "Buffer",
  "globalThis", "structuredClone"].map((name) => [name, "readonly"]));

module.exports = [
  {
    files: ["res/viewer/src/**/*.js", "res/editor/src/**/*.js"],
    languageOptions: { ecmaVersion: 2022, sourceType: "module", globals: browser },
    rules: {
      ...js.configs.recommended.rules,
      "no-var": "off",
      "prefer-const": "error",
      "eqeqeq": ["error", "always"],
      "no-implicit-globals": "error",
      "no-unused-vars": ["error", { args: "none" }],
      "no-shadow": "off",
      "semi": ["error", "always"]
    }
  },
  {
    files: ["tests/viewer/unit/**/*.mjs"],
    languageOptions: { ecmaVersion: 2022, sourceType: "module", globals: node },
    rules: { ...js.configs.recommended.rules, "prefer-const": "error", "eqeqeq": ["error", "always"] }
  }
];
