// How the panel writes numbers for people: degrees with N/S/E/W, km, km/s,
// host seconds and UTC to the millisecond, without binary noise.

// 51.6 -> "51.6000° N"; -0.00001 -> "0.0000° S" keeps the side it is on.
export function latitudeText(deg) {
  if (!Number.isFinite(deg)) return '—';
  return `${Math.abs(deg).toFixed(4)}° ${deg < 0 || Object.is(deg, -0) ? 'S' : 'N'}`;
}

// Longitude in (-180, 180]: "12.3456° E" or "W".
export function longitudeText(deg) {
  if (!Number.isFinite(deg)) return '—';
  let d = ((deg % 360) + 360) % 360;
  if (d > 180) d -= 360;
  return `${Math.abs(d).toFixed(4)}° ${d < 0 || Object.is(d, -0) ? 'W' : 'E'}`;
}

export function kmText(km, digits = 1) {
  return Number.isFinite(km) ? `${km.toFixed(digits)} km` : '—';
}

export function speedText(kms) {
  return Number.isFinite(kms) ? `${kms.toFixed(3)} km/s` : '—';
}

// A heading from east towards north (degrees) as a compass course and a bearing.
export function headingText(fromEastDeg) {
  if (!Number.isFinite(fromEastDeg)) return '—';
  const bearing = (((90 - fromEastDeg) % 360) + 360) % 360;
  const names = ['N', 'NE', 'E', 'SE', 'S', 'SW', 'W', 'NW'];
  return `${bearing.toFixed(1)}° ${names[Math.round(bearing / 45) % 8]}`;
}

// Host seconds from the frames CSV's text to the millisecond: "285.30000000000001" -> "285.300 s".
export function hostTimeText(text) {
  const t = Number(text);
  return Number.isFinite(t) ? `${t.toFixed(3)} s` : '—';
}

// Unix milliseconds -> "2019-12-09 18:04:45.300".
export function utcText(ms) {
  if (!Number.isFinite(ms)) return '—';
  const iso = new Date(ms).toISOString();
  return `${iso.slice(0, 10)} ${iso.slice(11, 23)}`;
}

// A span of host seconds: "1:23:45" or "4:05.250".
export function durationText(seconds) {
  if (!Number.isFinite(seconds)) return '—';
  const s = Math.max(0, seconds);
  const h = Math.floor(s / 3600), m = Math.floor((s % 3600) / 60), rest = s - 3600 * h - 60 * m;
  const ss = rest.toFixed(rest % 1 === 0 ? 0 : 3).padStart(rest % 1 === 0 ? 2 : 6, '0');
  return h > 0 ? `${h}:${String(m).padStart(2, '0')}:${ss}` : `${m}:${ss}`;
}

// Where the station is, in plain words: "over land at 21.7° S 43.0° W ·
// 412 km · 27 600 km/h" (surface: 'land', 'sea' or null where not known;
// the speed inertial, to 100 km/h, left out while unknown).
export function headlineText(lat, lon, altitudeKm, inertialKms, surface = null) {
  if (![lat, lon, altitudeKm].every(Number.isFinite)) return 'where the station is: no frame yet';
  let east = ((lon % 360) + 360) % 360;
  if (east > 180) east -= 360;
  const place = `${Math.abs(lat).toFixed(1)}° ${lat < 0 ? 'S' : 'N'} ${Math.abs(east).toFixed(1)}° ${east < 0 ? 'W' : 'E'}`;
  const over = { land: 'over land at ', sea: 'over the sea at ' }[surface] ?? 'over ';
  const parts = [`${over}${place}`, `${Math.round(altitudeKm)} km`];
  if (Number.isFinite(inertialKms)) {
    const kmh = Math.round((inertialKms * 3600) / 100) * 100;
    parts.push(`${String(kmh).replace(/\B(?=(\d{3})+$)/g, '\u202f')} km/h`);
  }
  return parts.join(' · ');
}
