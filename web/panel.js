// The panel: the lamp in words; where the station is (degrees with N/S/E/W,
// altitude, heading, speeds); the clock (frame, host time, UTC to the
// millisecond); the counts; every node field of the frame as the exact text
// of the frames CSV behind "exact values"; the host log with warnings and
// status lines readable, repeats folded, debug lines folded away.
import { latitudeText, longitudeText, kmText, speedText, headingText, hostTimeText, utcText, headlineText } from '/app/format.js';
import { Motion } from '/app/motion.js';

const LOG_SHOWN = 60;
const DEBUG_SHOWN = 80;

// What each lamp state means, in words.
const LAMP_NOTES = {
  'fresh sample': 'a new telemetry sample was taken up',
  propagated: 'no new sample: the orbit is carried forward',
  'telemetry fault': 'the telemetry cannot be read',
};

// A status line that dumps variables ("NAME is NUMBER ...") is a debug line.
const DEBUG_LINE = /\b[A-Za-z_]\w* is -?\d/;

// The text with its numbers left out: lines of one kind have one shape.
const shapeOf = (text) => text.replace(/[-+]?\d+(\.\d+)?([eE][-+]?\d+)?/g, '#').replace(/\s+/g, ' ').trim();

export class Panel {
  // surfaceAt(lat, lon): 'land' or 'sea' under a place (land.js).
  constructor(columns, rules, surfaceAt = null) {
    this.columns = columns;
    this.surfaceAt = surfaceAt;
    this.rules = rules;
    this.cells = new Map();
    this.out = (id) => document.getElementById(id);
    const ground = rules.description.ground;
    this.names = { lat: ground.latitude, lon: ground.longitude, distance: ground.distance };
    const heading = rules.shown('heading')[0];
    this.names.heading = heading ? `${heading.node}.${heading.rotation[0].field}` : null;
    this.motion = new Motion(rules.earthRadius);
    this.seeded = null;
    this.buildValues(columns);
    this.out('log').replaceChildren();
    this.out('debug-lines').replaceChildren();
    this.debugCount = 0;
    this.out('debug-count').textContent = '0';
  }

  buildValues(columns) {
    const body = document.querySelector('#values tbody');
    body.replaceChildren();
    let node = null;
    for (const name of columns) {
      const [n, field] = name.split('.');
      if (n !== node) {
        node = n;
        const head = document.createElement('tr');
        const th = document.createElement('th');
        th.colSpan = 2;
        const fields = this.rules.nodes.get(n)?.fields ?? {};
        th.textContent = n;
        th.title = Object.entries(fields).map(([f, d]) => `${f}: ${d.quantity}${d.unit ? ` (${d.unit})` : ''}`).join('\n');
        head.append(th);
        body.append(head);
      }
      const tr = document.createElement('tr');
      const f = document.createElement('td');
      f.className = 'field';
      f.textContent = field;
      const v = document.createElement('td');
      v.className = 'value';
      v.dataset.column = name;
      v.textContent = '—';
      tr.append(f, v);
      body.append(tr);
      this.cells.set(name, v);
    }
  }

  // value: NODE.field -> number of the frame f.
  showFrame(f, lampState, value) {
    this.out('frame').textContent = String(f.frame);
    this.out('host-time').textContent = hostTimeText(f.time);
    this.out('host-time').dataset.exact = f.time;
    this.out('utc').textContent = `${utcText(f.utc_ms)} UTC`;
    f.values.forEach((text, i) => { this.cells.get(this.columns[i]).textContent = text; });
    for (const k of ['fresh', 'stale', 'rejected', 'samples', 'warnings']) this.out(`count-${k}`).textContent = String(f.counts[k]);

    const onGround = f.kind === 'fresh' || f.kind === 'stale' || value(this.names.distance) > 0;
    const lat = value(this.names.lat), lon = value(this.names.lon), distance = value(this.names.distance);
    if (onGround && distance > 0) {
      this.motion.add(Number(f.time), lat, lon, distance);
      this.out('latitude').textContent = latitudeText(lat);
      this.out('longitude').textContent = longitudeText(lon);
      this.out('altitude').textContent = kmText(distance - this.rules.earthRadius);
      const heading = this.names.heading ? value(this.names.heading) : NaN;
      this.out('heading').textContent = headingText(heading);
    }
    let { ground, inertial } = this.motion.speeds();
    if (ground === null && this.seeded) ({ ground, inertial } = this.seeded.speeds());
    this.out('ground-speed').textContent = speedText(ground ?? NaN);
    this.out('inertial-speed').textContent = speedText(inertial ?? NaN);
    if (onGround && distance > 0) this.out('headline').textContent = headlineText(lat, lon, distance - this.rules.earthRadius, inertial ?? NaN, this.surfaceAt?.(lat, lon));

    const lamp = this.out('lamp');
    if (lampState) {
      lamp.dataset.state = lampState.state;
      lamp.style.background = lampState.colour;
      lamp.style.boxShadow = `0 0 12px 2px ${lampState.colour}88`;
      this.out('lamp-text').textContent = lampState.state;
      const note = LAMP_NOTES[lampState.state] ?? '';
      this.out('lamp-note').textContent = f.kind === 'rejected' ? `${note}; this frame's sample was rejected` : note;
    }
  }

  // A new start of the run (from frame 0 again): the speeds start afresh.
  restart() {
    this.motion.reset();
    this.seeded = null;
  }

  // The speeds until the page has seen two frames of its own (a page
  // opened or reloaded on a paused run): from the newest places of the
  // track the hello brought, timed by the plug-in clock.
  seedSpeeds(points) {
    this.seeded = new Motion(this.rules.earthRadius);
    for (const p of points.slice(-16)) {
      if (p.utc !== null && p.distance !== null) this.seeded.add(p.utc / 1000, p.lat, p.lon, p.distance);
    }
  }

  addLog(entry) {
    const text = entry.text.replace(/^\s+|\s+$/g, '').replace(/\s*\n\s*/g, ' · ');
    const at = entry.frame < 0 ? 'load' : `#${entry.frame}`;
    if (entry.level !== 'warning' && DEBUG_LINE.test(text)) {
      const list = this.out('debug-lines');
      const li = document.createElement('li');
      const span = document.createElement('span');
      span.className = 'at';
      span.textContent = at;
      li.append(span, document.createTextNode(text));
      list.append(li);
      while (list.children.length > DEBUG_SHOWN) list.firstChild.remove();
      this.debugCount += 1;
      this.out('debug-count').textContent = String(this.debugCount);
      return;
    }
    const list = this.out('log');
    const shape = `${entry.level}:${shapeOf(text)}`;
    if (entry.level === 'warning') {
      // The very same warning again, later: its one line gains a count and
      // comes last, as the newest.
      const same = [...list.children].find((li) => li.dataset.level === 'warning' && li.dataset.text === text);
      if (same) {
        const n = Number(same.dataset.count) + 1;
        same.dataset.count = String(n);
        same.querySelector('.times').textContent = `×${n}, ${same.dataset.first}…${at}`;
        list.append(same);
        list.scrollTop = list.scrollHeight;
        return;
      }
    }
    const last = list.lastElementChild;
    if (last && last.dataset.shape === shape) {
      // The same kind of line again: one line, the newest text, a count.
      const n = Number(last.dataset.count) + 1;
      last.dataset.count = String(n);
      last.querySelector('.text').textContent = text;
      last.dataset.text = text;
      last.querySelector('.times').textContent = `×${n}, ${last.dataset.first}…${at}`;
      return;
    }
    const li = document.createElement('li');
    li.className = entry.level;
    li.dataset.shape = shape;
    li.dataset.level = entry.level;
    li.dataset.text = text;
    li.dataset.count = '1';
    li.dataset.first = at;
    const tag = document.createElement('span');
    tag.className = 'tag';
    tag.textContent = entry.level === 'warning' ? '⚠ warning' : 'status';
    const where = document.createElement('span');
    where.className = 'at';
    where.textContent = at;
    const body = document.createElement('span');
    body.className = 'text';
    body.textContent = text;
    const times = document.createElement('span');
    times.className = 'times';
    li.append(tag, where, body, times);
    li.title = `${entry.file}:${entry.line}`;
    list.append(li);
    while (list.children.length > LOG_SHOWN) list.firstChild.remove();
    list.scrollTop = list.scrollHeight;
  }

  showError(text) {
    const e = this.out('control-error');
    e.textContent = text;
    e.hidden = !text;
  }
}
