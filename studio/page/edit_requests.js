// A step's keyword and numbers, from its source form ("mission.b:27: a_tag=30 0 -1500 -150").
const keywordOf = s => (/([a-z_]+)=[^=]*$/.exec(s.text) || ["", ""])[1];
const moment = () => Math.floor(time);
const steps = () => data.pages[page].steps;
// The last command of `keyword` acting by time t: the one in force.
function inForce(keyword, t) {
  let found = null;
  for (const s of steps()) if (s.time <= t && keywordOf(s) === keyword) found = s;
  return found;
}
// Where a command at time t goes in source order: before the first one later, or the end.
function insertIndex(t) {
  const later = steps().filter(s => s.time > t || keywordOf(s) === "end_cmds").map(s => s.index);
  return later.length ? Math.min(...later) : steps().length;
}
function insertAt(command) {
  const t = parseInt((/=\s*(-?\d+)/.exec(command) || ["", moment()])[1], 10);
  return edit({edit: "insert", index: insertIndex(t), command});
}
// The view's centre or zoom set where one is in force, else given at this moment.
function setView(keyword, values) {
  const s = inForce(keyword, moment());
  const command = keyword + "=" + (s ? s.time : moment()) + " " + values.join(" ");
  return s ? edit({edit: "set", index: s.index, command}) : insertAt(command);
}
