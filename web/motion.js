// The station's speeds from two places of its track, each a geodetic
// latitude and longitude on the WGS 84 ellipsoid and a height (the
// distance the frames give, less the scene's Earth radius): over the ground
// (the point under it along the ellipsoid's surface) and inertial (its
// place at altitude turned into non-rotating axes by the Earth's rotation
// in between).  Each is the arc swept at the mean distance from the
// Earth's centre, with the change of distance, not the chord, so that
// places minutes apart (a track seen at full speed) still give the speed
// to a few parts in 10^4 on a near-circular orbit.
const DEG = Math.PI / 180;
const EARTH_TURN = 7.2921150e-5; // rad per second, the Earth's rotation rate
const WANTED = 2; // host seconds between the places compared, at least where known
const LONGEST = 300; // host seconds; places further apart are not compared
const WGS84_A = 6378.137; // km, the equatorial radius
const WGS84_F = 1 / 298.257223563; // flattening

export class Motion {
  // earthRadius: what the frames' distances add to the height (km).
  constructor(earthRadius) {
    this.earthRadius = earthRadius;
    this.reset();
  }

  reset() {
    this.places = [];
  }

  // A place at host time t (s): latitude and longitude (deg), distance from the centre (km).
  add(t, lat, lon, distance) {
    if (![t, lat, lon, distance].every(Number.isFinite) || distance <= 0) return;
    const last = this.places[this.places.length - 1];
    if (last && t < last.t) this.reset(); // the run began again
    if (last && t === last.t) return;
    this.places.push({ t, lat, lon, distance });
    // Keep the newest place WANTED seconds old or more, and those after it,
    // none older than LONGEST.
    const places = this.places;
    while (places.length > 1 && (t - places[0].t > LONGEST || (places.length > 2 && t - places[1].t >= WANTED))) places.shift();
    if (places.length > 200) places.shift();
  }

  // { ground, inertial } in km/s, or nulls without two places close enough in time.
  speeds() {
    const n = this.places.length;
    if (n < 2) return { ground: null, inertial: null };
    const a = this.places[0], b = this.places[n - 1];
    const dt = b.t - a.t;
    if (!(dt > 0) || dt > LONGEST) return { ground: null, inertial: null };
    const R = this.earthRadius;
    const ground = swept(earthFixed(a.lat, a.lon, 0), earthFixed(b.lat, b.lon, 0)) / dt;
    // In axes that do not turn with the Earth, longitudes grow by the turn.
    const turn = (EARTH_TURN * dt) / DEG;
    const inertial = swept(earthFixed(a.lat, a.lon, a.distance - R), earthFixed(b.lat, b.lon + turn, b.distance - R)) / dt;
    return { ground, inertial };
  }
}

// The place (km, Earth-fixed axes) of a geodetic latitude and longitude
// (degrees) and height above the ellipsoid (km).
function earthFixed(lat, lon, height) {
  const e2 = WGS84_F * (2 - WGS84_F);
  const sl = Math.sin(lat * DEG), cl = Math.cos(lat * DEG);
  const n = WGS84_A / Math.sqrt(1 - e2 * sl * sl); // the prime vertical's radius of curvature
  return [(n + height) * cl * Math.cos(lon * DEG), (n + height) * cl * Math.sin(lon * DEG), (n * (1 - e2) + height) * sl];
}

// The way from place p to place q: the arc about the Earth's centre at
// their mean distance, with the change of distance across it.
function swept(p, q) {
  const rp = Math.hypot(...p), rq = Math.hypot(...q);
  const c = [p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]];
  const angle = Math.atan2(Math.hypot(...c), p[0] * q[0] + p[1] * q[1] + p[2] * q[2]);
  return Math.hypot(((rp + rq) / 2) * angle, rq - rp);
}
