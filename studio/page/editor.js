// An editor that follows the studio (through its language server): the page goes where the
// editor's cursor stands, and a click on a command, an object, a tag or a notice shows its line
// in the editor.
let editorFollows = false, pointed = null;
const reveal = thing => ask("reveal", {method: "POST", headers: {"Content-Type": "application/json"},
                                       body: JSON.stringify(thing)}).catch(() => {});
// The cursor's command and what it stands on, marked while the page shows them.
let marked = [];
function markPointed() {
  for (const old of marked) old.classList.remove("pointed");
  marked = [];
  if (!pointed || pointed.page !== page) return;
  const k = steps().findIndex(s => s.index === pointed.index);
  if (k >= 0) marked.push(byId("commands").children[k]);
  const m = pointed.mark, selector = m && {object: ".object[data-object='", tag: ".tag[data-tag='", text: "g[data-text='"}[m.kind];
  if (selector) marked.push(...stage.querySelectorAll(selector + m.number + "']"));
  for (const e of marked) e.classList.add("pointed");
}
following.addEventListener("cursor", e => {
  pointed = JSON.parse(e.data);
  stopPlaying();
  goTo(pointed.page, pointed.time);
  markPointed();
  document.body.dataset.pointed = e.data;
});
// A click on an object or a tag of the map, unless Shift is held: true when it went to the editor.
function revealedOnMap(on, e) {
  if (!editorFollows || e.shiftKey || !on) return false;
  reveal(on.classList.contains("tag") ? {tag: Number(on.dataset.tag)} : {object: Number(on.dataset.object)});
  return true;
}
const builtBeforeEditor = pageBuilt;
pageBuilt = () => {
  builtBeforeEditor();
  if (!editorFollows) return;
  const p = data.pages[page], list = byId("commands").children;
  p.steps.forEach((s, k) => list[k].addEventListener("click", () => reveal({page: page + 1, index: s.index})));
  // A notice of a page shows the first command of its moment, else the last one before it.
  const notices = byId("notices").children;
  data.notices.forEach((n, k) => {
    if (!n.page || !notices[k]) return;
    const of = data.pages[n.page - 1].steps, at = of.find(s => s.time === n.time) || of.filter(s => s.time <= n.time).pop();
    if (at) notices[k].addEventListener("click", () => reveal({page: n.page, index: at.index}));
  });
};
