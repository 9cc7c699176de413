// The viewer page: reads the scene description and the land, follows the
// runner's event stream and shows its newest frame.  It draws only when
// something changed (a frame, the camera, the page's size): a paused run
// left alone costs no drawing at all.
import * as THREE from 'three';
import { SceneRules, earthFixedDirection } from '/app/scene_rules.js';
import { SceneView } from '/app/globe.js';
import { GroundMap } from '/app/map2d.js';
import { Panel } from '/app/panel.js';
import { Timeline } from '/app/timeline.js';
import { Track } from '/app/track.js';
import { PassList } from '/app/passes.js';
import { NowControl } from '/app/now.js';
import { PagePace } from '/app/perf.js';
import { loadLand, landMask } from '/app/land.js';
import { openStream, control as postControl } from '/app/stream.js';

const view = {
  ready: false, ended: false, framesReceived: 0, shownFrame: null, latest: null,
  state: null, logs: [], hello: null, lampStates: new Set(), stateEvents: 0, animationFrames: 0, hellos: 0,
  renders: 0, // pictures drawn (an animation frame draws one only when something changed)
};
window.tavriView = view;

// Every control request of the page: action with its parameters (an
// object, or for a speed the value alone).  Returns the HTTP status.
async function control(action, params) {
  if (view.ended) return 0;
  const given = params === undefined ? {} : typeof params === 'object' ? params : { value: String(params) };
  const { status, text } = await postControl(action, given);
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
  const track = new Track(rules.earthRadius);
  const scene = new SceneView(document.getElementById('scene'), document.getElementById('insets'), rules, land, track);
  const surfaceAt = landMask(land.rings);
  const map = new GroundMap(document.getElementById('map'), land, rules.earthRadius, track);
  const timeline = new Timeline(control);
  const pace = new PagePace(document.getElementById('perf'));
  timeline.onError = (text) => view.panel?.showError(text);
  view.scene = scene;
  view.rules = rules;
  view.globe = scene.globe;
  view.station = scene.station;
  view.track = track;
  view.map = map;
  view.timeline = timeline;
  // The present, for "now" (a test may give its own).
  view.clock = () => Date.now();
  const now = new NowControl(control, timeline, () => view.clock());
  view.now = now;
  setInterval(() => now.refresh(), 1000);
  const passList = new PassList(control, map, (lat, lon) => view.lookAt(lat, lon));
  view.passes = passList;
  view.pace = pace;
  view.THREE = THREE;
  view.earthFixedDirection = earthFixedDirection;

  // One picture at the next animation frame, however many changes ask.
  let drawing = false;
  const requestRender = () => {
    if (drawing) return;
    drawing = true;
    requestAnimationFrame(loop);
  };
  view.requestRender = requestRender;
  scene.controls.addEventListener('change', requestRender);
  new ResizeObserver(requestRender).observe(document.getElementById('stage'));
  addEventListener('resize', requestRender);
  document.addEventListener('visibilitychange', requestRender);

  // The engineering view: shown or not as the user left it last.
  const ENGINEERING_KEY = 'tavri-view-engineering';
  const engineering = document.getElementById('engineering');
  const showEngineering = (on) => {
    document.body.classList.toggle('engineering', on);
    engineering.setAttribute('aria-pressed', String(on));
    requestRender();
  };
  let kept = null;
  try { kept = localStorage.getItem(ENGINEERING_KEY); } catch { /* storage refused: not kept */ }
  showEngineering(kept === 'on');
  engineering.onclick = () => {
    const on = !document.body.classList.contains('engineering');
    try { localStorage.setItem(ENGINEERING_KEY, on ? 'on' : 'off'); } catch { /* this page only */ }
    showEngineering(on);
  };

  // The camera: following the station, Earth-fixed, or the station's eye.
  const overview = document.getElementById('view-overview'), eye = document.getElementById('view-station'), free = document.getElementById('view-free');
  const camera = (button, how) => {
    how();
    for (const b of [overview, free, eye]) b.classList.toggle('on', b === button);
    requestRender();
  };
  overview.onclick = () => camera(overview, () => scene.overview());
  eye.onclick = () => camera(eye, () => scene.stationEye());
  free.onclick = () => camera(free, () => scene.freeView());
  view.lookAt = (lat, lon) => camera(free, () => scene.freeView(lat, lon));
  document.addEventListener('keydown', (e) => {
    if (e.target instanceof HTMLInputElement || e.ctrlKey || e.metaKey || e.altKey) return;
    const button = { f: overview, e: free, s: eye, n: document.getElementById('now') }[e.key];
    if (button && !button.hidden && !button.disabled) { e.preventDefault(); button.click(); }
  });

  const lampNode = rules.shown('lamp')[0];
  let columnIndex = new Map();
  view.lampOf = (f) => rules.lamp(lampNode, valueReader(f, columnIndex));

  const connection = document.getElementById('connection');
  let lastLog = 0;
  view.stream = openStream({
    hello(hello) {
      view.hello = hello;
      view.hellos += 1;
      columnIndex = new Map(hello.columns.map((c, i) => [c, i]));
      // One panel for the run; a hello again (a reconnect, or the run
      // begun again) keeps its log and starts its speeds anew.
      if (!view.panel) view.panel = new Panel(hello.columns, rules, surfaceAt);
      else view.panel.restart();
      // The hello carries the whole track so far (a reconnect, or the run
      // begun again from frame 0): the track starts anew from it.
      track.clear();
      scene.restart();
      for (const [lat, lon, utc = null, distance = null] of hello.track) track.add(lat, lon, distance, utc);
      // and every mark of the run so far, found by the runner from every
      // frame (also those this page never got).
      for (const [lat, lon, kind] of hello.marks ?? []) track.mark(lat, lon, kind);
      view.latest = null;
      timeline.setRun(hello.run);
      now.refresh();
      view.panel.seedSpeeds(track.points);
      showAheadNote();
      document.getElementById('run-source').textContent = `${hello.run.source} · epoch ${hello.run.epoch} · ${hello.run.rate} frames per host second`;
      requestRender();
    },
    frame(f) {
      f.arrived = performance.now();
      view.latest = f;
      view.framesReceived += 1;
      // The lamp each frame received would show, also for frames replaced
      // before an animation frame came to show them.
      const value = valueReader(f, columnIndex);
      const lamp = rules.lamp(lampNode, value);
      if (lamp) view.lampStates.add(lamp.state);
      if (f.kind === 'fresh' || f.kind === 'stale') {
        track.add(value(ground.latitude), value(ground.longitude), value(ground.distance), f.utc_ms);
      }
      requestRender();
    },
    // The runner's track ahead, from the source's own orbit.
    future(data) {
      track.setFuture(data.ticks, data.how);
      showAheadNote();
      requestRender();
    },
    // The next passes over the observer's place.
    passes(data) {
      passList.show(data, view.track?.futureHow);
      view.map.draw(...(view.mapArgs ?? []));
    },
    // Rejected samples and telemetry faults made since the last marks.
    marks(m) {
      for (const [lat, lon, kind] of m.marks) track.mark(lat, lon, kind);
      requestRender();
    },
    state(state) {
      view.state = state;
      view.stateEvents += 1;
      timeline.showState(state);
      now.showState(state);
      timeline.setEnabled(view.connection === 'live');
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
      timeline.end();
    },
    status(kind, text) {
      view.connection = kind;
      view.connectionText = text;
      connection.className = kind;
      connection.textContent = { live: 'live', connecting: 'connecting', reconnecting: 'reconnecting', stalled: 'stalled', busy: 'waiting for a place', refused: 'refused', ended: 'run ended' }[kind] ?? kind;
      showStreamNote(kind, text);
      // The controls come back with the run's state on the live stream.
      if (kind !== 'live') timeline.setEnabled(false);
      if (kind === 'ended') { endRun(); timeline.end(); }
    },
  });

  function loop() {
    drawing = false;
    const f = view.latest;
    let arrival = null;
    if (f && view.panel && f !== view.shownFrame) {
      const value = valueReader(f, columnIndex);
      scene.apply(value, f);
      const lamp = rules.lamp(lampNode, value);
      if (lamp) view.lampStates.add(lamp.state);
      view.panel.showFrame(f, lamp, value);
      document.getElementById('sun-note').hidden = scene.sunSource !== 'ephemeris';
      timeline.showFrame(f);
      const sun = scene.sunEarthFixed();
      track.classify(sun, scene.sunUtc);
      view.mapArgs = [value(ground.latitude), value(ground.longitude), value(ground.distance) - rules.earthRadius, sun];
      map.draw(...view.mapArgs);
      scene.showAhead(value(ground.latitude), value(ground.longitude), value(ground.distance) - rules.earthRadius, f.utc_ms);
      view.shownFrame = f;
      arrival = f.arrived;
    }
    // The camera still gliding (damping) asks for the next picture itself.
    scene.render();
    pace.tick(arrival);
    view.animationFrames += 1;
    view.renders += 1;
    view.sizeDrawn = `${innerWidth}×${innerHeight}`;
  }
  view.ready = true;
  map.draw();
  requestRender();
}

// Under the map: how the track ahead was found, or that there is none.
function showAheadNote() {
  const t = view.track;
  const note = document.getElementById('ahead-note');
  if (!t || !note) return;
  const n = t.future.length;
  note.textContent = t.futureHow && n > 1
    ? `track ahead (dashed): the next ${((t.future[n - 1].utc - t.future[0].utc) / 3600000).toFixed(1)} h, ${t.futureHow}, a point every ${((t.future[1].utc - t.future[0].utc) / 1000).toFixed(0)} s`
    : t.futureHow === '' ? 'no track ahead: the telemetry holds no position and velocity to say where the station goes next'
      : 'track ahead: not known yet';
}

// A line in the header for what the user must know about the stream: too
// many viewers (and that it is retried), a lost or stalled stream, a
// refusal, the end.
function showStreamNote(kind, text) {
  const note = document.getElementById('stream-note');
  const shown = { busy: text, refused: text, reconnecting: text, stalled: text, ended: 'The run has ended: the last frame stays shown; the controls are off.' }[kind];
  note.hidden = !shown;
  note.className = kind;
  note.textContent = shown ?? '';
}

// The run is over: nothing can be controlled any more.
function endRun() {
  view.ended = true;
  document.body.dataset.run = 'ended';
  for (const el of document.querySelectorAll('#timeline button, #timeline input, [data-run-control]')) el.disabled = true;
}

start().catch((error) => {
  console.error(error);
  document.getElementById('run-source').textContent = `viewer failed: ${error.message}`;
});
