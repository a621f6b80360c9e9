function element(name, text, attributes) {
  const e = document.createElement(name);
  if (text !== undefined) e.textContent = text;
  for (const [k, v] of Object.entries(attributes || {})) e.setAttribute(k, v);
  return e;
}
function frameAt(p, t) {
  const frames = data.pages[p].frames;
  let found = frames[0];
  for (const f of frames) if (f.time <= t) found = f;
  return found;
}
const escapes = {"&": "&amp;", "<": "&lt;", ">": "&gt;", "\"": "&quot;", "'": "&apos;"};
function escaped(text) { return text.replace(/[&<>"']/g, c => escapes[c]); }
// What applies at the time: the whole file's notices and the page's up to then.
function noticesAt(t) {
  return data.notices.filter(n => n.page === 0 || (n.page === page + 1 && n.time <= t));
}
// The moment's picture, element for element as the SVG pictures are drawn.
function picture(f, t, notices) {
  const P = data.picture, p = data.pages[page], width = P.width, height = P.height + P.line_height * notices.length;
  const acting = p.steps.slice(f.acting[0], f.acting[1]).map(s => s.text);
  let out = '<svg xmlns="http://www.w3.org/2000/svg" width="' + width * P.scale + '" height="' + height * P.scale +
    '" viewBox="0 0 ' + width + " " + height + '" font-family="monospace" font-size="' + P.font_size + '" data-page="' +
    (page + 1) + '" data-time="' + t + '">\n<title>' + escaped("Briefing page " + (page + 1) + " of " + data.pages.length +
    " at " + t + " ticks (" + seconds(t) + "): " + (acting.length ? acting.join("; ") : "(start)")) + "</title>\n" +
    '<rect width="' + width + '" height="' + height + '" fill="#000000"/>\n';
  const toBaseline = P.baseline - Math.trunc(P.line_height / 2);
  if (p.kind === "map") {
    const [cx, cy, zx, zy] = f.view;
    const point = (x, y) => [width / 2 + data.map_set[0] + Math.trunc((x - cx) * zx / 1024),
                             P.height / 2 + data.map_set[1] - Math.trunc((y - cy) * zy / 1024)];
    const onScreen = ([x, y]) => x >= 0 && x < width && y >= 0 && y < P.height;
    const objectAt = o => p.second_set ? point(o[4], o[5]) : point(o[2], o[3]);
    out += '<g class="map" text-anchor="middle">\n';
    data.objects.forEach((o, k) => {
      const at = objectAt(o);
      if (onScreen(at))
        out += '<text class="object" data-object="' + k + '" x="' + at[0] + '" y="' + (at[1] + toBaseline) + '" fill="' +
          P.sides[o[1]] + '">' + escaped(o[0]) + "</text>\n";
    });
    f.boxes.forEach((b, k) => {
      if (b === null || b < 0 || b >= data.objects.length) return;
      const at = objectAt(data.objects[b]);
      if (onScreen(at))
        out += '<rect class="box" data-slot="' + "abcd"[k] + '" data-object="' + b + '" x="' + (at[0] - P.box / 2) + '" y="' +
          (at[1] - P.box / 2) + '" width="' + P.box + '" height="' + P.box + '" fill="none" stroke="' + P.box_colour +
          '" stroke-width="0.5"/>\n';
    });
    out += "</g>\n";
    f.tags.forEach((tag, k) => {
      if (tag === null || tag[0] < 0 || tag[0] >= data.tags.length) return;
      const at = point(tag[1], tag[2]);
      if (onScreen(at))
        out += '<text class="tag" data-slot="' + "abcde"[k] + '" data-tag="' + tag[0] + '" x="' + at[0] + '" y="' +
          (at[1] + toBaseline) + '" fill="' + P.tag_colour + '" xml:space="preserve">' + data.tags[tag[0]] + "</text>\n";
    });
  }
  out += '<g fill="' + P.text_colour + '">\n';
  for (const key of [f.header, f.main]) if (key !== null) out += data.texts[key];
  out += "</g>\n";
  if (notices.length) {
    out += '<g class="notices" fill="' + P.notice_colour + '">\n';
    notices.forEach((n, k) => {
      out += '<text x="2" y="' + (P.height + k * P.line_height + P.baseline) + '">' + n.svg + "</text>\n";
    });
    out += "</g>\n";
  }
  return out + "</svg>\n";
}
// The map point that a point of the picture shows: the projection turned back; none at a zoom of 0.
function mapPoint(view, x, y) {
  const [cx, cy, zx, zy] = view, P = data.picture;
  if (zx === 0 || zy === 0) return null;
  return [cx + (x - P.width / 2 - data.map_set[0]) * 1024 / zx, cy - (y - P.height / 2 - data.map_set[1]) * 1024 / zy];
}
function fragment() { return "#page=" + (page + 1) + "&t=" + Math.floor(time); }
function seconds(t) { return (t / data.ticks_per_second).toFixed(1) + " s"; }
