// Makes the docs' pictures of the viewer: a simulated orbit with faults,
// watched from its start at 600 times real time until 50 minutes of host
// time have gone (so that the page has seen the track with its light),
// paused, one host second stepped (for the speeds), and shot at a desktop
// size (with the engineering view) and at a phone's, in the overview and
// (desktop) in the station's eye.
//   node tests/browser/screenshot.mjs [DIR]   -> DIR/viewer.png, DIR/viewer-phone.png, DIR/viewer-eye.png
import path from 'node:path';
import { startRunner, launchBrowser, openPage } from './launch.mjs';

const dir = process.argv[2] ?? '.';
const WATCHED = 3000; // host seconds
const runner = startRunner(['--epoch', '2019-12-09T18:00:00Z', '--duration', '5400', '--speed', '600', '--pause-at', '0', '--observer', '48.85,2.35',
  '--faults', 'all', '--seed', '11', '--quiet']);
const url = await runner.url;
const { browser, close } = await launchBrowser();
// The eye's picture is taken last, after a jump back to 18:25 UTC, the
// station over South America in daylight.
const shots = [
  { file: 'viewer.png', width: 1280, height: 720, engineering: true },
  { file: 'viewer-phone.png', width: 390, height: 844, phone: true },
  { file: 'viewer-eye.png', width: 1280, height: 720, eye: true, goTo: 1500 * 60 },
];
try {
  const first = await openPage(browser, url);
  await first.page.waitForFunction(() => window.tavriView?.state?.paused === true && window.tavriView.hello, { timeout: 120000, polling: 50 });
  await first.page.evaluate(() => window.tavriView.control('resume'));
  await first.page.waitForFunction((t) => window.tavriView.latest?.frame >= t * 60, { timeout: 120000, polling: 50 }, WATCHED);
  await first.page.evaluate(() => window.tavriView.control('pause'));
  await first.page.waitForFunction(() => window.tavriView.state.paused === true, { timeout: 120000, polling: 50 });
  await first.page.evaluate(() => window.tavriView.control('step', { seconds: '1' }));
  for (const shot of shots) {
    const { page, problems } = first;
    if (shot.goTo) await page.evaluate((f) => window.tavriView.control('go', { frame: String(f) }), shot.goTo);
    await page.setViewport({ width: shot.width, height: shot.height, deviceScaleFactor: 1 }); // (a mobile flag would reload the page)
    await page.waitForFunction((f) => window.tavriView?.state?.paused === true && window.tavriView.state.target === -1 &&
      !window.tavriView.state.restarting && window.tavriView.shownFrame === window.tavriView.latest &&
      (f === undefined || window.tavriView.latest.frame === f), { timeout: 120000, polling: 100 }, shot.goTo);
    await page.click(shot.eye ? '#view-station' : '#view-overview');
    // The engineering view (the small views, the exact values) for the desktop picture only.
    if (await page.$eval('body', (b) => b.classList.contains('engineering')) !== Boolean(shot.engineering)) await page.click('#engineering');
    // A few animation frames after the last change, so that the picture has settled.
    await page.evaluate(() => new Promise((resolve) => {
      let n = 0;
      const next = () => (++n >= 20 ? resolve() : requestAnimationFrame(next));
      requestAnimationFrame(next);
    }));
    await page.screenshot({ path: path.join(dir, shot.file), fullPage: !!shot.phone });
    if (problems.length) console.error(problems.join('\n'));
  }
} finally {
  await close();
  runner.child.kill('SIGINT');
  await runner.exited;
}
