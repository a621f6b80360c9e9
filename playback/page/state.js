"use strict";
let data = JSON.parse(document.getElementById("briefing").textContent);
const byId = id => document.getElementById(id);
const stage = byId("stage"), slider = byId("slider"), clock = byId("clock"), now = byId("command");
const playButton = byId("play"), pointer = byId("pointer");
const frameMilliseconds = 40;
let pageBuilt = () => {};  // what the studio adds to a page's parts
let page = 0, time = 0, playing = false, timer = 0, shownFrame = null, shownNotices = -1, shownPage = -1, lastTick = 0,
  lastFragment = 0;
