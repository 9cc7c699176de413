// The station's speeds from two places of its track: over the ground (the
// point under it along the Earth's surface, by the great-circle arc) and
// inertial (its place at altitude turned into non-rotating axes by the
// Earth's rotation in between, the arc swept at the mean distance and the
// change of distance).  Arcs, not chords, so that places minutes apart (a
// track seen at full speed) still give the speed to a few parts in 10^4
// on a near-circular orbit.
const DEG = Math.PI / 180;
const EARTH_TURN = 7.2921150e-5; // rad per second, the Earth's rotation rate
const WANTED = 2; // host seconds between the places compared, at least where known
const LONGEST = 300; // host seconds; places further apart are not compared

export class Motion {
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
    const ground = (this.earthRadius * arc(a.lat, a.lon, b.lat, b.lon)) / dt;
    // In axes that do not turn with the Earth, longitudes grow by the turn.
    const swept = arc(a.lat, a.lon, b.lat, b.lon + (EARTH_TURN * dt) / DEG);
    const along = ((a.distance + b.distance) / 2) * swept / dt, up = (b.distance - a.distance) / dt;
    return { ground, inertial: Math.hypot(along, up) };
  }
}

// The angle (radians) between two places on the sphere.
function arc(lat1, lon1, lat2, lon2) {
  const la1 = lat1 * DEG, la2 = lat2 * DEG, dlo = (lon2 - lon1) * DEG;
  const h = Math.sin((la2 - la1) / 2) ** 2 + Math.cos(la1) * Math.cos(la2) * Math.sin(dlo / 2) ** 2;
  return 2 * Math.asin(Math.min(1, Math.sqrt(h)));
}
