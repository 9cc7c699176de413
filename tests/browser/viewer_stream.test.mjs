// The viewer's stream and access in a real headless Chromium: twenty tabs
// on one stream with working controls, the viewer beyond the most served
// told and let in when a place frees, a reconnect without a doubled track,
// the end of the run, the Sun of a replay without a Sun line of sight
// against ERFA, and another site's page that tries to drive the run.
// Every wait is for a condition; the one bound on time (a control of one
// of twenty tabs) is far above what a loopback request takes.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import http from 'node:http';
import path from 'node:path';
import { RUNNER, openPage } from './launch.mjs';
import { browserSession } from './session.mjs';

const EPOCH = '2019-12-09T18:00:00Z';
const WAIT = { timeout: 60000, polling: 20 };
const SUN_REFERENCE = process.env.SUN_REFERENCE ?? path.resolve(import.meta.dirname, '../../build/tests/browser/sun_reference');
const SHOTS = process.env.TAVRI_SCREENSHOTS; // a folder: the tests leave their pictures there
const { work, browser, run } = browserSession('tavri-view-stream-test-');
async function address(runner) {
  const url = new URL(await runner.url);
  return { url: url.href, port: Number(url.port), token: url.searchParams.get('token') };
}
async function shot(page, name) {
  if (SHOTS) await page.screenshot({ path: path.join(SHOTS, `${name}.png`) });
}


async function waitIn(page, fn, arg, options = WAIT) {
  try {
    await page.waitForFunction(fn, options, arg);
  } catch (e) {
    const seen = await page.evaluate(() => JSON.stringify({
      connection: window.tavriView?.connection, text: window.tavriView?.connectionText,
      frames: window.tavriView?.framesReceived, latest: window.tavriView?.latest?.frame, ended: window.tavriView?.ended,
    })).catch((x) => x.message);
    throw new Error(`${e.message}: ${fn}\n  page: ${seen}`);
  }
}

// A stream client of its own (not a browser): resolves with the status;
// close() ends it.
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

function post(port, target, token) {
  return new Promise((resolve, reject) => {
    const req = http.request({ host: '127.0.0.1', port, method: 'POST', path: target,
      headers: { 'X-Tavri-Token': token, 'Content-Length': '0' } }, (res) => {
      let text = '';
      res.on('data', (d) => { text += d; });
      res.on('end', () => resolve({ status: res.statusCode, text }));
    });
    req.on('error', reject);
    req.end();
  });
}

test('twenty tabs share one stream, and every tab\'s control is answered while its stream is live', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '3600', '--speed', '1', '--quiet']);
  const { url, port, token } = await address(runner);
  const tabs = [];
  for (let i = 0; i < 20; ++i) {
    const tab = await openPage(browser(), url);
    tabs.push(tab);
    await waitIn(tab.page, () => window.tavriView.connection === 'live' && window.tavriView.framesReceived > 0, undefined);
  }
  for (const { page } of tabs) assert.equal(await page.evaluate(() => window.tavriView.stream.shared), true);
  // One stream for all: of the eight places, seven are still free.
  const others = [];
  for (let i = 0; i < 7; ++i) {
    others.push(rawStream(port, token));
    assert.equal(await others.at(-1).status, 200, `stream ${i + 1} besides the tabs`);
  }
  const eighth = rawStream(port, token);
  assert.equal(await eighth.status, 503);
  for (const o of [...others, eighth]) o.close();
  // Every tab still receives, and its controls answer.  What this catches
  // is a control queued behind the browser's six connections to the host,
  // all held by streams: it is never answered while they stay open.  So
  // what is asserted is a condition: the answer comes while the tab's
  // stream is still live.  The 10 s is a liveness bound only, turning that
  // hang into a failure (twenty tabs drawing with a software renderer load
  // a small machine, under the sanitizers more so); the time a control
  // takes is measured and printed, not judged.
  const times = [];
  for (const [i, { page }] of tabs.entries()) {
    const n = await page.evaluate(() => window.tavriView.framesReceived);
    await waitIn(page, (k) => window.tavriView.framesReceived > k, n);
    const speed = String(1 + (i % 2));
    const answer = await page.evaluate(async (s) => {
      const t0 = performance.now();
      const status = await window.tavriView.control('speed', s);
      return { status, ms: performance.now() - t0, live: window.tavriView.connection === 'live' };
    }, speed);
    assert.equal(answer.status, 200, `tab ${i}`);
    assert.ok(answer.live, `tab ${i}: the control was answered only once the stream had gone`);
    assert.ok(answer.ms < 10000, `tab ${i}: no answer to a control within the liveness bound (${answer.ms} ms)`);
    times.push(answer.ms);
  }
  times.sort((a, b) => a - b);
  console.log(`# a control with twenty tabs open: median ${times[10].toFixed(1)} ms, longest ${times[19].toFixed(1)} ms`);
  // The last change reaches the first tab through the shared stream.
  await waitIn(tabs[0].page, () => window.tavriView.state?.speed === 2, undefined);
  await shot(tabs[19].page, 'tab-20');
  for (const { page, problems } of tabs) {
    assert.deepEqual(problems.filter((p) => !/WebGL|context/i.test(p)), []);
    await page.close();
  }
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('a viewer beyond the most served is told so, and gets in when a place frees', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '3600', '--speed', '1', '--quiet']);
  const { url, port, token } = await address(runner);
  const held = [];
  for (let i = 0; i < 8; ++i) {
    held.push(rawStream(port, token));
    assert.equal(await held.at(-1).status, 200);
  }
  const { page, problems } = await openPage(browser(), url);
  await waitIn(page, () => window.tavriView.connection === 'busy', undefined);
  const note = await page.evaluate(() => {
    const n = document.getElementById('stream-note');
    return { hidden: n.hidden, text: n.textContent, shown: n.getBoundingClientRect().height > 0 };
  });
  assert.equal(note.hidden, false);
  assert.ok(note.shown, 'the note takes no room');
  assert.match(note.text, /too many viewers: 8 browsers are connected/);
  assert.match(note.text, /trying again every 1 s/);
  await shot(page, 'ninth-viewer');
  held.pop().close();
  await waitIn(page, () => window.tavriView.connection === 'live' && window.tavriView.framesReceived > 0, undefined);
  assert.equal(await page.evaluate(() => document.getElementById('stream-note').hidden), true);
  for (const h of held) h.close();
  assert.deepEqual(problems.filter((p) => !/\/events/.test(p)), []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('a reconnect starts the track and the log anew: no point and no entry twice', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '3600', '--speed', '30', '--faults', 'all', '--seed', '11', '--quiet']);
  const { url } = await address(runner);
  const { page, problems } = await openPage(browser(), url);
  await waitIn(page, () => window.tavriView.framesReceived > 0 && window.tavriView.map?.track.length > 50, undefined);
  const hellos = await page.evaluate(() => window.tavriView.hellos);
  await page.evaluate(() => window.tavriView.stream.drop());
  await waitIn(page, (h) => window.tavriView.hellos > h && window.tavriView.connection === 'live', hellos);
  const before = await page.evaluate(() => window.tavriView.map.track.length);
  await waitIn(page, (n) => window.tavriView.map.track.length > n + 20, before);
  const seen = await page.evaluate(() => {
    const { map, logs } = window.tavriView;
    const keys = map.track.map(([a, b]) => `${a},${b}`);
    return { points: keys.length, distinct: new Set(keys).size, numbers: logs.map((l) => l.number) };
  });
  assert.equal(seen.distinct, seen.points, 'a track point appears twice');
  for (let i = 1; i < seen.numbers.length; ++i) assert.ok(seen.numbers[i] > seen.numbers[i - 1], `log entry ${seen.numbers[i]} twice or out of order`);
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('the end of the run: said on the page, the last frame kept, the controls off', async () => {
  const DURATION = 30, LAST = DURATION * 60;
  const runner = run(['--epoch', EPOCH, '--duration', String(DURATION), '--speed', '0', '--pause-at', '20', '--quiet']);
  const { url } = await address(runner);
  const { page, problems } = await openPage(browser(), url);
  await waitIn(page, () => window.tavriView.state?.paused === true, undefined);
  assert.equal(await page.evaluate(() => window.tavriView.control('resume')), 200);
  await waitIn(page, () => window.tavriView.connection === 'ended', undefined);
  await waitIn(page, (last) => window.tavriView.shownFrame?.frame === last, LAST);
  const shown = await page.evaluate(() => ({
    frame: document.getElementById('frame').textContent,
    note: document.getElementById('stream-note').textContent,
    noteHidden: document.getElementById('stream-note').hidden,
    connection: document.getElementById('connection').textContent,
    enabled: [...document.querySelectorAll('#controls button, #controls input')].filter((b) => !b.disabled).map((b) => b.id || b.textContent),
    controls: document.querySelectorAll('#controls button').length,
  }));
  assert.equal(Number(shown.frame), LAST);
  assert.equal(shown.noteHidden, false);
  assert.match(shown.note, /The run has ended/);
  assert.equal(shown.connection, 'run ended');
  assert.ok(shown.controls > 0);
  assert.deepEqual(shown.enabled, [], 'controls still on after the end');
  // A click on a control does nothing, and says nothing in the console.
  await page.click('#pause').catch(() => {});
  assert.equal(await page.evaluate(() => window.tavriView.control('pause')), 0);
  await shot(page, 'ended');
  assert.equal((await runner.exited).code, 0);
  // The page still shows the last frame after the server has gone.
  assert.equal(await page.evaluate(() => window.tavriView.shownFrame.frame), LAST);
  assert.deepEqual(problems, []);
  await page.close();
});

// The angle in degrees between two directions.
function degreesApart(a, b) {
  const dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  const n = Math.hypot(...a) * Math.hypot(...b);
  return Math.acos(Math.min(1, Math.max(-1, dot / n))) * 180 / Math.PI;
}

test('the Sun of a replay without a Sun line of sight is ERFA\'s, and said so; with one, the telemetry\'s', async () => {
  const full = path.join(work, 'with-sun.csv');
  const made = spawnSync(RUNNER, ['--epoch', EPOCH, '--duration', '400', '--save-telemetry', full, '--quiet', '--plugin-stderr', '/dev/null']);
  assert.equal(made.status, 0, String(made.stderr));
  // The same recording without its three Sun columns.
  const lines = readFileSync(full, 'utf8').trimEnd().split('\n').map((l) => l.split(','));
  const keep = lines[0].map((name, i) => (/SolarLOS/.test(name) ? -1 : i)).filter((i) => i >= 0);
  assert.equal(keep.length, lines[0].length - 3);
  const bare = path.join(work, 'without-sun.csv');
  writeFileSync(bare, lines.map((l) => keep.map((i) => l[i]).join(',')).join('\n') + '\n');
  // Tolerance 1 degree: the reference is ERFA's ITRS; the server's Sun is
  // ERFA's as well (some 1e-6 rad apart); the telemetry's goes through
  // J2000 and mean sidereal time without precession (0.3 degree in 2019).
  const cases = [
    { file: bare, source: 'ephemeris', note: true },
    { file: full, source: 'telemetry', note: false },
  ];
  for (const c of cases) {
    const runner = run(['--telemetry', c.file, '--epoch', EPOCH, '--speed', '0', '--pause-at', '300', '--quiet']);
    const { page, problems } = await openPage(browser(), (await address(runner)).url);
    await waitIn(page, () => window.tavriView.state?.paused === true && window.tavriView.latest &&
      window.tavriView.shownFrame === window.tavriView.latest, undefined);
    const seen = await page.evaluate(() => {
      const { scene, shownFrame } = window.tavriView;
      const s = scene.sunDirection.clone().applyQuaternion(scene.globe.quaternion.clone().invert());
      return { sun: [s.x, s.y, s.z], known: scene.sunKnown, source: scene.sunSource, utc: shownFrame.utc_ms,
        note: !document.getElementById('sun-note').hidden, noteText: document.getElementById('sun-note').textContent };
    });
    const reference = String(spawnSync(SUN_REFERENCE, [String(seen.utc)]).stdout).trim().split(/\s+/).map(Number);
    assert.equal(reference.length, 3);
    assert.equal(seen.known, true);
    assert.equal(seen.source, c.source);
    assert.equal(seen.note, c.note);
    if (c.note) assert.match(seen.noteText, /ERFA/);
    const apart = degreesApart(seen.sun, reference);
    assert.ok(apart < 1, `${c.source}: the Sun ${apart.toFixed(3)} degrees from ERFA's`);
    console.log(`# ${c.source}: the page's Sun ${apart.toFixed(4)} degrees from ERFA's`);
    if (c.note) await shot(page, 'sun-from-ephemeris');
    assert.deepEqual(problems, []);
    await page.close();
    runner.child.kill('SIGINT');
    await runner.exited;
  }
});

test('another site\'s page cannot drive the run: a text/plain form, a no-cors fetch, a form with the token', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '3600', '--speed', '1', '--quiet']);
  const { port, token } = await address(runner);
  const target = `http://127.0.0.1:${port}`;
  // The other site: a page on another port of this machine.
  const evil = http.createServer((req, res) => {
    res.setHeader('Content-Type', 'text/html');
    res.end(`<!doctype html><body>
      <form id="plain" method="POST" enctype="text/plain" action="${target}/control/speed?value=600&token=${token}" target="f1"><input name="value" value="600"></form>
      <form id="url" method="POST" action="${target}/control/pause?token=${token}" target="f2"><input name="x" value="1"></form>
      <iframe name="f1"></iframe><iframe name="f2"></iframe>
      <script>
        window.done = (async () => {
          const tries = [
            fetch('${target}/control/pause', { method: 'POST', mode: 'no-cors', body: 'x' }),
            fetch('${target}/control/pause', { method: 'POST', mode: 'no-cors', headers: { 'Content-Type': 'text/plain' }, body: 'value=1' }),
            fetch('${target}/control/pause', { method: 'POST', headers: { 'X-Tavri-Token': '${token}' } }),
          ];
          const results = await Promise.allSettled(tries);
          document.getElementById('plain').submit();
          document.getElementById('url').submit();
          return results.map((r) => r.status);
        })();
      </script></body>`);
  });
  await new Promise((resolve) => evil.listen(0, '127.0.0.1', resolve));
  const page = await browser().newPage();
  const answers = [];
  page.on('response', (r) => { if (r.url().startsWith(target)) answers.push({ method: r.request().method(), status: r.status() }); });
  await page.goto(`http://127.0.0.1:${evil.address().port}/`, { waitUntil: 'load' });
  const fetched = await page.evaluate(() => window.done);
  // The CORS-checked fetch with the token header is stopped by the browser
  // (its preflight gets no consent); the no-cors ones reach the server and are refused.
  assert.equal(fetched[2], 'rejected');
  // Both forms reached the server and were refused.
  await page.waitForFunction(() => [...document.querySelectorAll('iframe')].every((f) => {
    try { return f.contentWindow.location.href === 'about:blank'; } catch { return true; }
  }), WAIT);
  const posts = () => answers.filter((a) => a.method === 'POST');
  const deadline = Date.now() + 30000;
  while (posts().length < 4 && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
  assert.equal(posts().length, 4, `answers seen: ${JSON.stringify(answers)}`);
  for (const a of posts()) assert.equal(a.status, 403);
  // The preflight of the fetch with the token header gets no consent.
  for (const a of answers.filter((x) => x.method === 'OPTIONS')) assert.ok(a.status >= 400, JSON.stringify(a));
  // The run goes on unchanged: asked with the token.
  const state = JSON.parse((await post(port, '/control/resume', token)).text);
  assert.deepEqual(state, { speed: 1, paused: false });
  await page.close();
  evil.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});
