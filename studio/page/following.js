let version = -1, etag = "", editable = false, commandTable = [], words = null;
// The token comes from the page's address and goes only to its own server, in a header: a
// cookie would go to every server of this machine, whatever its port.
const token = new URLSearchParams(location.search).get("token") || "";
const ask = (path, options = {}) =>
  fetch(path, Object.assign({}, options, {headers: Object.assign({"X-Briefplay-Token": token}, options.headers)}));
const say = text => { byId("edit-status").textContent = text; };
// What a save changed in what the page holds: the lists' items that differ, by index, and the
// texts' pictures (null: gone).
function takeChanges(c) {
  if (c.head) Object.assign(data, c.head);
  const lists = {objects: data.objects, tags: data.tags, pages: data.pages, notices: data.notices,
                 tag_words: words && words.tags, text_words: words && words.texts};
  for (const [name, list] of Object.entries(lists)) {
    const change = c[name];
    if (!change || !list) continue;
    list.length = change.length;
    for (const [k, item] of Object.entries(change.at)) list[Number(k)] = item;
  }
  for (const [key, picture] of Object.entries(c.texts || {}))
    if (picture === null) delete data.texts[key]; else data.texts[key] = picture;
}
// The server sends what changed since the version the page holds, or all of it.
function refresh() {
  return ask("page.json?since=" + version, {cache: "no-store"}).then(r => r.json()).then(d => {
    version = d.version;
    etag = d.etag;
    editable = d.edits;
    editorFollows = d.editor;
    commandTable = d.commands;
    // Errors and warnings apart, each in its colour beside its word.
    byId("diagnostics").replaceChildren(...d.diagnostics.map(told =>
      element("span", told, {class: (/^[^\n]*?: (error|warning|note): /.exec(told) || ["", "other"])[1]})));
    if (d.changes) {
      takeChanges(d.changes);
    } else {
      words = d.words;
      data = d.briefing;
    }
    shownPage = -1;
    goTo(page, time);
    markPointed();
    document.body.dataset.version = version;
  });
}
const following = new EventSource("events?token=" + encodeURIComponent(token));
following.onmessage = e => { if (Number(e.data) !== version) refresh(); };
// Edits, undo and redo go in the order they were made: each waits for the answer to the one
// before it and the save it shows, so it names that save (If-Match) and a quick Ctrl+Z undoes
// what came before it. Each resolves to whether it was made; `told` is said when it was.
// The body's data-asking counts those not yet answered.
let asking = Promise.resolve(), unanswered = 0;
function post(path, body, told) {
  if (!editable) { say("a briefing file is played; only a source (.b) is edited"); return Promise.resolve(false); }
  const send = () => ask(path, {method: "POST", headers: {"If-Match": etag, "Content-Type": "application/json"},
                                body: JSON.stringify(body || {})}).then(r => r.text().then(text => {
    say(r.ok ? told || "" : text.trim());
    return refresh().then(() => r.ok);
  })).catch(() => { say("the studio does not answer: is briefplay still running?"); return false; });
  const answered = made => {
    document.body.dataset.asking = --unanswered;
    return made;
  };
  document.body.dataset.asking = ++unanswered;
  asking = asking.then(send).then(answered);
  return asking;
}
const edit = (body, told) => post("edit", Object.assign({page: page + 1}, body), told);
