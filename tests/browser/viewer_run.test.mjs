// The viewer's hold on the run in a real headless Chromium: the marks of
// rejected samples and telemetry faults survive a stream cut on the
// server's side, a page opened later and a run that goes on; the page of a
// ninth browser (no stream) can neither show nor use the controls; "go to"
// past the end is refused with the end, the last frame holds the run and
// "replay from the start" begins it again.  Every wait is for a condition.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import http from 'node:http';
import { openPage } from './launch.mjs';
import { browserSession } from './session.mjs';

const EPOCH = '2019-12-09T18:00:00Z';
const WAIT = { timeout: 60000, polling: 20 };
const { browser, run } = browserSession();

async function waitIn(page, fn, arg, options = WAIT) {
  try {
    await page.waitForFunction(fn, options, arg);
  } catch (e) {
    const seen = await page.evaluate(() => JSON.stringify({
      connection: window.tavriView?.connection, hellos: window.tavriView?.hellos,
      marks: window.tavriView?.track?.marks.length, state: window.tavriView?.state,
    })).catch((x) => x.message);
    throw new Error(`${e.message}: ${fn}\n  page: ${seen}`);
  }
}

const marksOf = (page) => page.evaluate(() => window.tavriView.track.marks.map((m) => [m.lat, m.lon, m.kind]));

// Cuts every connection the runner holds on its port from the server's
// side (ss -K: the socket destroyed in the kernel, as a crashed proxy or a
// dropped route would); false where the system cannot.
function cutServerSide(port) {
  const r = spawnSync('ss', ['-K', 'state', 'established', `( sport = :${port} )`], { encoding: 'utf8' });
  return r.status === 0 && r.stdout.split('\n').filter((l) => l.includes(`:${port}`)).length > 0;
}

test('every mark of the run comes to a page that joins late, reconnects after a cut, or opens in another browser', async (t) => {
  // At full speed to host time 1500 s, then paused: the page joins after
  // every frame with a mark has run, so it has seen none of them.
  const runner = run(['--epoch', EPOCH, '--duration', '3600', '--speed', '0', '--pause-at', '1500',
    '--faults', 'all', '--seed', '11', '--quiet']);
  const url = new URL(await runner.url);
  const { page, problems } = await openPage(browser(), url.href);
  await waitIn(page, () => window.tavriView.state?.paused === true && window.tavriView.connection === 'live', undefined);
  await waitIn(page, () => window.tavriView.track.marks.length > 0, undefined);
  const joined = await marksOf(page);
  assert.ok(joined.some((m) => m[2] === 'rejected'), 'a rejected sample is marked');
  assert.ok(joined.some((m) => m[2] === 'fault'), 'a telemetry fault is marked');

  // The server's side of the stream is cut: the page reconnects and has
  // every mark again, none twice.
  const hellos = await page.evaluate(() => window.tavriView.hellos);
  if (cutServerSide(url.port)) {
    await waitIn(page, (h) => window.tavriView.hellos > h && window.tavriView.connection === 'live', hellos);
  } else {
    t.diagnostic('ss -K cannot destroy sockets here: the page drops its stream itself');
    await page.evaluate(() => window.tavriView.stream.drop());
    await waitIn(page, (h) => window.tavriView.hellos > h && window.tavriView.connection === 'live', hellos);
  }
  assert.deepEqual(await marksOf(page), joined, 'the marks after the reconnect');

  // Another browser (a context of its own: its own stream) gets them in
  // its hello too.
  const other = await browser().createBrowserContext();
  const { page: second, problems: secondProblems } = await openPage(other, url.href);
  await waitIn(second, () => window.tavriView.connection === 'live' && window.tavriView.hellos > 0, undefined);
  assert.deepEqual(await marksOf(second), joined, 'the marks of a page opened later');

  // The run goes on to 3000 s: the marks made meanwhile come to the page
  // that watched, and a page opening afterwards has the same.
  const go = await page.evaluate(() => window.tavriView.control('go', { frame: String(3000 * 60) }));
  assert.equal(go, 200);
  await waitIn(page, () => window.tavriView.state?.paused === true && window.tavriView.state.frame === 180000, undefined);
  await waitIn(page, (n) => window.tavriView.track.marks.length > n, joined.length);
  const watched = await marksOf(page);
  const third = await other.newPage();
  await third.goto(url.href, { waitUntil: 'load', timeout: 120000 });
  await waitIn(third, () => window.tavriView.connection === 'live' && window.tavriView.state?.frame === 180000, undefined);
  assert.deepEqual(await marksOf(third), watched, 'the marks of a page opened after the run went on');
  assert.deepEqual(watched.slice(0, joined.length), joined);
  assert.deepEqual(problems, []);
  assert.deepEqual(secondProblems, []);
  await other.close();
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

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

const runControls = (page) => page.evaluate(() => [...document.querySelectorAll('#controls button, #controls input')]
  .filter((e) => e.id !== 'help-button' && !e.hidden).map((e) => ({ id: e.id || e.textContent, disabled: e.disabled })));

test('the page of a ninth browser, which gets no stream, has its controls off and cannot drive the run', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '3600', '--speed', '1', '--quiet']);
  const url = new URL(await runner.url);
  const port = Number(url.port), token = url.searchParams.get('token');
  const held = [];
  for (let i = 0; i < 8; ++i) {
    held.push(rawStream(port, token));
    assert.equal(await held.at(-1).status, 200);
  }
  const { page, problems } = await openPage(browser(), url.href);
  await waitIn(page, () => window.tavriView.connection === 'busy', undefined);
  const off = await runControls(page);
  assert.ok(off.length > 5);
  assert.deepEqual(off.filter((c) => !c.disabled), [], 'a control is on without a stream');
  // Its page's request is refused by the runner too, and changes nothing.
  const refused = await page.evaluate(async () => (await import('/app/stream.js')).control('pause'));
  assert.equal(refused.status, 403);
  assert.match(refused.text, /cannot drive the run it cannot watch/);
  await page.keyboard.press('Space');
  held.pop().close();
  await waitIn(page, () => window.tavriView.connection === 'live' && window.tavriView.state !== null, undefined);
  assert.equal(await page.evaluate(() => window.tavriView.state.paused), false, 'the run was paused by a page without a stream');
  assert.deepEqual((await runControls(page)).filter((c) => c.disabled), [], 'a control stays off with the stream');
  assert.equal(await page.evaluate(() => window.tavriView.control('pause')), 200);
  await waitIn(page, () => window.tavriView.state?.paused === true, undefined);
  for (const h of held) h.close();
  assert.deepEqual(problems.filter((p) => !/\/events|403/.test(p)), []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('"go to" past the end is refused with the end; the last frame holds the run; "replay from the start" begins it again', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '120', '--speed', '0', '--pause-at', '10', '--quiet']);
  const url = new URL(await runner.url);
  const { page, problems } = await openPage(browser(), url.href);
  await waitIn(page, () => window.tavriView.state?.paused === true && window.tavriView.state.frame === 599, undefined);
  await page.type('#goto-input', '99999');
  await page.click('#goto-form button');
  await waitIn(page, () => /past the end/.test(document.getElementById('control-error').textContent), undefined);
  assert.equal(await page.evaluate(() => document.getElementById('control-error').textContent),
    'go: frame 5999940 is past the end: the run ends at frame 7200 (host time 120 s)');
  assert.equal(await page.evaluate(() => window.tavriView.state.frame), 599, 'the refused jump moved the run');
  assert.equal(runner.child.exitCode, null);
  // A click at the bar's right end: the run stops on its last frame and stays.
  const bar = await page.evaluate(() => { const r = document.getElementById('bar').getBoundingClientRect(); return { x: Math.ceil(r.right) - 1, y: r.top + r.height / 2 }; });
  await page.mouse.click(bar.x, bar.y);
  await waitIn(page, () => window.tavriView.state?.at_end === true && window.tavriView.state.frame === 7200, undefined);
  await waitIn(page, () => window.tavriView.shownFrame?.frame === 7200, undefined);
  const atEnd = await page.evaluate(() => ({
    replay: !document.getElementById('replay').hidden && !document.getElementById('replay').disabled,
    state: document.getElementById('bar-state').textContent,
    connection: window.tavriView.connection,
  }));
  assert.equal(atEnd.replay, true, 'no "replay from the start" at the end');
  assert.match(atEnd.state, /frame 7200 .*at the end of the run: replay from the start, or resume to end it/);
  assert.equal(atEnd.connection, 'live');
  assert.equal(runner.child.exitCode, null, 'the run ended on its last frame');
  await page.click('#replay');
  await waitIn(page, () => window.tavriView.state?.paused === true && window.tavriView.state.frame === 0 && !window.tavriView.state.at_end, undefined);
  assert.equal(await page.evaluate(() => document.getElementById('replay').hidden), true);
  // Resumed at full speed, the run plays to its end and ends.
  assert.equal(await page.evaluate(() => window.tavriView.control('resume')), 200);
  await waitIn(page, () => window.tavriView.connection === 'ended', undefined);
  assert.equal((await runner.exited).code, 0);
  // The refused jump is the one failed request.
  assert.deepEqual(problems.filter((p) => !/status of 400/.test(p)), []);
  await page.close();
});
