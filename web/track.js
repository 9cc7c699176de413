// The ground track the page has seen, shared by the map and the globe:
// places under the station (a place per host second at most), each in
// sunlight or in the Earth's shadow (a cylinder of the Earth's radius
// behind it, as on the SVG map), the marks of rejected samples and
// telemetry faults, and ticks every ten minutes of UTC.
import { gmstRadians } from '/app/astro.js';

const DEG = Math.PI / 180;
const SPACING_MS = 1000; // of the plug-in clock between places kept
const KEPT = 40000; // places; when full, every second one goes
export const TICK_MS = 600000; // ticks every ten minutes
export const ORBIT_MS = 5570000; // about one orbit of the station (92.8 min)
// Places further apart than this in the plug-in clock are not joined: the
// frames between them never reached the page (a stalled stream caught up,
// a page that fell behind), and a line across would be no part of the orbit.
// Three minutes are some 11 degrees of the track.
export const GAP_MS = 180000;

export class Track {
  constructor(earthRadius) {
    this.earthRadius = earthRadius;
    this.clear();
  }

  clear() {
    this.points = []; // { lat, lon, distance, utc, sunlit: true | false | null }
    this.marks = []; // { lat, lon, kind: 'rejected' | 'fault' }
    this.version = 0;
    this.unclassified = 0; // points from this index on may lack their light
    this.future = []; // { time, utc, lat, lon, height, sunlit }: the runner's ticks ahead
    this.futureHow = null; // how the runner found them (null: no track ahead)
  }

  // The runner's track ahead: [host s, UTC ms, lat, lon, height km, sunlit 1/0].
  setFuture(ticks, how) {
    this.future = ticks.map(([time, utc, lat, lon, height, sunlit]) => ({ time, utc, lat, lon, height, sunlit: sunlit === 1 }));
    this.futureHow = how;
    this.version += 1;
  }

  // The ticks ahead later than the instant utc (Unix ms).
  ahead(utc) {
    if (!Number.isFinite(utc)) return this.future;
    let i = 0;
    while (i < this.future.length && this.future[i].utc <= utc) ++i;
    return this.future.slice(i);
  }

  // A place of the track; utc (Unix ms) and distance (km) may be unknown (null).
  add(lat, lon, distance = null, utc = null) {
    if (!Number.isFinite(lat) || !Number.isFinite(lon)) return;
    const last = this.points[this.points.length - 1];
    if (last && last.lat === lat && last.lon === lon) return;
    if (last && utc !== null && last.utc !== null) {
      if (utc < last.utc) return; // a frame of before (a new start of the run clears the track first)
      // Closer than the spacing: left out, unless it begins a tick's ten minutes.
      if (utc - last.utc < SPACING_MS && Math.floor(utc / TICK_MS) === Math.floor(last.utc / TICK_MS)) return;
    }
    const gap = Boolean(last && utc !== null && last.utc !== null && utc - last.utc > GAP_MS);
    this.points.push({ lat, lon, distance, utc, sunlit: null, gap });
    if (this.points.length > KEPT) {
      this.points = this.points.filter((_, i) => i % 2 === 0 || i === this.points.length - 1);
      this.unclassified = 0;
    }
    this.version += 1;
  }

  mark(lat, lon, kind) {
    if (!Number.isFinite(lat) || !Number.isFinite(lon)) return;
    const last = this.marks[this.marks.length - 1];
    if (last && last.kind === kind && Math.abs(last.lat - lat) < 0.5 && Math.abs(last.lon - lon) < 0.5) return;
    this.marks.push({ lat, lon, kind });
    if (this.marks.length > 400) this.marks.shift();
    this.version += 1;
  }

  // Decides sunlight for the places that lack it, from the Sun's direction
  // in Earth-fixed axes (unit vector) at the instant sunUtc (Unix ms): at a
  // place's own instant the Sun stands turned back by the Earth's rotation
  // in between (the Sun's own motion over an orbit, 0.06 degrees, is left out).
  classify(sun, sunUtc) {
    if (!sun || !Number.isFinite(sunUtc)) return;
    const theta0 = gmstRadians(sunUtc);
    const R = this.earthRadius;
    let changed = false;
    for (let i = this.unclassified; i < this.points.length; ++i) {
      const p = this.points[i];
      if (p.sunlit !== null || p.utc === null || p.distance === null) continue;
      const turn = -(gmstRadians(p.utc) - theta0);
      const c = Math.cos(turn), s = Math.sin(turn);
      const sx = c * sun.x - s * sun.y, sy = s * sun.x + c * sun.y, sz = sun.z;
      const cl = Math.cos(p.lat * DEG);
      const r = [p.distance * cl * Math.cos(p.lon * DEG), p.distance * cl * Math.sin(p.lon * DEG), p.distance * Math.sin(p.lat * DEG)];
      const along = r[0] * sx + r[1] * sy + r[2] * sz;
      const across = Math.hypot(r[1] * sz - r[2] * sy, r[2] * sx - r[0] * sz, r[0] * sy - r[1] * sx);
      p.sunlit = !(along < 0 && across < R);
      changed = true;
    }
    this.unclassified = this.points.length;
    if (changed) this.version += 1;
  }

  // The places of the last orbit up to the newest.
  lastOrbit() {
    const n = this.points.length;
    if (n === 0) return [];
    const newest = this.points[n - 1].utc;
    if (newest === null) return this.points.slice(-6000);
    let i = n - 1;
    while (i > 0 && this.points[i - 1].utc !== null && newest - this.points[i - 1].utc <= ORBIT_MS) --i;
    return this.points.slice(i);
  }
}

// The places with great-circle arcs filled in wherever two of them lie
// more than stepDeg apart (a track seen sparsely, as a jump at full speed
// leaves it); a filled-in place has the light of the place it leads to.
// Nothing is filled in before a place that starts after a gap.
export function densify(points, stepDeg = 1) {
  const out = [];
  for (let i = 0; i < points.length; ++i) {
    const b = points[i];
    const a = points[i - 1];
    if (a && !b.gap) {
      const va = unit(a), vb = unit(b);
      const angle = Math.acos(Math.max(-1, Math.min(1, va[0] * vb[0] + va[1] * vb[1] + va[2] * vb[2])));
      const n = Math.ceil(angle / (stepDeg * DEG));
      for (let k = 1; k < n && angle > 1e-9; ++k) {
        const f = k / n, s = Math.sin(angle);
        const wa = Math.sin((1 - f) * angle) / s, wb = Math.sin(f * angle) / s;
        const v = [0, 1, 2].map((j) => wa * va[j] + wb * vb[j]);
        out.push({ lat: Math.asin(v[2]) / DEG, lon: Math.atan2(v[1], v[0]) / DEG, sunlit: b.sunlit, filled: true });
      }
    }
    out.push(b);
  }
  return out;
}

function unit(p) {
  const la = p.lat * DEG, lo = p.lon * DEG;
  return [Math.cos(la) * Math.cos(lo), Math.cos(la) * Math.sin(lo), Math.sin(la)];
}
