// tavri-run --view in a real headless Chromium: the page, the stream, the
// controls, the scene's transforms against the frames CSV, the lamp on a
// replay with faults, several and vanishing browsers, and what the server
// refuses.  Every wait is for a condition; no result depends on timing.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import { RUNNER, openPage } from './launch.mjs';
import { browserSession } from './session.mjs';

const EPOCH = '2019-12-09T18:00:00Z';
const WAIT = { timeout: 60000, polling: 20 };
const { work, browser, run } = browserSession('tavri-view-test-');


// What a page has seen, for the message of a wait that failed.
async function pageReport(page) {
  return page.evaluate(() => {
    const v = window.tavriView;
    return JSON.stringify({
      visibility: document.visibilityState, focus: document.hasFocus(), stream: v.connection,
      framesReceived: v.framesReceived, latest: v.latest?.frame, shown: v.shownFrame?.frame,
      state: v.state, stateEvents: v.stateEvents, ended: v.ended, animationFrames: v.animationFrames,
      now: performance.now(),
    });
  }).catch((e) => `(page not readable: ${e.message})`);
}

// Waits until fn(arg) holds in the page; on a timeout the error tells
// what the page had seen when the wait began and when it gave up.
async function waitIn(page, fn, arg, options = WAIT) {
  const before = await pageReport(page);
  try {
    await page.waitForFunction(fn, options, arg);
  } catch (e) {
    throw new Error(`${e.message}: ${fn}\n  at start: ${before}\n  at end:   ${await pageReport(page)}`);
  }
}

function csvRow(file, frame) {
  const lines = readFileSync(file, 'utf8').trimEnd().split('\n');
  const header = lines[0].split(',');
  const row = lines[1 + frame].split(',');
  assert.equal(Number(row[0]), frame);
  return Object.fromEntries(header.map((h, i) => [h, row[i]]));
}

// A raw request, the path sent exactly as given; token: the run's token,
// sent in the control header.
function request(port, method, target, { headers = {}, body, token } = {}) {
  const all = { ...headers };
  if (token !== undefined) all['X-Tavri-Token'] = token;
  if (method === 'POST' && body === undefined) all['Content-Length'] = '0';
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method, path: target, headers: all }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('error', reject);
    if (body !== undefined) req.write(body);
    req.end();
  });
}

test('a simulated orbit: frames, two pages, pause, the CSV row, the globe, resume, speed, refusals', async () => {
  const out = path.join(work, 'orbit');
  const DURATION = 900, LAST_FRAME = DURATION * 60;
  const runner = run(['--epoch', EPOCH, '--duration', String(DURATION), '--speed', '1', '--out-dir', out, '--quiet']);
  const url = await runner.url;
  const port = Number(new URL(url).port), token = new URL(url).searchParams.get('token');

  const one = await openPage(browser(), url);
  const two = await openPage(browser(), url);
  // Only the page in front draws (animation frames); both receive the stream.
  for (const { page } of [one, two])
    await waitIn(page, () => window.tavriView.framesReceived >= 5, undefined);
  // Both keep receiving.
  const seen = await Promise.all([one, two].map(({ page }) => page.evaluate(() => window.tavriView.latest.frame)));
  for (const [i, { page }] of [one, two].entries())
    await waitIn(page, (f) => window.tavriView.latest.frame > f, seen[i]);
  await two.page.close();

  // Pause: the frame counter stops.
  const page = one.page;
  await page.bringToFront();
  assert.equal(await page.evaluate(() => window.tavriView.control('pause')), 200);
  await waitIn(page, () => window.tavriView.state.paused === true, undefined);
  // The last frame before the pause reaches the page within a pump round;
  // a state event sent after the pause and received back proves the round passed.
  const speedBefore = await page.evaluate(() => window.tavriView.state.speed);
  for (let i = 0; i < 3; ++i) {
    const n = await page.evaluate(() => window.tavriView.stateEvents);
    await page.evaluate(() => window.tavriView.control('pause'));
    await waitIn(page, (k) => window.tavriView.stateEvents > k, n);
  }
  const paused = await page.evaluate(() => window.tavriView.latest.frame);
  for (let i = 0; i < 3; ++i) {
    const n = await page.evaluate(() => window.tavriView.stateEvents);
    await page.evaluate(() => window.tavriView.control('pause'));
    await waitIn(page, (k) => window.tavriView.stateEvents > k, n);
    assert.equal(await page.evaluate(() => window.tavriView.latest.frame), paused, 'paused, yet frames came');
  }
  await waitIn(page, () => window.tavriView.shownFrame === window.tavriView.latest, undefined);
  const panel = await page.evaluate(() => ({
    frame: document.getElementById('frame').textContent,
    time: document.getElementById('host-time').dataset.exact,
    values: Object.fromEntries([...document.querySelectorAll('td[data-column]')].map((td) => [td.dataset.column, td.textContent])),
  }));
  assert.equal(Number(panel.frame), paused);
  assert.equal(Object.keys(panel.values).length, 20);

  // The globe: the point under the station (EARTH P, Y as latitude and
  // longitude on the globe's sphere) must lie on the line from the Earth's
  // centre to the station.  Tolerance 1e-12 rad: the transform is double
  // arithmetic of a few rotations (error about 1e-15); a wrong sign, axis
  // or order of the turns misses by degrees.
  const lat = Number(panel.values['EARTH.P']) * Math.PI / 180, lon = Number(panel.values['EARTH.Y']) * Math.PI / 180;
  const local = [Math.cos(lat) * Math.cos(lon), Math.cos(lat) * Math.sin(lon), Math.sin(lat)];
  const geometry = await page.evaluate((p) => {
    const { THREE, globe, station } = window.tavriView;
    globe.updateMatrixWorld(true);
    station.updateMatrixWorld(true);
    const under = new THREE.Vector3(...p).multiplyScalar(6371).applyMatrix4(globe.matrixWorld);
    const at = station.getWorldPosition(new THREE.Vector3());
    const sine = new THREE.Vector3().crossVectors(under, at).length() / (under.length() * at.length());
    return { sine, dot: under.dot(at), distance: at.length() };
  }, local);
  assert.ok(geometry.sine < 1e-12, `sub-station point off the station's line by ${geometry.sine} rad`);
  assert.ok(geometry.dot > 0, 'sub-station point on the far side');
  // The station at HORIZON z km from the centre (1e-9 relative: one double product).
  assert.ok(Math.abs(geometry.distance / Number(panel.values['HORIZON.z']) - 1) < 1e-9);

  // Bad control values: 400 with a message, nothing changed.
  for (const bad of ['abc', '-1', 'nan', 'inf', '1e7', '', '0x10', '1,5', '60%20']) {
    const r = await request(port, 'POST', `/control/speed?value=${bad}`, { token });
    assert.equal(r.status, 400, `speed '${bad}'`);
    assert.match(r.text, /speed/);
  }
  assert.equal((await request(port, 'POST', '/control/speed', { token })).status, 400);
  const unchanged = JSON.parse((await request(port, 'POST', '/control/pause', { token })).text);
  assert.deepEqual(unchanged, { speed: speedBefore, paused: true });
  assert.equal(await page.evaluate(() => window.tavriView.latest.frame), paused);

  // Paths outside the viewer's own: 404.
  for (const target of ['/../etc/passwd', '/%2e%2e/%2e%2e/etc/passwd', '/app/../../README.md', '/app/%2e%2e/%2e%2e/CMakeLists.txt',
    '/app/..%2fmain.js', '//etc/passwd', '/etc/passwd', '/nothing', '/app/', '/app/.hidden', '/vendor/../package.json',
    '/vendor/three/build/three.module.js', '/node_modules/three/package.json', '/standin_host/scene_description.json',
    '/control/pause', '/index.html/..', '/%2Fetc%2Fpasswd'])
    assert.equal((await request(port, 'GET', target)).status, 404, target);
  assert.equal((await request(port, 'POST', '/control/stop', { token })).status, 404);
  assert.equal((await request(port, 'GET', '/app/main.js')).status, 200);
  // Bounded requests: a long header and a long body are refused.
  const longHeader = await request(port, 'GET', '/', { headers: { 'X-Long': 'a'.repeat(20000) } }).catch(() => ({ status: 'closed' }));
  assert.notEqual(longHeader.status, 200);
  const longBody = await request(port, 'POST', '/control/pause', { body: 'v'.repeat(4096), headers: { 'Content-Type': 'text/plain', 'Content-Length': '4096' } });
  assert.equal(longBody.status, 413);

  // Resume: the counter moves again.
  assert.equal(await page.evaluate(() => window.tavriView.control('resume')), 200);
  await waitIn(page, (f) => window.tavriView.latest.frame > f, paused);
  // Speed 600: sixty host seconds go by in a tenth of a wall second; at
  // speed 1 they would take a minute, beyond the wait's limit.  The frame
  // is read before the change: at 600 the rest of the run takes a second
  // and a half, which a loaded machine may spend before any read after the
  // change, and the last frame counts as reached.
  const before600 = await page.evaluate(() => window.tavriView.latest.frame);
  assert.ok(before600 + 60 * 60 < LAST_FRAME, `frame ${before600}: too little of the run left to see speed 600`);
  assert.equal(await page.evaluate(() => window.tavriView.control('speed', '600')), 200);
  await waitIn(page, (f) => window.tavriView.latest.frame > f + 60 * 60, before600, { timeout: 30000, polling: 20 });
  await waitIn(page, () => window.tavriView.state.speed === 600, undefined);
  // At that speed to the end, which the page sees before the server goes.
  await waitIn(page, () => window.tavriView.ended === true, undefined);
  assert.equal(await page.evaluate(() => window.tavriView.latest.frame), LAST_FRAME);
  assert.deepEqual(one.problems, []);
  assert.deepEqual(two.problems, []);
  await page.close();
  const { code } = await runner.exited;
  assert.equal(code, 0, runner.output().stderr);

  // The panel at the paused frame equals that frame's row of the frames CSV.
  const row = csvRow(path.join(out, 'frames.csv'), paused);
  assert.equal(panel.time, row.time);
  for (const [column, text] of Object.entries(panel.values)) assert.equal(text, row[column], column);
});

test('the lamp shows propagated and fault states on a replay with faults', async () => {
  const telemetry = path.join(work, 'faults.csv');
  // With this seed the samples come at 1 Hz with faults, and an outage
  // (telemetry fault) lasts from 380 s to 500 s of host time.
  const made = spawnSync(RUNNER, ['--epoch', EPOCH, '--faults', 'all', '--seed', '11', '--duration', '1800',
    '--save-telemetry', telemetry, '--quiet', '--plugin-stderr', '/dev/null']);
  assert.equal(made.status, 0, String(made.stderr));
  // Each run goes unpaced to its pause and waits there for the page, so
  // what the page shows does not depend on how fast the machine is.
  const cases = [
    { pauseAt: '100.5', lastFrame: 6029, lamp: 'propagated' },
    { pauseAt: '440', lastFrame: 26399, lamp: 'telemetry fault', warnings: true },
  ];
  for (const c of cases) {
    const out = path.join(work, `lamp-${c.pauseAt}`);
    const runner = run(['--telemetry', telemetry, '--epoch', EPOCH, '--speed', '0', '--pause-at', c.pauseAt,
      '--duration', '600', '--out-dir', out, '--quiet']);
    const { page, problems } = await openPage(browser(), await runner.url);
    await waitIn(page, (last) => window.tavriView.state?.paused === true && window.tavriView.latest?.frame === last &&
      window.tavriView.shownFrame === window.tavriView.latest, c.lastFrame);
    const shown = await page.evaluate(() => ({
      lamp: document.getElementById('lamp').dataset.state,
      x: document.querySelector('td[data-column="ISS_STATE.x"]').textContent,
      attrib: document.querySelector('td[data-column="ISS_STATE.attrib"]').textContent,
    }));
    assert.equal(shown.lamp, c.lamp, `paused before ${c.pauseAt} s`);
    if (c.warnings) {
      assert.ok(await page.evaluate(() => window.tavriView.logs.some((l) => l.level === 'warning')), 'no warning in the log');
      assert.ok(await page.evaluate(() => document.querySelectorAll('#log li.warning').length > 0), 'warnings not marked');
    }
    assert.equal(await page.evaluate(() => window.tavriView.control('resume')), 200);
    await waitIn(page, () => window.tavriView.ended === true, undefined);
    assert.deepEqual(problems, []);
    await page.close();
    assert.equal((await runner.exited).code, 0);
    // The lamp was shown from the values of that frame's row of the frames CSV.
    const row = csvRow(path.join(out, 'frames.csv'), c.lastFrame);
    assert.equal(shown.x, row['ISS_STATE.x']);
    assert.equal(shown.attrib, row['ISS_STATE.attrib']);
    const expected = (Number(row['ISS_STATE.attrib']) & 4) ? 'telemetry fault' : Number(row['ISS_STATE.x']) === 1 ? 'propagated' : 'fresh sample';
    assert.equal(expected, c.lamp);
  }
});

test('browsers that stall or vanish do not stop the run; Ctrl-C while paused ends it with complete files', async () => {
  const out = path.join(work, 'stall');
  const runner = run(['--epoch', EPOCH, '--duration', '2400', '--speed', '60', '--out-dir', out, '--quiet']);
  const address = new URL(await runner.url);
  const port = Number(address.port), token = address.searchParams.get('token');
  const streamRequest = `GET /events?token=${token} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\n\r\n`;
  // One connection that never reads, one that goes away after its first bytes.
  const stalled = net.connect(port, '127.0.0.1', () => stalled.write(streamRequest));
  stalled.pause();
  const vanishing = net.connect(port, '127.0.0.1', () => vanishing.write(streamRequest));
  vanishing.once('data', () => vanishing.destroy());
  const { page } = await openPage(browser(), await runner.url);
  await waitIn(page, () => window.tavriView.framesReceived >= 1, undefined);
  await page.close();
  // The rest as fast as the machine allows, with the stalled connection still open.
  assert.equal((await request(port, 'POST', '/control/speed?value=0', { token })).status, 200);
  const { code } = await runner.exited;
  stalled.destroy();
  assert.equal(code, 0, runner.output().stderr);
  const lines = readFileSync(path.join(out, 'frames.csv'), 'utf8').trimEnd().split('\n');
  assert.equal(lines.length, 1 + 2400 * 60 + 1);

  // Paused, then Ctrl-C: exit 130 and a complete CSV up to the last frame run.
  const out2 = path.join(work, 'interrupt');
  const second = run(['--epoch', EPOCH, '--duration', '600', '--speed', '1', '--out-dir', out2, '--quiet']);
  const address2 = new URL(await second.url);
  assert.equal((await request(Number(address2.port), 'POST', '/control/pause', { token: address2.searchParams.get('token') })).status, 200);
  second.child.kill('SIGINT');
  const stopped = await second.exited;
  assert.equal(stopped.code, 130);
  const rows = readFileSync(path.join(out2, 'frames.csv'), 'utf8');
  assert.ok(rows.endsWith('\n'));
});

test('the screenshot is not blank: the globe is drawn', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '120', '--speed', '1', '--quiet']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await waitIn(page, () => window.tavriView.shownFrame !== null && window.tavriView.latest.kind !== 'no_update', undefined);
  // The globe's centre on the screen, and how much of the canvas is lit:
  // the globe covers about a fifth of it, partly in the night; the sky is dark.
  const picture = await page.evaluate(async () => {
    const { THREE, scene } = window.tavriView;
    const canvas = document.getElementById('scene');
    const centre = new THREE.Vector3(0, 0, 0).project(scene.camera);
    const image = new Image();
    image.src = canvas.toDataURL('image/png');
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width; c.height = image.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(image, 0, 0);
    const data = ctx.getImageData(0, 0, c.width, c.height).data;
    let lit = 0;
    const colours = new Set();
    for (let i = 0; i < data.length; i += 4 * 7) {
      if (data[i] + data[i + 1] + data[i + 2] > 60) lit += 1;
      colours.add((data[i] >> 4) << 8 | (data[i + 1] >> 4) << 4 | (data[i + 2] >> 4));
    }
    // A box around the globe's centre: coastlines and graticule are drawn
    // unlit, so even a globe in the night shows them there.
    const cx = Math.round((centre.x + 1) / 2 * c.width), cy = Math.round((1 - centre.y) / 2 * c.height);
    const side = Math.round(c.height / 5);
    const box = ctx.getImageData(cx - side / 2, cy - side / 2, side, side).data;
    let boxLit = 0;
    for (let i = 0; i < box.length; i += 4) if (box[i] + box[i + 1] + box[i + 2] > 60) boxLit += 1;
    return { litShare: lit / (data.length / 4 / 7), colours: colours.size, boxLit: boxLit / (box.length / 4) };
  });
  assert.ok(picture.litShare > 0.04, `only ${picture.litShare} of the canvas lit`);
  assert.ok(picture.colours > 50, `only ${picture.colours} colours`);
  assert.ok(picture.boxLit > 0.02, `only ${picture.boxLit} of the globe's centre drawn`);
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});
