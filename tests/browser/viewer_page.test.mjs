// The viewer page as a user meets it, in a real headless Chromium: the
// station on the screen over the latitude and longitude the panel gives;
// the timeline's step, jump ahead and jump back landing on the exact frame
// (the frames CSV agrees, and a run that went back writes the frames of
// one that never did); the keys; the phone layout; no part covering
// another at 1280×720 and 800×600.  Runs go unpaced to a pause and wait
// there, so nothing depends on the machine's speed or the wall clock.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import * as topojson from 'topojson-client';
import path from 'node:path';
import { RUNNER, openPage } from './launch.mjs';
import { browserSession } from './session.mjs';
import { waitIn, pausedAt, csvRow, csvRows, shownValues, overlaps, installProjection } from './page_checks.mjs';

const EPOCH = '2019-12-09T18:00:00Z';
const RATE = 60;
const SHOTS = process.env.TAVRI_SCREENSHOTS; // a folder: the tests leave their pictures there
const { work, browser, run } = browserSession('tavri-page-test-');


// Latitude and longitude as the panel must write them, formatted here on
// their own: four decimals, the hemisphere's letter.
const latitudeText = (v) => `${Math.abs(v).toFixed(4)}° ${v < 0 ? 'S' : 'N'}`;
const longitudeText = (v) => `${Math.abs(v).toFixed(4)}° ${v < 0 ? 'W' : 'E'}`;

test('the station on the screen stands over the latitude and longitude the panel gives', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '5400', '--speed', '0', '--pause-at', '60', '--quiet']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.setViewport({ width: 1280, height: 720 });
  await pausedAt(page, 60 * RATE - 1);
  // Frames about a quarter orbit apart: far north, far south, near the equator.
  for (const minutes of [12, 35, 58, 81]) {
    const frame = minutes * 60 * RATE;
    assert.equal(await page.evaluate((f) => window.tavriView.control('go', { frame: String(f) }), frame), 200);
    await pausedAt(page, frame);
    const shown = await shownValues(page);
    const lat = Number(shown.values['EARTH.P']), lon = Number(shown.values['EARTH.Y']);
    // Where the station's mark is on the screen, and the ground seen
    // through that point of the screen.
    await installProjection(page);
    const seen = await page.evaluate(() => {
      const { THREE, scene } = window.tavriView;
      const { screenOf, groundAt } = window.tavriProjection;
      scene.station.updateMatrixWorld(true);
      scene.globe.updateMatrixWorld(true);
      const at = scene.station.getWorldPosition(new THREE.Vector3());
      const p = screenOf(at);
      const ground = groundAt(p.x, p.y);
      // The mark's size on the screen: its radius across the line of sight.
      const side = new THREE.Vector3().setFromMatrixColumn(scene.camera.matrixWorld, 0).multiplyScalar(scene.marker.scale.x);
      const edge = screenOf(at.clone().add(side));
      return { ground, px: 2 * Math.hypot(edge.x - p.x, edge.y - p.y), lat: document.getElementById('latitude').textContent,
        lon: document.getElementById('longitude').textContent };
    });
    // 1e-4 degrees (11 m): the eye, the station and the Earth's centre are
    // on one line, so only rounding separates them; an eye off that line
    // sees the station, 420 km up, degrees away from the point under it.
    assert.ok(seen.ground, `at ${minutes} min: no ground under the station's mark`);
    assert.ok(Math.abs(seen.ground.lat - lat) < 1e-4, `at ${minutes} min: the mark is over latitude ${seen.ground.lat}, the panel says ${lat}`);
    const dlon = ((seen.ground.lon - lon + 540) % 360) - 180;
    assert.ok(Math.abs(dlon) < 1e-4, `at ${minutes} min: the mark is over longitude ${seen.ground.lon}, the panel says ${lon}`);
    assert.equal(seen.lat, latitudeText(lat));
    assert.equal(seen.lon, longitudeText(lon));
    assert.ok(seen.px >= 12, `the station's mark is ${seen.px} px across`);
  }
  // One host second on: two frames a second apart give the speeds, those
  // of the simulated orbit (about 7.66 km/s inertial at 420 km; over the
  // ground the Earth's turn and the lower radius take some 0.4 km/s off).
  const last = await page.evaluate(() => window.tavriView.latest.frame);
  await page.click('#step-second');
  await pausedAt(page, last + RATE);
  const speeds = await page.evaluate(() => ['ground-speed', 'inertial-speed'].map((id) => document.getElementById(id).textContent));
  const [ground, inertial] = speeds.map((t) => Number(/^(\d+\.\d{3}) km\/s$/.exec(t)?.[1]));
  assert.ok(ground > 6.9 && ground < 7.5, `ground speed ${speeds[0]}: ${await page.evaluate(() => JSON.stringify(window.tavriView.panel.motion.places))}`);
  assert.ok(inertial > 7.55 && inertial < 7.75, `inertial speed ${speeds[1]}`);
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('step, jump ahead and jump back land on the exact frame; the frames CSV agrees; the keys', async () => {
  const out = path.join(work, 'timeline');
  const args = ['--epoch', EPOCH, '--duration', '900', '--faults', 'all', '--seed', '11'];
  const runner = run([...args, '--speed', '0', '--pause-at', '10', '--out-dir', out, '--quiet']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.setViewport({ width: 1280, height: 720 });
  const landed = [];
  const land = async (frame, what) => {
    await pausedAt(page, frame);
    const shown = await shownValues(page);
    assert.equal(shown.frame, frame, what);
    landed.push({ what, ...shown });
  };
  await land(599, '--pause-at 10');
  await page.keyboard.press('.');
  await land(600, 'the "." key: one frame');
  await page.click('#step-second');
  await land(660, '+1 s');
  await page.click('#step-frame');
  await land(661, '+1 frame');
  const goTo = async (text) => {
    await page.click('#goto-input', { clickCount: 3 });
    await page.type('#goto-input', text);
    await page.keyboard.press('Enter');
  };
  await goTo('300');
  await land(300 * RATE, 'go to 300 s: ahead at full speed');
  await goTo('18:02:30');
  await land(150 * RATE, 'go to 18:02:30 UTC: back, the run begun again');
  assert.equal(await page.evaluate(() => window.tavriView.hellos), 2, 'the run begun again is greeted anew');
  assert.equal(await page.evaluate(() => window.tavriView.track.points.every((q) => q.utc === null || q.utc <= window.tavriView.latest.utc_ms)), true,
    'the track of before the jump back is kept');
  // The bar: a click at a quarter of its width goes to the frame there.
  const bar = await page.$eval('#bar', (e) => { const r = e.getBoundingClientRect(); return { left: r.left, width: r.width, y: r.top + r.height / 2 }; });
  const x = Math.round(bar.left + bar.width / 4);
  await page.mouse.click(x, bar.y);
  await land(Math.round(((x - bar.left) / bar.width) * (900 * RATE)), 'a click on the bar');

  // Keys: at 60×, space resumes and pauses, "-" and "+" walk the speeds, "?" shows the help.
  await page.click('#speeds [data-speed="60"]');
  await waitIn(page, () => window.tavriView.state.speed === 60, undefined);
  await page.keyboard.press(' ');
  await waitIn(page, () => window.tavriView.state.paused === false, undefined);
  await page.keyboard.press(' ');
  await waitIn(page, () => window.tavriView.state.paused === true, undefined);
  await page.keyboard.press('-');
  await waitIn(page, () => window.tavriView.state.speed === 30, undefined);
  await page.keyboard.press('+');
  await waitIn(page, () => window.tavriView.state.speed === 60, undefined);
  await page.keyboard.press('+');
  await waitIn(page, () => window.tavriView.state.speed === 120, undefined);
  assert.equal(await page.$eval('#speeds [data-speed="60"]', (b) => b.classList.contains('on')), false);
  await page.keyboard.press('?');
  assert.equal(await page.$eval('#help', (e) => !e.hidden && e.getBoundingClientRect().height > 50), true, 'no help shown');
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#help', (e) => e.hidden), true);

  // The log: warnings and status lines readable, the debug lines folded away.
  const log = await page.evaluate(() => ({
    shown: [...document.querySelectorAll('#log li')].map((li) => li.textContent),
    debug: document.querySelectorAll('#debug-lines li').length,
    debugOpen: document.getElementById('debug-log').open,
  }));
  assert.ok(log.shown.some((t) => t.startsWith('⚠ warning')), 'no warning shown');
  assert.ok(log.shown.every((t) => !/\n|\bis -?\d/.test(t)), 'a raw or debug line among the log lines');
  assert.ok(log.debug > 0 && !log.debugOpen, 'debug lines not folded away');

  // To the end, which the page sees, with the controls off.
  assert.equal(await page.evaluate(() => window.tavriView.control('resume')), 200);
  await waitIn(page, () => window.tavriView.ended === true, undefined);
  assert.equal(await page.$eval('#step-frame', (b) => b.disabled), true);
  assert.deepEqual(problems, []);
  await page.close();
  assert.equal((await runner.exited).code, 0, runner.output().stderr);

  // Every landing, before and after the jump back, is that frame's row of
  // the frames CSV: the run begun again ran the frames of the first start.
  const file = path.join(out, 'frames.csv');
  for (const l of landed) {
    const row = csvRow(file, l.frame);
    assert.equal(l.time, row.time, l.what);
    for (const [column, text] of Object.entries(l.values)) assert.equal(text, row[column], `${l.what}: ${column}`);
  }
  // And the whole file is that of a run that never went back.
  const plain = path.join(work, 'timeline-plain');
  const made = spawnSync(RUNNER, [...args, '--out-dir', plain, '--quiet', '--plugin-stderr', '/dev/null']);
  assert.equal(made.status, 0, String(made.stderr));
  assert.ok(readFileSync(file, 'utf8') === readFileSync(path.join(plain, 'frames.csv'), 'utf8'), 'the frames differ from a run that never went back');
});

// The boxes of the page's parts, by name.
function partBoxes(page) {
  return page.evaluate(() => {
    const box = (e) => { if (!e || e.hidden) return null; const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }; };
    const boxes = {};
    for (const id of ['head', 'view3d', 'timeline', 'side']) boxes[id] = box(document.getElementById(id));
    document.querySelectorAll('.inset').forEach((e, i) => {
      boxes[`inset ${i} label`] = box(e.querySelector('.inset-label'));
      boxes[`inset ${i} drawing`] = box(e.querySelector('.inset-box'));
    });
    const bar = {};
    for (const id of ['controls', 'bar', 'bar-labels']) bar[id] = box(document.getElementById(id));
    return { boxes, bar, page: { width: innerWidth, height: innerHeight, scrollWidth: document.scrollingElement.scrollWidth, scrollHeight: document.scrollingElement.scrollHeight } };
  });
}

// Every text of the page as it shows: the boxes of its lines (one per
// line of a text node), its font size, and where it is cut (outside the
// screen, outside a box that clips it, or shortened with an ellipsis).
function pageTexts(page) {
  return page.evaluate(() => {
    const name = (el) => `${el.tagName.toLowerCase()}${el.id ? `#${el.id}` : ''}${el.className && typeof el.className === 'string' ? `.${el.className.split(' ')[0]}` : ''}`;
    const texts = [];
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      const node = walker.currentNode;
      if (!node.textContent.trim()) continue;
      const el = node.parentElement;
      if (el.closest('[hidden]')) continue;
      // Folded away: the body of a closed <details> (its summary shows).
      const fold = el.closest('details:not([open])');
      if (fold && !el.closest('summary')) continue;
      const range = document.createRange();
      range.selectNodeContents(node);
      const lines = [...range.getClientRects()].filter((r) => r.width > 0.5 && r.height > 0.5)
        .map((r) => ({ left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height }));
      if (lines.length === 0) continue; // not laid out: a closed <details>
      const cuts = [];
      const scroll = document.scrollingElement;
      for (const r of lines) {
        if (r.left < -0.5 || r.right > scroll.scrollWidth + 0.5) cuts.push('off the page');
        for (let up = el; up && up !== document.body; up = up.parentElement) {
          const style = getComputedStyle(up);
          const box = up.getBoundingClientRect();
          if (style.overflowX !== 'visible' && (r.left < box.left - 1 || r.right > box.right + 1)) cuts.push(`across ${name(up)}`);
          // Clipped, not scrolled: what lies outside is lost.
          if ((style.overflowY === 'hidden' || style.overflowY === 'clip') && (r.top < box.top - 1 || r.bottom > box.bottom + 1)) cuts.push(`below ${name(up)}`);
          if (style.textOverflow === 'ellipsis' && up.scrollWidth > up.clientWidth + 1) cuts.push(`shortened in ${name(up)}`);
        }
      }
      texts.push({ text: node.textContent.trim().slice(0, 40), where: name(el), size: parseFloat(getComputedStyle(el).fontSize), lines, cuts });
    }
    return texts;
  });
}

// The labels drawn into the small views (axis names, "Sun"): how far out
// of its view each one reaches, as a share of the view's half size (0: inside).
function insetLabelsOut(page) {
  return page.evaluate(() => {
    const { scene, THREE } = window.tavriView;
    const out = [];
    scene.insets.forEach((inset, i) => {
      const camera = inset.camera;
      camera.updateMatrixWorld(true);
      inset.scene.updateMatrixWorld(true);
      inset.scene.traverseVisible((o) => {
        if (!o.isSprite) return;
        const c = o.getWorldPosition(new THREE.Vector3()).applyMatrix4(camera.matrixWorldInverse);
        let worst = 0;
        for (const fx of [-o.center.x, 1 - o.center.x]) for (const fy of [-o.center.y, 1 - o.center.y]) {
          const p = new THREE.Vector3(c.x + fx * o.scale.x, c.y + fy * o.scale.y, c.z).applyMatrix4(camera.projectionMatrix);
          worst = Math.max(worst, Math.abs(p.x) - 1, Math.abs(p.y) - 1);
        }
        if (worst > 0) out.push(`small view ${i}: a label ${(100 * worst).toFixed(0)} % out`);
      });
    });
    return out;
  });
}

test('no text over the globe, over another text or cut, none under 11 px, at five screen sizes; the pace is shown; a late page has the track with its light', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '600', '--speed', '0', '--pause-at', '120', '--quiet']);
  const { page, problems } = await openPage(browser(), await runner.url);
  const sizes = [[2560, 1440], [1280, 720], [800, 600], [390, 844, 'phone'], [844, 390, 'phone']];
  for (const [width, height, phone, engineering] of sizes.flatMap((size) => [[...size.slice(0, 2), size[2], false], [...size.slice(0, 2), size[2], true]])) {
    await page.setViewport({ width, height, isMobile: Boolean(phone), hasTouch: Boolean(phone), deviceScaleFactor: 1 });
    // The plain view, then the engineering view (the small views, the exact values).
    if (await page.$eval('body', (b) => b.classList.contains('engineering')) !== engineering) await page.click('#engineering');
    await pausedAt(page, 120 * RATE - 1);
    await waitIn(page, () => !document.getElementById('run-banner').hidden, undefined);
    // The picture of this size drawn (the small views framed for it).
    const drawn = await page.evaluate(() => window.tavriView.renders);
    await waitIn(page, (n) => window.tavriView.renders > n || window.tavriView.sizeDrawn === `${innerWidth}×${innerHeight}`, drawn);
    const at = `${width}×${height}${engineering ? ', engineering' : ''}`;
    if (SHOTS) await page.screenshot({ path: path.join(SHOTS, `layout-${at}.png`), fullPage: true });
    const { boxes, bar, page: p } = await partBoxes(page);
    assert.deepEqual(overlaps(boxes), [], `${at}: parts overlap`);
    assert.deepEqual(overlaps(bar), [], `${at}: the timeline's parts overlap`);
    assert.ok(p.scrollWidth <= p.width, `${at}: the page is ${p.scrollWidth} px wide`);
    const portrait = height > width;
    if (!portrait) {
      // Every part on the screen, no scrolling of the page.
      for (const [name, b] of Object.entries(boxes)) assert.ok(b.right <= p.width + 0.5 && b.bottom <= p.height + 0.5, `${at}: ${name} off the screen`);
      assert.ok(p.scrollHeight <= p.height, `${at}: the page scrolls (${p.scrollWidth}×${p.scrollHeight})`);
      // Where the station is, above the fold.
      const place = await page.$eval('#longitude', (e) => e.getBoundingClientRect().bottom);
      assert.ok(place <= p.height, `${at}: the station's place is below the fold (${place} px)`);
    }
    assert.ok(boxes.view3d.width > 300 && boxes.view3d.height > (phone && !portrait ? 200 : 250), `${at}: the scene is ${boxes.view3d.width}×${boxes.view3d.height}`);
    for (let i = 0; i < 4; ++i) {
      if (engineering) assert.ok(boxes[`inset ${i} drawing`].height > 55, `${at}: small view ${i} too low`);
      else assert.equal(boxes[`inset ${i} drawing`].height, 0, `${at}: small view ${i} shown in the plain view`);
    }
    // Every text: not over the globe's picture, not over another, not cut, 11 px or more.
    const texts = await pageTexts(page);
    assert.ok(texts.length > 60, `${at}: only ${texts.length} texts found`);
    const scene = boxes.view3d;
    const found = [];
    texts.forEach((t, i) => {
      if (t.size < 11) found.push(`'${t.text}' (${t.where}) is ${t.size} px`);
      for (const cut of new Set(t.cuts)) found.push(`'${t.text}' (${t.where}) cut: ${cut}`);
      for (const r of t.lines) {
        if (overlaps({ scene, text: r }).length) found.push(`'${t.text}' (${t.where}) over the globe`);
        for (const u of texts.slice(i + 1)) {
          if (u.lines.some((q) => overlaps({ a: r, b: q }).length)) found.push(`'${t.text}' (${t.where}) over '${u.text}' (${u.where})`);
        }
      }
    });
    if (engineering) found.push(...await insetLabelsOut(page));
    assert.deepEqual([...new Set(found)], [], `${at}: texts`);
  }
  // The engineering view stays as it was left, through a reload.
  await page.reload({ waitUntil: 'load' });
  await pausedAt(page, 120 * RATE - 1);
  assert.equal(await page.$eval('body', (b) => b.classList.contains('engineering')), true, 'the engineering view not kept');
  await waitIn(page, () => /^\d+ fps · delay /.test(document.getElementById('perf').textContent), undefined);
  // The page came after the run had paused: its whole track came with the
  // hello, each place with its time and distance, so that its light is known.
  const track = await page.evaluate(() => window.tavriView.track.points.map((q) => [q.utc, q.distance, q.sunlit]));
  assert.ok(track.length > 0, 'no track');
  assert.deepEqual(track.filter(([utc, distance, sunlit]) => utc === null || !(distance > 6500) || sunlit === null), [],
    'places of the track without their time, distance or light');
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

test('on a phone (390×844) the scene is on top (under the run\'s header) and drawn, the panel below', async () => {
  const runner = run(['--epoch', EPOCH, '--duration', '600', '--speed', '0', '--pause-at', '120', '--quiet']);
  const page = await browser().newPage();
  await page.setViewport({ width: 390, height: 844, isMobile: true, hasTouch: true, deviceScaleFactor: 1 });
  const problems = [];
  page.on('pageerror', (e) => problems.push(e.message));
  await page.goto(await runner.url, { waitUntil: 'load', timeout: 120000 });
  await pausedAt(page, 120 * RATE - 1);
  const shape = await page.evaluate(async () => {
    const r = (id) => document.getElementById(id).getBoundingClientRect();
    const view = r('view3d'), side = r('side'), timeline = r('timeline'), canvas = r('scene');
    // How much of the scene's box the picture lights (the globe and the stars).
    const c = document.getElementById('scene');
    const image = new Image();
    image.src = c.toDataURL('image/png');
    await image.decode();
    const copy = document.createElement('canvas');
    copy.width = image.width; copy.height = image.height;
    const ctx = copy.getContext('2d');
    ctx.drawImage(image, 0, 0);
    const scale = image.width / canvas.width;
    const data = ctx.getImageData((view.left - canvas.left) * scale, (view.top - canvas.top) * scale, view.width * scale, view.height * scale).data;
    let lit = 0;
    for (let i = 0; i < data.length; i += 4) if (data[i] + data[i + 1] + data[i + 2] > 90) lit += 1;
    return { view: { width: view.width, height: view.height, top: view.top }, headBottom: r('head').bottom, sideTop: side.top, timelineTop: timeline.top,
      viewBottom: view.bottom, lit: lit / (data.length / 4), scrollWidth: document.scrollingElement.scrollWidth };
  });
  assert.ok(shape.view.width >= 380 && shape.view.height >= 250, `the scene is ${shape.view.width}×${shape.view.height}`);
  assert.ok(Math.abs(shape.view.top - shape.headBottom) < 1 && shape.view.top < 160, `the scene is not on top, under the run's header (at ${shape.view.top} px)`);
  assert.ok(shape.timelineTop >= shape.viewBottom && shape.sideTop >= shape.timelineTop, 'the timeline and the panel are not below the scene');
  assert.ok(shape.lit > 0.1, `only ${shape.lit} of the scene drawn`);
  assert.ok(shape.scrollWidth <= 390, `the page is ${shape.scrollWidth} px wide`);
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;
});

// The panel's every field as text, against the frames CSV (and the
// accuracy CSV's kinds for the counts) of the same frame, each worked here
// by a route of its own: the heading from the track's way on the map, the
// ground speed from the rows' places on the ellipsoid, the inertial speed
// from the J2000 position node's rows, the UTC from the epoch and the host
// time.
// Land or sea under a place from the land outlines the page uses, by
// counting crossings of a ray along the parallel (even-odd over every ring,
// each ring's longitudes made continuous, the place tried a turn either
// way); rings around a pole are left out (this orbit stays within 52°).
const LAND = (() => {
  const topology = JSON.parse(readFileSync(path.resolve(import.meta.dirname, '../../node_modules/world-atlas/land-110m.json'), 'utf8'));
  const land = topojson.feature(topology, topology.objects.land);
  const rings = [];
  for (const f of land.features ?? [land]) {
    const g = f.geometry;
    for (const polygon of g.type === 'Polygon' ? [g.coordinates] : g.coordinates) {
      for (const ring of polygon) {
        const u = [];
        let offset = 0;
        ring.forEach((p, i) => {
          if (i > 0 && p[0] - ring[i - 1][0] > 180) offset -= 360;
          else if (i > 0 && p[0] - ring[i - 1][0] < -180) offset += 360;
          u.push([p[0] + offset, p[1]]);
        });
        if (Math.abs(u[u.length - 1][0] - u[0][0]) < 180) rings.push(u);
      }
    }
  }
  return rings;
})();
function onLand(lat, lon) {
  return [-360, 0, 360].some((shift) => {
    let inside = false;
    for (const ring of LAND) {
      for (let i = 0, j = ring.length - 1; i < ring.length; j = i++) {
        const [xi, yi] = ring[i], [xj, yj] = ring[j];
        if ((yi > lat) !== (yj > lat) && lon + shift < xj + ((lat - yj) / (yi - yj)) * (xi - xj)) inside = !inside;
      }
    }
    return inside;
  });
}

const SCENE = JSON.parse(readFileSync(path.resolve(import.meta.dirname, '../../standin_host/scene_description.json'), 'utf8'));
const DEG = Math.PI / 180;
const COMPASS = ['N', 'NE', 'E', 'SE', 'S', 'SW', 'W', 'NW'];
// The point under a row's station on the WGS 84 ellipsoid (km, Earth-fixed).
function surface(row) {
  const a = 6378.137, f = 1 / 298.257223563;
  const lat = Number(row['EARTH.P']) * DEG, lon = Number(row['EARTH.Y']) * DEG;
  const beta = Math.atan((1 - f) * Math.tan(lat));
  return [a * Math.cos(beta) * Math.cos(lon), a * Math.cos(beta) * Math.sin(lon), a * (1 - f) * Math.sin(beta)];
}
// The compass bearing (degrees from north, clockwise) of the way from row
// a to row b on a map of equal degrees of latitude and longitude, as the
// heading node gives the track's direction.
function mapBearing(a, b) {
  const east = Number(b['EARTH.Y']) - Number(a['EARTH.Y']), north = Number(b['EARTH.P']) - Number(a['EARTH.P']);
  return ((Math.atan2(east, north) / DEG) + 360) % 360;
}

test('every field of the panel is the text of the frames CSV\'s frame', async () => {
  // Without faults: after a stretch of stuck telemetry the heading node
  // keeps its last direction (a later one too far from it is refused).
  const out = path.join(work, 'panel');
  const runner = run(['--epoch', EPOCH, '--duration', '1800', '--faults', 'none', '--speed', '0', '--pause-at', '10',
    '--out-dir', out, '--quiet']);
  const { page, problems } = await openPage(browser(), await runner.url);
  await page.setViewport({ width: 1280, height: 720 });
  await pausedAt(page, 10 * RATE - 1);
  const R = SCENE.earth_radius_km;
  const inertialScale = SCENE.nodes.find((n) => n.node === 'ISS_INERTIAL_POS').scale_to_km;
  const seen = [];
  // Landings some minutes apart: headings north-east, east, south-east.
  for (const seconds of [100, 330, 780, 1500]) {
    assert.equal(await page.evaluate((f) => window.tavriView.control('go', { frame: String(f) }), seconds * RATE), 200);
    await pausedAt(page, seconds * RATE);
    // Two host seconds one by one: the speeds are those of the two seconds.
    for (const k of [1, 2]) {
      await page.click('#step-second');
      await pausedAt(page, (seconds + k) * RATE);
    }
    const text = await page.evaluate(() => Object.fromEntries(['latitude', 'longitude', 'altitude', 'heading', 'ground-speed', 'inertial-speed',
      'frame', 'host-time', 'utc', 'count-fresh', 'count-rejected', 'headline']
      .map((id) => [id, document.getElementById(id).textContent])));
    seen.push({ seconds, text, values: (await shownValues(page)).values });
  }
  assert.deepEqual(problems, []);
  await page.close();
  runner.child.kill('SIGINT');
  await runner.exited;

  const file = path.join(out, 'frames.csv');
  const kinds = csvRows(path.join(out, 'accuracy.csv')).slice(1).map((l) => l.split(','));
  const surfaces = new Set();
  for (const { seconds, text, values } of seen) {
    const frame = (seconds + 2) * RATE;
    const at = `at ${seconds + 2} s`;
    const row = csvRow(file, frame), before = csvRow(file, seconds * RATE);
    for (const [column, cell] of Object.entries(values)) assert.equal(cell, row[column], `${at}: exact value of ${column}`);
    assert.equal(text.frame, String(frame), at);
    assert.equal(text['host-time'], `${Number(row.time).toFixed(3)} s`, at);
    const utc = new Date(Date.parse(EPOCH) + Math.round(Number(row.time) * 1000)).toISOString().replace('T', ' ').replace('Z', ' UTC');
    assert.equal(text.utc, utc, at);
    assert.equal(text.latitude, latitudeText(Number(row['EARTH.P'])), at);
    assert.equal(text.longitude, longitudeText(Number(row['EARTH.Y'])), at);
    assert.equal(text.altitude, `${(Number(row['HORIZON.z']) - R).toFixed(1)} km`, at);
    // The heading: a course and its compass point, the direction on the map
    // of the last 100 frames (the node's own smoothing); the track turns
    // by less than 0.1 degree a second, so 0.5 degree is its curve and
    // the rounding; a mirrored or turned bearing is tens of degrees off.
    const course = mapBearing(csvRow(file, frame - 100), row);
    const m = /^(\d+\.\d)° (N|NE|E|SE|S|SW|W|NW)$/.exec(text.heading);
    assert.ok(m, `${at}: heading '${text.heading}'`);
    const off = ((Number(m[1]) - course + 540) % 360) - 180;
    assert.ok(Math.abs(off) < 0.5, `${at}: heading '${text.heading}', the track goes ${course.toFixed(1)}°`);
    const sector = (course + 22.5) % 45;
    if (sector > 0.5 && sector < 44.5) assert.equal(m[2], COMPASS[Math.floor((course + 22.5) / 45) % 8], `${at}: heading '${text.heading}'`);
    // The speeds over the two seconds: the point under the station on the
    // WGS 84 ellipsoid (through the reduced latitude), the chord between
    // rows; the inertial speed from the J2000 position node.  2e-3 km/s is
    // the rounding of the frames' single-precision places (a few metres
    // in 15 km); the chord is short of the arc by 2e-7.
    const ground = Math.hypot(...surface(row).map((c, i) => c - surface(before)[i])) / (Number(row.time) - Number(before.time));
    const position = (r) => ['x', 'y', 'z'].map((c) => Number(r[`ISS_INERTIAL_POS.${c}`]) * inertialScale);
    const inertial = Math.hypot(...position(row).map((c, i) => c - position(before)[i])) / (Number(row.time) - Number(before.time));
    const speed = (t) => Number(/^(\d+\.\d{3}) km\/s$/.exec(t)?.[1]);
    assert.ok(Math.abs(speed(text['ground-speed']) - ground) < 2e-3, `${at}: ground speed ${text['ground-speed']}, the rows give ${ground.toFixed(4)}`);
    assert.ok(Math.abs(speed(text['inertial-speed']) - inertial) < 2e-3, `${at}: inertial speed ${text['inertial-speed']}, the rows give ${inertial.toFixed(4)}`);
    // The headline over the panel, in plain words, from the same rows.
    const hm = /^over (?:(land|the sea) at )?(\d+\.\d)° ([NS]) (\d+\.\d)° ([EW]) · (\d+) km · (\d{1,3}(?:\u202f\d{3})*) km\/h$/.exec(text.headline);
    assert.ok(hm, `${at}: headline '${text.headline}'`);
    const lat = Number(row['EARTH.P']), lon = Number(row['EARTH.Y']);
    assert.equal(`${hm[2]} ${hm[3]}`, `${Math.abs(lat).toFixed(1)} ${lat < 0 ? 'S' : 'N'}`, `${at}: headline '${text.headline}'`);
    assert.equal(`${hm[4]} ${hm[5]}`, `${Math.abs(lon).toFixed(1)} ${lon < 0 ? 'W' : 'E'}`, `${at}: headline '${text.headline}'`);
    assert.equal(Number(hm[6]), Math.round(Number(row['HORIZON.z']) - R), `${at}: headline '${text.headline}'`);
    // Land or sea, where the outlines say the same within half a degree
    // around (nearer a coast the page's quarter-degree grid may differ).
    const around = [[0, 0], [0.5, 0], [-0.5, 0], [0, 0.5], [0, -0.5], [0.5, 0.5], [-0.5, -0.5], [0.5, -0.5], [-0.5, 0.5]]
      .map(([a, b]) => onLand(lat + a, lon + b));
    if (around.every((x) => x === around[0])) {
      assert.equal(hm[1], around[0] ? 'land' : 'the sea', `${at}: headline '${text.headline}'`);
      surfaces.add(hm[1]);
    }
    // To 100 km/h; the panel's speed and the rows' may fall either side of a rounding.
    assert.ok(Math.abs(Number(hm[7].replace(/\u202f/g, '')) - inertial * 3600) <= 60, `${at}: headline '${text.headline}', the rows give ${(inertial * 3600).toFixed(0)} km/h`);
    // The counts of fresh and rejected samples up to the frame, from the
    // kinds of the accuracy CSV.
    const upTo = (kind) => kinds.filter((k) => Number(k[0]) <= frame && k[2] === kind).length;
    assert.equal(text['count-fresh'], String(upTo('fresh')), `${at}: fresh`);
    assert.equal(text['count-rejected'], String(upTo('rejected')), `${at}: rejected`);
  }
  assert.deepEqual([...surfaces].sort(), ['land', 'the sea'], 'the landings are not over both land and sea');
});
