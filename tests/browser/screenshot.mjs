// Makes the docs' pictures of the viewer: a simulated orbit run at full
// speed to a pause after 50 minutes of host time, shot at a desktop size
// and at a phone's, in the overview and (desktop) in the station's eye.
//   node tests/browser/screenshot.mjs [DIR]   -> DIR/viewer.png, DIR/viewer-phone.png, DIR/viewer-eye.png
import path from 'node:path';
import { startRunner, launchBrowser, openPage } from './launch.mjs';

const dir = process.argv[2] ?? '.';
const PAUSE_AT = 3000; // host seconds
const runner = startRunner(['--epoch', '2019-12-09T18:00:00Z', '--duration', '5400', '--speed', '0', '--pause-at', String(PAUSE_AT),
  '--faults', 'all', '--seed', '11', '--quiet']);
const url = await runner.url;
const { browser, close } = await launchBrowser();
const shots = [
  { file: 'viewer.png', width: 1280, height: 720 },
  { file: 'viewer-eye.png', width: 1280, height: 720, eye: true },
  { file: 'viewer-phone.png', width: 390, height: 844, phone: true },
];
try {
  for (const shot of shots) {
    const { page, problems } = await openPage(browser, url);
    await page.setViewport({ width: shot.width, height: shot.height, deviceScaleFactor: 1, isMobile: !!shot.phone, hasTouch: !!shot.phone });
    await page.waitForFunction(() => window.tavriView?.state?.paused === true && window.tavriView.shownFrame !== null &&
      window.tavriView.shownFrame === window.tavriView.latest, { timeout: 120000, polling: 100 });
    if (shot.eye) await page.click('#view-station');
    // A few animation frames after the last change, so that the picture has settled.
    await page.evaluate(() => new Promise((resolve) => {
      let n = 0;
      const next = () => (++n >= 20 ? resolve() : requestAnimationFrame(next));
      requestAnimationFrame(next);
    }));
    await page.screenshot({ path: path.join(dir, shot.file), fullPage: !!shot.phone });
    if (problems.length) console.error(problems.join('\n'));
    await page.close();
  }
} finally {
  await close();
  runner.child.kill('SIGINT');
  await runner.exited;
}
