// When can I see it, in a real headless Chromium: the passes the page lists
// over an observer (--observer, then a click on the map, then a typed place)
// against an independent computation from the frames CSV of the same run as
// it later runs: the places the plug-in showed, taken to Earth-fixed
// coordinates by the WGS 84 formulas written out here, the elevation from
// the observer's ellipsoid normal, rise and set where it crosses zero, and
// the pass visible where the station is out of the Earth's cylindrical
// shadow while ERFA's Sun (sun_reference: eraEpv00, eraC2t06a) is below -6
// degrees at the observer.  Every wait is for a condition.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { openPage } from './launch.mjs';
import { browserSession } from './session.mjs';

const WAIT = { timeout: 120000, polling: 50 };
const DEG = Math.PI / 180;
const SUN_REFERENCE = process.env.SUN_REFERENCE ?? path.resolve(import.meta.dirname, '../../build/tests/browser/sun_reference');
const EPOCH = '2019-12-09T18:00:00Z';
const RATE = 2; // frames per host second: a place every half second
const PARIS = [48.85, 2.35];
const { work, browser, run } = browserSession('tavri-view-passes-test-');

// WGS 84 geodetic (degrees, km) to Earth-fixed (km).
function ecef(lat, lon, h) {
  const a = 6378.137, f = 1 / 298.257223563, e2 = f * (2 - f);
  const sl = Math.sin(lat * DEG), cl = Math.cos(lat * DEG);
  const n = a / Math.sqrt(1 - e2 * sl * sl);
  return [(n + h) * cl * Math.cos(lon * DEG), (n + h) * cl * Math.sin(lon * DEG), (n * (1 - e2) + h) * sl];
}

// Elevation (degrees) and azimuth (degrees from north through east) of the
// Earth-fixed vector d seen from (lat, lon).
function look(lat, lon, d) {
  const sl = Math.sin(lat * DEG), cl = Math.cos(lat * DEG), so = Math.sin(lon * DEG), co = Math.cos(lon * DEG);
  const e = -so * d[0] + co * d[1];
  const n = -sl * co * d[0] - sl * so * d[1] + cl * d[2];
  const u = cl * co * d[0] + cl * so * d[1] + sl * d[2];
  return { el: Math.atan2(u, Math.hypot(e, n)) / DEG, az: ((Math.atan2(e, n) / DEG) + 360) % 360 };
}

function sunItrs(utcMs) {
  const out = String(spawnSync(SUN_REFERENCE, [String(utcMs)]).stdout).trim().split(/\s+/).map(Number);
  assert.equal(out.length, 3, 'sun_reference gave no Sun');
  return out;
}

// The passes over site from the frames CSV: each frame's place (EARTH.P,
// EARTH.Y geodetic, HORIZON.z less 6371 km the height), its elevation, and
// the crossings of the horizon interpolated between frames.
function passesFromFrames(file, site, epochMs) {
  const lines = readFileSync(file, 'utf8').trimEnd().split('\n');
  const names = lines[0].split(',');
  const [ti, p, y, z] = ['time', 'EARTH.P', 'EARTH.Y', 'HORIZON.z'].map((n) => names.indexOf(n));
  const o = ecef(site[0], site[1], 0);
  const passes = [];
  let before = null, current = null;
  for (const line of lines.slice(1)) {
    const v = line.split(',');
    const s = ecef(Number(v[p]), Number(v[y]), Number(v[z]) - 6371);
    const d = [s[0] - o[0], s[1] - o[1], s[2] - o[2]];
    const at = { utc: epochMs + Number(v[ti]) * 1000, s, ...look(site[0], site[1], d) };
    if (before && before.el < 0 && at.el >= 0) {
      const f = -before.el / (at.el - before.el);
      current = { rise: before.utc + f * (at.utc - before.utc), riseAz: at.az, max: at.el, maxUtc: at.utc, maxAz: at.az, samples: [] };
    }
    if (current) {
      if (at.el > current.max) Object.assign(current, { max: at.el, maxUtc: at.utc, maxAz: at.az });
      current.samples.push(at);
      if (before && before.el >= 0 && at.el < 0) {
        const f = before.el / (before.el - at.el);
        current.set = before.utc + f * (at.utc - before.utc);
        current.setAz = before.az;
        passes.push(current);
        current = null;
      }
    }
    before = at;
  }
  return passes;
}

// Whether a pass can be seen, every 10 s of it: sunlit (outside the
// cylinder of the equatorial radius behind the Earth) while the Sun is
// below -6 degrees at the observer.
function visible(pass, site) {
  for (let k = 0; k < pass.samples.length; k += 20) {
    const { utc, s } = pass.samples[k];
    const sun = sunItrs(Math.round(utc));
    const along = s[0] * sun[0] + s[1] * sun[1] + s[2] * sun[2];
    const off = Math.hypot(s[0] - along * sun[0], s[1] - along * sun[1], s[2] - along * sun[2]);
    const sunlit = along >= 0 || off > 6378.137;
    if (sunlit && look(site[0], site[1], sun).el < -6) return true;
  }
  return false;
}

// The passes over site, found from minFrom (UTC ms) on or later.
async function passesShown(page, site, minFrom) {
  await page.waitForFunction((lat, lon, from) => {
    const p = window.tavriView.passes?.latest;
    return p && Math.abs(p.site.lat - lat) < 1e-9 && Math.abs(p.site.lon - lon) < 1e-9 && p.from_ms >= from;
  }, WAIT, site[0], site[1], minFrom);
  return page.evaluate(() => ({
    data: window.tavriView.passes.latest,
    items: [...document.querySelectorAll('#passes li')].map((li) => li.textContent),
    title: document.getElementById('observer-place').textContent,
  }));
}

test('the passes listed over an observer are those the run later flies, and the map and typed places give their own', async () => {
  const out = path.join(work, 'run');
  const epochMs = Date.parse(EPOCH);
  const runner = run(['--epoch', EPOCH, '--rate', String(RATE), '--duration', '45000', '--speed', '0', '--pause-at', '7200',
    '--observer', PARIS.join(','), '--out-dir', out, '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.waitForFunction(() => window.tavriView.state?.paused === true && window.tavriView.latest, WAIT);
  // Found again at the pause (5 minutes of host time after the last time).
  const paris = await passesShown(page, PARIS, epochMs + (7200 - 300) * 1000);
  assert.equal(paris.title, '48.85° N 2.35° E');
  assert.ok(paris.data.passes.length >= 3, `${paris.data.passes.length} passes over Paris`);
  assert.equal(paris.items.length, paris.data.passes.length);
  assert.match(paris.items[0], /rise \d\d:\d\d:\d\d at \d+° · highest \d\d:\d\d:\d\d, [\d.]+° at \d+° · set \d\d:\d\d:\d\d at \d+°/);

  // A click on the map asks for the place under it.
  const box = await page.$eval('#map', (c) => { const r = c.getBoundingClientRect(); return { x: r.left, y: r.top, w: r.width, h: r.height }; });
  const sydney = [-33.87, 151.21];
  await page.mouse.click(box.x + ((sydney[1] + 180) / 360) * box.w, box.y + ((90 - sydney[0]) / 180) * box.h);
  const clicked = await page.waitForFunction(() => window.tavriView.passes.latest?.site.lat < 0, WAIT).then(() => page.evaluate(() => window.tavriView.passes.latest.site));
  // To the map's pixel: 360 degrees over its width.
  const pixel = 360 / box.w;
  assert.ok(Math.abs(clicked.lat - sydney[0]) < pixel && Math.abs(clicked.lon - sydney[1]) < pixel, `clicked ${JSON.stringify(clicked)}`);
  // A typed place; a wrong one is refused on the page.
  await page.$eval('#observer-input', (i) => { i.value = 'north of here'; });
  await page.click('#observer-form button');
  assert.match(await page.$eval('#passes-note', (n) => n.textContent), /is not a place/);
  await page.$eval('#observer-input', (i, v) => { i.value = v; }, PARIS.join(', '));
  await page.click('#observer-form button');
  const typed = await passesShown(page, PARIS, paris.data.from_ms);
  assert.deepEqual(typed.data.passes.map((p) => p.rise_utc), paris.data.passes.map((p) => p.rise_utc));

  await page.evaluate(() => window.tavriView.control('resume'));
  const done = await runner.exited;
  assert.equal(done.code, 0, runner.output().stderr);
  const reference = passesFromFrames(path.join(out, 'frames.csv'), PARIS, epochMs);
  const listed = paris.data.passes.filter((p) => p.set_ms < epochMs + 45000 * 1000);
  assert.ok(listed.length >= 3, `${listed.length} passes within the run`);
  // A pass that grazes the horizon (a tenth of a degree) may be one for one
  // route and none for the other: passes are paired by their highest
  // instant, and both sides must have every pass higher than half a degree.
  const paired = (p) => reference.find((r) => Math.abs(r.maxUtc - p.culmination_ms) < 120000);
  for (const r of reference.filter((q) => q.max >= 0.5))
    assert.ok(listed.some((p) => Math.abs(r.maxUtc - p.culmination_ms) < 120000), `the frames show a pass at ${new Date(r.maxUtc).toISOString()} the page does not list`);
  // Rise and set within 1 s (0.14 s measured: the frames are half a second
  // apart, interpolated, and the plug-in's places 120 m from the source's,
  // see viewer_ahead.test.mjs); the highest elevation within 0.02 degree
  // (0.003 measured) and the azimuths within 0.5 degree, for passes higher
  // than 5 degrees (lower ones cross the horizon so slowly that their times
  // are ill-defined).
  const azOff = (a, b) => Math.abs(((a - b + 540) % 360) - 180);
  let checked = 0;
  for (const [k, p] of listed.entries()) {
    const r = paired(p);
    if (p.max_elevation_deg < 0.5 && !r) continue;
    assert.ok(r, `pass ${k + 1} (${p.culmination_utc}, ${p.max_elevation_deg.toFixed(2)} degrees) is not in the frames`);
    const worst = { rise: Math.abs(p.rise_ms - r.rise) / 1000, set: Math.abs(p.set_ms - r.set) / 1000, max: Math.abs(p.max_elevation_deg - r.max) };
    console.log(`# pass ${k + 1}: rise ${p.rise_utc} (${worst.rise.toFixed(2)} s off), highest ${p.max_elevation_deg.toFixed(2)}° (${worst.max.toFixed(3)}° off), set ${worst.set.toFixed(2)} s off, visible ${p.visible}`);
    assert.equal(p.visible, visible(r, PARIS), `pass ${k + 1}: visible`);
    if (p.max_elevation_deg < 5) continue;
    checked += 1;
    assert.ok(worst.rise < 1, `pass ${k + 1}: rise ${worst.rise} s from the frames'`);
    assert.ok(worst.set < 1, `pass ${k + 1}: set ${worst.set} s from the frames'`);
    assert.ok(worst.max < 0.02, `pass ${k + 1}: highest ${p.max_elevation_deg} degrees, the frames ${r.max}`);
    assert.ok(azOff(p.rise_azimuth_deg, r.riseAz) < 0.5 && azOff(p.set_azimuth_deg, r.setAz) < 0.5, `pass ${k + 1}: azimuths`);
    // Near the zenith the azimuth turns fast through the highest instant,
    // which the frames fix to their half second only.
    if (p.max_elevation_deg < 60) assert.ok(azOff(p.culmination_azimuth_deg, r.maxAz) < 0.5, `pass ${k + 1}: azimuth at the highest`);
  }
  assert.ok(checked >= 2, `only ${checked} passes higher than 5 degrees`);
  assert.ok(listed.some((p) => p.visible) && listed.some((p) => !p.visible), 'no pass of each kind');
  assert.deepEqual(problems, []);
  await page.close();
});
