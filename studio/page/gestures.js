// The picture's own units under the pointer.
function pictureAt(e) {
  const svg = stage.querySelector("svg");
  return new DOMPoint(e.clientX, e.clientY).matrixTransform(svg.getScreenCTM().inverse());
}
const tagKeywords = ["a_tag", "b_tag", "c_tag", "d_tag"];
// What the pointer is on, as the eye sees it: a tag, then a box, before the texts drawn over
// them, then an object; nothing on the bare map.
const hitOrder = [".tag", ".box", ".object"];
function hitAt(e) {
  const under = document.elementsFromPoint(e.clientX, e.clientY).filter(found => stage.contains(found));
  for (const kind of hitOrder) {
    const found = under.find(element => element.matches(kind));
    if (found) return found;
  }
  return null;
}
let drag = null;
stage.addEventListener("mousedown", e => {
  if (e.button !== 0 || !stage.querySelector("svg") || data.pages[page].kind !== "map") return;
  e.preventDefault();
  stopPlaying();
  drag = {from: pictureAt(e), on: hitAt(e), moved: false};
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
  const [dx, dy] = dragged(e), on = drag.on, moved = drag.moved, dragFrom = drag.from, f = shownFrame, [cx, cy, zx, zy] = f.view;
  drag = null;
  if (!moved) {
    if (revealedOnMap(on, e)) return;
    const chosen = byId("place-tag").value, point = mapPoint(f.view, dragFrom.x, dragFrom.y);
    const asked = on && on.dataset.object !== undefined ? boxObject(f.boxes, parseInt(on.dataset.object, 10))
                : !on && chosen !== "" && point ? placeTag(f.tags, parseInt(chosen, 10), point) : null;
    if (asked && asked.command) insertAt(asked.command, asked.told);
    else if (asked) say(asked.told);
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
// The wheel zooms about the pointer: each notch by a quarter, told once the wheel rests; the zoom
// in force is set, then the centre, so that the map point under the pointer stays there.
let notches = 0, wheelTimer = 0, wheelAt = null;
stage.addEventListener("wheel", e => {
  if (data.pages[page].kind !== "map") return;
  e.preventDefault();
  notches += e.deltaY < 0 ? 1 : -1;
  wheelAt = pictureAt(e);
  clearTimeout(wheelTimer);
  wheelTimer = setTimeout(() => {
    const view = shownFrame.view, about = mapPoint(view, wheelAt.x, wheelAt.y), by = Math.pow(1.25, notches);
    notches = 0;
    if (!about) return;
    const zoomed = zoomedAbout(view, about, by);
    setView("zoom", zoomed.zoom).then(made => made && setView("center", zoomed.center));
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
  // The marks of one time share the bar's height, which stays as it is however many they are.
  const marks = byId("marks"), shown = p.steps.filter(s => s.time <= p.end), count = {}, ranked = {};
  for (const s of shown) count[s.time] = (count[s.time] || 0) + 1;
  marks.classList.add("stacked");
  marks.replaceChildren(...shown.map(s => {
    const span = element("span", undefined, {title: "#" + s.index + " " + s.text + " (" + seconds(s.time) + ")", "data-index": s.index});
    const rank = ranked[s.time] = (ranked[s.time] || 0) + 1;
    span.style.left = (p.end > 0 ? 100 * s.time / p.end : 0) + "%";
    span.style.top = 100 * (rank - 1) / count[s.time] + "%";
    span.style.height = 100 / count[s.time] + "%";
    span.addEventListener("mousedown", e => dragMark(e, span, s));
    return span;
  }));
  chooseTags();
};
// The tags a click on the bare map may place, kept as chosen across saves.
function chooseTags() {
  const choice = byId("place-tag"), was = choice.value;
  const label = k => "tag " + k + (words && typeof words.tags[k] === "string" ? ": " + words.tags[k] : "");
  choice.replaceChildren(element("option", "no tag", {value: ""}), ...data.tags.map((_, k) => element("option", label(k), {value: k})));
  choice.value = was !== "" && was < data.tags.length ? was : "";
}
function dragMark(e, span, s) {
  e.preventDefault();
  stopPlaying();
  // Within 4 pixels of another command's mark, the mark takes its time.
  const bar = byId("marks").getBoundingClientRect(), end = data.pages[page].end;
  const others = steps().filter(other => other.index !== s.index).map(other => other.time);
  const timeAt = x => snapped(Math.min(Math.max((x - bar.left) / bar.width, 0), 1) * end, others, 4 / Math.max(bar.width, 1) * end);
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
