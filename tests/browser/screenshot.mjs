// Makes the README's picture of the viewer: a simulated orbit at speed 60,
// shot once the page has shown frames for a while.
//   node tests/browser/screenshot.mjs docs/viewer.png
import { startRunner, launchBrowser, openPage } from './launch.mjs';

const out = process.argv[2] ?? 'viewer.png';
const runner = startRunner(['--epoch', '2019-12-09T18:00:00Z', '--duration', '3000', '--speed', '60', '--quiet']);
const url = await runner.url;
const { browser, close } = await launchBrowser();
try {
  const { page, problems } = await openPage(browser, url);
  await page.waitForFunction(() => window.tavriView?.latest?.frame > 60 * 1500, { timeout: 60000, polling: 100 });
  await page.evaluate(() => window.tavriView.control('pause'));
  await page.waitForFunction(() => window.tavriView.state?.paused === true && window.tavriView.shownFrame === window.tavriView.latest, { polling: 50 });
  await page.screenshot({ path: out });
  if (problems.length) console.error(problems.join('\n'));
} finally {
  await close();
  runner.child.kill('SIGINT');
  await runner.exited;
}
