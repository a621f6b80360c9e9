"use strict";
// The edits the studio's page asks the server for, from its gestures: the command in force,
// where an inserted command goes, the view set or given.
const test = require("node:test");
const assert = require("node:assert/strict");
const {loaded, named, plain} = require("./page_context.js");

const step = (time, index, command) => ({time, index, text: "mission.b:" + (20 + index) + ": " + command});
const data = {pages: [{end: 400, kind: "map", steps: [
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
  assert.deepEqual(asked, [{page: 1, edit: "insert", index: 6, command: "a_id=95 3"},
                           {page: 1, edit: "insert", index: 4, command: "clear_tags"}]);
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
