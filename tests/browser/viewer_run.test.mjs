// The viewer's hold on the run in a real headless Chromium: the marks of
// rejected samples and telemetry faults survive a stream cut on the
// server's side, a page opened later and a run that goes on; every wait is
// for a condition.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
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
