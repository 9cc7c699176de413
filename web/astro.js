// The Earth's rotation for lighting and attitude in the globe's frame.

// Greenwich mean sidereal time (radians) at a UTC instant in Unix
// milliseconds, by the IAU 1982 expression with UT1 taken as UTC.
export function gmstRadians(utcMs) {
  const d = utcMs / 86400000 + 2440587.5 - 2451545.0; // days from J2000.0
  const t = d / 36525;
  const deg = 280.46061837 + 360.98564736629 * d + 0.000387933 * t * t - (t * t * t) / 38710000;
  return (((deg % 360) + 360) % 360) * (Math.PI / 180);
}
