// The viewer's Sun in a real headless Chromium against ERFA: on simulated
// runs six hours apart (the Sun a quarter turn round the Earth-fixed axes
// between them) the page's Sun, taken back into Earth-fixed axes, is within
// 1 degree of ERFA's (sun_reference: eraEpv00 and eraC2t06a, nothing of
// tavri-run), and the globe is lit on the side that faces it: seen from
// the side, with the Sun across the picture, the globe's pixels towards the
// Sun are bright and those away from it dark; and at the end of a
// day-long replay whose Sun comes from the runner's ephemeris, the page's
// Sun is ERFA's for that frame.  Every wait is for a condition.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { readFileSync, writeFileSync } from 'node:fs';
import { RUNNER, openPage } from './launch.mjs';
import { browserSession } from './session.mjs';
import { installProjection } from './page_checks.mjs';

const WAIT = { timeout: 60000, polling: 20 };
const SUN_REFERENCE = process.env.SUN_REFERENCE ?? path.resolve(import.meta.dirname, '../../build/tests/browser/sun_reference');
const SHOTS = process.env.TAVRI_SCREENSHOTS; // a folder: the test leaves its pictures there
const { work, browser, run } = browserSession('tavri-view-sun-test-');


function degreesApart(a, b) {
  const dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const c = [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]];
  return Math.atan2(Math.hypot(...c), dot) * 180 / Math.PI; // the sine and the cosine: exact near 0 too
}

// Seen from a direction at right angles to the Sun, the mean brightness
// of small patches of the globe at 50 degrees from the centre of the disc,
// towards the Sun and away from it.
async function litAndDark(page) {
  await installProjection(page);
  return page.evaluate(async () => {
    const { scene } = window.tavriView;
    const THREE = scene.sunDirection.constructor; // Vector3, from the page's own three.js
    const s = scene.sunDirection.clone().normalize();
    const side = new THREE(0, 0, 1).cross(s);
    if (side.length() < 0.1) side.set(1, 0, 0).cross(s);
    side.normalize();
    scene.controls.enableDamping = false;
    scene.controls.target.set(0, 0, 0);
    scene.camera.position.copy(side).multiplyScalar(40000);
    scene.controls.update();
    for (let k = 0; k < 3; ++k) await new Promise((r) => requestAnimationFrame(r));
    const canvas = scene.canvas;
    const copy = document.createElement('canvas');
    copy.width = canvas.width, copy.height = canvas.height;
    const ctx = copy.getContext('2d');
    ctx.drawImage(canvas, 0, 0);
    const brightness = (towards) => {
      // The surface point 50 degrees from the disc's centre, towards +-s.
      const a = 50 * Math.PI / 180;
      const p = side.clone().multiplyScalar(Math.cos(a)).addScaledVector(s, towards * Math.sin(a)).multiplyScalar(6371);
      // The point's place in the main view (a box of the canvas), in canvas pixels.
      const at = window.tavriProjection.screenOf(p), box = canvas.getBoundingClientRect();
      const x = Math.round((at.x - box.left) * canvas.width / box.width), y = Math.round((at.y - box.top) * canvas.height / box.height);
      const d = ctx.getImageData(x - 3, y - 3, 7, 7).data;
      let sum = 0;
      for (let i = 0; i < d.length; i += 4) sum += 0.2126 * d[i] + 0.7152 * d[i + 1] + 0.0722 * d[i + 2];
      return sum / (d.length / 4);
    };
    return { lit: brightness(1), dark: brightness(-1) };
  });
}

test('the Sun of two instants six hours apart is ERFA\'s, and the globe is lit towards it', async () => {
  const suns = [];
  for (const epoch of ['2019-12-09T18:00:00Z', '2019-12-10T00:00:00Z']) {
    const runner = run(['--epoch', epoch, '--speed', '0', '--pause-at', '300', '--quiet', '--plugin-stderr', '/dev/null']);
    const { page, problems } = await openPage(browser(), await runner.url);
    await page.waitForFunction(() => window.tavriView.state?.paused === true && window.tavriView.latest &&
      window.tavriView.shownFrame === window.tavriView.latest && window.tavriView.scene.sunKnown, WAIT);
    const seen = await page.evaluate(() => {
      const { scene, shownFrame } = window.tavriView;
      const s = scene.sunDirection.clone().applyQuaternion(scene.globe.quaternion.clone().invert());
      return { sun: [s.x, s.y, s.z], utc: shownFrame.utc_ms, source: scene.sunSource };
    });
    const reference = String(spawnSync(SUN_REFERENCE, [String(seen.utc)]).stdout).trim().split(/\s+/).map(Number);
    assert.equal(reference.length, 3);
    const apart = degreesApart(seen.sun, reference);
    console.log(`# ${epoch} (${seen.source}): the page's Sun ${apart.toFixed(4)} degrees from ERFA's`);
    assert.ok(apart < 1, `${epoch}: the Sun ${apart.toFixed(3)} degrees from ERFA's`);
    const { lit, dark } = await litAndDark(page);
    console.log(`# ${epoch}: brightness towards the Sun ${lit.toFixed(1)}, away from it ${dark.toFixed(1)}`);
    if (SHOTS) await page.screenshot({ path: path.join(SHOTS, `sun-side-${epoch.slice(0, 13)}.png`) });
    assert.ok(lit > 3 * dark + 10, `${epoch}: the side towards the Sun (${lit.toFixed(1)}) is not lit against the other (${dark.toFixed(1)})`);
    assert.deepEqual(problems, []);
    suns.push(reference);
    await page.close();
    runner.child.kill('SIGINT');
    await runner.exited;
  }
  // Six hours turn the Earth-fixed Sun by about 90 degrees of longitude.
  const turn = Math.abs(Math.atan2(suns[1][1], suns[1][0]) - Math.atan2(suns[0][1], suns[0][0])) * 180 / Math.PI;
  assert.ok(Math.abs(Math.min(turn, 360 - turn) - 90) < 1.5, `the Sun turned ${turn.toFixed(2)} degrees`);
});

// A day-long replay of a recording without its Sun line of sight (the
// runner brings the Sun from its ephemeris): at its last frame the page's
// Sun is ERFA's for that frame's UTC, to 1e-6 degree.  The server's Sun is
// ERFA's too, in double precision: what is left is the digits of the
// stream's text and the page's turn of it into the picture and back (3e-9
// degree measured).  A Sun taken once and kept is tens of degrees off by then.
test('the Sun at the end of a day-long run is ERFA\'s for its last frame, to 1e-6 degree', async () => {
  const full = path.join(work, 'day.csv');
  const made = spawnSync(RUNNER, ['--epoch', '2019-12-09T18:00:00Z', '--rate', '1', '--duration', '86400', '--save-telemetry', full,
    '--quiet', '--plugin-stderr', '/dev/null']);
  assert.equal(made.status, 0, String(made.stderr));
  const lines = readFileSync(full, 'utf8').trimEnd().split('\n').map((l) => l.split(','));
  const keep = lines[0].map((name, i) => (/SolarLOS/.test(name) ? -1 : i)).filter((i) => i >= 0);
  assert.equal(keep.length, lines[0].length - 3);
  const bare = path.join(work, 'day-without-sun.csv');
  writeFileSync(bare, lines.map((l) => keep.map((i) => l[i]).join(',')).join('\n') + '\n');
  const runner = run(['--telemetry', bare, '--epoch', '2019-12-09T18:00:00Z', '--rate', '1', '--speed', '0', '--pause-at', '86399',
    '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.waitForFunction(() => window.tavriView.state?.paused === true && window.tavriView.latest?.frame >= 86398 &&
    window.tavriView.shownFrame === window.tavriView.latest && window.tavriView.scene.sunKnown, WAIT);
  const seen = await page.evaluate(() => {
    const { scene, shownFrame } = window.tavriView;
    const s = scene.sunEarthFixed();
    return { sun: [s.x, s.y, s.z], utc: shownFrame.utc_ms, frame: shownFrame.frame, source: scene.sunSource };
  });
  assert.equal(seen.source, 'ephemeris');
  assert.ok(Math.abs(seen.utc - (Date.parse('2019-12-09T18:00:00Z') + seen.frame * 1000)) < 1000, `the frame's UTC ${seen.utc}`);
  const reference = String(spawnSync(SUN_REFERENCE, [String(seen.utc)]).stdout).trim().split(/\s+/).map(Number);
  assert.equal(reference.length, 3);
  const apart = degreesApart(seen.sun, reference);
  console.log(`# a day on (frame ${seen.frame}): the page's Sun ${apart.toExponential(2)} degrees from ERFA's`);
  assert.ok(apart < 1e-6, `a day on: the Sun ${apart.toExponential(2)} degrees from ERFA's`);
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});
