/*
 * Holds the briefing player's web page as string constants: a style sheet, markup and scripts that
 * meet only through element ids, class names and global variables. The playing script parses the
 * JSON in the element "briefing" as it loads, and every jump goes through goTo, which clamps page
 * and time before show draws. show rebuilds the page's parts when the page or data changed, and
 * the picture only when the frame or the count of notices did. The studio script shares those
 * globals, so it must run after the playing script: it swaps in new data, hooks pageBuilt, and
 * posts each edit with the last etag before refreshing.
 */
#include "playback/page_script.h"

namespace playback {

// Several rules here carry measures the scripts count on. Marks are placed by a left percentage,
// so #marks must stay positioned and as wide as the slider above it. A stacked mark is 0.5em high
// because the studio script steps by 0.5em: three commands at one time sit at 0, 0.5em and 1em in
// a bar 1.5em high. #guide needs a monospace font and unwrapped lines, since its width is set in
// ch, one per column, and its dashed right border then stands at the panel's edge.
// #diagnostics:empty hides the box whenever its text is set to nothing.
const char* const page_style = R"css(
body { background: #111; color: #ddd; font-family: sans-serif; margin: 1em; }
button { background: #223; color: #ddd; border: 1px solid #556; padding: 0.3em 0.8em; }
nav button[aria-current="page"] { background: #446; border-color: #aac; }
#diagnostics { color: #f88; background: #200; padding: 0.5em; margin: 0.5em 0; white-space: pre-wrap; }
#diagnostics:empty { display: none; }
#studio { display: flex; gap: 1.5em; align-items: flex-start; }
#stage svg { width: 960px; max-width: 100%; height: auto; display: block; margin: 0.5em 0; }
#controls { display: flex; gap: 0.5em; align-items: center; }
#timebar { position: relative; flex: 1 1 20em; }
#slider { width: 100%; margin: 0; }
#marks { position: relative; height: 0.6em; }
#marks span { position: absolute; top: 0; width: 2px; height: 0.6em; background: #8ac; }
#main { flex: 1 1 0; min-width: 0; }
#side { flex: 0 1 24em; min-width: 14em; font-size: 0.9em; overflow-wrap: anywhere; }
#side h2 { font-size: 1em; margin: 0.8em 0 0.3em; }
#commands { list-style: none; padding: 0; margin: 0; max-height: 24em; overflow-y: auto; font-family: monospace; }
#commands li { cursor: pointer; padding: 0 0.3em; }
#commands li.current { background: #335; color: #fff; }
#legend { font-family: monospace; }
#notices li { color: #fa0; }
#notices a { color: #fc6; }
#pointer { font-family: monospace; min-width: 12em; }
#editing { display: flex; flex-wrap: wrap; gap: 0.5em; align-items: center; margin: 0.5em 0; }
#editing input[type=number] { width: 5em; }
#editing input[type=text] { width: 18em; font-family: monospace; }
#edit-status { color: #fa0; }
#marks.stacked span { cursor: ew-resize; width: 4px; height: 0.5em; }
#commands button { background: none; border: none; color: #f88; padding: 0 0.3em; cursor: pointer; }
#stage svg .tag, #stage svg .object { cursor: move; }
#words { margin: 0.5em 0; }
#words[hidden] { display: none; }
#words textarea { width: 100%; max-width: 40em; height: 6em; font-family: monospace; }
#guide { font-family: monospace; background: #000; color: #ccc; display: inline-block; border-right: 2px dashed #8ac; white-space: pre; }
#guide .lit { color: #4e4; }
#guide .past { color: #f66; text-decoration: line-through; }
)css";

// The studio script looks these ids up as it loads and adds listeners without checking for null,
// so a missing or renamed one stops it there. The shift field is text, not a number, because its
// trimmed value is posted as typed, as 10 or 2s. The command list stays empty until the first
// refresh brings the command table. An inserted command's own time decides its place: "a_id=120 3"
// goes before the first command later than 120 or the first end_cmds, whichever has the lower
// index, else at the end. The words panel starts hidden; Save hides it and posts the text, while
// Cancel only hides it.
const char* const studio_body = R"html(<div id="editing">
<button type="button" id="undo" title="Ctrl+Z">Undo</button><button type="button" id="redo" title="Ctrl+Shift+Z">Redo</button>
<label>Shift the commands from this moment on by <input type="text" id="shift-by" value="10" size="6"/> ticks, or seconds as 2s</label><button type="button" id="shift">Shift</button>
<select id="insert-key" aria-label="command to insert"></select><input type="text" id="insert-command" aria-label="command in source form"/><button type="button" id="insert">Insert</button>
<button type="button" id="edit-header">Edit header</button><button type="button" id="edit-main">Edit main text</button>
<span id="edit-status" aria-live="polite"></span>
</div>
<div id="words" hidden><div><span id="words-what"></span></div><textarea id="words-text" aria-label="words"></textarea>
<div><button type="button" id="words-save">Save words</button><button type="button" id="words-cancel">Cancel</button></div>
<div id="guide"></div></div>
)html";

// Empty containers that the script fills by id. The pre must hold no text, not even a space, or
// the style would not hide it while there is nothing to tell. The slider starts with a range of 0
// to 0, so show sets its max before its value: a value of 300 set under a max of 0 would be
// clamped to 0. Slider and marks share #timebar to have one width, so a command at 150 of 600
// ticks is marked at 25%. The line of keys repeats the script's key table by hand, so a change to
// one needs the other.
const char* const page_body = R"html(<pre id="diagnostics" aria-live="polite"></pre>
<nav id="tabs"></nav>
<div id="studio"><div id="main">
<div id="stage"></div>
<div id="controls"><button type="button" id="previous">Previous</button><button type="button" id="play">Play</button><button type="button" id="next">Next</button><div id="timebar"><input type="range" id="slider" min="0" max="0" step="1" value="0" aria-label="time"/><div id="marks"></div></div><span id="clock"></span></div>
<p>Now: <span id="command"></span> <span id="pointer"></span></p>
</div>
<div id="side">
<h2>Commands</h2><ol id="commands"></ol>
<h2>Notices</h2><ul id="notices"></ul>
<h2>Map</h2><ul id="legend"></ul>
<p>Keys: Space play/pause, Right/Left next/previous command, Down/Up or PageDown/PageUp next/previous page, Home/End start/end of the page.</p>
</div></div>
)html";

// Draws the moments of the data, as the SVG pictures draw them, and moves through time; it
// knows nothing of the commands but their texts and times.
const char* const page_script = R"js(
"use strict";
let data = JSON.parse(document.getElementById("briefing").textContent);
const byId = id => document.getElementById(id);
const stage = byId("stage"), slider = byId("slider"), clock = byId("clock"), now = byId("command");
const playButton = byId("play"), pointer = byId("pointer");
const frameMilliseconds = 40;
let pageBuilt = () => {};  // what the studio adds to a page's parts
let page = 0, time = 0, playing = false, timer = 0, shownFrame = null, shownNotices = -1, shownPage = -1, lastTick = 0,
  lastFragment = 0;

function element(name, text, attributes) {
  const e = document.createElement(name);
  if (text !== undefined) e.textContent = text;
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
  return e;
}
function frameAt(p, t) {
  const frames = data.pages[p].frames;
  let found = frames[0];
  for (const f of frames) if (f.time <= t) found = f;
  return found;
}
const escapes = {"&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&apos;"};
function escaped(text) { return text.replace(/[&<>"']/g, c => escapes[c]); }
// What applies at the time: the whole file's notices and the page's up to then.
function noticesAt(t) {
  return data.notices.filter(n => n.page === 0 || (n.page === page + 1 && n.time <= t));
}
// The moment's picture, element for element as the SVG pictures are drawn.
function picture(f, t, notices) {
  const P = data.picture, p = data.pages[page], width = P.width, height = P.height + P.line_height * notices.length;
  const acting = p.steps.slice(f.acting[0], f.acting[1]).map(s => s.text);
  let out = '<svg xmlns="http://www.w3.org/2000/svg" width="' + width * P.scale + '" height="' + height * P.scale +
    '" viewBox="0 0 ' + width + " " + height + '" font-family="monospace" font-size="' + P.font_size + '" data-page="' +
    (page + 1) + '" data-time="' + t + '">\n<title>' + escaped("Briefing page " + (page + 1) + " of " + data.pages.length +
    " at " + t + " ticks (" + seconds(t) + "): " + (acting.length ? acting.join("; ") : "(start)")) + "</title>\n" +
    '<rect width="' + width + '" height="' + height + '" fill="#000000"/>\n';
  const toBaseline = P.baseline - Math.trunc(P.line_height / 2);
  if (p.kind === "map") {
    const [cx, cy, zx, zy] = f.view;
    const point = (x, y) => [width / 2 + data.map_set[0] + Math.trunc((x - cx) * zx / 1024),
                             P.height / 2 + data.map_set[1] - Math.trunc((y - cy) * zy / 1024)];
    const onScreen = ([x, y]) => x >= 0 && x < width && y >= 0 && y < P.height;
    const objectAt = o => p.second_set ? point(o[4], o[5]) : point(o[2], o[3]);
    out += '<g class="map" text-anchor="middle">\n';
    data.objects.forEach((o, k) => {
      const at = objectAt(o);
      if (onScreen(at))
        out += '<text class="object" data-object="' + k + '" x="' + at[0] + '" y="' + (at[1] + toBaseline) + '" fill="' +
          P.sides[o[1]] + '">' + escaped(o[0]) + "</text>\n";
    });
    f.boxes.forEach((b, k) => {
      if (b === null || b < 0 || b >= data.objects.length) return;
      const at = objectAt(data.objects[b]);
      if (onScreen(at))
        out += '<rect class="box" data-slot="' + "abcd"[k] + '" data-object="' + b + '" x="' + (at[0] - P.box / 2) + '" y="' +
          (at[1] - P.box / 2) + '" width="' + P.box + '" height="' + P.box + '" fill="none" stroke="' + P.box_colour +
          '" stroke-width="0.5"/>\n';
    });
    out += "</g>\n";
    f.tags.forEach((tag, k) => {
      if (tag === null || tag[0] < 0 || tag[0] >= data.tags.length) return;
      const at = point(tag[1], tag[2]);
      if (onScreen(at))
        out += '<text class="tag" data-slot="' + "abcde"[k] + '" data-tag="' + tag[0] + '" x="' + at[0] + '" y="' +
          (at[1] + toBaseline) + '" fill="' + P.tag_colour + '" xml:space="preserve">' + data.tags[tag[0]] + "</text>\n";
    });
  }
  out += '<g fill="' + P.text_colour + '">\n';
  for (const key of [f.header, f.main]) if (key !== null) out += data.texts[key];
  out += "</g>\n";
  if (notices.length) {
    out += '<g class="notices" fill="' + P.notice_colour + '">\n';
    notices.forEach((n, k) => {
      out += '<text x="2" y="' + (P.height + k * P.line_height + P.baseline) + '">' + n.svg + "</text>\n";
    });
    out += "</g>\n";
  }
  return out + "</svg>\n";
}
function fragment() { return "#page=" + (page + 1) + "&t=" + Math.floor(time); }
function seconds(t) { return (t / data.ticks_per_second).toFixed(1) + " s"; }

// What belongs to the page as a whole: its tabs, its commands, its marks; anew for a new page
// or new data.
function buildPage() {
  const tabs = byId("tabs");
  tabs.replaceChildren(...data.pages.map((p, k) => {
    const b = element("button", "Page " + (k + 1), {type: "button", "data-page": k + 1});
    b.addEventListener("click", () => { stopPlaying(); goTo(k, 0); });
    return b;
  }));
  const p = data.pages[page];
  byId("commands").replaceChildren(...p.steps.map(s => {
    const li = element("li", s.text + "  (" + s.time + ", " + seconds(s.time) + ")", {"data-time": s.time});
    li.addEventListener("click", () => { stopPlaying(); goTo(page, s.time); });
    return li;
  }));
  byId("marks").replaceChildren(...[...new Set(p.steps.map(s => s.time))].filter(t => t <= p.end).map(t => {
    const span = element("span", undefined, {title: t + " (" + seconds(t) + ")"});
    span.style.left = (p.end > 0 ? 100 * t / p.end : 0) + "%";
    return span;
  }));
  byId("notices").replaceChildren(...(data.notices.length ? data.notices.map(n => {
    const li = element("li");
    if (n.page > 0) {
      const a = element("a", n.text, {href: "#page=" + n.page + "&t=" + n.time});
      li.append(a);
    } else li.textContent = n.text;
    return li;
  }) : [element("li", "none", {class: "none"})]));
  byId("legend").replaceChildren(...data.legend.map(([glyph, names]) => element("li", glyph + "  " + names)),
    element("li", "green friend, red foe, yellow neutral; white boxes, cyan tags"));
  shownPage = page;
  shownFrame = null;
  pageBuilt();
}
function show(keepFragment) {
  if (shownPage !== page) buildPage();
  const p = data.pages[page], f = frameAt(page, time), t = Math.floor(time), notices = noticesAt(t);
  if (f !== shownFrame || notices.length !== shownNotices) {
    stage.innerHTML = picture(f, t, notices);
    shownFrame = f;
    shownNotices = notices.length;
    Array.from(byId("commands").children).forEach((li, k) => li.classList.toggle("current", k >= f.acting[0] && k < f.acting[1]));
  }
  slider.max = p.end;
  slider.value = Math.floor(time);
  clock.textContent = Math.floor(time) + " / " + p.end + " (" + seconds(time) + " / " + seconds(p.end) + ")";
  const acting = p.steps.slice(f.acting[0], f.acting[1]).map(s => s.text);
  now.textContent = acting.length ? acting.join("; ") : "(start)";
  for (const [k, b] of Array.from(byId("tabs").children).entries()) b.setAttribute("aria-current", k === page ? "page" : "false");
  playButton.textContent = playing ? "Pause" : "Play";
  if (!keepFragment && location.hash !== fragment()) history.replaceState(null, "", fragment());
}
function goTo(p, t) {
  const changed = p !== page;
  page = Math.min(Math.max(p, 0), data.pages.length - 1);
  time = Math.min(Math.max(t, 0), data.pages[page].end);
  if (changed) shownPage = -1;
  show(false);
}
function fromFragment() {
  const values = new URLSearchParams(location.hash.slice(1));
  const p = parseInt(values.get("page") || "1", 10), t = parseInt(values.get("t") || "0", 10);
  goTo(Number.isNaN(p) ? 0 : p - 1, Number.isNaN(t) ? 0 : t);
}
function moments() { return data.pages[page].frames.map(f => f.time); }
function tick() {
  if (!playing) return;
  const at = performance.now();
  time += (at - lastTick) / 1000 * data.ticks_per_second;
  lastTick = at;
  while (time > data.pages[page].end) {
    if (page + 1 === data.pages.length) { time = data.pages[page].end; stopPlaying(); break; }
    time -= data.pages[page].end;
    page += 1;
  }
  // The fragment follows a few times a second, which browsers allow.
  const keep = playing && at - lastFragment < 250;
  if (!keep) lastFragment = at;
  show(keep);
}
function stopPlaying() {
  playing = false;
  clearInterval(timer);
}
function setPlaying(on) {
  stopPlaying();
  if (on) {
    if (page + 1 === data.pages.length && time >= data.pages[page].end) time = 0;
    playing = true;
    lastTick = performance.now();
    timer = setInterval(tick, frameMilliseconds);
  }
  show(false);
}
function next() {
  const later = moments().find(m => m > Math.floor(time));
  stopPlaying();
  goTo(page, later === undefined ? data.pages[page].end : later);
}
function previous() {
  const earlier = moments().filter(m => m < time);
  stopPlaying();
  goTo(page, earlier.length ? earlier[earlier.length - 1] : 0);
}
function otherPage(step) {
  if (page + step < 0 || page + step >= data.pages.length) return;
  stopPlaying();
  goTo(page + step, 0);
}
playButton.addEventListener("click", () => setPlaying(!playing));
byId("next").addEventListener("click", next);
byId("previous").addEventListener("click", previous);
slider.addEventListener("input", () => { stopPlaying(); goTo(page, parseInt(slider.value, 10)); });
// The terminal's keys.
const keys = {
  " ": () => setPlaying(!playing), ArrowRight: next, ArrowLeft: previous,
  ArrowDown: () => otherPage(1), PageDown: () => otherPage(1), ArrowUp: () => otherPage(-1), PageUp: () => otherPage(-1),
  Home: () => { stopPlaying(); goTo(page, 0); }, End: () => { stopPlaying(); goTo(page, data.pages[page].end); },
};
// Keys typed into a field are the field's.
const typing = e => e.target.closest && e.target.closest("textarea, select, input:not([type=range])");
const ours = e => keys[e.key] && !e.altKey && !e.ctrlKey && !e.metaKey && !typing(e);
document.addEventListener("keydown", e => {
  if (!ours(e)) return;
  e.preventDefault();
  keys[e.key]();
});
// A focused button would take Space as a click of its own on the key's release.
document.addEventListener("keyup", e => { if (ours(e)) e.preventDefault(); });
// The map's coordinates under the pointer: the projection turned back, by the frame's view.
stage.addEventListener("mousemove", e => {
  const svg = stage.querySelector("svg"), f = shownFrame;
  if (!svg || !f || data.pages[page].kind !== "map") { pointer.textContent = ""; return; }
  const at = new DOMPoint(e.clientX, e.clientY).matrixTransform(svg.getScreenCTM().inverse());
  const [cx, cy, zx, zy] = f.view;
  const x = 160 + data.map_set[0], y = 100 + data.map_set[1];
  if (zx === 0 || zy === 0 || at.y > 200) { pointer.textContent = ""; return; }
  pointer.textContent = "map X: " + Math.round(cx + (at.x - x) * 1024 / zx) + " Y: " + Math.round(cy - (at.y - y) * 1024 / zy);
});
stage.addEventListener("mouseleave", () => { pointer.textContent = ""; });
window.addEventListener("hashchange", fromFragment);
fromFragment();

)js";

// The studio: each save arrives as an event and the page takes the new data where it stands.
// Each gesture is one edit that the server writes into the source; the page then shows it as it
// shows any save.
const char* const studio_script = R"js(
let version = -1, etag = "", editable = false, commandTable = [], words = null;
// The token comes from the page's address and goes only to its own server, in a header: a
// cookie would go to every server of this machine, whatever its port.
const token = new URLSearchParams(location.search).get("token") || "";
const ask = (path, options = {}) =>
  fetch(path, Object.assign({}, options, {headers: Object.assign({"X-Briefplay-Token": token}, options.headers)}));
const say = text => { byId("edit-status").textContent = text; };
function refresh() {
  return ask("page.json", {cache: "no-store"}).then(r => r.json()).then(d => {
    version = d.version;
    etag = d.etag;
    editable = d.edits;
    commandTable = d.commands;
    words = d.words;
    byId("diagnostics").textContent = d.diagnostics.join("");
    data = d.briefing;
    shownPage = -1;
    goTo(page, time);
    document.body.dataset.version = version;
  });
}
new EventSource("events?token=" + encodeURIComponent(token)).onmessage = e => { if (Number(e.data) !== version) refresh(); };
function post(path, body) {
  if (!editable) { say("a briefing file is played; only a source (.b) is edited"); return Promise.resolve(); }
  return ask(path, {method: "POST", headers: {"If-Match": etag, "Content-Type": "application/json"},
                    body: JSON.stringify(body || {})}).then(r => r.text().then(text => {
    say(r.ok ? "" : text.trim());
    return refresh();
  })).catch(() => say("the studio does not answer: is briefplay still running?"));
}
const edit = body => post("edit", Object.assign({page: page + 1}, body));

// A step's keyword and numbers, from its source form ("mission.b:27: a_tag=30 0 -1500 -150").
const keywordOf = s => (/([a-z_]+)=[^=]*$/.exec(s.text) || ["", ""])[1];
const moment = () => Math.floor(time);
const steps = () => data.pages[page].steps;
// The last command of `keyword` acting by time t: the one in force.
function inForce(keyword, t) {
  let found = null;
  for (const s of steps()) if (s.time <= t && keywordOf(s) === keyword) found = s;
  return found;
}
// Where a command at time t goes in source order: before the first one later, or the end.
function insertIndex(t) {
  const later = steps().filter(s => s.time > t || keywordOf(s) === "end_cmds").map(s => s.index);
  return later.length ? Math.min(...later) : steps().length;
}
function insertAt(command) {
  const t = parseInt((/=\s*(-?\d+)/.exec(command) || ["", moment()])[1], 10);
  return edit({edit: "insert", index: insertIndex(t), command});
}
// The view's centre or zoom set where one is in force, else given at this moment.
function setView(keyword, values) {
  const s = inForce(keyword, moment());
  const command = keyword + "=" + (s ? s.time : moment()) + " " + values.join(" ");
  return s ? edit({edit: "set", index: s.index, command}) : insertAt(command);
}

// The picture's own units under the pointer.
function pictureAt(e) {
  const svg = stage.querySelector("svg");
  return new DOMPoint(e.clientX, e.clientY).matrixTransform(svg.getScreenCTM().inverse());
}
const tagKeywords = ["a_tag", "b_tag", "c_tag", "d_tag"];
let drag = null;
stage.addEventListener("mousedown", e => {
  if (e.button !== 0 || !stage.querySelector("svg") || data.pages[page].kind !== "map") return;
  e.preventDefault();
  stopPlaying();
  drag = {from: pictureAt(e), on: e.target.closest(".tag, .object"), moved: false};
});
function dragged(e) {
  const at = pictureAt(e);
  return [at.x - drag.from.x, at.y - drag.from.y];
}
window.addEventListener("mousemove", e => {
  if (!drag) return;
  const [dx, dy] = dragged(e);
  drag.moved = drag.moved || Math.abs(dx) + Math.abs(dy) >= 1;
  const moving = drag.on && drag.on.classList.contains("tag") ? [drag.on] : stage.querySelectorAll(".map, .tag");
  for (const m of moving) m.setAttribute("transform", "translate(" + dx + " " + dy + ")");
});
window.addEventListener("mouseup", e => {
  if (!drag) return;
  const [dx, dy] = dragged(e), on = drag.on, moved = drag.moved, f = shownFrame, [cx, cy, zx, zy] = f.view;
  drag = null;
  if (!moved) {
    if (on && on.classList.contains("object")) insertAt("a_id=" + moment() + " " + on.dataset.object);
    return;
  }
  if (zx === 0 || zy === 0) return;
  const mx = Math.round(dx * 1024 / zx), my = Math.round(dy * 1024 / zy);
  if (on && on.classList.contains("tag")) {
    const slot = "abcde".indexOf(on.dataset.slot), placed = f.tags[slot], s = inForce(tagKeywords[slot], moment());
    if (s) edit({edit: "move", index: s.index, x: placed[1] + mx, y: placed[2] - my});
    else say("this tag's command has no keyword to edit");
  } else setView("center", [cx - mx, cy + my]);
});
// The wheel zooms: each notch by a quarter, told once the wheel rests.
let notches = 0, wheelTimer = 0;
stage.addEventListener("wheel", e => {
  if (data.pages[page].kind !== "map") return;
  e.preventDefault();
  notches += e.deltaY < 0 ? 1 : -1;
  clearTimeout(wheelTimer);
  wheelTimer = setTimeout(() => {
    const [, , zx, zy] = shownFrame.view, by = Math.pow(1.25, notches);
    notches = 0;
    const zoomed = z => Math.min(32767, Math.max(1, Math.round(z * by)));
    setView("zoom", [zoomed(zx), zoomed(zy)]);
  }, 200);
}, {passive: false});

// A page's parts in the studio: a delete control on each command, a mark for each command that
// drags along the slider to retime it (commands of one time stacked).
pageBuilt = () => {
  const p = data.pages[page], list = byId("commands").children;
  p.steps.forEach((s, k) => {
    const remove = element("button", "\u00d7", {type: "button", title: "delete this command", "data-index": s.index});
    remove.addEventListener("click", e => { e.stopPropagation(); edit({edit: "delete", index: s.index}); });
    list[k].append(remove);
  });
  const marks = byId("marks"), stacked = {};
  marks.classList.add("stacked");
  marks.replaceChildren(...p.steps.filter(s => s.time <= p.end).map(s => {
    const span = element("span", undefined, {title: s.text + " (" + seconds(s.time) + ")", "data-index": s.index});
    const rank = stacked[s.time] = (stacked[s.time] || 0) + 1;
    span.style.left = (p.end > 0 ? 100 * s.time / p.end : 0) + "%";
    span.style.top = (rank - 1) * 0.5 + "em";
    span.addEventListener("mousedown", e => dragMark(e, span, s));
    return span;
  }));
  marks.style.height = Math.max(1, ...Object.values(stacked)) * 0.5 + "em";
};
function dragMark(e, span, s) {
  e.preventDefault();
  stopPlaying();
  const bar = byId("marks").getBoundingClientRect(), end = data.pages[page].end;
  const timeAt = x => Math.round(Math.min(Math.max((x - bar.left) / bar.width, 0), 1) * end);
  const move = m => { span.style.left = 100 * timeAt(m.clientX) / Math.max(end, 1) + "%"; };
  const up = m => {
    window.removeEventListener("mousemove", move);
    window.removeEventListener("mouseup", up);
    const t = timeAt(m.clientX);
    if (t !== s.time) edit({edit: "time", index: s.index, time: t});
  };
  window.addEventListener("mousemove", move);
  window.addEventListener("mouseup", up);
}

byId("undo").addEventListener("click", () => post("undo"));
byId("redo").addEventListener("click", () => post("redo"));
document.addEventListener("keydown", e => {
  if (!(e.ctrlKey || e.metaKey) || e.key.toLowerCase() !== "z" || typing(e)) return;
  e.preventDefault();
  post(e.shiftKey ? "redo" : "undo");
});
byId("shift").addEventListener("click", () =>
  edit({edit: "shift", from: moment(), by: byId("shift-by").value.trim()}));

// Insert: a command of the table at this moment, its numbers what the moment shows.
function prefilled(keyword, count) {
  const f = frameAt(page, time), [cx, cy, zx, zy] = f.view, number = key => key === null ? 1 : parseInt(key.split(" ").pop(), 10);
  const values = {center: [cx, cy], zoom: [zx, zy], header: [number(f.header)], main: [number(f.main)]};
  const given = values[keyword] || (keyword.endsWith("_tag") ? [0, cx, cy] : []);
  while (given.length < count) given.push(0);
  return keyword + "=" + moment() + (given.length ? " " + given.join(" ") : "");
}
const insertKey = byId("insert-key"), insertCommand = byId("insert-command");
insertKey.addEventListener("change", () => {
  const [keyword, count] = commandTable.find(c => c[0] === insertKey.value);
  insertCommand.value = prefilled(keyword, count);
});
byId("insert").addEventListener("click", () => insertAt(insertCommand.value));
refresh().then(() => {
  insertKey.replaceChildren(...commandTable.map(([keyword]) => element("option", keyword, {value: keyword})));
  insertKey.dispatchEvent(new Event("change"));
});

// Words edited with a guide: the panel's width, its lines as the server breaks them, the
// highlight as the pilot sees it, and lines past the panel struck out.
let wording = null;
function editWords(what) {
  if (!words) return;
  const given = (what.edit === "tag" ? words.tags : words.texts)[what.edit === "tag" ? what.number : what.number - 1];
  if (given === null) {
    say("its words hold bytes that are not UTF-8, which the page cannot show as they stand: edit them in the source");
    return;
  }
  wording = what;
  byId("words-what").textContent = what.edit === "tag" ? "Tag " + what.number : "Text " + what.number + " (" + what.slot + ")";
  byId("words-text").value = given || "";
  byId("words").hidden = false;
  byId("words-text").focus();
  showGuide();
}
// Answers may come back out of order: only the latest request's draws the guide.
let guideAsked = 0;
function showGuide() {
  const body = {text: byId("words-text").value};
  const asked = ++guideAsked;
  if (wording.slot) Object.assign(body, {kind: data.pages[page].kind, slot: wording.slot});
  ask("layout", {method: "POST", headers: {"Content-Type": "application/json"}, body: JSON.stringify(body)})
    .then(r => r.json()).then(laid => {
      if (asked !== guideAsked) return;
      const guide = byId("guide");
      guide.style.width = laid.columns > 0 ? laid.columns + "ch" : "auto";
      guide.replaceChildren(...laid.broken.map(([chars, lit], k) => {
        const line = element("div", undefined, {class: laid.columns > 0 && k >= laid.lines ? "past" : ""});
        for (let i = 0; i < chars.length; ++i) line.append(lit[i] === "1" ? element("span", chars[i], {class: "lit"}) : chars[i]);
        if (!chars.length) line.append("\u00a0");
        return line;
      }));
      document.body.dataset.guided = body.text;
    });
}
byId("words-text").addEventListener("input", showGuide);
byId("words-save").addEventListener("click", () => {
  const what = wording;
  byId("words").hidden = true;
  edit({edit: what.edit, number: what.number, text: byId("words-text").value});
});
byId("words-cancel").addEventListener("click", () => { byId("words").hidden = true; });
function editText(slot) {
  const key = frameAt(page, time)[slot];
  if (key === null) say("no " + slot + " text at this moment");
  else editWords({edit: "text", number: parseInt(key.split(" ").pop(), 10), slot});
}
byId("edit-header").addEventListener("click", () => editText("header"));
byId("edit-main").addEventListener("click", () => editText("main"));
stage.addEventListener("dblclick", e => {
  const tag = e.target.closest(".tag"), text = e.target.closest("[data-text]");
  if (tag) editWords({edit: "tag", number: parseInt(tag.dataset.tag, 10)});
  else if (text) editText(text.getAttribute("class") === "header" ? "header" : "main");
});
)js";

}  // namespace playback
