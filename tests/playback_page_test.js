"use strict";
// The player's logic in the page: seconds, the frame and the notices of a moment, its place in
// the address, its picture, the marks of a page's commands on the time bar; and the scripts
// whole, as the page holds them.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const vm = require("node:vm");
const {loaded, named, plain, scriptFiles} = require("./page_context.js");
const {briefing, frame, page} = require("./page_dom.js");

const step = (time, text) => ({time, index: 0, text});
const data = briefing([
  {end: 400, kind: "map", second_set: false,
   steps: [step(0, "m.b:8: center=0 0 0"), step(40, "m.b:9: a_id=40 1"), step(40, "m.b:10: b_id=40 0"),
           step(450, "m.b:12: a_tag=450 0 0 0")],
   frames: [frame(0), frame(40, {boxes: [1, 7, 0, null], tags: [[0, -20, 10], null, null, null, [0, 9000, 0]], acting: [1, 3]}),
            frame(90)]},
  {end: 0, kind: "map", second_set: true, steps: [step(0, "m.b:20: zoom=0 1 1")], frames: [frame(0)]},
], {notices: [{page: 0, time: 0, text: "whole file", svg: "whole file"}, {page: 1, time: 50, text: "late", svg: "late"},
              {page: 2, time: 0, text: "other page", svg: "other page"}]});
const moments = () => loaded(["playback/page/moments.js"], {data, page: 0, time: 0});

test("seconds and the address of a moment", () => {
  const m = moments();
  for (const [ticks, shown] of [[0, "0.0 s"], [182, "10.0 s"], [91, "5.0 s"], [1, "0.1 s"], [400, "22.0 s"]])
    assert.equal(m.seconds(ticks), shown);
  m.page = 1;
  m.time = 30.9;
  assert.equal(m.fragment(), "#page=2&t=30");
});

test("the frame of a moment is the last that began by then", () => {
  const m = moments();
  for (const [t, begun] of [[-5, 0], [0, 0], [39, 0], [40, 40], [89.5, 40], [90, 90], [1e9, 90]])
    assert.equal(m.frameAt(0, t).time, begun, "at " + t);
});

test("the notices of a moment: the whole file's, and the page's once their time came", () => {
  const m = moments();
  assert.deepEqual(plain(m.noticesAt(49)).map(n => n.text), ["whole file"]);
  assert.deepEqual(plain(m.noticesAt(50)).map(n => n.text), ["whole file", "late"]);
  m.page = 1;
  assert.deepEqual(plain(m.noticesAt(0)).map(n => n.text), ["whole file", "other page"]);
});

test("the picture draws what is on the map and nothing else", () => {
  const m = moments();
  const svg = m.picture(data.pages[0].frames[1], 40, []);
  // Object 1 lies off the map; box "b" names no object; tag slot "e" lies off the map.
  assert.match(svg, /<text class="object" data-object="0" x="170" y="82"/);
  assert.doesNotMatch(svg, /data-object="1"/);
  assert.match(svg, /<rect class="box" data-slot="c" data-object="0"/);
  assert.doesNotMatch(svg, /class="box" data-slot="[ab]"/);
  assert.match(svg, /data-slot="a" data-tag="0" x="140" y="92"[^>]*>Red &amp; Gold</);
  assert.doesNotMatch(svg, /class="tag" data-slot="e"/);
  assert.match(svg, /<title>Briefing page 1 of 2 at 40 ticks \(2\.2 s\): m\.b:9: a_id=40 1; m\.b:10: b_id=40 0<\/title>/);
  // A page on the second coordinate set places each object by it.
  m.page = 1;
  assert.match(m.picture(data.pages[1].frames[0], 0, []), /data-object="0" x="110" y="72"/);
});

test("the time bar marks each time a command acts at, once, up to the page's end", () => {
  const {context, byId} = page(scriptFiles("PAGE_SCRIPT_FILES"), data);
  const marks = () => byId("marks").children.map(m => [m.style.left, m.attributes.title]);
  assert.deepEqual(marks(), [["0%", "0 (0.0 s)"], ["10%", "40 (2.2 s)"]]);
  // A page that ends at 0 marks its start.
  named(context, "goTo")(1, 0);
  assert.deepEqual(marks(), [["0%", "0 (0.0 s)"]]);
});

test("the scripts compile whole, in strict mode, as the page holds them", () => {
  const player = scriptFiles("PAGE_SCRIPT_FILES"), studio = scriptFiles("STUDIO_SCRIPT_FILES");
  for (const files of [player, player.concat(studio)]) {
    const script = files.map(f => fs.readFileSync(f, "utf8")).join("\n");
    assert.ok(script.startsWith('"use strict";'));
    assert.doesNotThrow(() => new vm.Script(script, {filename: files[files.length - 1]}));
  }
});
