// The 3-D scene: the globe turned by the EARTH node under the station, the
// station at the HORIZON distance with its heading arrow, the point under
// it, the last orbit of the track in sunlight or shadow, the day/night
// line, the Sun's light, and four small views of the attitude and
// inertial-position nodes with labelled axes.  How each node moves its
// object comes from the scene description (SceneRules).  The main view and
// the small views are drawn into the boxes the page's layout gives them
// (#view3d, the .inset-box elements), so nothing covers anything.
import * as THREE from 'three';
import { OrbitControls } from '/vendor/OrbitControls.js';
import { earthFixedDirection } from '/app/scene_rules.js';
import { fillLand } from '/app/land.js';
import { gmstRadians } from '/app/astro.js';
import { densify } from '/app/track.js';

const AXIS_COLOURS = [0xff5a5a, 0x5adc7a, 0x5aa0ff];
const AXIS_CSS = ['#ff7a7a', '#7ae69a', '#7ab4ff'];
const TRACK_COLOURS = { sunlit: new THREE.Color(0xe8590c), shadow: new THREE.Color(0x7b5cf0), unknown: new THREE.Color(0x8aa4c0) };
// What the axes of a reference frame are, for the small views' labels.
const AXIS_NAMES = {
  lvlh: ['x velocity', 'y −normal', 'z nadir'],
  j2000: ['x equinox', 'y', 'z north'],
  body: ['x body', 'y body', 'z body'],
};
const TRACK_WIDTH = 60; // km across, the track's ribbon on the globe
const MARKER_PX = 16; // the station's mark on the screen, pixels across
const RING_PX = 26; // the ring around the point under it

function lineOnSphere(points, radius, material) {
  const positions = [];
  const v = new THREE.Vector3();
  for (const [lon, lat] of points) {
    earthFixedDirection(lat, lon, v).multiplyScalar(radius);
    positions.push(v.x, v.y, v.z);
  }
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.Float32BufferAttribute(positions, 3));
  return new THREE.Line(g, material);
}

function landTexture(rings) {
  const canvas = document.createElement('canvas');
  canvas.width = 4096;
  canvas.height = 2048;
  const ctx = canvas.getContext('2d');
  ctx.fillStyle = '#15426e';
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  fillLand(ctx, rings, canvas.width, canvas.height, '#4d8a5a');
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.anisotropy = 8;
  return texture;
}

function stars(count, radius) {
  // A fixed pattern: the same sky on every load.
  let s = 12345;
  const rnd = () => ((s = (s * 1103515245 + 12345) % 2147483648) / 2147483648);
  const p = [];
  for (let i = 0; i < count; ++i) {
    const z = 2 * rnd() - 1, a = 2 * Math.PI * rnd(), r = Math.sqrt(1 - z * z);
    p.push(radius * r * Math.cos(a), radius * r * Math.sin(a), radius * z);
  }
  const g = new THREE.BufferGeometry();
  g.setAttribute('position', new THREE.Float32BufferAttribute(p, 3));
  return new THREE.Points(g, new THREE.PointsMaterial({ color: 0xc8d4ff, size: 1.6, sizeAttenuation: false }));
}

// A text label that always faces the camera; height in world units.
function textSprite(text, colour, height) {
  const canvas = document.createElement('canvas');
  const ctx = canvas.getContext('2d');
  const font = 'bold 44px DejaVu Sans, sans-serif';
  ctx.font = font;
  canvas.width = Math.ceil(ctx.measureText(text).width) + 16;
  canvas.height = 60;
  ctx.font = font;
  ctx.textBaseline = 'middle';
  ctx.lineWidth = 8;
  ctx.strokeStyle = 'rgba(0, 0, 0, 0.85)';
  ctx.strokeText(text, 8, 30);
  ctx.fillStyle = colour;
  ctx.fillText(text, 8, 30);
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  const sprite = new THREE.Sprite(new THREE.SpriteMaterial({ map: texture, depthTest: false, transparent: true }));
  sprite.scale.set((height * canvas.width) / canvas.height, height, 1);
  sprite.renderOrder = 10;
  return sprite;
}

// Three axis arrows; names (or null) label their tips.
function triad(length, opacity = 1, names = null, labelHeight = length * 0.16) {
  const g = new THREE.Group();
  [[1, 0, 0], [0, 1, 0], [0, 0, 1]].forEach((d, i) => {
    const dir = new THREE.Vector3(...d);
    const arrow = new THREE.ArrowHelper(dir, new THREE.Vector3(), length, AXIS_COLOURS[i], length * 0.2, length * 0.08);
    if (opacity < 1) arrow.traverse((o) => { if (o.material) { o.material.transparent = true; o.material.opacity = opacity; } });
    g.add(arrow);
    if (names) {
      const label = textSprite(names[i], AXIS_CSS[i], labelHeight);
      label.position.copy(dir).multiplyScalar(length * 1.12);
      label.center.set(dir.x < 0 ? 1 : 0, 0.5);
      g.add(label);
    }
  });
  return g;
}

// A small station: a truss along body y, modules along body x, solar wings.
function stationModel(size) {
  const g = new THREE.Group();
  const metal = new THREE.MeshStandardMaterial({ color: 0xe8ecf2, metalness: 0.2, roughness: 0.5, emissive: 0x555a62 });
  const panel = new THREE.MeshStandardMaterial({ color: 0x2a4f9a, metalness: 0.2, roughness: 0.6, emissive: 0x0a1838 });
  const truss = new THREE.Mesh(new THREE.BoxGeometry(size * 0.08, size * 1.6, size * 0.08), metal);
  const modules = new THREE.Mesh(new THREE.CylinderGeometry(size * 0.09, size * 0.09, size * 0.9, 12), metal);
  modules.rotation.z = Math.PI / 2;
  g.add(truss, modules);
  for (const y of [-0.65, -0.45, 0.45, 0.65]) {
    const wing = new THREE.Mesh(new THREE.BoxGeometry(size * 0.5, size * 0.16, size * 0.01), panel);
    wing.position.set(0, y * size, 0);
    g.add(wing);
  }
  return g;
}

// A box's place in the canvas, in the renderer's terms (from the bottom left).
function viewportOf(element, canvasRect) {
  const r = element.getBoundingClientRect();
  return {
    x: r.left - canvasRect.left, y: canvasRect.bottom - r.bottom, width: r.width, height: r.height,
    top: r.top - canvasRect.top,
  };
}

export class SceneView {
  constructor(canvas, insetsBox, rules, land, track) {
    this.rules = rules;
    this.canvas = canvas;
    this.insetsBox = insetsBox;
    this.viewBox = document.getElementById('view3d');
    this.track = track;
    const R = rules.earthRadius;
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(Math.min(window.devicePixelRatio, 2));
    this.renderer.autoClear = false;
    this.scene = new THREE.Scene();
    this.camera = new THREE.PerspectiveCamera(40, 1, 10, 5e6);
    this.camera.up.set(0, 0, 1);
    this.controls = new OrbitControls(this.camera, canvas);
    this.controls.enableDamping = true;
    this.controls.minDistance = 200;
    this.controls.maxDistance = 2e5;
    this.controls.addEventListener('start', () => { this.moved = true; });

    this.scene.add(stars(2500, 1e6));
    // Enough light from everywhere that the night side shows its land and sea.
    this.ambient = new THREE.AmbientLight(0xb8c8ff, 0.34);
    this.sunLight = new THREE.DirectionalLight(0xfff4e0, 3.0);
    this.scene.add(this.ambient, this.sunLight, this.sunLight.target);

    // The globe: drawn in its Earth-fixed frame, turned by the EARTH node.
    this.globeNode = rules.shown('globe')[0];
    this.globe = new THREE.Group();
    this.globe.name = 'globe';
    const sphere = new THREE.Mesh(
      new THREE.SphereGeometry(R, 160, 80),
      new THREE.MeshPhongMaterial({ map: landTexture(land.rings), shininess: 10, specular: 0x1a2633 }),
    );
    // SphereGeometry has its pole on y and longitude 0 on x, longitude 90 E
    // on -z; turning it by +90 degrees about x puts the pole on z and 90 E on y.
    sphere.rotation.x = Math.PI / 2;
    this.sphere = sphere;
    this.globe.add(sphere);
    const coast = new THREE.LineBasicMaterial({ color: 0xb6f0c8, transparent: true, opacity: 0.9 });
    for (const line of land.lines) this.globe.add(lineOnSphere(line, R * 1.0015, coast));
    const grid = new THREE.LineBasicMaterial({ color: 0x8fb0d8, transparent: true, opacity: 0.3 });
    for (let lon = -180; lon < 180; lon += 15) {
      const pts = [];
      for (let lat = -90; lat <= 90; lat += 2) pts.push([lon, lat]);
      this.globe.add(lineOnSphere(pts, R * 1.001, grid));
    }
    for (let lat = -75; lat <= 75; lat += 15) {
      const pts = [];
      for (let lon = -180; lon <= 180; lon += 2) pts.push([lon, lat]);
      this.globe.add(lineOnSphere(pts, R * 1.001, lat === 0 ? coast : grid));
    }
    // The last orbit of the track, on the ground, coloured by its light.
    this.trackLine = new THREE.Mesh(new THREE.BufferGeometry(), new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide }));
    this.trackLine.frustumCulled = false;
    this.trackVersion = -1;
    this.globe.add(this.trackLine);
    // The track ahead, and the footprint: the ground that sees the station.
    this.aheadLine = new THREE.Mesh(new THREE.BufferGeometry(), new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide, transparent: true, opacity: 0.7 }));
    this.aheadLine.frustumCulled = false;
    this.aheadShown = [];
    this.globe.add(this.aheadLine);
    this.footprint = new THREE.Line(new THREE.BufferGeometry().setFromPoints(Array.from({ length: 129 }, () => new THREE.Vector3())), new THREE.LineBasicMaterial({ color: 0x00b3a0 }));
    this.footprint.visible = false;
    this.footprint.frustumCulled = false;
    this.globe.add(this.footprint);
    // The day/night line: a circle of the globe square to the Sun.
    const ring = [];
    for (let k = 0; k <= 256; ++k) {
      const a = (k / 256) * 2 * Math.PI;
      ring.push(new THREE.Vector3(0, Math.cos(a), Math.sin(a)).multiplyScalar(R * 1.002));
    }
    this.terminator = new THREE.Line(new THREE.BufferGeometry().setFromPoints(ring), new THREE.LineBasicMaterial({ color: 0xe6a100 }));
    this.terminator.visible = false;
    this.scene.add(this.terminator);
    const halo = new THREE.Mesh(
      new THREE.SphereGeometry(R * 1.025, 64, 32),
      new THREE.MeshBasicMaterial({ color: 0x4aa8ff, transparent: true, opacity: 0.1, side: THREE.BackSide }),
    );
    this.scene.add(this.globe, halo);

    // The station, at the HORIZON distance: a mark of a fixed size on the
    // screen, the model turned by its attitude, the heading arrow.
    this.stationNode = rules.shown('station')[0];
    this.station = new THREE.Group();
    this.station.name = 'station';
    this.marker = new THREE.Mesh(new THREE.SphereGeometry(1, 20, 14), new THREE.MeshBasicMaterial({ color: 0xffe9a8 }));
    this.markerHalo = new THREE.Mesh(new THREE.SphereGeometry(1.6, 20, 14), new THREE.MeshBasicMaterial({ color: 0xffb340, transparent: true, opacity: 0.35 }));
    this.model = stationModel(1);
    this.model.visible = false;
    this.station.add(this.markerHalo, this.marker, this.model);
    this.headingNode = rules.shown('heading')[0];
    this.heading = new THREE.ArrowHelper(new THREE.Vector3(...this.headingNode.arrow), new THREE.Vector3(), 1, 0x5cc8ff, 0.3, 0.14);
    this.station.add(this.heading);
    this.scene.add(this.station);
    // The point under the station: a ring on the ground, and the line up to it.
    this.under = new THREE.Mesh(new THREE.RingGeometry(0.7, 1, 40), new THREE.MeshBasicMaterial({ color: 0xffb340, side: THREE.DoubleSide, transparent: true, opacity: 0.95 }));
    this.under.rotation.y = Math.PI / 2; // facing +x
    this.under.position.set(R * 1.002, 0, 0);
    this.scene.add(this.under);
    const radial = new THREE.BufferGeometry().setFromPoints([new THREE.Vector3(R, 0, 0), new THREE.Vector3(R + 1, 0, 0)]);
    this.radial = new THREE.Line(radial, new THREE.LineBasicMaterial({ color: 0xffe9a8, transparent: true, opacity: 0.6 }));
    this.scene.add(this.radial);
    // Nothing of the station is drawn before its first frame.
    this.placed = false;
    this.station.visible = this.under.visible = this.radial.visible = false;

    this.insets = this.makeInsets();
    this.q = new THREE.Quaternion();
    this.v = new THREE.Vector3();
    this.headingDirection = new THREE.Vector3(0, 1, 0);
    this.sunKnown = false;
    this.overview();
    window.addEventListener('resize', () => this.resize());
    this.resize();
  }

  // From far out on the station's vertical, north up: the station stands
  // over the point under it (no parallax), the globe and its track around.
  overview() {
    const d = this.stationDistance ?? 6771;
    this.mode = 'overview';
    this.scene.quaternion.identity();
    this.controls.enabled = true;
    this.camera.fov = 40;
    this.camera.near = 10;
    this.camera.updateProjectionMatrix();
    this.camera.up.set(0, 0, 1);
    this.camera.position.set(d + 21000, 0, 0);
    this.controls.target.set(0, 0, 0);
    this.controls.update();
    this.moved = false;
    this.fittedAspect = null;
  }

  // Far enough out that the whole globe fits the view, wide or narrow
  // (until the user moves the camera).
  fitOverview(aspect) {
    if (this.mode !== 'overview' || this.moved || this.fittedAspect === aspect) return;
    this.fittedAspect = aspect;
    const half = Math.atan(Math.tan((this.camera.fov * Math.PI) / 360) * Math.min(1, aspect));
    const distance = (this.rules.earthRadius * 1.12) / Math.sin(half);
    this.camera.position.setLength(distance);
    this.controls.update();
  }

  // The Earth-fixed view: the Earth stays still and the station moves over
  // it (the whole scene turned back by the EARTH node's turn, so that the
  // picture's axes are the Earth-fixed ones); drag to turn, scroll to zoom.
  // Looking down on the place (lat, lon, degrees) when given, else on what
  // is in view now.
  freeView(lat, lon) {
    const wasFree = this.mode === 'free';
    const toEarth = this.globe.quaternion.clone().invert();
    const distance = Math.max(this.camera.position.length(), this.rules.earthRadius * 1.5);
    this.mode = 'free';
    this.controls.enabled = true;
    this.camera.fov = 40;
    this.camera.near = 10;
    this.camera.updateProjectionMatrix();
    if (Number.isFinite(lat) && Number.isFinite(lon)) {
      earthFixedDirection(lat, lon, this.camera.position).multiplyScalar(distance);
    } else if (!wasFree) {
      this.camera.position.applyQuaternion(toEarth);
    }
    this.camera.up.set(0, 0, 1);
    this.controls.target.set(0, 0, 0);
    this.scene.quaternion.copy(toEarth);
    this.controls.update();
  }

  // The eye at the station, looking along the heading and down past the
  // horizon: the Earth below with its land, the horizon and the sky above.
  stationEye() {
    this.mode = 'station';
    this.scene.quaternion.identity();
    this.controls.enabled = false;
    this.camera.fov = 70;
    this.camera.near = 1;
    this.camera.updateProjectionMatrix();
    this.placeEye();
  }

  placeEye() {
    const d = this.stationDistance ?? 6771;
    const R = this.rules.earthRadius;
    const up = new THREE.Vector3(1, 0, 0);
    const ahead = this.headingDirection.clone().projectOnPlane(up).normalize();
    if (ahead.lengthSq() < 0.5) ahead.set(0, 1, 0);
    // The horizon lies acos(R / d) below the local horizontal; look a little below it.
    const dip = Math.acos(Math.min(1, R / d)) + 12 * (Math.PI / 180);
    const look = ahead.clone().multiplyScalar(Math.cos(dip)).addScaledVector(up, -Math.sin(dip));
    this.camera.up.copy(up);
    this.camera.position.set(d + 2, 0, 0);
    this.camera.lookAt(this.camera.position.clone().add(look));
  }

  makeInsets() {
    const list = [];
    this.insetsBox.replaceChildren();
    const add = (title, subtitle, about, build) => {
      const scene = new THREE.Scene();
      scene.add(new THREE.AmbientLight(0xffffff, 0.7));
      const light = new THREE.DirectionalLight(0xffffff, 1.6);
      light.position.set(3, -2, 4);
      scene.add(light);
      const camera = new THREE.PerspectiveCamera(35, 1, 0.1, 1e6);
      camera.up.set(0, 0, 1);
      const box = document.createElement('div');
      box.className = 'inset';
      const label = document.createElement('div');
      label.className = 'inset-label';
      const name = document.createElement('b');
      name.textContent = title;
      const line = document.createElement('span');
      line.textContent = subtitle;
      label.append(name, line);
      label.title = about;
      const frame = document.createElement('div');
      frame.className = 'inset-box';
      box.append(label, frame);
      this.insetsBox.append(box);
      list.push({ scene, camera, label, frame, ...build(scene, camera) });
    };
    for (const node of this.rules.shown('attitude')) {
      const names = AXIS_NAMES[node.reference] ?? ['x', 'y', 'z'];
      const about = `${node.node}: ${node.label}. Faint axes: ${node.reference}; bright: ${node.pointer ? 'the Sun line' : 'the body'}. ${node.sequence}`;
      add(node.node, node.label, about, (scene, camera) => {
        if (node.reference === 'lvlh') {
          // Nadir down: the camera's up is -z, x (along the velocity) to the right.
          camera.up.set(0, 0, -1);
          camera.position.set(1.9, 5.2, -2.1);
        } else {
          camera.position.set(3.6, -4.7, 2.9);
        }
        camera.userData.target = new THREE.Vector3(0.35, 0, 0);
        scene.add(triad(1.3, 0.55, names, 0.34));
        const body = new THREE.Group();
        body.add(triad(1.05, 1, null));
        if (node.pointer) {
          const sun = new THREE.Mesh(new THREE.SphereGeometry(0.16, 16, 12), new THREE.MeshBasicMaterial({ color: 0xffd35a }));
          sun.position.set(...node.pointer).multiplyScalar(1.45);
          const label = textSprite('Sun', '#ffd35a', 0.3);
          label.position.set(...node.pointer).multiplyScalar(1.75);
          body.add(sun, label);
        } else {
          body.add(stationModel(1.0));
        }
        body.visible = false; // until a frame gives the attitude
        body.userData.turns = true;
        scene.add(body);
        return { node, update: (value) => { body.visible = true; this.rules.orientation(node, value, body.quaternion); } };
      });
    }
    for (const node of this.rules.shown('inertial_position')) {
      add(node.node, 'J2000, km', `${node.node}: the station's place in J2000 axes, with its track`, (scene, camera) => {
        camera.position.set(24000, -28500, 17000);
        camera.userData.target = new THREE.Vector3(2500, 0, 0);
        const R = this.rules.earthRadius;
        scene.add(new THREE.Mesh(new THREE.SphereGeometry(R, 32, 16), new THREE.MeshStandardMaterial({ color: 0x2a6aa0, roughness: 0.9 })));
        scene.add(triad(R * 1.8, 0.7, AXIS_NAMES.j2000, R * 0.36));
        const max = 4096;
        const positions = new Float32Array(max * 3);
        const g = new THREE.BufferGeometry();
        g.setAttribute('position', new THREE.BufferAttribute(positions, 3));
        g.setDrawRange(0, 0);
        // The orbit fills a sphere a little above the Earth, in any direction.
        const orbit = new THREE.Group();
        orbit.userData.turns = true;
        orbit.userData.reach = R + 900;
        orbit.add(new THREE.Line(g, new THREE.LineBasicMaterial({ color: 0x5cc8ff })));
        scene.add(orbit);
        const dot = new THREE.Mesh(new THREE.SphereGeometry(520, 12, 8), new THREE.MeshBasicMaterial({ color: 0xffe9a8 }));
        dot.visible = false;
        orbit.add(dot);
        let count = 0;
        return {
          node,
          reset: () => { count = 0; g.setDrawRange(0, 0); dot.visible = false; },
          update: (value) => {
            const s = node.scale_to_km;
            const p = [value(`${node.node}.x`) * s, value(`${node.node}.y`) * s, value(`${node.node}.z`) * s];
            if (p[0] === 0 && p[1] === 0 && p[2] === 0) return; // not written
            dot.visible = true;
            dot.position.set(...p);
            const last = count > 0 ? positions.subarray((count - 1) * 3, count * 3) : null;
            if (last && last[0] === Math.fround(p[0]) && last[1] === Math.fround(p[1]) && last[2] === Math.fround(p[2])) return;
            if (count === max) { positions.copyWithin(0, 3); count -= 1; }
            positions.set(p, count * 3);
            count += 1;
            g.setDrawRange(0, count);
            g.attributes.position.needsUpdate = true;
          },
        };
      });
    }
    return list;
  }

  // A new start of the run: the small views' tracks start afresh.
  restart() {
    for (const inset of this.insets) inset.reset?.();
  }

  resize() {
    const w = this.canvas.clientWidth, h = this.canvas.clientHeight;
    this.renderer.setSize(w, h, false);
  }

  // Moves everything to one frame's values (value: NODE.field -> number).
  apply(value, frame) {
    const rules = this.rules;
    rules.orientation(this.globeNode, value, this.globe.quaternion);
    if (this.mode === 'free') this.scene.quaternion.copy(this.globe.quaternion).invert();
    rules.position(this.stationNode, value, this.station.position);
    this.placed = true;
    this.station.visible = this.radial.visible = true;
    const d = this.station.position.length();
    this.stationDistance = d;
    const R = this.rules.earthRadius;
    const p = this.radial.geometry.attributes.position;
    p.setXYZ(0, R, 0, 0);
    p.setXYZ(1, Math.max(d, R), 0, 0);
    p.needsUpdate = true;
    const arrow = this.v.set(...this.headingNode.arrow);
    rules.orientation(this.headingNode, value, this.q);
    this.headingDirection.copy(arrow.applyQuaternion(this.q).normalize());
    this.heading.setDirection(this.headingDirection);
    for (const inset of this.insets) inset.update(value);
    this.updateSun(value, frame);
    if (this.mode === 'station') this.placeEye();
  }

  // The Sun and the station's body in the picture, where the telemetry
  // gives them: body -> J2000 (J2000_ATT), J2000 -> Earth-fixed (sidereal
  // time of the plug-in clock), Earth-fixed -> picture (EARTH).
  // A frame of a run whose telemetry has no Sun line of sight brings the
  // Sun from the runner's ephemeris, in Earth-fixed axes (frame.sun).
  updateSun(value, frame) {
    const sunRule = rulesSun(this.rules);
    const known = frame.counts.fresh > 0 && sunRule !== null;
    this.sunSource = frame.sun ? frame.sun.from : known ? 'telemetry' : null;
    this.sunKnown = known || Boolean(frame.sun);
    this.terminator.visible = this.sunKnown;
    if (frame.sun) {
      this.sunDirection = new THREE.Vector3(...frame.sun.itrs).applyQuaternion(this.globe.quaternion).normalize();
      this.sunUtc = frame.utc_ms;
      this.sunLight.position.copy(this.sunDirection).multiplyScalar(1e5);
      this.terminator.quaternion.setFromUnitVectors(new THREE.Vector3(1, 0, 0), this.sunDirection);
    }
    if (!known) {
      if (!frame.sun) this.sunLight.position.copy(this.camera.position);
      this.model.visible = false;
      return;
    }
    const [losNode, attNode] = sunRule;
    const bodyToJ2000 = this.rules.orientation(attNode, value, new THREE.Quaternion());
    const earthTurn = new THREE.Quaternion().setFromAxisAngle(new THREE.Vector3(0, 0, 1), -gmstRadians(frame.utc_ms));
    const bodyToPicture = this.globe.quaternion.clone().multiply(earthTurn).multiply(bodyToJ2000);
    if (!frame.sun) {
      const sunInBody = new THREE.Vector3(...losNode.pointer).applyQuaternion(this.rules.orientation(losNode, value, new THREE.Quaternion()));
      this.sunDirection = sunInBody.applyQuaternion(bodyToPicture).normalize();
      this.sunUtc = frame.utc_ms;
      this.sunLight.position.copy(this.sunDirection).multiplyScalar(1e5);
      this.terminator.quaternion.setFromUnitVectors(new THREE.Vector3(1, 0, 0), this.sunDirection);
    }
    this.model.visible = true;
    this.model.quaternion.copy(bodyToPicture);
  }

  // The Sun as a unit vector of the Earth-fixed frame, or null.
  sunEarthFixed() {
    if (!this.sunKnown) return null;
    return this.sunDirection.clone().applyQuaternion(this.globe.quaternion.clone().invert());
  }

  // The last orbit of the track on the ground, rebuilt when it changed: a
  // ribbon TRACK_WIDTH km wide (lines of WebGL are one pixel thin).
  updateTrack() {
    if (!this.track || this.track.version === this.trackVersion) return;
    this.trackVersion = this.track.version;
    this.trackLine.geometry.dispose();
    this.trackLine.geometry = this.ribbon(densify(this.track.lastOrbit(), 0.5), TRACK_WIDTH);
  }

  // A band on the ground along points ({lat, lon, sunlit, gap}), width km
  // across, coloured by each point's light.
  ribbon(points, width) {
    const R = this.rules.earthRadius * 1.003;
    const n = points.length;
    const positions = new Float32Array(n * 6), colours = new Float32Array(n * 6), index = [];
    const at = points.map((p) => earthFixedDirection(p.lat, p.lon, new THREE.Vector3()));
    const side = new THREE.Vector3(), along = new THREE.Vector3();
    for (let i = 0; i < n; ++i) {
      along.subVectors(at[Math.min(i + 1, n - 1)], at[Math.max(i - 1, 0)]);
      side.crossVectors(at[i], along);
      if (side.lengthSq() > 0) side.normalize().multiplyScalar(width / 2);
      const p = at[i].clone().multiplyScalar(R);
      positions.set([p.x + side.x, p.y + side.y, p.z + side.z, p.x - side.x, p.y - side.y, p.z - side.z], i * 6);
      const s = points[i].sunlit;
      const c = s === true ? TRACK_COLOURS.sunlit : s === false ? TRACK_COLOURS.shadow : TRACK_COLOURS.unknown;
      colours.set([c.r, c.g, c.b, c.r, c.g, c.b], i * 6);
      // No band across a jump of the track (a new start far away) or a gap.
      if (i > 0 && !points[i].gap && at[i].distanceTo(at[i - 1]) < 0.05) index.push(2 * i - 2, 2 * i - 1, 2 * i, 2 * i - 1, 2 * i + 1, 2 * i);
    }
    const g = new THREE.BufferGeometry();
    g.setAttribute('position', new THREE.BufferAttribute(positions, 3));
    g.setAttribute('color', new THREE.BufferAttribute(colours, 3));
    g.setIndex(index);
    return g;
  }

  // Where the station goes next and what sees it now, from the place under
  // it (lat, lon, degrees), its altitude (km) and the plug-in clock (utc,
  // Unix ms): the runner's track ahead as a thinner, paler band from the
  // station's place on, and the footprint, the ground that has the station
  // above its horizon (a small circle of angular radius acos(R / (R + h))).
  showAhead(lat, lon, altitudeKm, utc) {
    if (!this.track || !Number.isFinite(lat) || !Number.isFinite(lon)) return;
    const ahead = this.track.ahead(utc);
    const key = `${this.track.version}/${ahead.length}/${lat}/${lon}`;
    if (key !== this.aheadKey) {
      this.aheadKey = key;
      const line = ahead.length > 0 ? [{ lat, lon, sunlit: ahead[0].sunlit }, ...ahead] : [];
      this.aheadLine.geometry.dispose();
      this.aheadLine.geometry = this.ribbon(densify(line, 0.5), TRACK_WIDTH / 2);
      this.aheadShown = ahead;
    }
    this.footprint.visible = altitudeKm > 0;
    if (!(altitudeKm > 0)) return;
    const R = this.rules.earthRadius;
    const rho = Math.acos(R / (R + altitudeKm));
    this.footprintRho = rho;
    // Around the station's vertical u: cos(rho) u + sin(rho) (cos b e + sin b n).
    const u = earthFixedDirection(lat, lon, new THREE.Vector3());
    const pole = Math.abs(u.z) > 0.999 ? new THREE.Vector3(1, 0, 0) : new THREE.Vector3(0, 0, 1);
    const e = new THREE.Vector3().crossVectors(pole, u).normalize(), n = new THREE.Vector3().crossVectors(u, e);
    const p = this.footprint.geometry.attributes.position;
    for (let k = 0; k < p.count; ++k) {
      const b = (k / (p.count - 1)) * 2 * Math.PI;
      const v = u.clone().multiplyScalar(Math.cos(rho)).addScaledVector(e, Math.sin(rho) * Math.cos(b)).addScaledVector(n, Math.sin(rho) * Math.sin(b));
      v.multiplyScalar(R * 1.004);
      p.setXYZ(k, v.x, v.y, v.z);
    }
    p.needsUpdate = true;
    this.footprint.geometry.computeBoundingSphere();
  }

  // World units per screen pixel at a point, in the main view.
  unitsPerPixel(point, viewportHeight) {
    const distance = this.camera.position.distanceTo(point);
    return (2 * distance * Math.tan((this.camera.fov * Math.PI) / 360)) / Math.max(viewportHeight, 1);
  }

  // Sizes of the marks that keep their size on the screen.
  sizeMarks(viewportHeight) {
    const at = this.station.getWorldPosition(this.v);
    const u = this.unitsPerPixel(at, viewportHeight);
    const eye = this.mode === 'station';
    this.marker.scale.setScalar((MARKER_PX / 2) * u);
    this.markerHalo.scale.setScalar((MARKER_PX / 2) * u);
    this.marker.visible = this.markerHalo.visible = !eye;
    this.model.scale.setScalar(MARKER_PX * 1.6 * u);
    this.heading.scale.setScalar(70 * u);
    this.heading.visible = !eye;
    const g = this.under.position;
    this.under.scale.setScalar((RING_PX / 2) * this.unitsPerPixel(g, viewportHeight));
    this.under.visible = this.placed && !eye;
  }

  render() {
    if (this.mode !== 'station') this.controls.update();
    this.updateTrack();
    const r = this.renderer;
    const canvasRect = this.canvas.getBoundingClientRect();
    if (Math.abs(canvasRect.width - r.domElement.width / r.getPixelRatio()) > 1 ||
        Math.abs(canvasRect.height - r.domElement.height / r.getPixelRatio()) > 1) this.resize();
    r.setScissorTest(false);
    r.setClearColor(0x000000, 0);
    r.clear();
    const main = viewportOf(this.viewBox, canvasRect);
    this.camera.aspect = main.width / Math.max(main.height, 1);
    this.camera.updateProjectionMatrix();
    this.fitOverview(this.camera.aspect);
    this.sizeMarks(main.height);
    r.setScissorTest(true);
    r.setViewport(main.x, main.y, main.width, main.height);
    r.setScissor(main.x, main.y, main.width, main.height);
    r.render(this.scene, this.camera);
    for (const inset of this.insets) {
      const box = viewportOf(inset.frame, canvasRect);
      inset.rect = box;
      if (box.width < 2 || box.height < 2) continue;
      r.setViewport(box.x, box.y, box.width, box.height);
      r.setScissor(box.x, box.y, box.width, box.height);
      r.clearDepth();
      inset.camera.aspect = box.width / box.height;
      fitInset(inset.scene, inset.camera);
      inset.camera.updateProjectionMatrix();
      r.render(inset.scene, inset.camera);
    }
    r.setScissorTest(false);
  }
}

// Moves a small view's camera along its line of sight to its target
// (camera.userData.target), in or out, until every axis, model and label
// lies inside the view with a margin, whatever way the turning parts
// (groups with userData.turns, taken as the sphere they can sweep, of
// radius userData.reach where given) are turned.  Done again when the
// view's shape changes.
const INSET_MARGIN = 0.92; // of the half width and height
function fitInset(scene, camera) {
  if (camera.userData.fitted === camera.aspect) return;
  camera.userData.fitted = camera.aspect;
  const target = camera.userData.target;
  const back = camera.position.clone().sub(target).normalize();
  camera.position.copy(target).add(back);
  camera.lookAt(target);
  camera.updateMatrixWorld(true);
  scene.updateMatrixWorld(true);
  const tanY = Math.tan((camera.fov * Math.PI) / 360) * INSET_MARGIN, tanX = tanY * camera.aspect;
  const toView = camera.matrixWorldInverse;
  // The camera, moved back by d along its axis, sees a point (x, y, z of
  // its own axes now) when |x| <= tanX (d - z) and |y| <= tanY (d - z).
  let d = 0;
  const see = (p) => { d = Math.max(d, p.z + Math.abs(p.x) / tanX, p.z + Math.abs(p.y) / tanY); };
  const box = new THREE.Box3(), corner = new THREE.Vector3();
  const visit = (object, turning) => {
    if (object.userData.turns && !turning) {
      // The sphere the part sweeps about its origin: its reach, or the
      // furthest corner of what it holds (labels with their size).
      const origin = object.getWorldPosition(new THREE.Vector3());
      let reach = object.userData.reach ?? 0;
      object.traverse((o) => {
        if (o.isSprite) reach = Math.max(reach, o.getWorldPosition(corner).distanceTo(origin) + Math.hypot(o.scale.x, o.scale.y));
        else if (o.geometry && !o.isSprite) {
          box.setFromObject(o);
          if (!box.isEmpty()) for (const x of [box.min.x, box.max.x]) for (const y of [box.min.y, box.max.y]) for (const z of [box.min.z, box.max.z]) {
            reach = Math.max(reach, corner.set(x, y, z).distanceTo(origin));
          }
        }
      });
      // A sphere lies inside the view when its centre is at least its
      // radius from each side plane of the view.
      const c = origin.applyMatrix4(toView);
      d = Math.max(d, c.z + (Math.abs(c.x) + reach * Math.hypot(1, tanX)) / tanX, c.z + (Math.abs(c.y) + reach * Math.hypot(1, tanY)) / tanY);
      return;
    }
    if (object.isSprite) {
      // A label faces the camera: its corners in the camera's own axes.
      const c = object.getWorldPosition(new THREE.Vector3()).applyMatrix4(toView);
      const w = object.scale.x, h = object.scale.y;
      for (const fx of [-object.center.x, 1 - object.center.x]) for (const fy of [-object.center.y, 1 - object.center.y]) {
        see(new THREE.Vector3(c.x + fx * w, c.y + fy * h, c.z));
      }
      return;
    }
    if (object.geometry && !object.isLight) {
      box.setFromObject(object);
      if (!box.isEmpty()) for (const x of [box.min.x, box.max.x]) for (const y of [box.min.y, box.max.y]) for (const z of [box.min.z, box.max.z]) {
        see(corner.set(x, y, z).applyMatrix4(toView).clone());
      }
    }
    for (const child of object.children) visit(child, false);
  };
  visit(scene, false);
  camera.position.copy(target).addScaledVector(back, 1 + d);
  camera.lookAt(target);
  camera.updateMatrixWorld(true);
}

function rulesSun(rules) {
  const sun = rules.description.sun;
  if (!sun) return null;
  const [los, att] = sun.from.map((n) => rules.nodes.get(n));
  return los && att ? [los, att] : null;
}
