// What the page tests share: waiting for a condition in a page (with a
// report of what the page had seen when the wait fails), a row of a frames
// CSV, the exact values the panel shows, boxes that must not overlap, and
// the tests' own projection through the page's camera.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';

export const WAIT = { timeout: 90000, polling: 20 };

export async function pageReport(page) {
  return page.evaluate(() => {
    const v = window.tavriView;
    return JSON.stringify({
      stream: v?.connection, framesReceived: v?.framesReceived, latest: v?.latest?.frame, shown: v?.shownFrame?.frame,
      state: v?.state, hellos: v?.hellos, ended: v?.ended, animationFrames: v?.animationFrames,
    });
  }).catch((e) => `(page not readable: ${e.message})`);
}

// Waits until fn(arg) holds in the page.
export async function waitIn(page, fn, arg, options = WAIT) {
  const before = await pageReport(page);
  try {
    await page.waitForFunction(fn, options, arg);
  } catch (e) {
    throw new Error(`${e.message}: ${fn}\n  at start: ${before}\n  at end:   ${await pageReport(page)}`);
  }
}

// Waits until the run is paused at frame and the page shows it.
export function pausedAt(page, frame) {
  return waitIn(page, (k) => {
    const v = window.tavriView;
    return v.state?.paused === true && v.state.target === -1 && !v.state.restarting && v.latest?.frame === k && v.shownFrame === v.latest;
  }, frame);
}

// The frames CSV's lines, and one row by its frame number as {column: text}.
export function csvRows(file) {
  return readFileSync(file, 'utf8').trimEnd().split('\n');
}
export function csvRow(file, frame) {
  const lines = csvRows(file);
  const header = lines[0].split(',');
  const row = lines[1 + frame].split(',');
  assert.equal(Number(row[0]), frame);
  return Object.fromEntries(header.map((h, i) => [h, row[i]]));
}

// What the panel shows of the frame: the frame, the exact host time and
// every node field's exact text.
export function shownValues(page) {
  return page.evaluate(() => ({
    frame: Number(document.getElementById('frame').textContent),
    time: document.getElementById('host-time').dataset.exact,
    values: Object.fromEntries([...document.querySelectorAll('td[data-column]')].map((td) => [td.dataset.column, td.textContent])),
  }));
}

// Pairs of the named boxes that overlap (by more than half a pixel).
export function overlaps(boxes) {
  const found = [];
  const names = Object.keys(boxes);
  for (let i = 0; i < names.length; ++i) {
    for (let j = i + 1; j < names.length; ++j) {
      const a = boxes[names[i]], b = boxes[names[j]];
      if (!a || !b || a.width === 0 || b.width === 0) continue;
      const w = Math.min(a.right, b.right) - Math.max(a.left, b.left);
      const h = Math.min(a.bottom, b.bottom) - Math.max(a.top, b.top);
      if (w > 0.5 && h > 0.5) found.push(`${names[i]} × ${names[j]}`);
    }
  }
  return found;
}

// Puts window.tavriProjection into the page: where a world point is in the
// main view (the box scene.viewBox of the canvas), in CSS pixels of the
// page, null when behind the eye; and the latitude and longitude (degrees)
// of the ground seen at a page point, null off the globe.  Worked here from
// the page's camera and globe, not by the page.
export function installProjection(page) {
  return page.evaluate(() => {
    const { THREE, scene } = window.tavriView;
    const mainView = () => scene.viewBox.getBoundingClientRect();
    window.tavriProjection = {
      screenOf(point) {
        const box = mainView();
        const p = point.clone().project(scene.camera);
        if (p.z > 1) return null;
        return { x: box.left + ((p.x + 1) / 2) * box.width, y: box.top + ((1 - p.y) / 2) * box.height };
      },
      groundAt(pageX, pageY) {
        const box = mainView();
        const ndc = new THREE.Vector2(((pageX - box.left) / box.width) * 2 - 1, -(((pageY - box.top) / box.height) * 2 - 1));
        const ray = new THREE.Raycaster();
        ray.setFromCamera(ndc, scene.camera);
        const hit = ray.ray.intersectSphere(new THREE.Sphere(new THREE.Vector3(), scene.rules.earthRadius), new THREE.Vector3());
        if (!hit) return null;
        const local = hit.applyQuaternion(scene.globe.quaternion.clone().invert()).normalize();
        return { lat: Math.asin(local.z) * (180 / Math.PI), lon: Math.atan2(local.y, local.x) * (180 / Math.PI) };
      },
    };
  });
}
