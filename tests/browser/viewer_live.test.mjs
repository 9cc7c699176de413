// The page and the life of its stream, in a real headless Chromium: a run
// stopped by its terminal (SIGSTOP) is said to be stalled within 3 s and
// taken up again when it goes on (SIGCONT), its track never joined across
// the frames the page missed; a page that cannot watch the run (the ninth
// viewer) has its controls off and draws no station, nor one before the
// first frame; the token leaves the address bar; a paused run left alone
// draws no picture.  Every wait is for a condition with a deadline.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import http from 'node:http';
import { openPage } from './launch.mjs';
import { browserSession } from './session.mjs';
import { waitIn, pausedAt } from './page_checks.mjs';

const EPOCH = '2019-12-09T18:00:00Z';
const RATE = 60;
const { browser, run } = browserSession();

async function address(runner) {
  const url = new URL(await runner.url);
  return { url: url.href, port: Number(url.port), token: url.searchParams.get('token') };
}

// A stream client of its own (not a browser) that holds a viewer's place.
function rawStream(port, token) {
  let req;
  const status = new Promise((resolve, reject) => {
    req = http.get({ host: '127.0.0.1', port, path: '/events', headers: { 'X-Tavri-Token': token } }, (res) => {
      res.on('data', () => {});
      res.on('error', () => {});
      resolve(res.statusCode);
    });
    req.on('error', reject);
  });
  return { status, close: () => req.destroy() };
}

// The angle (degrees) between two places of the track.
function apart(a, b) {
  const u = (p) => {
    const la = (p.lat * Math.PI) / 180, lo = (p.lon * Math.PI) / 180;
    return [Math.cos(la) * Math.cos(lo), Math.cos(la) * Math.sin(lo), Math.sin(la)];
  };
  const p = u(a), q = u(b);
  const c = [p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]];
  return (Math.atan2(Math.hypot(...c), p[0] * q[0] + p[1] * q[1] + p[2] * q[2]) * 180) / Math.PI;
}

// What the scene draws of the station, and whether the controls are on.
function drawn(page) {
  return page.evaluate(() => {
    const { scene } = window.tavriView;
    const bodies = scene.insets.map((inset) => inset.scene.children.some((o) => o.isGroup && o.userData.turns && o.visible && o.children.length > 0 && !o.userData.reach));
    return {
      station: scene.station.visible, under: scene.under.visible, radial: scene.radial.visible, bodies,
      pause: document.getElementById('pause').disabled, step: document.getElementById('step-frame').disabled,
      goto: document.getElementById('goto-input').disabled, speed: document.querySelector('#speeds button').disabled,
    };
  });
}

test('a stopped run is said to be stalled within 3 s and taken up again; the track is not joined across the gap', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '86400', '--speed', '600', '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await waitIn(page, () => window.tavriView.connection === 'live' && window.tavriView.framesReceived > 10, undefined);
  const stopped = Date.now();
  runner.child.kill('SIGSTOP');
  // A stopped runner would not end at the session's close: whatever
  // happens while it is stopped, it goes on afterwards.
  let hellos;
  try {
    // The deadline is the promise: stalled within 3 s of the stop.
    await waitIn(page, () => window.tavriView.connection === 'stalled', undefined, { timeout: 3000, polling: 20 });
    const stalledAfter = Date.now() - stopped;
    const seen = await page.evaluate(() => ({
      label: document.getElementById('connection').textContent, note: document.getElementById('stream-note').textContent,
      noteShown: !document.getElementById('stream-note').hidden, controlsOff: document.getElementById('pause').disabled,
    }));
    console.log(`# stalled ${stalledAfter} ms after the stop: ${seen.note}`);
    assert.equal(seen.label, 'stalled');
    assert.ok(seen.noteShown && /not live/.test(seen.note), seen.note);
    assert.equal(seen.controlsOff, true, 'the controls stay on while the run cannot answer');
    // Some seconds more stopped (the page tries again meanwhile), then on.
    hellos = await page.evaluate(() => window.tavriView.hellos);
    await waitIn(page, () => /no word from the runner for [4-9] s/.test(document.getElementById('stream-note').textContent), undefined, { timeout: 15000, polling: 50 });
  } finally {
    runner.child.kill('SIGCONT');
  }
  const before = await page.evaluate(() => window.tavriView.latest.frame);
  await waitIn(page, (h) => window.tavriView.connection === 'live' && window.tavriView.hellos > h, hellos);
  // Two host minutes of frames on.
  await waitIn(page, (f) => window.tavriView.latest.frame > f, before + 120 * RATE);
  assert.equal(await page.evaluate(() => document.getElementById('pause').disabled), false, 'the controls are not back');
  // Every pair of neighbouring places joined on the screen lies close:
  // three minutes of the orbit are 11 degrees; a line across the frames
  // missed at 600 times real time would span tens.
  const points = await page.evaluate(() => window.tavriView.track.points.map((p) => ({ lat: p.lat, lon: p.lon, gap: p.gap })));
  const joined = [];
  for (let i = 1; i < points.length; ++i) if (!points[i].gap) joined.push(apart(points[i - 1], points[i]));
  const longest = Math.max(...joined);
  console.log(`# ${points.length} places, ${points.filter((p) => p.gap).length} gaps, the longest joined step ${longest.toFixed(2)} degrees`);
  assert.ok(longest < 15, `a step of ${longest.toFixed(1)} degrees is drawn as one line`);
  assert.deepEqual(problems.filter((p) => !/\/events/.test(p)), []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('the page that cannot watch the run has no controls and no station; none before the first frame', async () => {
  // Paused before its first frame.
  const runner = run(['--epoch', EPOCH, '--duration', '600', '--speed', '0', '--pause-at', '0', '--quiet', '--plugin-stderr', '/dev/null']);
  const { url, port, token } = await address(runner);
  const held = [];
  for (let i = 0; i < 8; ++i) {
    held.push(rawStream(port, token));
    assert.equal(await held.at(-1).status, 200);
  }
  const { page, problems } = await openPage(browser(), url);
  await waitIn(page, () => window.tavriView.connection === 'busy' && window.tavriView.scene, undefined);
  const busy = await drawn(page);
  assert.deepEqual(busy, { station: false, under: false, radial: false, bodies: [false, false, false, false],
    pause: true, step: true, goto: true, speed: true }, 'the ninth viewer');
  // A key does nothing either: the run stays paused before its first frame.
  await page.keyboard.press(' ');
  await page.keyboard.press('.');
  held.pop().close();
  await waitIn(page, () => window.tavriView.connection === 'live' && window.tavriView.state?.paused === true, undefined);
  const first = await page.evaluate(() => ({ latest: window.tavriView.latest, frames: window.tavriView.framesReceived }));
  assert.equal(first.latest, null, 'a frame came from a run paused before its first one (did a key reach it?)');
  const live = await drawn(page);
  assert.deepEqual(live, { station: false, under: false, radial: false, bodies: [false, false, false, false],
    pause: false, step: false, goto: false, speed: false }, 'before the first frame');
  await page.click('#step-frame');
  await pausedAt(page, 0);
  const placed = await drawn(page);
  assert.equal(placed.station && placed.under && placed.radial, true, `the first frame: ${JSON.stringify(placed)}`);
  assert.deepEqual(placed.bodies, [true, true, true, false]);
  for (const h of held) h.close();
  assert.deepEqual(problems.filter((p) => !/\/events/.test(p)), []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('the token leaves the address bar and the history, and a reload still gets in', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '600', '--speed', '0', '--pause-at', '60', '--quiet', '--plugin-stderr', '/dev/null']);
  const { url, token } = await address(runner);
  assert.match(token, /^[0-9a-f]{16,}$/);
  const { page, problems } = await openPage(browser(), url);
  await pausedAt(page, 60 * RATE - 1);
  const href = await page.evaluate(() => location.href);
  assert.equal(href, new URL('/', url).href);
  assert.ok(!href.includes(token));
  await page.reload({ waitUntil: 'load' });
  await pausedAt(page, 60 * RATE - 1);
  // One step back leaves the viewer: no step of the history has the token.
  await page.goBack({ waitUntil: 'load' });
  assert.equal(page.url(), 'about:blank', 'a step of the history holds the address with the token');
  await page.goForward({ waitUntil: 'load' });
  await pausedAt(page, 60 * RATE - 1);
  assert.equal(await page.evaluate(() => window.tavriView.connection), 'live');
  assert.ok(!(await page.evaluate(() => location.href)).includes(token));
  assert.deepEqual(problems.filter((p) => !/\/events/.test(p)), []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('a paused run left alone draws no picture; a change draws one', async () => {
  // Played for ten host seconds at real time, then paused: a reload finds
  // the speeds from the track the greeting brings.
  const runner = run(['--epoch', EPOCH, '--duration', '600', '--speed', '1', '--pause-at', '10', '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.setViewport({ width: 1280, height: 720 });
  await pausedAt(page, 10 * RATE - 1);
  await page.reload({ waitUntil: 'load' });
  await pausedAt(page, 10 * RATE - 1);
  const speeds = await page.evaluate(() => ['ground-speed', 'inertial-speed'].map((id) => document.getElementById(id).textContent));
  assert.match(speeds[0], /^7\.\d{3} km\/s$|^6\.\d{3} km\/s$/, 'the ground speed after a reload while paused');
  assert.match(speeds[1], /^7\.\d{3} km\/s$/, 'the inertial speed after a reload while paused');
  // Whatever the picture still had to settle, then three of the page's
  // one-second pace reports without a picture drawn.
  const quiet = async () => {
    await waitIn(page, () => {
      const v = window.tavriView;
      if (v.watchRenders !== v.renders) { v.watchRenders = v.renders; v.watchReports = v.pace.reports; return false; }
      return v.pace.reports - v.watchReports >= 3;
    }, undefined);
    return page.evaluate(() => ({ renders: window.tavriView.renders, pace: document.getElementById('perf').textContent }));
  };
  const idle = await quiet();
  assert.match(idle.pace, /^0 fps/, 'the pace says pictures were drawn');
  console.log(`# paused and idle: ${idle.renders} pictures in all, none for three seconds (${idle.pace})`);
  // A turn of the camera draws (the counter is alive); then quiet again.
  const box = await page.$eval('#view3d', (e) => { const r = e.getBoundingClientRect(); return { x: r.left + r.width / 2, y: r.top + r.height / 2 }; });
  await page.mouse.move(box.x, box.y);
  await page.mouse.down();
  await page.mouse.move(box.x + 80, box.y + 10, { steps: 5 });
  await page.mouse.up();
  await waitIn(page, (n) => window.tavriView.renders > n, idle.renders);
  const after = await quiet();
  assert.ok(after.renders > idle.renders);
  // A step draws its frame.
  await page.click('#step-frame');
  await pausedAt(page, 10 * RATE);
  await waitIn(page, (n) => window.tavriView.renders > n, after.renders);
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});
