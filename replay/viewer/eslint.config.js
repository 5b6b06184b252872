// ESLint's recommended rules over the viewer page's scripts, which run as classic browser scripts.
"use strict";
const js = require("@eslint/js");
const globals = require("globals");

module.exports = [
  js.configs.recommended,
  {
    files: ["round_data.js", "viewer.js"],
    languageOptions: {ecmaVersion: 2020, sourceType: "script", globals: {...globals.browser}},
  },
  {
    files: ["eslint.config.js"],
    languageOptions: {sourceType: "commonjs", globals: {...globals.node}},
  },
];
