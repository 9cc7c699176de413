// The 2-D map, coloured as the runner's SVG ground-track map: ocean and
// land, graticule, the night side and the day/night line, the track in
// sunlight or in the Earth's shadow, ticks every ten minutes with their
// UTC, the marks of rejected samples and telemetry faults, the start, the
// point under the Sun, the station's footprint and its place now, and the
// runner's track ahead, dashed, in the same colours and ticks.
import { fillLand, strokeTrack } from '/app/land.js';
import { TICK_MS, densify } from '/app/track.js';

const DEG = Math.PI / 180;
// The SVG map's colours (runner/map/ground_track_svg.cpp).
const COLOUR = {
  ocean: '#cfe3ee', land: '#f4efe1', coast: '#a89a78', night: '#0a1633', terminator: '#e6a100',
  sunlit: '#e8590c', shadow: '#5b3cc4', unknown: '#4f6d8a', footprint: '#00897b', rejected: '#d62828',
  fault: '#f59f00', start: '#2b8a3e', ink: '#243238', sun: '#ffd43b', sunEdge: '#b35c00',
};

export class GroundMap {
  constructor(canvas, land, earthRadius, track) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d');
    this.earthRadius = earthRadius;
    this.trackStore = track;
    this.base = document.createElement('canvas');
    this.base.width = canvas.width;
    this.base.height = canvas.height;
    this.drawBase(land);
    this.night = document.createElement('canvas');
    this.night.width = 360;
    this.night.height = 180;
    this.nightSun = null;
  }

  // [lat, lon] of every place of the track, oldest first.
  get track() { return this.trackStore.points.map((p) => [p.lat, p.lon]); }
  addPoint(lat, lon) { this.trackStore.add(lat, lon); }
  clearTrack() { this.trackStore.clear(); }

  drawBase(land) {
    const { width: w, height: h } = this.base;
    const c = this.base.getContext('2d');
    c.fillStyle = COLOUR.ocean;
    c.fillRect(0, 0, w, h);
    fillLand(c, land.rings, w, h, COLOUR.land);
    c.strokeStyle = COLOUR.coast;
    c.lineWidth = 0.8;
    for (const line of land.lines) strokeTrack(c, line.map(([lon, lat]) => [lat, lon]), w, h);
    c.strokeStyle = 'rgba(255, 255, 255, 0.7)';
    c.lineWidth = 1;
    c.beginPath();
    for (let lon = -150; lon < 180; lon += 30) { const x = ((lon + 180) / 360) * w; c.moveTo(x, 0); c.lineTo(x, h); }
    for (let lat = -60; lat <= 60; lat += 30) { const y = ((90 - lat) / 180) * h; c.moveTo(0, y); c.lineTo(w, y); }
    c.stroke();
  }

  // Shades where the Sun (a unit vector of the Earth-fixed frame) is below the horizon.
  drawNight(sun) {
    const c = this.night.getContext('2d');
    const img = c.createImageData(360, 180);
    const [r, g, b] = [0x0a, 0x16, 0x33];
    for (let j = 0; j < 180; ++j) {
      const lat = (89.5 - j) * DEG, cl = Math.cos(lat), sl = Math.sin(lat);
      for (let i = 0; i < 360; ++i) {
        const lon = (i - 179.5) * DEG;
        const up = cl * Math.cos(lon) * sun.x + cl * Math.sin(lon) * sun.y + sl * sun.z;
        const a = Math.max(0, Math.min(1, (0.03 - up) / 0.06)); // a soft twilight band
        const k = (j * 360 + i) * 4;
        img.data[k] = r; img.data[k + 1] = g; img.data[k + 2] = b;
        img.data[k + 3] = Math.round(a * 0.45 * 255);
      }
    }
    c.putImageData(img, 0, 0);
  }

  // The day/night line: points where the Sun is on the horizon.
  terminator(sun) {
    const pts = [];
    const sz = Math.abs(sun.z) < 1e-9 ? 1e-9 : sun.z;
    for (let lon = -180; lon <= 180; lon += 2) {
      // cos(lat) (cos(lon) sx + sin(lon) sy) + sin(lat) sz = 0
      const a = Math.cos(lon * DEG) * sun.x + Math.sin(lon * DEG) * sun.y;
      pts.push([Math.atan(-a / sz) / DEG, lon]);
    }
    return pts;
  }

  draw(lat, lon, altitudeKm, sun) {
    const { width: w, height: h } = this.canvas;
    const c = this.ctx;
    const x = (lo) => ((lo + 180) / 360) * w, y = (la) => ((90 - la) / 180) * h;
    c.drawImage(this.base, 0, 0);
    if (sun) {
      const key = `${sun.x.toFixed(3)},${sun.y.toFixed(3)},${sun.z.toFixed(3)}`;
      if (key !== this.nightSun) { this.drawNight(sun); this.nightSun = key; }
      c.imageSmoothingEnabled = true;
      c.drawImage(this.night, 0, 0, w, h);
      c.strokeStyle = COLOUR.terminator;
      c.lineWidth = 1.2;
      strokeTrack(c, this.terminator(sun), w, h);
    }
    this.drawTrack(c, w, h, this.trackStore.points);
    this.drawTicks(c, x, y, this.trackStore.points);
    // The track ahead, dashed, from the station's place now.
    const now = this.trackStore.points[this.trackStore.points.length - 1];
    const ahead = this.trackStore.ahead(now?.utc);
    this.aheadDrawn = ahead;
    if (ahead.length > 0) {
      const from = now && Number.isFinite(lat) ? [{ lat, lon, utc: now.utc, sunlit: ahead[0].sunlit }] : [];
      const line = from.concat(ahead);
      c.setLineDash([7, 4]);
      this.drawTrack(c, w, h, line);
      c.setLineDash([]);
      this.drawTicks(c, x, y, line, 1800000);
    }
    for (const m of this.trackStore.marks) this.cross(c, x(m.lon), y(m.lat), COLOUR[m.kind]);
    const first = this.trackStore.points[0];
    if (first) {
      c.fillStyle = COLOUR.start;
      c.beginPath();
      c.arc(x(first.lon), y(first.lat), 4, 0, 2 * Math.PI);
      c.fill();
    }
    if (sun) {
      const sunLat = Math.asin(Math.max(-1, Math.min(1, sun.z))) / DEG, sunLon = Math.atan2(sun.y, sun.x) / DEG;
      c.fillStyle = COLOUR.sun;
      c.strokeStyle = COLOUR.sunEdge;
      c.lineWidth = 1.4;
      c.beginPath();
      c.arc(x(sunLon), y(sunLat), 6, 0, 2 * Math.PI);
      c.fill();
      c.stroke();
    }
    if (this.observer) {
      // The observer's place the passes are for: a small square.
      const ox = x(((this.observer.lon + 540) % 360) - 180), oy = y(this.observer.lat);
      c.fillStyle = '#ffffff';
      c.strokeStyle = COLOUR.ink;
      c.lineWidth = 1.5;
      c.fillRect(ox - 4, oy - 4, 8, 8);
      c.strokeRect(ox - 4, oy - 4, 8, 8);
    }
    if (lat === undefined || !Number.isFinite(lat) || !Number.isFinite(lon)) return;
    this.footprintRho = null;
    if (altitudeKm > 0) {
      // The footprint: points that see the station above their horizon.
      const rho = Math.acos(this.earthRadius / (this.earthRadius + altitudeKm));
      this.footprintRho = rho;
      const ring = [];
      const la = lat * DEG, lo = lon * DEG;
      for (let k = 0; k <= 96; ++k) {
        const b = (k / 96) * 2 * Math.PI;
        const pl = Math.asin(Math.sin(la) * Math.cos(rho) + Math.cos(la) * Math.sin(rho) * Math.cos(b));
        const pn = lo + Math.atan2(Math.sin(b) * Math.sin(rho) * Math.cos(la), Math.cos(rho) - Math.sin(la) * Math.sin(pl));
        ring.push([pl / DEG, ((((pn / DEG) + 540) % 360) - 180)]);
      }
      c.strokeStyle = COLOUR.footprint;
      c.lineWidth = 1.4;
      c.setLineDash([5, 3]);
      strokeTrack(c, ring, w, h);
      c.setLineDash([]);
    }
    c.fillStyle = '#ffe9a8';
    c.strokeStyle = '#b35c00';
    c.lineWidth = 2;
    c.beginPath();
    c.arc(x(lon), y(lat), 6, 0, 2 * Math.PI);
    c.fill();
    c.stroke();
  }

  // The track in runs of one light: sunlit, shadow, or not known.
  drawTrack(c, w, h, track) {
    const points = densify(track, 2);
    c.lineWidth = 2;
    c.lineJoin = 'round';
    let run = [], light;
    const flush = () => {
      if (run.length > 1) {
        c.strokeStyle = light === true ? COLOUR.sunlit : light === false ? COLOUR.shadow : COLOUR.unknown;
        strokeTrack(c, run, w, h);
      }
    };
    for (const p of points) {
      if (p.gap) {
        // Frames the page never had: the track breaks here.
        flush();
        run = [];
        light = p.sunlit;
      } else if (p.sunlit !== light) {
        flush();
        const last = run[run.length - 1];
        run = last ? [last] : [];
        light = p.sunlit;
      }
      run.push([p.lat, p.lon]);
    }
    flush();
  }

  // A tick across the track where ten minutes of UTC begin, with HH:MM
  // (on the hour only, when the track is longer than six hours).
  // labelMs: the labels' spacing instead (the track ahead: every half hour).
  drawTicks(c, x, y, points, labelMs = null) {
    if (points.length < 2 || points[0].utc === null) return;
    const hourly = points[points.length - 1].utc - points[0].utc > 6 * 3600000;
    c.strokeStyle = COLOUR.ink;
    c.fillStyle = COLOUR.ink;
    c.lineWidth = 1.3;
    // 11 px on the screen, however much the map is scaled down to fit.
    const scale = this.canvas.width / Math.max(1, this.canvas.clientWidth);
    c.font = `${Math.round(11 * scale)}px DejaVu Sans, sans-serif`;
    for (let i = 1; i < points.length; ++i) {
      const a = points[i - 1], b = points[i];
      if (a.utc === null || b.utc === null || Math.floor(a.utc / TICK_MS) === Math.floor(b.utc / TICK_MS)) continue;
      if (Math.abs(b.lon - a.lon) > 180) continue;
      const dx = x(b.lon) - x(a.lon), dy = y(b.lat) - y(a.lat), len = Math.hypot(dx, dy) || 1;
      const nx = -dy / len, ny = dx / len;
      const px = x(b.lon), py = y(b.lat);
      c.beginPath();
      c.moveTo(px - 4 * nx, py - 4 * ny);
      c.lineTo(px + 4 * nx, py + 4 * ny);
      c.stroke();
      const tick = Math.floor(b.utc / TICK_MS) * TICK_MS;
      if (labelMs !== null ? tick % labelMs !== 0 : hourly && tick % 3600000 !== 0) continue;
      const label = new Date(tick).toISOString().slice(11, 16);
      c.save();
      c.lineWidth = 2.5;
      c.strokeStyle = 'rgba(255, 255, 255, 0.8)';
      c.strokeText(label, px + 7 * nx - 12 * scale, py + 7 * ny + 3 * scale);
      c.fillText(label, px + 7 * nx - 12 * scale, py + 7 * ny + 3 * scale);
      c.restore();
    }
  }

  cross(c, px, py, colour) {
    c.strokeStyle = colour;
    c.lineWidth = 2;
    c.beginPath();
    c.moveTo(px - 4, py - 4); c.lineTo(px + 4, py + 4);
    c.moveTo(px + 4, py - 4); c.lineTo(px - 4, py + 4);
    c.stroke();
  }
}
