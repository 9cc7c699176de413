// Where the station goes next, in a real headless Chromium: the track ahead
// the page draws (the runner's, from the source's own orbit) against the
// places the same run later shows, read from its frames CSV at each tick's
// host time; the footprint on the globe against the map's and against the
// horizon geometry of the frame's own altitude; and, for each source that
// knows its orbit (the simulation, an element set), a track of two orbits.
// A recording's track and passes from its own rows (read here from its
// CSV); one without positions says it has none.  Live input's track
// predicted from its newest row, against the simulation.  Every wait is for a condition.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import { RUNNER, openPage } from './launch.mjs';
import { browserSession } from './session.mjs';

const WAIT = { timeout: 120000, polling: 50 };
const DEG = Math.PI / 180;
const RATE = 60; // frames per host second (the runner's default)
const { work, browser, run } = browserSession('tavri-view-ahead-test-');

function degreesApart(lat1, lon1, lat2, lon2) {
  const u = (la, lo) => [Math.cos(la * DEG) * Math.cos(lo * DEG), Math.cos(la * DEG) * Math.sin(lo * DEG), Math.sin(la * DEG)];
  const a = u(lat1, lon1), b = u(lat2, lon2);
  const c = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  return Math.atan2(Math.hypot(...c), a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / DEG;
}

// The rows of a frames CSV by frame number: { lat, lon, horizon }.
function framesByNumber(file) {
  const lines = readFileSync(file, 'utf8').trimEnd().split('\n');
  const names = lines[0].split(',');
  const [f, p, y, z] = ['frame', 'EARTH.P', 'EARTH.Y', 'HORIZON.z'].map((n) => names.indexOf(n));
  const rows = new Map();
  for (const line of lines.slice(1)) {
    const v = line.split(',');
    rows.set(Number(v[f]), { lat: Number(v[p]), lon: Number(v[y]), horizon: Number(v[z]) });
  }
  return rows;
}

// Paused at pauseAt host seconds: the page's track ahead, how it was
// found, what the map and the globe drew of it, and the footprints.
async function aheadOnPage(page) {
  await page.waitForFunction(() => {
    const v = window.tavriView;
    return v.state?.paused === true && v.latest && v.shownFrame === v.latest && v.track.futureHow !== null &&
      v.map.aheadDrawn !== undefined && v.scene.aheadShown !== undefined;
  }, WAIT);
  return page.evaluate(() => {
    const v = window.tavriView;
    const f = v.shownFrame;
    const column = (name) => Number(f.values[v.hello.columns.indexOf(name)]);
    // The globe's footprint ring: each vertex's angle from the station's vertical.
    const u = v.earthFixedDirection(column('EARTH.P'), column('EARTH.Y'), new v.THREE.Vector3());
    const p = v.scene.footprint.geometry.attributes.position;
    const angles = [];
    for (let k = 0; k < p.count; ++k) {
      const w = new v.THREE.Vector3(p.getX(k), p.getY(k), p.getZ(k)).normalize();
      angles.push(Math.acos(Math.max(-1, Math.min(1, w.dot(u)))));
    }
    return {
      how: v.track.futureHow,
      ahead: v.track.ahead(f.utc_ms).map((t) => [t.time, t.utc, t.lat, t.lon, t.height, t.sunlit]),
      mapDrawn: v.map.aheadDrawn.length, globeDrawn: v.scene.aheadShown.length,
      note: document.getElementById('ahead-note').textContent,
      frame: f.frame, utc: f.utc_ms, horizon: column('HORIZON.z'),
      globeAngles: angles, globeShown: v.scene.footprint.visible, mapRho: v.map.footprintRho,
    };
  });
}

// Runs to the end at full speed and waits for the runner to finish.
async function runToEnd(page, runner) {
  await page.evaluate(() => window.tavriView.control('speed', '0'));
  await page.evaluate(() => window.tavriView.control('resume'));
  const done = await runner.exited;
  assert.equal(done.code, 0, runner.output().stderr);
}

// The track ahead against the frames the run showed later at each tick's
// host time.  The runner's ticks are the source's true orbit through ERFA's
// Earth rotation; the plug-in shows the telemetry (1 Hz samples carried
// forward between them) through its own Earth model: 0.0011 degrees
// (120 m) apart at most as measured, for both sources; 0.005 degrees (550 m)
// allowed: the Earth turned by one second too many (0.004 degrees more) is
// seen, a tick a second late (0.06 degrees) by far.
function compareWithFrames(seen, rows, label) {
  let worst = 0, compared = 0;
  for (const [time, , lat, lon] of seen.ahead) {
    const row = rows.get(Math.round(time * RATE));
    if (!row) continue;
    const apart = degreesApart(lat, lon, row.lat, row.lon);
    worst = Math.max(worst, apart);
    compared += 1;
    assert.ok(apart < 0.005, `${label}: the tick at ${time} s is ${apart.toFixed(4)} degrees from the frame's place`);
  }
  console.log(`# ${label}: ${compared} ticks ahead compared with the frames CSV, ${worst.toFixed(4)} degrees apart at most`);
  return compared;
}

function checkFootprint(seen, label) {
  // The horizon of a sphere of the plug-in's radius seen from the frame's distance.
  const R = 6371, expected = Math.acos(R / seen.horizon);
  assert.ok(seen.globeShown, `${label}: no footprint on the globe`);
  for (const a of seen.globeAngles) assert.ok(Math.abs(a - expected) < 1e-5, `${label}: a globe footprint vertex ${a} rad from the vertical, ${expected} expected`);
  assert.ok(Math.abs(seen.mapRho - expected) < 1e-9, `${label}: the map's footprint ${seen.mapRho} rad, ${expected} expected`);
  console.log(`# ${label}: footprint radius ${(expected * R).toFixed(1)} km on the globe and the map`);
}

test('the simulation\'s track ahead is where the run later goes, and the footprints agree', async () => {
  const out = path.join(work, 'sim');
  const runner = run(['--epoch', '2019-12-09T18:00:00Z', '--duration', '5400', '--speed', '0', '--pause-at', '600',
    '--out-dir', out, '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  const seen = await aheadOnPage(page);
  assert.match(seen.how, /source's own orbit/);
  assert.match(seen.note, /track ahead \(dashed\): the next 3\.[23] h, from the source.s own orbit, a point every 30 s/);
  // Two orbits and a bit, a tick every 30 s, all drawn on the map and the globe.
  assert.ok(seen.ahead.length >= 380, `${seen.ahead.length} ticks ahead`);
  assert.ok(seen.ahead[seen.ahead.length - 1][1] - seen.utc > 2 * 5570000, 'less than two orbits ahead');
  assert.equal(seen.mapDrawn, seen.ahead.length);
  assert.equal(seen.globeDrawn, seen.ahead.length);
  // Both lights occur over two orbits.
  assert.ok(seen.ahead.some((t) => t[5]) && seen.ahead.some((t) => !t[5]), 'the track ahead is not both sunlit and in shadow');
  checkFootprint(seen, 'simulation');
  await runToEnd(page, runner);
  const compared = compareWithFrames(seen, framesByNumber(path.join(out, 'frames.csv')), 'simulation');
  // The run ends 80 minutes after the pause: that much of the track ahead is checked.
  assert.ok(compared >= 150, `only ${compared} ticks fall in the run`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('an element set\'s track ahead is where the run later goes', async () => {
  const tle = path.join(work, 'iss.tle');
  writeFileSync(tle, [
    'ISS (ZARYA)',
    '1 25544U 98067A   19343.69339541  .00001764  00000-0  38792-4 0  9991',
    '2 25544  51.6439 211.2001 0007417  17.6667  85.6398 15.50103472202482',
  ].join('\n') + '\n');
  const out = path.join(work, 'tle');
  const runner = run(['--tle', tle, '--epoch', '2019-12-09T18:00:00Z', '--duration', '3600', '--speed', '0', '--pause-at', '300',
    '--out-dir', out, '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  const seen = await aheadOnPage(page);
  assert.match(seen.how, /source's own orbit/);
  assert.ok(seen.ahead.length >= 380, `${seen.ahead.length} ticks ahead`);
  checkFootprint(seen, 'element set');
  await runToEnd(page, runner);
  const compared = compareWithFrames(seen, framesByNumber(path.join(out, 'frames.csv')), 'element set');
  assert.ok(compared >= 100, `only ${compared} ticks fall in the run`);
  assert.deepEqual(problems, []);
  await page.close();
});

// The J2000 rows of a telemetry CSV: [{ time, r: [x, y, z] }] (m).
function telemetryRows(file) {
  const lines = readFileSync(file, 'utf8').trimEnd().split('\n');
  const names = lines[0].split(',');
  const cols = ['time', 'CDT_PS_PDInertPosX', 'CDT_PS_PDInertPosY', 'CDT_PS_PDInertPosZ'].map((n) => names.indexOf(n));
  return lines.slice(1).map((line) => {
    const v = line.split(',');
    return { time: Number(v[cols[0]]), r: cols.slice(1).map((c) => Number(v[c])) };
  });
}

// The position at host time t, straight between the rows about it (the
// chord is a dt^2 / 8 from the orbit: 1.1 m at 1 s apart, 70 m at 8 s).
function positionBetweenRows(rows, t) {
  const i = rows.findIndex((row) => row.time >= t);
  if (i < 0) return null;
  if (rows[i].time === t) return rows[i].r;
  if (i === 0) return null;
  const a = rows[i - 1], b = rows[i], f = (t - a.time) / (b.time - a.time);
  return a.r.map((x, k) => x + f * (b.r[k] - x));
}

// A J2000 position (m) at a UTC instant (Unix ms) to WGS 84 latitude and
// longitude (degrees) by an older route than the runner's: IAU 1976
// precession (Lieske et al. 1977), the IAU 1982 mean sidereal time of
// UT1 = UTC (Meeus, Astronomical Algorithms, 12.4), no nutation (it
// moves the place by 0.003 degrees at most), then Bowring's iteration.
function j2000ToGeodetic(r, utcMs) {
  const jdUtc = utcMs / 86400000 + 2440587.5;
  const T = (jdUtc + 69.184 / 86400 - 2451545.0) / 36525; // TT - UTC = 69.184 s from 2017
  const as = (x) => (x / 3600) * DEG;
  const zeta = as(2306.2181 * T + 0.30188 * T * T + 0.017998 * T ** 3);
  const z = as(2306.2181 * T + 1.09468 * T * T + 0.018203 * T ** 3);
  const theta = as(2004.3109 * T - 0.42665 * T * T - 0.041833 * T ** 3);
  const r3 = (a, v) => [Math.cos(a) * v[0] + Math.sin(a) * v[1], -Math.sin(a) * v[0] + Math.cos(a) * v[1], v[2]];
  const r2 = (a, v) => [Math.cos(a) * v[0] - Math.sin(a) * v[2], v[1], Math.sin(a) * v[0] + Math.cos(a) * v[2]];
  const mean = r3(-z, r2(theta, r3(-zeta, r)));
  const d = jdUtc - 2451545.0, Tu = d / 36525;
  const gmst = (280.46061837 + 360.98564736629 * d + 0.000387933 * Tu * Tu - Tu ** 3 / 38710000) * DEG;
  const [x, y, zz] = r3(gmst, mean);
  const a = 6378137.0, f = 1 / 298.257223563, e2 = f * (2 - f);
  const p = Math.hypot(x, y);
  let lat = Math.atan2(zz, p * (1 - e2)), h = 0;
  for (let k = 0; k < 6; ++k) {
    const n = a / Math.sqrt(1 - e2 * Math.sin(lat) ** 2);
    h = p / Math.cos(lat) - n;
    lat = Math.atan2(zz, p * (1 - e2 * n / (n + h)));
  }
  return { lat: lat / DEG, lon: Math.atan2(y, x) / DEG, heightKm: h / 1000 };
}

// The ticks against the telemetry rows (their own positions, taken to the
// ground by j2000ToGeodetic): the worst angle apart, degrees, and how
// many ticks were compared (those within the rows, until `until`).
// With shift, the rows' place at each tick's time + shift (s).
function compareWithRows(ahead, rows, until = Infinity, shift = 0) {
  let worst = 0, compared = 0, worstHeight = 0;
  for (const [time, utc, lat, lon, height] of ahead) {
    if (time > until) continue;
    const r = positionBetweenRows(rows, time + shift);
    if (!r) continue;
    const g = j2000ToGeodetic(r, utc);
    worst = Math.max(worst, degreesApart(lat, lon, g.lat, g.lon));
    worstHeight = Math.max(worstHeight, Math.abs(height - g.heightKm));
    compared += 1;
  }
  return { worst, worstHeight, compared };
}

test('a recording\'s track ahead is where its rows ahead say, and ends with them', async () => {
  // Rows 8 s apart: most ticks (30 s apart) fall between rows, wherever
  // the runner's grid of ticks begins.
  const rec = path.join(work, 'rec.csv');
  const made = spawnSync(RUNNER, ['--epoch', '2019-12-09T18:00:00Z', '--duration', '3600', '--sample-rate', '0.125',
    '--save-telemetry', rec, '--quiet', '--plugin-stderr', '/dev/null']);
  assert.equal(made.status, 0, String(made.stderr));
  const rows = telemetryRows(rec);
  // An observer right under the station at 1500 s (by the rows' own
  // place) sees it overhead then.
  const EPOCH_MS = Date.parse('2019-12-09T18:00:00Z');
  const under = j2000ToGeodetic(positionBetweenRows(rows, 1500), EPOCH_MS + 1500000);
  const runner = run(['--telemetry', rec, '--epoch', '2019-12-09T18:00:00Z', '--speed', '0', '--pause-at', '300.5',
    '--observer', `${under.lat.toFixed(5)},${under.lon.toFixed(5)}`, '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  const seen = await aheadOnPage(page);
  assert.match(seen.how, /recording's rows ahead/);
  const offRows = seen.ahead.filter(([t]) => Math.abs(t / 8 - Math.round(t / 8)) * 8 >= 1).length;
  assert.ok(offRows >= seen.ahead.length / 2, `only ${offRows} ticks a second or more from a row`);
  assert.match(seen.note, /track ahead \(dashed\): the next 0\.9 h, from the recording's rows ahead/);
  // From the frame shown to the last row, a tick every 30 s.
  const last = rows[rows.length - 1].time;
  assert.ok(seen.ahead.length >= 104, `${seen.ahead.length} ticks ahead`);
  assert.ok(seen.ahead[0][0] <= 300.5 + 30, `the track ahead starts at ${seen.ahead[0][0]} s`);
  const end = seen.ahead[seen.ahead.length - 1][0];
  assert.ok(end <= last && end > last - 30, `the track ahead ends at ${end} s, the last row is at ${last} s`);
  // The rows' own places by an independent route: 0.0026 degrees (290 m)
  // apart at most as measured, what leaving out the nutation and the
  // newer precession costs; 0.012 degrees (1.3 km) allowed.  A tick a
  // second late (0.06 degrees) is seen, as is the row current at the
  // tick's time rather than the place between rows.
  const { worst, worstHeight, compared } = compareWithRows(seen.ahead, rows);
  console.log(`# recording: ${compared} ticks against its rows, ${worst.toFixed(4)} degrees and ${(worstHeight * 1000).toFixed(0)} m apart at most`);
  assert.equal(compared, seen.ahead.length);
  assert.ok(worst < 0.012, `a tick ${worst} degrees from the recording's place at its time`);
  // The heights: the test's chord between rows 8 s apart lies up to 70 m
  // inside the orbit (69 m measured); 150 m allowed.
  assert.ok(worstHeight < 0.15, `a tick's height ${worstHeight} km from the recording's`);
  // The passes, from the same rows, until the last: the one overhead at
  // 1500 s (the test's place is 0.003 degrees, 300 m, off the runner's).
  await page.waitForFunction(() => window.tavriView.passes.latest !== null, WAIT);
  const passes = await page.evaluate(() => ({
    data: window.tavriView.passes.latest, note: document.getElementById('passes-note').textContent,
  }));
  console.log(`# recording: ${passes.note}; ${JSON.stringify(passes.data.passes.map((p) => [p.culmination_utc, p.max_elevation_deg.toFixed(2)]))}`);
  assert.match(passes.note, /from the recording's rows ahead/);
  assert.ok(Math.abs(passes.data.until_ms - (EPOCH_MS + last * 1000)) <= 2000, `passes sought until ${passes.data.until_ms}`);
  const overhead = passes.data.passes.filter((p) => Math.abs(p.culmination_ms - (EPOCH_MS + 1500000)) < 5000);
  assert.equal(overhead.length, 1, 'no pass culminating at 1500 s');
  assert.ok(overhead[0].max_elevation_deg > 85, `the pass overhead culminates at ${overhead[0].max_elevation_deg} degrees`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('a recording without positions says it has no track ahead', async () => {
  const rec = path.join(work, 'rec-attitude.csv');
  const made = spawnSync(RUNNER, ['--epoch', '2019-12-09T18:00:00Z', '--duration', '600', '--save-telemetry', path.join(work, 'full.csv'),
    '--quiet', '--plugin-stderr', '/dev/null']);
  assert.equal(made.status, 0, String(made.stderr));
  // Only the time and the attitude columns of a whole recording.
  const lines = readFileSync(path.join(work, 'full.csv'), 'utf8').trimEnd().split('\n').map((l) => l.split(','));
  const keep = lines[0].map((n, k) => (/Pos|Vel/.test(n) ? -1 : k)).filter((k) => k >= 0);
  writeFileSync(rec, lines.map((v) => keep.map((k) => v[k]).join(',')).join('\n') + '\n');
  const runner = run(['--telemetry', rec, '--epoch', '2019-12-09T18:00:00Z', '--speed', '0', '--pause-at', '300',
    '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  const seen = await aheadOnPage(page);
  assert.equal(seen.how, '');
  assert.equal(seen.ahead.length, 0);
  assert.match(seen.note, /no track ahead/);
  assert.deepEqual(problems, []);
  await page.close();
});

// Live input: the track ahead predicted from the newest row by a J2 orbit,
// against the simulation's own states (its recording) up to 20 minutes on.
test('live telemetry\'s track ahead is predicted from its latest sample, and made anew as rows come', async () => {
  const truthFile = path.join(work, 'live-truth.csv');
  const made = spawnSync(RUNNER, ['--epoch', '2019-12-09T18:00:00Z', '--duration', '1800', '--save-telemetry', truthFile,
    '--quiet', '--plugin-stderr', '/dev/null']);
  assert.equal(made.status, 0, String(made.stderr));
  const truth = telemetryRows(truthFile);
  // 41 rows a second apart, as a file that is followed (the run's host
  // time 0 is the header's arrival, the rows become current as the wall
  // clock reaches them): the first 11 the simulation's, then its states
  // 600 s later, so that a prediction made anew from a later row lies on
  // the orbit 600 s on.
  const SHIFT = 600;
  const text = readFileSync(truthFile, 'utf8').split('\n');
  const shifted = (k) => [String(k), ...text[1 + k + SHIFT].split(',').slice(1)].join(',');
  const liveRows = Array.from({ length: 41 }, (_, k) => (k <= 10 ? text[1 + k] : shifted(k)));
  const live = path.join(work, 'live.csv');
  writeFileSync(live, [text[0], ...liveRows].join('\n') + '\n');
  const runner = run(['--telemetry', live, '--follow', '--epoch', '2019-12-09T18:00:00Z', '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  const track = (after) => page.waitForFunction((t) => {
    const v = window.tavriView;
    return v.track?.futureHow && v.track.future.length > 300 && v.track.future[0].time > t;
  }, WAIT, after).then(() => page.evaluate(() => {
    const v = window.tavriView;
    return {
      how: v.track.futureHow, note: document.getElementById('ahead-note').textContent,
      ahead: v.track.future.map((t) => [t.time, t.utc, t.lat, t.lon, t.height, t.sunlit]),
    };
  }));
  const first = await track(-1);
  assert.equal(first.how, 'predicted from the latest sample by a J2 orbit');
  assert.match(first.note, /track ahead \(dashed\): the next 3\.[23] h, predicted from the latest sample by a J2 orbit/);
  // Made anew from a later row once the run has gone 30 s on.
  assert.ok(first.ahead[0][0] < 10, `the first track ahead is from ${first.ahead[0][0]} s`);
  const later = await track(first.ahead[0][0] + 25);
  assert.ok(later.ahead[0][0] > 10, `the later track ahead is from ${later.ahead[0][0]} s`);
  for (const [label, seen, shift] of [['first', first, 0], ['later', later, SHIFT]]) {
    // The simulation is the same force model integrated at a finer step:
    // 0.0027 degrees (300 m) apart at most as measured over 20 minutes,
    // what the route of the test itself costs; 0.012 degrees allowed.
    // A sample taken a second late is 0.065 degrees off.
    const { worst, compared } = compareWithRows(seen.ahead, truth, seen.ahead[0][0] + 1200, shift);
    console.log(`# live (${label} track, from ${seen.ahead[0][0].toFixed(1)} s): ${compared} ticks against the simulation, ${worst.toFixed(4)} degrees apart at most`);
    assert.ok(compared >= 40, `only ${compared} ticks compared`);
    assert.ok(worst < 0.012, `${label}: a predicted tick ${worst} degrees from the simulation's place`);
  }
  assert.deepEqual(problems, []);
  await page.close();
});

// The camera: "e" holds the Earth still (a place of the globe keeps its
// place in the picture while the station moves on), "f" follows the
// station again (the same place moves), a click on the map looks down on
// the place clicked, "s" is the station's eye; the buttons say which.
test('the Earth-fixed view holds the Earth still, a click on the map looks there, and keys switch the camera', async () => {
  const runner = run(['--epoch', '2019-12-09T18:00:00Z', '--duration', '3600', '--speed', '0', '--pause-at', '300',
    '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  const shown = () => page.waitForFunction(() => {
    const v = window.tavriView;
    return v.state?.paused === true && v.state.target === -1 && v.latest && v.shownFrame === v.latest;
  }, WAIT);
  // Where a place of the globe (0 N 0 E, on the ground), the station and the
  // camera are in the picture's axes.
  const where = () => page.evaluate(() => {
    const v = window.tavriView;
    v.scene.scene.updateMatrixWorld(true);
    const ground = v.globe.localToWorld(v.earthFixedDirection(0, 0, new v.THREE.Vector3()).multiplyScalar(6371));
    const station = v.station.getWorldPosition(new v.THREE.Vector3());
    const on = [...document.querySelectorAll('#view-switch button.on')].map((b) => b.id);
    return { ground: ground.toArray(), station: station.toArray(), camera: v.scene.camera.position.toArray(), frame: v.shownFrame.frame, on };
  });
  const apart = (a, b) => Math.hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
  const stepMinute = async (before) => {
    await page.evaluate(() => window.tavriView.control('step', { seconds: '60' }));
    await page.waitForFunction((f) => window.tavriView.shownFrame?.frame > f, WAIT, before.frame);
    await shown();
    return where();
  };
  await shown();
  await page.keyboard.press('e');
  const a = await where();
  assert.deepEqual(a.on, ['view-free']);
  const b = await stepMinute(a);
  // A minute: the station some 450 km on, the ground place still to float precision.
  assert.ok(apart(a.station, b.station) > 300, `the station moved ${apart(a.station, b.station)} km`);
  assert.ok(apart(a.ground, b.ground) < 1e-3, `Earth-fixed: the ground place moved ${apart(a.ground, b.ground)} km`);
  assert.ok(apart(a.camera, b.camera) < 1e-6, 'Earth-fixed: the camera moved');
  await page.keyboard.press('f');
  const c = await where();
  assert.deepEqual(c.on, ['view-overview']);
  const d = await stepMinute(c);
  assert.ok(apart(c.ground, d.ground) > 50, `following: the ground place moved only ${apart(c.ground, d.ground)} km`);
  // A click on the map at 30 N 60 E: the Earth-fixed view looking down on it.
  const box = await page.$eval('#map', (m) => { const r = m.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; });
  await page.mouse.click(box.x + ((60 + 180) / 360) * box.w, box.y + ((90 - 30) / 180) * box.h);
  const e = await where();
  assert.deepEqual(e.on, ['view-free']);
  const look = await page.evaluate(() => {
    const v = window.tavriView;
    return v.earthFixedDirection(30, 60, new v.THREE.Vector3()).angleTo(v.scene.camera.position.clone().normalize()) * 180 / Math.PI;
  });
  // To the map's pixel (360 degrees over its width).
  assert.ok(look < 360 / box.w, `the camera looks ${look} degrees off the place clicked`);
  await page.keyboard.press('s');
  assert.deepEqual((await where()).on, ['view-station']);
  assert.deepEqual(problems, []);
  await page.close();
});

// "now" (key n): shown only while the run covers the present; it takes the
// run to the frame whose plug-in clock reads the present and plays it at
// real time from there.  The page's present is given by the test (a clock
// 1200 s into the run, going on at the wall clock's pace), so the run's
// epoch and the outcome do not depend on the day the test runs.
test('"now" takes a run that covers the present to it at real time, and is hidden where the run does not', async () => {
  const epochMs = Date.parse('2019-12-09T18:00:00Z');
  const runner = run(['--epoch', '2019-12-09T18:00:00Z', '--duration', '3600', '--speed', '0', '--pause-at', '10',
    '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.waitForFunction(() => window.tavriView.state?.paused === true && window.tavriView.timeline.enabled, WAIT);
  // The real present (years after the run): no "now".
  assert.equal(await page.evaluate(() => { window.tavriView.now.refresh(); return document.getElementById('now').hidden; }), true);
  // A present 1200 s into the run.
  await page.evaluate((epoch) => {
    const start = performance.now();
    window.tavriView.clock = () => epoch + 1200000 + (performance.now() - start);
    window.tavriView.now.refresh();
  }, epochMs);
  assert.equal(await page.$eval('#now', (b) => b.hidden), false);
  const before = await page.evaluate(() => window.tavriView.clock());
  await page.keyboard.press('n');
  await page.waitForFunction(() => window.tavriView.now.status === 'at the present', WAIT);
  const after = await page.evaluate(() => ({ target: window.tavriView.now.target, clock: window.tavriView.clock() }));
  // The frame a 3 s lead ahead of the present when it was asked for.
  const frameOf = (utc) => Math.ceil(((utc - epochMs) / 1000) * 60);
  assert.ok(after.target >= frameOf(before + 3000) && after.target <= frameOf(after.clock + 3000), `went to frame ${after.target}`);
  // Then on at 1x: the frames shown keep to the page's present.
  await page.waitForFunction(() => window.tavriView.state?.paused === false && window.tavriView.state.speed === 1, WAIT);
  await page.waitForFunction((t) => window.tavriView.shownFrame?.frame > t + 30, WAIT, after.target);
  const lag = await page.evaluate(() => window.tavriView.clock() - window.tavriView.shownFrame.utc_ms);
  // A frame reaches the page within a sixtieth of a second of its time and
  // the next picture; a second allowed for a loaded machine.
  assert.ok(Math.abs(lag) < 1000, `the frame shown is ${lag} ms from the present`);
  // A present before the run's epoch: hidden again.
  await page.evaluate((epoch) => { window.tavriView.clock = () => epoch - 1000; window.tavriView.now.refresh(); }, epochMs);
  assert.equal(await page.$eval('#now', (b) => b.hidden), true);
  assert.deepEqual(problems, []);
  await page.close();
});
