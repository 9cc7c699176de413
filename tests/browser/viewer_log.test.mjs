// The host log on the page, in a real headless Chromium: the very same
// warning met again after other lines folds into its one line with a
// count (and comes last); other warnings and status lines keep their own.
// The entries are handed to the page's panel as the stream brings them.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { openPage } from './launch.mjs';
import { browserSession } from './session.mjs';

const WAIT = { timeout: 60000, polling: 20 };
const { browser, run } = browserSession();

test('identical warnings fold into one line with a count, wherever they come again', async () => {
  const runner = run(['--speed', '0', '--pause-at', '1', '--quiet', '--plugin-stderr', '/dev/null']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.waitForFunction(() => window.tavriView.panel && window.tavriView.state?.paused === true, WAIT);
  const lines = await page.evaluate(() => {
    const panel = window.tavriView.panel;
    document.getElementById('log').replaceChildren();
    const entries = [
      ['warning', 'TELEMETRY: sample rejected (position jump)'],
      ['status', 'TELEMETRY: stream resumed'],
      ['warning', 'TELEMETRY: sample rejected (position jump)'],
      ['warning', 'TELEMETRY: clock slip of 3 s'],
      ['warning', 'TELEMETRY: sample rejected (position jump)'],
      ['status', 'TELEMETRY: stream resumed'],
      ['warning', 'TELEMETRY: sample rejected (position jump)'],
    ];
    entries.forEach(([level, text], k) => panel.addLog({ number: 1000 + k, frame: 10 * (k + 1), time: String(k), level, file: 'f.c', line: 1, text }));
    return [...document.querySelectorAll('#log li')].map((li) => ({ text: li.querySelector('.text').textContent, times: li.querySelector('.times').textContent }));
  });
  assert.deepEqual(lines, [
    { text: 'TELEMETRY: stream resumed', times: '' },
    { text: 'TELEMETRY: clock slip of 3 s', times: '' },
    { text: 'TELEMETRY: stream resumed', times: '' },
    { text: 'TELEMETRY: sample rejected (position jump)', times: '×4, #10…#70' },
  ]);
  assert.deepEqual(problems, []);
  await page.close();
});
