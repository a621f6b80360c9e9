"use strict";
// The studio's page: the edits it asks the server for (the command in force, where an inserted
// command goes, the view set or given, a command deleted), the marks of a page's commands that
// drag to retime them, and the word guide drawn from the server's layout answer.
const test = require("node:test");
const assert = require("node:assert/strict");
const {loaded, named, plain, scriptFiles} = require("./page_context.js");
const {briefing, frame, page, settled, token} = require("./page_dom.js");

const step = (time, index, command) => ({time, index, text: "mission.b:" + (20 + index) + ": " + command});
const data = {ticks_per_second: 18.2, pages: [{end: 400, kind: "map", steps: [
  step(0, 0, "center=0 100 200"), step(0, 1, "zoom=0 48 48"), step(40, 2, "a_tag=40 0 -1500 -150"),
  step(40, 3, "center=40 -5 7"), step(90, 5, "a_id=90 1"), step(90, 4, "b_id=90 2"), step(400, 6, "end_cmds=400"),
]}, {end: 0, kind: "text", steps: []}]};

function requests() {
  const asked = [];
  const context = loaded(["studio/page/edit_requests.js"], {data, page: 0, time: 0});
  context.edit = body => { asked.push(Object.assign({page: context.page + 1}, plain(body))); };
  return {context, asked};
}

test("a step's keyword is read from its source form", () => {
  const {context} = requests();
  for (const [text, keyword] of [["mission.b:27: a_tag=30 0 -1500 -150", "a_tag"], ["a:b.b:3: end_cmds=400", "end_cmds"],
                                 ["mission.b:5: (no keyword)", ""], ["m=2.b:3: zoom=0 48 48", "zoom"]])
    assert.equal(named(context, "keywordOf")({text}), keyword, text);
});

test("the command in force is the last of its keyword by then", () => {
  const {context} = requests();
  assert.equal(context.inForce("center", 39).index, 0);
  assert.equal(context.inForce("center", 40).index, 3);
  assert.equal(context.inForce("d_tag", 400), null);
});

test("an inserted command goes before the first later one, and never after end_cmds", () => {
  const {context} = requests();
  for (const [t, index] of [[-1, 0], [0, 2], [39, 2], [40, 4], [89, 4], [90, 6], [500, 6]]) assert.equal(context.insertIndex(t), index, "at " + t);
  context.page = 1;
  assert.equal(context.insertIndex(0), 0);
});

test("an insert takes its time from the command, else from the moment shown", () => {
  const {context, asked} = requests();
  context.time = 55.7;
  context.insertAt("a_id=95 3");
  context.insertAt("clear_tags");
  // 2.2 s is 40.04 ticks at 18.2 a second: 40, after the commands at 40.
  context.insertAt("a_id=2.2s 3");
  assert.deepEqual(asked, [{page: 1, edit: "insert", index: 6, command: "a_id=95 3"},
                           {page: 1, edit: "insert", index: 4, command: "clear_tags"},
                           {page: 1, edit: "insert", index: 4, command: "a_id=2.2s 3"}]);
});

test("a box or a tag takes the first free slot at the moment and says which, else replaces a's", () => {
  const {context} = requests();
  context.time = 40.5;
  const box = (boxes, object) => plain(context.boxObject(boxes, object));
  assert.deepEqual(box([0, null, 3, null], 2), {command: "b_id=40 2", told: "object 2 in box b, which was free"});
  assert.deepEqual(box([0, 1, 3, 4], 2), {command: "a_id=40 2", told: "object 2 in box a, in place of object 0: every box was taken"});
  assert.deepEqual(box([0, 1, null, null], 1), {told: "object 1 is in box b already"});
  const tag = (tags, number) => plain(context.placeTag(tags, number, [10.4, -20.6]));
  assert.deepEqual(tag([[0, 1, 2], null, null, null, null], 3), {command: "b_tag=40 3 10 -21", told: "tag 3 in tag slot b, which was free"});
  assert.deepEqual(tag([[0, 1, 2], [1, 0, 0], [2, 0, 0], [4, 0, 0], null], 3),
                   {command: "a_tag=40 3 10 -21", told: "tag 3 in tag slot a, in place of tag 0: every tag slot was taken"});
});

test("the wheel's zoom keeps the map point under the pointer where it stands; a dragged mark snaps to another's time", () => {
  const {context} = requests();
  // At zoom 48 about (100, 50) from a centre at (0, 0): twice the zoom halves each distance.
  assert.deepEqual(plain(context.zoomedAbout([0, 0, 48, 48], [100, 50], 2)), {zoom: [96, 96], center: [50, 25]});
  assert.deepEqual(plain(context.zoomedAbout([10, 10, 20000, 1], [30, 30], 2)), {zoom: [32767, 2], center: [18, 20]});
  for (const [t, times, near, to] of [[41.2, [40, 90], 2, 40], [43.6, [40, 90], 2, 44], [88.9, [40, 90], 2, 90], [65, [], 5, 65]])
    assert.equal(context.snapped(t, times, near), to, "at " + t);
});

test("the view is set where a command is in force, else given at the moment shown", () => {
  const {context, asked} = requests();
  context.time = 60;
  context.setView("center", [10, -20]);
  context.setView("zoom", [60, 60]);
  context.page = 1;
  context.time = 0;
  context.setView("zoom", [2, 3]);
  assert.deepEqual(asked, [{page: 1, edit: "set", index: 3, command: "center=40 10 -20"},
                           {page: 1, edit: "set", index: 1, command: "zoom=0 60 60"},
                           {page: 2, edit: "insert", index: 0, command: "zoom=0 2 3"}]);
});

// The whole studio page over `data`, its requests kept, page.json answered by `answers` in turn
// (the last one again), all of the data at first.
function studioPage(words, answers = []) {
  const asked = [], layouts = [];
  const shown = briefing(data.pages.map((p, k) => Object.assign({second_set: false, frames: k ? [frame(0)] : [
    frame(0, {acting: [0, 2]}), frame(40, {acting: [2, 4]}), frame(90, {acting: [4, 6]}), frame(400, {acting: [6, 7]})]}, p)));
  const served = {version: 1, etag: '"e1"', edits: true, commands: [["clear_text", 1]], words, diagnostics: [], briefing: shown};
  const fetch = (path, options) => {
    asked.push({path, options: plain(options || {})});
    if (path === "layout") return new Promise(resolve => layouts.push(laid => resolve({json: async () => laid})));
    if (path.startsWith("page.json?since=")) {
      const answer = asked.filter(a => a.path.startsWith("page.json")).length === 1 ? served : answers.shift() || served;
      return Promise.resolve({json: async () => answer});
    }
    return Promise.resolve({ok: true, status: 200, text: async () => "{}"});
  };
  const files = scriptFiles("PAGE_SCRIPT_FILES").concat(scriptFiles("STUDIO_SCRIPT_FILES"));
  return Object.assign(page(files, shown, fetch), {asked, layouts});
}

test("each command gets a mark that drags, those of one time stacked, and a delete that posts", async () => {
  const studio = studioPage(null);
  await settled();
  const marks = studio.byId("marks");
  // The marks of one time share the bar's height: stacked, they do not grow it.
  assert.deepEqual(marks.children.map(m => [m.attributes["data-index"], m.style.left, m.style.top, m.style.height]), [
    ["0", "0%", "0%", "50%"], ["1", "0%", "50%", "50%"], ["2", "10%", "0%", "50%"], ["3", "10%", "50%", "50%"],
    ["5", "22.5%", "0%", "50%"], ["4", "22.5%", "50%", "50%"], ["6", "100%", "0%", "100%"]]);
  assert.equal(marks.style.height, undefined);
  assert.ok(marks.classList.contains("stacked"));

  const remove = studio.byId("commands").children[4].children.at(-1);
  assert.equal(remove.attributes["data-index"], "5");
  remove.dispatchEvent({type: "click", stopPropagation() {}});
  await settled();  // an edit waits for the answer to the one before it
  const posted = studio.asked.find(a => a.path === "edit");
  assert.deepEqual(JSON.parse(posted.options.body), {page: 1, edit: "delete", index: 5});
  assert.equal(posted.options.headers["If-Match"], '"e1"');
  assert.equal(posted.options.headers["X-Briefplay-Token"], token);
});

test("the word guide shows the server's lines: the panel's width, the highlight, lines past the panel struck", async () => {
  const studio = studioPage({tags: ["Red ^Leader^", null], texts: ["First text"]});
  await settled();
  const editWords = named(studio.context, "editWords");
  editWords({edit: "text", number: 1, slot: "main"});
  const asked = studio.asked.filter(a => a.path === "layout");
  assert.deepEqual(JSON.parse(asked[0].options.body), {text: "First text", kind: "map", slot: "main"});
  studio.layouts[0]({columns: 5, lines: 1, broken: [["ab", "01"], ["", ""]]});
  await settled();
  const guide = studio.byId("guide");
  assert.equal(guide.style.width, "5ch");
  const [first, past] = guide.children;
  assert.equal(first.attributes.class, "");
  assert.deepEqual(first.children.map(c => typeof c === "string" ? c : [c.textContent, c.attributes.class]), ["a", ["b", "lit"]]);
  assert.equal(past.attributes.class, "past");
  assert.deepEqual(past.children, ["\u00a0"]);

  // Answers that come back out of order: the latest request's alone draws the guide.
  const text = studio.byId("words-text");
  for (const typed of ["one", "two"]) {
    text.value = typed;
    text.dispatchEvent({type: "input"});
  }
  studio.layouts[2]({columns: 0, lines: 0, broken: [["two", "000"]]});
  await settled();
  studio.layouts[1]({columns: 0, lines: 0, broken: [["one", "000"]]});
  await settled();
  assert.equal(guide.style.width, "auto");
  assert.deepEqual(guide.children.map(line => line.children.join("")), ["two"]);
  assert.equal(studio.body.dataset.guided, "two");

  // Words that are not UTF-8 are not offered for editing.
  studio.byId("words").hidden = true;
  editWords({edit: "tag", number: 1});
  assert.equal(studio.byId("words").hidden, true);
  assert.match(studio.byId("edit-status").textContent, /not UTF-8/);
});

test("a save's changes are taken into what the page holds, and the page asks for them since its version", async () => {
  const change = {version: 2, etag: '"e2"', edits: true, commands: [["clear_text", 1]], diagnostics: [], changes: {
    head: {ticks_per_second: 20}, tags: {length: 2, at: {1: "Nav"}}, tag_words: {length: 2, at: {1: "Nav"}},
    pages: {length: 1, at: {}}, texts: {"map main 1": null, "map main 2": {svg: "<g/>", notice: null}}}};
  const studio = studioPage({tags: ["Red Leader"], texts: ["First text"]}, [change]);
  await settled();
  const refresh = named(studio.context, "refresh");
  const before = plain(named(studio.context, "data"));
  before.texts = {"map main 1": {svg: "<g/>", notice: null}};
  named(studio.context, "data").texts = JSON.parse(JSON.stringify(before.texts));
  await refresh();
  await settled();
  const held = plain(named(studio.context, "data"));
  assert.equal(held.ticks_per_second, 20);
  assert.deepEqual(held.tags, [before.tags[0], "Nav"]);
  assert.deepEqual(held.pages, before.pages.slice(0, 1));
  assert.deepEqual(held.texts, {"map main 2": {svg: "<g/>", notice: null}});
  assert.deepEqual(plain(named(studio.context, "words")), {tags: ["Red Leader", "Nav"], texts: ["First text"]});
  assert.deepEqual(studio.asked.filter(a => a.path.startsWith("page.json")).map(a => a.path),
                   ["page.json?since=-1", "page.json?since=1"]);
  assert.equal(String(studio.body.dataset.version), "2");
});
