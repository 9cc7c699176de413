// The browser side of fuzz/capture_view_requests.py: headless Chromium
// opens the viewer page at the URL given, lets the stream run, and presses
// Pause, Resume, a speed button and the speed form as a user would.
//   node fuzz/capture_view_page.mjs URL
import { launchBrowser, openPage } from '../tests/browser/launch.mjs';

const { browser, close } = await launchBrowser();
try {
  const { page } = await openPage(browser, process.argv[2]);
  await page.waitForFunction(() => document.querySelector('#pause') !== null);
  await new Promise((r) => setTimeout(r, 2000)); // the stream's first events
  await page.click('#pause');
  await page.waitForSelector('#resume:not([hidden])');
  await page.click('#resume');
  await page.click('button[data-speed="60"]');
  await page.type('#speed-input', '2.5');
  await page.click('#speed-form button');
  await new Promise((r) => setTimeout(r, 1000)); // the controls' answers
} finally {
  await close();
}
