"use strict";
// Just enough of a browser for the page's scripts to load and build a page's parts in node:
// elements that keep their attributes, style, classes and children, a document of them by id,
// and the few globals the scripts reach at load. No layout, no drawing, no events but those a
// test sends.
const {loaded} = require("./page_context.js");

class element {
  constructor(tag) {
    Object.assign(this, {tag, attributes: {}, style: {}, dataset: {}, children: [], textContent: "", listeners: {}});
    const classes = new Set();
    this.classList = {
      add: name => classes.add(name),
      contains: name => classes.has(name),
      toggle: (name, on) => (on ? classes.add(name) : classes.delete(name), on),
    };
  }
  setAttribute(name, value) { this.attributes[name] = String(value); }
  getAttribute(name) { return name in this.attributes ? this.attributes[name] : null; }
  append(...nodes) { this.children.push(...nodes); }
  replaceChildren(...nodes) { this.children = nodes; }
  insertBefore(node, before) {
    const at = this.children.indexOf(before);
    this.children.splice(at < 0 ? this.children.length : at, 0, node);
  }
  addEventListener(type, listener) { (this.listeners[type] = this.listeners[type] || []).push(listener); }
  dispatchEvent(event) { for (const listener of this.listeners[event.type] || []) listener(event); }
  querySelector() { return null; }
  focus() {}
  // A select's value is its first option's until one is chosen.
  get value() { return this.chosen !== undefined ? this.chosen : this.tag === "select" && this.children.length ? this.children[0].attributes.value : ""; }
  set value(v) { this.chosen = v; }
}

const token = "0123456789abcdef0123456789abcdef";  // in the page's address, as briefplay prints it

// The page as briefing_page writes it, at an address holding `token`: the data in #briefing,
// every other element made when first asked for. `fetch` answers the scripts' requests.
function page(files, data, fetch) {
  const byId = {briefing: Object.assign(new element("script"), {textContent: JSON.stringify(data)})};
  const document = {
    getElementById: id => byId[id] || (byId[id] = new element(id === "insert-key" ? "select" : "div")),
    createElement: tag => new element(tag),
    addEventListener() {},
    body: new element("body"),
  };
  const context = loaded(files, {
    document, window: {addEventListener() {}}, location: {hash: "", search: "?token=" + token}, history: {replaceState() {}},
    performance: {now: () => 0}, setInterval: () => 0, clearInterval() {}, setTimeout: () => 0, clearTimeout() {},
    URLSearchParams, Event: class { constructor(type) { this.type = type; } },
    EventSource: class { addEventListener() {} }, fetch,
  });
  return {context, byId: id => document.getElementById(id), body: document.body};
}

// Briefing data as page_data writes it, around `pages`: two objects, a tag, the picture's sizes
// and colours as briefplay gives them.
function briefing(pages, extra) {
  return Object.assign({
    ticks_per_second: 18.2, map_set: [0, 0],
    picture: {width: 320, height: 200, scale: 3, line_height: 8, baseline: 6, font_size: "6.6", box: 12,
              sides: ["#ffff55", "#55ff55", "#ff5555"], box_colour: "#ffffff", tag_colour: "#55ffff",
              text_colour: "#aaaaaa", notice_colour: "#ffaa00"},
    legend: [], objects: [["X", 1, 10, 20, -50, 30], ["Y", 2, 5000, 0, 0, 0]], tags: ["Red &amp; Gold"], texts: {},
    pages, notices: [],
  }, extra);
}

// A frame of a page, nothing shown but what `extra` gives.
const frame = (time, extra) => Object.assign({time, view: [0, 0, 1024, 1024], boxes: [null, null, null, null],
                                              tags: [null, null, null, null, null], header: null, main: null, acting: [0, 0]}, extra);

// Lets the promises the scripts made run their course.
const settled = async () => { for (let k = 0; k < 5; ++k) await new Promise(resolve => setImmediate(resolve)); };

module.exports = {page, briefing, frame, settled, token};
