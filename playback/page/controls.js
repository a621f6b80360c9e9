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
    // Its index in the page's stream, as briefedit counts the commands.
    const li = element("li", "#" + s.index + " " + s.text + "  (" + s.time + ", " + seconds(s.time) + ")", {"data-time": s.time});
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
  const point = at.y > data.picture.height ? null : mapPoint(f.view, at.x, at.y);
  pointer.textContent = point ? "map X: " + Math.round(point[0]) + " Y: " + Math.round(point[1]) : "";
});
stage.addEventListener("mouseleave", () => { pointer.textContent = ""; });
window.addEventListener("hashchange", fromFragment);
fromFragment();
