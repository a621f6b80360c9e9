"use strict";
// The page's files as the browser runs them, loaded into a context of their own that holds only
// what the test gives them (the data, the page and the time shown): their functions need no
// browser. A test sets what they read on the context between calls.
const fs = require("node:fs");
const path = require("node:path");
const vm = require("node:vm");

const root = path.join(__dirname, "..");

function loaded(files, globals) {
  const context = vm.createContext(Object.assign({}, globals));
  for (const file of files) vm.runInContext(fs.readFileSync(path.resolve(root, file), "utf8"), context, {filename: file});
  return context;
}

// What the files named `name`, a function or a constant alike.
const named = (context, name) => vm.runInContext(name, context);

// What came back from the context as plain values, since its objects have prototypes of their own.
const plain = value => JSON.parse(JSON.stringify(value));

// The files of one script in their order, as the build names them in `variable` (":"-parted).
function scriptFiles(variable) {
  const files = process.env[variable];
  if (!files) throw new Error(variable + " names no files: run the test through ctest");
  return files.split(":");
}

module.exports = {loaded, named, plain, scriptFiles};
