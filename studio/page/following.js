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
