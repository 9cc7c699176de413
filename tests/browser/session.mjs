// The frame every browser test file shares: a scratch folder of its own
// (when a name prefix is given), one headless Chromium for all its tests,
// and the runners its tests start, each stopped (SIGINT) at the end if it
// still runs.
import { before, after } from 'node:test';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { startRunner, launchBrowser } from './launch.mjs';

// Registers the file's before and after hooks.  Returns work (the folder,
// or undefined without workPrefix), browser() (the Chromium, once the
// before hook has run) and run(args) (startRunner, stopped at the end).
export function browserSession(workPrefix) {
  const work = workPrefix ? mkdtempSync(path.join(tmpdir(), workPrefix)) : undefined;
  const runners = [];
  let chromium;
  before(async () => { chromium = await launchBrowser(); });
  after(async () => {
    for (const r of runners) if (r.child.exitCode === null) r.child.kill('SIGINT');
    await chromium?.close();
    if (work) rmSync(work, { recursive: true, force: true });
  });
  const run = (args) => {
    const r = startRunner(args);
    runners.push(r);
    return r;
  };
  return { work, browser: () => chromium.browser, run };
}
