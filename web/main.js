// The viewer page: reads the scene description and the land, follows the
// runner's event stream and shows its newest frame on every animation frame.
import * as THREE from 'three';
import { SceneRules, earthFixedDirection } from '/app/scene_rules.js';
import { SceneView } from '/app/globe.js';
import { GroundMap } from '/app/map2d.js';
import { Panel } from '/app/panel.js';
import { loadLand } from '/app/land.js';
import { openStream, control as postControl } from '/app/stream.js';

const view = {
  ready: false, ended: false, framesReceived: 0, shownFrame: null, latest: null,
  state: null, logs: [], hello: null, lampStates: new Set(), stateEvents: 0, animationFrames: 0,
};
window.tavriView = view;

async function control(action, value) {
  if (view.ended) return 0;
  const { status, text } = await postControl(action, value === undefined ? {} : { value });
  view.panel?.showError(status === 200 ? '' : text.trim());
  return status;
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
  view.map = map;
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
  let lastLog = 0;
  view.stream = openStream({
    hello(hello) {
      view.hello = hello;
      view.hellos = (view.hellos ?? 0) + 1;
      columnIndex = new Map(hello.columns.map((c, i) => [c, i]));
      view.panel = new Panel(hello.columns, rules);
      // The hello carries the whole track so far: a reconnect starts it anew.
      map.clearTrack();
      for (const [lat, lon] of hello.track) map.addPoint(lat, lon);
      document.getElementById('run-source').textContent = `${hello.run.source} · epoch ${hello.run.epoch} · ${hello.run.rate} frames per host second`;
    },
    frame(f) {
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
    },
    state(state) {
      view.state = state;
      view.stateEvents += 1;
      view.panel?.showState(view.state);
    },
    log(entry) {
      // After a reconnect the server sends the entries it keeps again.
      if (entry.number <= lastLog) return;
      lastLog = entry.number;
      view.logs.push(entry);
      if (view.logs.length > 200) view.logs.shift();
      view.panel?.addLog(entry);
    },
    end(e) {
      view.ended = true;
      view.endFrame = e.frame;
    },
    status(kind, text) {
      view.connection = kind;
      view.connectionText = text;
      connection.className = kind;
      connection.textContent = { live: 'live', connecting: 'connecting', reconnecting: 'reconnecting', busy: 'waiting for a place', refused: 'refused', ended: 'run ended' }[kind] ?? kind;
      showStreamNote(kind, text);
      if (kind === 'ended') endRun();
    },
  });

  const loop = () => {
    const f = view.latest;
    if (f && view.panel && f !== view.shownFrame) {
      const value = valueReader(f, columnIndex);
      scene.apply(value, f);
      const lamp = rules.lamp(lampNode, value);
      if (lamp) view.lampStates.add(lamp.state);
      view.panel.showFrame(f, lamp);
      document.getElementById('sun-note').hidden = scene.sunSource !== 'ephemeris';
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

// A line over the scene for what the user must know about the stream:
// too many viewers (and that it is retried), a refusal, the end.
function showStreamNote(kind, text) {
  let note = document.getElementById('stream-note');
  if (!note) {
    note = document.createElement('div');
    note.id = 'stream-note';
    note.setAttribute('role', 'status');
    document.getElementById('stage').append(note);
  }
  const shown = { busy: text, refused: text, reconnecting: text, ended: 'The run has ended: the last frame stays shown; the controls are off.' }[kind];
  note.hidden = !shown;
  note.className = kind;
  note.textContent = shown ?? '';
}

// The run is over: nothing can be controlled any more.
function endRun() {
  view.ended = true;
  document.body.dataset.run = 'ended';
  for (const el of document.querySelectorAll('#controls button, #controls input, [data-run-control]')) el.disabled = true;
}

start().catch((error) => {
  console.error(error);
  document.getElementById('run-source').textContent = `viewer failed: ${error.message}`;
});
