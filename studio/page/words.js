// Words edited with a guide: the panel's width, its lines as the server breaks them, the
// highlight as the pilot sees it, and lines past the panel struck out.
let wording = null;
// The words stand beside the map, in the side list's place while they are edited, so that the
// map and the guide are seen together.
byId("studio").insertBefore(byId("words"), byId("side"));
function showWords(on) {
  byId("words").hidden = !on;
  byId("side").hidden = on;
}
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
  showWords(true);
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
  showWords(false);
  edit({edit: what.edit, number: what.number, text: byId("words-text").value});
});
byId("words-cancel").addEventListener("click", () => { showWords(false); });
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
