// Names in the viewer are text, never markup: an element set whose file
// name and satellite name are made of HTML (& < > " ') is shown on the
// page as those very characters, and no element or script comes of them;
// so is a host-log line made of HTML (a test plug-in logs it).
// (A byte that is not UTF-8 cannot be given here: node passes arguments as
// UTF-8; the pictures' tests give one.)
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { openPage } from './launch.mjs';
import { browserSession } from './session.mjs';

const WAIT = { timeout: 60000, polling: 20 };
const PROBE = process.env.CLOCK_PROBE ?? path.resolve(import.meta.dirname, '../../build/tests/runner/clock_probe_plugin.so');
const SATELLITE = '<b id="pwn">S&amp;P</b> \'Z\'';
const { work, browser, run } = browserSession('tavri-view-text-test-');


test('satellite and file names made of markup are shown as text', async () => {
  const set = readFileSync(path.resolve(import.meta.dirname, '../../data/iss-2008.txt'), 'latin1').split('\n');
  const lines = set.filter((l) => /^[12] /.test(l));
  const file = path.join(work, '<img src=x onerror="window.hit=1">&\'.txt');
  writeFileSync(file, `${SATELLITE}\n${lines[0]}\n${lines[1]}\n`);
  const runner = run(['--tle', file, '--epoch', '2008-09-20T12:30:00Z', '--speed', '0', '--pause-at', '30',
    '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.waitForFunction(() => window.tavriView.state?.paused === true && window.tavriView.latest &&
    document.getElementById('run-source').textContent.includes('SGP4'), WAIT);
  const seen = await page.evaluate(() => ({
    source: document.getElementById('run-source').textContent,
    html: document.getElementById('run-source').innerHTML,
    pwn: document.getElementById('pwn') !== null,
    images: document.querySelectorAll('img').length,
    hit: window.hit === 1,
    bold: document.querySelectorAll('#run-source *').length,
  }));
  assert.ok(seen.source.includes(`SGP4 orbit of ${SATELLITE}, catalog number 25544`), seen.source);
  assert.ok(seen.source.includes(`from ${file}, 1 Hz telemetry`), seen.source);
  assert.equal(seen.pwn, false, 'the satellite name made an element');
  assert.equal(seen.images, 0, 'the file name made an image');
  assert.equal(seen.hit, false, 'the file name ran a script');
  assert.equal(seen.bold, 0, `markup inside the run's line: ${seen.html}`);
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('a host-log line made of markup is shown in the log as text', async () => {
  const line = '<i id="logged">x&amp;y</i> "q" \'r\' <script>window.hit=1</script>';
  const runner = run(['--plugin', PROBE, `--plugin-option=-log=${line}`, '--epoch', '2019-12-09T18:00:00Z',
    '--speed', '0', '--pause-at', '5', '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.waitForFunction((text) => document.getElementById('log')?.textContent.includes(text), WAIT, line);
  const seen = await page.evaluate(() => ({
    logged: document.getElementById('logged') !== null,
    scripts: [...document.querySelectorAll('#log script, #log i')].length,
    hit: window.hit === 1,
  }));
  assert.equal(seen.logged, false, 'the log line made an element');
  assert.equal(seen.scripts, 0);
  assert.equal(seen.hit, false, 'the log line ran a script');
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});
