#include "playback/page_script.h"

namespace playback {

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
)css";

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
const ours = e => keys[e.key] && !e.altKey && !e.ctrlKey && !e.metaKey;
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

// The studio: each save arrives as an event; the page takes the new data and stays where it is.
if (studio) {
  let version = -1;
  const refresh = () => fetch("page.json", {cache: "no-store"}).then(r => r.json()).then(d => {
    version = d.version;
    byId("diagnostics").textContent = d.diagnostics.join("");
    data = d.briefing;
    shownPage = -1;
    goTo(page, time);
    document.body.dataset.version = version;
  });
  new EventSource("events").onmessage = e => { if (Number(e.data) !== version) refresh(); };
}
)js";

}  // namespace playback
