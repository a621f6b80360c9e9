"use strict";
// The player's logic in the page: seconds, the frame and the notices of a moment, its place in
// the address, its picture; and the scripts whole, as the page holds them.
const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const vm = require("node:vm");
const {loaded, plain, scriptFiles} = require("./page_context.js");

const picture = {width: 320, height: 200, scale: 3, line_height: 8, baseline: 6, font_size: "6.6", box: 12,
                 sides: ["#ffff55", "#55ff55", "#ff5555"], box_colour: "#ffffff", tag_colour: "#55ffff",
                 text_colour: "#aaaaaa", notice_colour: "#ffaa00"};
const frame = (time, extra) => Object.assign({time, view: [0, 0, 1024, 1024], boxes: [null, null, null, null],
                                              tags: [null, null, null, null, null], header: null, main: null, acting: [0, 0]}, extra);
const data = {
  ticks_per_second: 18.2, map_set: [0, 0], picture,
  objects: [["X", 1, 10, 20, -50, 30], ["Y", 2, 5000, 0, 0, 0]],
  tags: ["Red &amp; Gold"],
  texts: {},
  pages: [
    {end: 400, kind: "map", second_set: false, steps: [{time: 40, index: 0, text: "m.b:9: a_id=40 1"}],
     frames: [frame(0), frame(40, {boxes: [1, 7, 0, null], tags: [[0, -20, 10], null, null, null, [0, 9000, 0]], acting: [0, 1]}),
              frame(90)]},
    {end: 100, kind: "map", second_set: true, steps: [], frames: [frame(0)]},
  ],
  notices: [{page: 0, time: 0, text: "whole file", svg: "whole file"}, {page: 1, time: 50, text: "late", svg: "late"},
            {page: 2, time: 0, text: "other page", svg: "other page"}],
};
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
  assert.match(svg, /<title>Briefing page 1 of 2 at 40 ticks \(2\.2 s\): m\.b:9: a_id=40 1<\/title>/);
  // A page on the second coordinate set places each object by it.
  m.page = 1;
  assert.match(m.picture(data.pages[1].frames[0], 0, []), /data-object="0" x="110" y="72"/);
});

test("the scripts compile whole, in strict mode, as the page holds them", () => {
  const player = scriptFiles("PAGE_SCRIPT_FILES"), studio = scriptFiles("STUDIO_SCRIPT_FILES");
  for (const files of [player, player.concat(studio)]) {
    const script = files.map(f => fs.readFileSync(f, "utf8")).join("\n");
    assert.ok(script.startsWith('"use strict";'));
    assert.doesNotThrow(() => new vm.Script(script, {filename: files[files.length - 1]}));
  }
});
