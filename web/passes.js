// When can I see it: the observer's place (typed, or a click on the map),
// sent to the runner, and the next passes over it the runner finds from
// the source's own orbit (rise, culmination and set in UTC, the maximum
// elevation and the azimuths, and whether the pass can be seen: the
// station sunlit while the observer's Sun is below -6 degrees).

const fmtDeg = (v, digits = 0) => `${Number(v).toFixed(digits)}°`;
const place = (lat, lon) => `${Math.abs(lat).toFixed(2)}° ${lat < 0 ? 'S' : 'N'} ${Math.abs(lon > 180 ? lon - 360 : lon).toFixed(2)}° ${(lon > 180 ? lon - 360 : lon) < 0 ? 'W' : 'E'}`;

// "LAT, LON" or "LAT LON" (degrees north, east) -> [lat, lon], or null.
export function readPlace(text) {
  const parts = text.trim().split(/[\s,;]+/).filter(Boolean);
  if (parts.length !== 2) return null;
  const [lat, lon] = parts.map(Number);
  if (!Number.isFinite(lat) || !Number.isFinite(lon) || Math.abs(lat) > 90 || lon < -180 || lon > 360) return null;
  return [lat, lon];
}

export class PassList {
  // control(action, params) -> status; map: the GroundMap (its canvas is
  // clicked); lookAt(lat, lon): turns the globe's camera to a place clicked.
  constructor(control, map, lookAt = () => {}) {
    this.control = control;
    this.map = map;
    this.list = document.getElementById('passes');
    this.title = document.getElementById('observer-place');
    this.note = document.getElementById('passes-note');
    this.input = document.getElementById('observer-input');
    this.latest = null;
    document.getElementById('observer-form').addEventListener('submit', (e) => {
      e.preventDefault();
      const at = readPlace(this.input.value);
      if (!at) { this.note.textContent = `'${this.input.value}' is not a place: give latitude, longitude in degrees (north, east), e.g. 48.85, 2.35`; return; }
      this.ask(at[0], at[1]);
    });
    map.canvas.addEventListener('click', (e) => {
      const box = map.canvas.getBoundingClientRect();
      const lon = ((e.clientX - box.left) / box.width) * 360 - 180, lat = 90 - ((e.clientY - box.top) / box.height) * 180;
      lookAt(lat, lon);
      this.ask(Math.round(lat * 100) / 100, Math.round(lon * 100) / 100);
    });
  }

  async ask(lat, lon) {
    this.input.value = `${lat}, ${lon}`;
    const status = await this.control('observer', { lat: String(lat), lon: String(lon) });
    if (status !== 200) this.note.textContent = 'the runner refused the place';
    else this.note.textContent = `finding the passes over ${place(lat, lon)}…`;
  }

  // A passes event of the runner; how: how the runner knows the orbit
  // (the track ahead's words).
  show(data, how) {
    this.latest = data;
    const { site, passes } = data;
    this.map.observer = { lat: site.lat, lon: site.lon };
    this.title.textContent = `${place(site.lat, site.lon)}${site.height ? `, ${site.height.toFixed(0)} m` : ''}`;
    const until = new Date(data.until_ms).toISOString().replace('T', ' ').slice(0, 16);
    this.note.textContent = data.until_ms > data.from_ms
      ? `${passes.length} pass${passes.length === 1 ? '' : 'es'} until ${until} UTC, ${how || "from the source's own orbit"}`
      : 'no passes: the telemetry holds no position and velocity to say where the station goes next';
    this.list.replaceChildren(...passes.map((p) => {
      const li = document.createElement('li');
      li.className = p.visible ? 'visible' : 'unseen';
      const hms = (s) => s.slice(11, 19);
      li.innerHTML = '';
      const parts = [
        `${p.rise_utc.slice(0, 10)} ${p.rise_seen ? '' : '(up already) '}rise ${hms(p.rise_utc)} at ${fmtDeg(p.rise_azimuth_deg)}`,
        `highest ${hms(p.culmination_utc)}, ${fmtDeg(p.max_elevation_deg, 1)} at ${fmtDeg(p.culmination_azimuth_deg)}`,
        `set ${hms(p.set_utc)}${p.set_seen ? '' : ' (still up at the end)'} at ${fmtDeg(p.set_azimuth_deg)}`,
      ];
      const text = document.createElement('span');
      text.textContent = parts.join(' · ');
      const tag = document.createElement('b');
      tag.textContent = p.visible ? 'visible' : 'not visible';
      li.append(text, ' ', tag);
      return li;
    }));
  }
}
