// The 2-D map: land, graticule, the night side, the ground track so far,
// the station's footprint and its place now.
import { fillLand, strokeTrack } from '/app/land.js';

const DEG = Math.PI / 180;

export class GroundMap {
  constructor(canvas, land, earthRadius) {
    this.canvas = canvas;
    this.ctx = canvas.getContext('2d');
    this.earthRadius = earthRadius;
    this.track = [];
    this.base = document.createElement('canvas');
    this.base.width = canvas.width;
    this.base.height = canvas.height;
    this.drawBase(land);
    this.night = document.createElement('canvas');
    this.night.width = 360;
    this.night.height = 180;
  }

  drawBase(land) {
    const { width: w, height: h } = this.base;
    const c = this.base.getContext('2d');
    c.fillStyle = '#0b1d33';
    c.fillRect(0, 0, w, h);
    fillLand(c, land.rings, w, h, '#25493a');
    c.strokeStyle = 'rgba(140, 170, 210, 0.18)';
    c.lineWidth = 1;
    c.beginPath();
    for (let lon = -150; lon < 180; lon += 30) { const x = ((lon + 180) / 360) * w; c.moveTo(x, 0); c.lineTo(x, h); }
    for (let lat = -60; lat <= 60; lat += 30) { const y = ((90 - lat) / 180) * h; c.moveTo(0, y); c.lineTo(w, y); }
    c.stroke();
  }

  // Forgets the track (a reconnect's hello brings it again in full).
  clearTrack() {
    this.track = [];
  }

  addPoint(lat, lon) {
    const last = this.track[this.track.length - 1];
    if (last && last[0] === lat && last[1] === lon) return;
    this.track.push([lat, lon]);
    if (this.track.length > 40000) this.track = this.track.filter((_, i) => i % 2 === 0);
  }

  // Shades where the Sun (a unit vector of the Earth-fixed frame) is below the horizon.
  drawNight(sun) {
    const c = this.night.getContext('2d');
    const img = c.createImageData(360, 180);
    for (let j = 0; j < 180; ++j) {
      const lat = (89.5 - j) * DEG, cl = Math.cos(lat), sl = Math.sin(lat);
      for (let i = 0; i < 360; ++i) {
        const lon = (i - 179.5) * DEG;
        const up = cl * Math.cos(lon) * sun.x + cl * Math.sin(lon) * sun.y + sl * sun.z;
        const a = Math.max(0, Math.min(1, (0.05 - up) / 0.1)); // a soft twilight band
        img.data[(j * 360 + i) * 4 + 3] = Math.round(a * 150);
      }
    }
    c.putImageData(img, 0, 0);
  }

  draw(lat, lon, altitudeKm, sun) {
    const { width: w, height: h } = this.canvas;
    const c = this.ctx;
    c.drawImage(this.base, 0, 0);
    if (sun) {
      this.drawNight(sun);
      c.imageSmoothingEnabled = true;
      c.drawImage(this.night, 0, 0, w, h);
    }
    c.lineWidth = 1.6;
    c.strokeStyle = 'rgba(92, 200, 255, 0.85)';
    strokeTrack(c, this.track, w, h);
    if (lat === undefined || !Number.isFinite(lat) || !Number.isFinite(lon)) return;
    if (altitudeKm > 0) {
      // The footprint: points that see the station above their horizon.
      const rho = Math.acos(this.earthRadius / (this.earthRadius + altitudeKm));
      const ring = [];
      const la = lat * DEG, lo = lon * DEG;
      for (let k = 0; k <= 96; ++k) {
        const b = (k / 96) * 2 * Math.PI;
        const pl = Math.asin(Math.sin(la) * Math.cos(rho) + Math.cos(la) * Math.sin(rho) * Math.cos(b));
        const pn = lo + Math.atan2(Math.sin(b) * Math.sin(rho) * Math.cos(la), Math.cos(rho) - Math.sin(la) * Math.sin(pl));
        ring.push([pl / DEG, ((((pn / DEG) + 540) % 360) - 180)]);
      }
      c.strokeStyle = 'rgba(255, 233, 168, 0.55)';
      c.setLineDash([4, 3]);
      strokeTrack(c, ring, w, h);
      c.setLineDash([]);
    }
    const x = ((lon + 180) / 360) * w, y = ((90 - lat) / 180) * h;
    c.fillStyle = '#ffe9a8';
    c.shadowColor = '#ffe9a8';
    c.shadowBlur = 12;
    c.beginPath();
    c.arc(x, y, 5, 0, 2 * Math.PI);
    c.fill();
    c.shadowBlur = 0;
  }
}
