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
// A command's time as typed, in ticks, to know where it goes: seconds ("a_id=2s 0") at the
// page's rate, rounded toward zero as the studio turns them into ticks.
function typedTime(command) {
  const typed = /=\s*(-?\d*\.?\d+)(s?)/.exec(command);
  if (!typed) return moment();
  const value = Number(typed[1]);
  return typed[2] ? Math.trunc(value * data.ticks_per_second) : value;
}
function insertAt(command, told) {
  return edit({edit: "insert", index: insertIndex(typedTime(command)), command}, told);
}
// The view's centre or zoom set where one is in force, else given at this moment.
function setView(keyword, values) {
  const s = inForce(keyword, moment());
  const command = keyword + "=" + (s ? s.time : moment()) + " " + values.join(" ");
  return s ? edit({edit: "set", index: s.index, command}) : insertAt(command);
}
// The slot, a to d, a new box or tag takes among those the moment shows (null where free): the
// first free one, else a, whose content it replaces.
function slotFor(held) {
  const free = held.slice(0, 4).indexOf(null);
  return free >= 0 ? {slot: free, replaces: null} : {slot: 0, replaces: held[0]};
}
// A box on an object at this moment, in the slot it takes, saying which.
function boxObject(boxes, object) {
  const already = boxes.slice(0, 4).indexOf(object);
  if (already >= 0) return {told: "object " + object + " is in box " + "abcd"[already] + " already"};
  const {slot, replaces} = slotFor(boxes);
  const name = "box " + "abcd"[slot];
  return {command: "abcd"[slot] + "_id=" + moment() + " " + object,
          told: "object " + object + " in " + name + (replaces === null ? ", which was free" : ", in place of object " + replaces +
                ": every box was taken")};
}
// A tag placed at a map point at this moment, in the slot it takes, saying which.
function placeTag(tags, tag, [x, y]) {
  const {slot, replaces} = slotFor(tags);
  const name = "tag slot " + "abcd"[slot];
  return {command: "abcd"[slot] + "_tag=" + moment() + " " + tag + " " + Math.round(x) + " " + Math.round(y),
          told: "tag " + tag + " in " + name + (replaces === null ? ", which was free" : ", in place of tag " + replaces[0] +
                ": every tag slot was taken")};
}
// The view zoomed by `by` about a map point, which stays where it stands on the screen.
function zoomedAbout([cx, cy, zx, zy], [px, py], by) {
  const zoomed = z => Math.min(32767, Math.max(1, Math.round(z * by)));
  const nx = zoomed(zx), ny = zoomed(zy);
  return {zoom: [nx, ny], center: [Math.round(px - (px - cx) * zx / nx), Math.round(py - (py - cy) * zy / ny)]};
}
// A time dragged along the marks: another command's time where the pointer stands within `near`
// of it, else the whole tick.
function snapped(t, times, near) {
  let best = null;
  for (const m of times) if (Math.abs(m - t) <= near && (best === null || Math.abs(m - t) < Math.abs(best - t))) best = m;
  return best === null ? Math.round(t) : best;
}
