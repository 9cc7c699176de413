// The viewer page: reads the scene description and the land, follows the
// runner's event stream and shows its newest frame on every animation frame.
import * as THREE from 'three';
import { SceneRules, earthFixedDirection } from '/app/scene_rules.js';
import { SceneView } from '/app/globe.js';
import { GroundMap } from '/app/map2d.js';
import { Panel } from '/app/panel.js';
import { loadLand } from '/app/land.js';

const view = {
  ready: false, ended: false, framesReceived: 0, shownFrame: null, latest: null,
  state: null, logs: [], hello: null, lampStates: new Set(), stateEvents: 0, animationFrames: 0,
};
window.tavriView = view;

async function control(action, value) {
  const url = `/control/${action}${value === undefined ? '' : `?value=${encodeURIComponent(value)}`}`;
  const response = await fetch(url, { method: 'POST' });
  const text = await response.text();
  view.panel?.showError(response.ok ? '' : text.trim());
  return response.status;
}
view.control = control;

// index: column name -> place in a frame's values, made once per hello.
function valueReader(frame, index) {
  return (name) => Number(frame.values[index.get(name)]);
}

async function start() {
  const [description, land] = await Promise.all([
    fetch('/scene.json').then((r) => r.json()),
    loadLand(),
  ]);
  const rules = new SceneRules(description);
  const ground = description.ground;
  const scene = new SceneView(document.getElementById('scene'), document.getElementById('insets'), rules, land);
  const map = new GroundMap(document.getElementById('map'), land, rules.earthRadius);
  view.scene = scene;
  view.rules = rules;
  view.globe = scene.globe;
  view.station = scene.station;
  view.THREE = THREE;
  view.earthFixedDirection = earthFixedDirection;

  document.getElementById('pause').onclick = () => control('pause');
  document.getElementById('resume').onclick = () => control('resume');
  for (const b of document.querySelectorAll('#speeds button')) b.onclick = () => control('speed', b.dataset.speed);
  document.getElementById('speed-form').onsubmit = (e) => {
    e.preventDefault();
    control('speed', document.getElementById('speed-input').value.trim());
  };
  const overview = document.getElementById('view-overview'), eye = document.getElementById('view-station');
  overview.onclick = () => { scene.overview(); overview.classList.add('on'); eye.classList.remove('on'); };
  eye.onclick = () => { scene.stationEye(); eye.classList.add('on'); overview.classList.remove('on'); };

  const lampNode = rules.shown('lamp')[0];
  let columnIndex = new Map();
  view.lampOf = (f) => rules.lamp(lampNode, valueReader(f, columnIndex));

  const connection = document.getElementById('connection');
  const events = new EventSource('/events');
  view.events = events;
  events.addEventListener('hello', (e) => {
    const hello = JSON.parse(e.data);
    view.hello = hello;
    columnIndex = new Map(hello.columns.map((c, i) => [c, i]));
    view.panel = new Panel(hello.columns, rules);
    for (const [lat, lon] of hello.track) map.addPoint(lat, lon);
    document.getElementById('run-source').textContent = `${hello.run.source} · epoch ${hello.run.epoch} · ${hello.run.rate} frames per host second`;
    connection.className = 'live';
    connection.textContent = 'live';
  });
  events.addEventListener('frame', (e) => {
    const f = JSON.parse(e.data);
    view.latest = f;
    view.framesReceived += 1;
    // The lamp each frame received would show, also for frames replaced
    // before an animation frame came to show them.
    const value = valueReader(f, columnIndex);
    const lamp = rules.lamp(lampNode, value);
    if (lamp) view.lampStates.add(lamp.state);
    if (f.kind === 'fresh' || f.kind === 'stale') {
      map.addPoint(value(ground.latitude), value(ground.longitude));
    }
  });
  events.addEventListener('state', (e) => {
    view.state = JSON.parse(e.data);
    view.stateEvents += 1;
    view.panel?.showState(view.state);
  });
  events.addEventListener('log', (e) => {
    const entry = JSON.parse(e.data);
    view.logs.push(entry);
    if (view.logs.length > 200) view.logs.shift();
    view.panel?.addLog(entry);
  });
  events.addEventListener('end', () => {
    view.ended = true;
    events.close();
    connection.className = 'ended';
    connection.textContent = 'run ended';
  });
  events.onerror = () => {
    if (!view.ended) { connection.className = 'waiting'; connection.textContent = 'reconnecting'; }
  };

  const loop = () => {
    const f = view.latest;
    if (f && view.panel && f !== view.shownFrame) {
      const value = valueReader(f, columnIndex);
      scene.apply(value, f);
      const lamp = rules.lamp(lampNode, value);
      if (lamp) view.lampStates.add(lamp.state);
      view.panel.showFrame(f, lamp);
      if (view.state) view.panel.showState(view.state);
      const sun = scene.sunKnown ? scene.sunDirection.clone().applyQuaternion(scene.globe.quaternion.clone().invert()) : null;
      map.draw(value(ground.latitude), value(ground.longitude), value(ground.distance) - rules.earthRadius, sun);
      view.shownFrame = f;
    }
    scene.render();
    view.animationFrames += 1;
    requestAnimationFrame(loop);
  };
  view.ready = true;
  map.draw();
  loop();
}

start().catch((error) => {
  console.error(error);
  document.getElementById('run-source').textContent = `viewer failed: ${error.message}`;
});
