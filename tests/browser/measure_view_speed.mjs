// The throughput figure of the README: the same replay at full speed
// without --view, and with --view --speed 0 and a page connected, best of N;
// "sim" in place of the file: two hours of the simulation (whose track ahead
// and passes over --observer the viewer finds from an orbit of its own).
//   node tests/browser/measure_view_speed.mjs TELEMETRY.csv|sim [N]
import { spawnSync } from 'node:child_process';
import { RUNNER, startRunner, launchBrowser, openPage } from './launch.mjs';

const [telemetry, times = '5'] = process.argv.slice(2);
const source = telemetry === 'sim' ? ['--duration', '7200', '--observer', '48.85,2.35'] : ['--telemetry', telemetry];
const common = [...source, '--epoch', '2019-12-09T18:00:00Z', '--plugin-stderr', '/dev/null'];
const speedOf = (text) => Number(/speed\s+(\d+) frames per second/.exec(text)[1]);
const plain = [], viewed = [];
const { browser, close } = await launchBrowser();
for (let i = 0; i < Number(times); ++i) {
  plain.push(speedOf(String(spawnSync(RUNNER, common).stdout)));
  const r = startRunner([...common, '--speed', '0']);
  let out = '';
  r.child.stdout.on('data', (d) => { out += d; });
  const { page } = await openPage(browser, await r.url);
  await r.exited;
  viewed.push(speedOf(r.output().stdout + out));
  await page.close();
}
await close();
const best = (a) => Math.max(...a);
console.log(`without --view: ${plain.join(' ')} frames/s, best ${best(plain)}`);
console.log(`with --view and a page: ${viewed.join(' ')} frames/s, best ${best(viewed)}`);
console.log(`ratio of the bests: ${(best(viewed) / best(plain)).toFixed(3)}`);
