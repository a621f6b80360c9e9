#include "playback/html.h"

#include <nlohmann/json.hpp>

#include "playback/scene.h"
#include "playback/svg.h"

namespace playback {

namespace {

using json = nlohmann::ordered_json;

// The moments a page can show: its start and every time something acts, up to its end.
json page_data(const format::mission& m, const timeline& t, std::size_t k, std::size_t& size) {
    const page_timeline& p = t.pages[k];
    std::vector<int> times{0};
    for (const int moment : moments(p))
        if (moment > 0) times.push_back(moment);
    json frames = json::array();
    for (const int time : times) {
        const scene s = compose(m, t, k, time);
        std::string picture = scene_svg(s);
        size += picture.size();
        if (size > page_size_limit)
            throw page_too_large("the web page would pass " + std::to_string(page_size_limit >> 20) +
                                 " MB by page " + std::to_string(k + 1) + ": too many moments of too many objects");
        frames.push_back({{"time", time}, {"command", s.last_command}, {"svg", std::move(picture)}});
    }
    return {{"end", std::max(p.end, 0)}, {"kind", p.kind == page_kind::map ? "map" : "text"}, {"frames", frames}};
}

// Inside a script element only "</script" could end the data early, and an XML reader of the
// page would take "<" and "&" as markup: JSON allows all three escaped.
std::string script_safe(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '<': out += "\\u003c"; break;
            case '>': out += "\\u003e"; break;
            case '&': out += "\\u0026"; break;
            default: out += c;
        }
    }
    return out;
}

constexpr const char* style = R"css(
body { background: #111; color: #ddd; font-family: sans-serif; margin: 1em; }
nav button, #controls button { background: #223; color: #ddd; border: 1px solid #556; padding: 0.3em 0.8em; }
nav button[aria-current="page"] { background: #446; border-color: #aac; }
#stage svg { width: 960px; max-width: 100%; height: auto; display: block; margin: 0.5em 0; }
#controls { display: flex; gap: 0.5em; align-items: center; }
#slider { width: 30em; }
#notices li { color: #fa0; }
#notices a { color: #fc6; }
)css";

// Shows the moments written above and moves through time; it knows nothing of the commands.
constexpr const char* script = R"js(
"use strict";
const data = JSON.parse(document.getElementById("briefing").textContent);
const stage = document.getElementById("stage"), slider = document.getElementById("slider");
const clock = document.getElementById("clock"), done = document.getElementById("command");
const playButton = document.getElementById("play");
const tabs = Array.from(document.querySelectorAll("nav button"));
const frameMilliseconds = 40;
let page = 0, time = 0, playing = false, timer = 0, shownFrame = null, lastTick = 0, lastFragment = 0;

function frameAt(p, t) {
  const frames = data.pages[p].frames;
  let found = frames[0];
  for (const f of frames) if (f.time <= t) found = f;
  return found;
}
function fragment() { return "#page=" + (page + 1) + "&t=" + Math.floor(time); }
function show(keepFragment) {
  const p = data.pages[page], f = frameAt(page, time);
  if (f !== shownFrame) { stage.innerHTML = f.svg; shownFrame = f; }
  slider.max = p.end;
  slider.value = Math.floor(time);
  clock.textContent = Math.floor(time) + " / " + p.end + " (" + (time / data.ticks_per_second).toFixed(1) + " s)";
  done.textContent = f.command || "(start)";
  tabs.forEach((b, k) => b.setAttribute("aria-current", k === page ? "page" : "false"));
  playButton.textContent = playing ? "Pause" : "Play";
  if (!keepFragment && location.hash !== fragment()) history.replaceState(null, "", fragment());
}
function goTo(p, t) {
  page = Math.min(Math.max(p, 0), data.pages.length - 1);
  time = Math.min(Math.max(t, 0), data.pages[page].end);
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
  const now = performance.now();
  time += (now - lastTick) / 1000 * data.ticks_per_second;
  lastTick = now;
  while (time > data.pages[page].end) {
    if (page + 1 === data.pages.length) { time = data.pages[page].end; stopPlaying(); break; }
    time -= data.pages[page].end;
    page += 1;
  }
  // The fragment follows a few times a second, which browsers allow.
  const keep = playing && now - lastFragment < 250;
  if (!keep) lastFragment = now;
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
playButton.addEventListener("click", () => setPlaying(!playing));
document.getElementById("next").addEventListener("click", () => {
  const later = moments().find(m => m > Math.floor(time));
  stopPlaying();
  goTo(page, later === undefined ? data.pages[page].end : later);
});
document.getElementById("previous").addEventListener("click", () => {
  const earlier = moments().filter(m => m < time);
  stopPlaying();
  goTo(page, earlier.length ? earlier[earlier.length - 1] : 0);
});
slider.addEventListener("input", () => { stopPlaying(); goTo(page, parseInt(slider.value, 10)); });
tabs.forEach((b, k) => b.addEventListener("click", () => goTo(k, 0)));
window.addEventListener("hashchange", fromFragment);
fromFragment();
)js";

std::string escaped(const std::string& text) { return markup_escaped(text); }

}  // namespace

std::string briefing_page(const format::mission& m, const timeline& t, const std::string& title,
                          double ticks_per_second) {
    json pages = json::array();
    std::size_t size = 0;
    for (std::size_t k = 0; k < t.pages.size(); ++k) pages.push_back(page_data(m, t, k, size));
    const json data{{"ticks_per_second", ticks_per_second}, {"pages", pages}};

    // Markup that reads the same as HTML and as XML, so that any XML reader can check the page.
    std::string out = "<!DOCTYPE html>\n<html xmlns=\"http://www.w3.org/1999/xhtml\" lang=\"en\">\n<head>\n"
                      "<meta charset=\"utf-8\"/>\n";
    // Nothing is fetched: the page holds everything it shows.
    out += "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'; "
           "script-src 'unsafe-inline'\"/>\n";
    out += "<title>Briefing: " + escaped(title) + "</title>\n<style>" + style + "</style>\n</head>\n<body>\n";
    out += "<h1>Briefing: " + escaped(title) + "</h1>\n<nav>";
    for (std::size_t k = 0; k < t.pages.size(); ++k)
        out += "<button type=\"button\" data-page=\"" + std::to_string(k + 1) + "\">Page " + std::to_string(k + 1) + "</button>";
    out += "</nav>\n<div id=\"stage\"></div>\n<div id=\"controls\">"
           "<button type=\"button\" id=\"previous\">Previous</button>"
           "<button type=\"button\" id=\"play\">Play</button>"
           "<button type=\"button\" id=\"next\">Next</button>"
           "<input type=\"range\" id=\"slider\" min=\"0\" max=\"0\" step=\"1\" value=\"0\" aria-label=\"time\"/>"
           "<span id=\"clock\"></span></div>\n<p>Done last: <span id=\"command\"></span></p>\n";
    out += "<h2>Notices</h2>\n<ul id=\"notices\">\n";
    for (const notice& n : t.notices) {
        out += "<li>";
        if (n.page > 0)
            out += "<a href=\"#page=" + std::to_string(n.page) + "&amp;t=" + std::to_string(std::max(n.time.value_or(0), 0)) +
                   "\">" + escaped(describe(n)) + "</a>";
        else
            out += escaped(describe(n));
        out += "</li>\n";
    }
    if (t.notices.empty()) out += "<li class=\"none\">none</li>\n";
    out += "</ul>\n<script type=\"application/json\" id=\"briefing\">" +
           script_safe(data.dump(-1, ' ', false, json::error_handler_t::replace)) + "</script>\n";
    // The script's "<" and "&" are character data to an XML reader, a comment to the browser.
    out += std::string("<script>//<![CDATA[") + script + "//]]></script>\n</body>\n</html>\n";
    return out;
}

}  // namespace playback
