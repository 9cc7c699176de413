// The 3-D scene: the globe turned by the EARTH node under the station, the
// station at the HORIZON distance with its heading arrow, the Sun's light,
// and four small views of the attitude and inertial-position nodes.  How
// each node moves its object comes from the scene description (SceneRules).
import * as THREE from 'three';
import { OrbitControls } from '/vendor/OrbitControls.js';
import { earthFixedDirection } from '/app/scene_rules.js';
import { fillLand } from '/app/land.js';
import { gmstRadians } from '/app/astro.js';

const AXIS_COLOURS = [0xff5a5a, 0x5adc7a, 0x5aa0ff];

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
  canvas.width = 2048;
  canvas.height = 1024;
  const ctx = canvas.getContext('2d');
  const sea = ctx.createLinearGradient(0, 0, 0, canvas.height);
  sea.addColorStop(0, '#10304f');
  sea.addColorStop(0.5, '#0c2a4a');
  sea.addColorStop(1, '#10304f');
  ctx.fillStyle = sea;
  ctx.fillRect(0, 0, canvas.width, canvas.height);
  fillLand(ctx, rings, canvas.width, canvas.height, '#2f5a3e');
  const texture = new THREE.CanvasTexture(canvas);
  texture.colorSpace = THREE.SRGBColorSpace;
  texture.anisotropy = 4;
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

function triad(length, opacity = 1) {
  const g = new THREE.Group();
  [[1, 0, 0], [0, 1, 0], [0, 0, 1]].forEach((d, i) => {
    const arrow = new THREE.ArrowHelper(new THREE.Vector3(...d), new THREE.Vector3(), length, AXIS_COLOURS[i], length * 0.2, length * 0.08);
    if (opacity < 1) arrow.traverse((o) => { if (o.material) { o.material.transparent = true; o.material.opacity = opacity; } });
    g.add(arrow);
  });
  return g;
}

// A small station: a truss along body y, modules along body x, solar wings.
function stationModel(size) {
  const g = new THREE.Group();
  const metal = new THREE.MeshStandardMaterial({ color: 0xd8dde6, metalness: 0.4, roughness: 0.5 });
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

export class SceneView {
  constructor(canvas, insetsBox, rules, land) {
    this.rules = rules;
    this.canvas = canvas;
    this.insetsBox = insetsBox;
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
    this.overview();

    this.scene.add(stars(2500, 1e6));
    this.ambient = new THREE.AmbientLight(0xffffff, 0.16);
    this.sunLight = new THREE.DirectionalLight(0xfff4e0, 2.6);
    this.scene.add(this.ambient, this.sunLight, this.sunLight.target);

    // The globe: drawn in its Earth-fixed frame, turned by the EARTH node.
    this.globeNode = rules.shown('globe')[0];
    this.globe = new THREE.Group();
    this.globe.name = 'globe';
    const sphere = new THREE.Mesh(
      new THREE.SphereGeometry(R, 128, 64),
      new THREE.MeshPhongMaterial({ map: landTexture(land.rings), shininess: 12, specular: 0x223344 }),
    );
    // SphereGeometry has its pole on y and longitude 0 on x, longitude 90 E
    // on -z; turning it by +90 degrees about x puts the pole on z and 90 E on y.
    sphere.rotation.x = Math.PI / 2;
    this.globe.add(sphere);
    const coast = new THREE.LineBasicMaterial({ color: 0x9fe3b8, transparent: true, opacity: 0.85 });
    for (const line of land.lines) this.globe.add(lineOnSphere(line, R * 1.0015, coast));
    const grid = new THREE.LineBasicMaterial({ color: 0x6f8fb8, transparent: true, opacity: 0.28 });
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
    const halo = new THREE.Mesh(
      new THREE.SphereGeometry(R * 1.025, 64, 32),
      new THREE.MeshBasicMaterial({ color: 0x4aa8ff, transparent: true, opacity: 0.09, side: THREE.BackSide }),
    );
    this.scene.add(this.globe, halo);

    // The station, at the HORIZON distance.
    this.stationNode = rules.shown('station')[0];
    this.station = new THREE.Group();
    this.station.name = 'station';
    const marker = new THREE.Mesh(new THREE.SphereGeometry(45, 16, 12), new THREE.MeshBasicMaterial({ color: 0xffe9a8 }));
    this.model = stationModel(260);
    this.model.visible = false;
    this.station.add(marker, this.model);
    this.headingNode = rules.shown('heading')[0];
    this.heading = new THREE.ArrowHelper(new THREE.Vector3(...this.headingNode.arrow), new THREE.Vector3(), 900, 0x5cc8ff, 220, 110);
    this.station.add(this.heading);
    this.scene.add(this.station);
    const radial = new THREE.BufferGeometry().setFromPoints([new THREE.Vector3(), new THREE.Vector3(1, 0, 0)]);
    this.radial = new THREE.Line(radial, new THREE.LineDashedMaterial({ color: 0xffe9a8, dashSize: 150, gapSize: 120, transparent: true, opacity: 0.45 }));
    this.scene.add(this.radial);

    this.insets = this.makeInsets();
    this.q = new THREE.Quaternion();
    this.v = new THREE.Vector3();
    this.sunKnown = false;
    window.addEventListener('resize', () => this.resize());
    this.resize();
  }

  overview() {
    const d = this.stationDistance ?? 6771;
    this.mode = 'overview';
    this.camera.position.set(d + 17000, -15000, 9500);
    this.controls.target.set(d * 0.3, 0, 0);
    this.controls.update();
  }

  // The eye at the station, looking down at the point under it.
  stationEye() {
    const d = this.stationDistance ?? 6771;
    this.mode = 'station';
    this.controls.target.set(0, 0, 0);
    this.camera.position.set(d, -1, 0);
    this.controls.update();
  }

  makeInsets() {
    const list = [];
    const add = (title, subtitle, build) => {
      const scene = new THREE.Scene();
      scene.add(new THREE.AmbientLight(0xffffff, 0.6));
      const light = new THREE.DirectionalLight(0xffffff, 1.6);
      light.position.set(3, -2, 4);
      scene.add(light);
      const camera = new THREE.PerspectiveCamera(35, 1, 0.1, 1e6);
      camera.up.set(0, 0, 1);
      const label = document.createElement('div');
      label.className = 'inset-label';
      label.innerHTML = `<b>${title}</b> ${subtitle}`;
      const frame = document.createElement('div');
      frame.className = 'inset-frame';
      this.insetsBox.append(frame, label);
      const inset = { scene, camera, label, frame, ...build(scene, camera) };
      list.push(inset);
    };
    for (const node of this.rules.shown('attitude')) {
      add(node.node, node.label, (scene, camera) => {
        camera.position.set(3.2, -4.2, 2.6);
        camera.lookAt(0, 0, 0);
        scene.add(triad(1.5, 0.25));
        const body = new THREE.Group();
        body.add(triad(1.2));
        if (node.pointer) {
          const sun = new THREE.Mesh(new THREE.SphereGeometry(0.16, 16, 12), new THREE.MeshBasicMaterial({ color: 0xffd35a }));
          sun.position.set(...node.pointer).multiplyScalar(1.45);
          body.add(sun);
        } else {
          body.add(stationModel(1.0));
        }
        scene.add(body);
        return { node, update: (value) => this.rules.orientation(node, value, body.quaternion) };
      });
    }
    for (const node of this.rules.shown('inertial_position')) {
      add(node.node, 'J2000, km', (scene, camera) => {
        camera.position.set(22000, -26000, 16000);
        camera.lookAt(0, 0, 0);
        const R = this.rules.earthRadius;
        scene.add(new THREE.Mesh(new THREE.SphereGeometry(R, 32, 16), new THREE.MeshStandardMaterial({ color: 0x1d4f7c, roughness: 0.9 })));
        scene.add(triad(R * 1.8, 0.5));
        const max = 4096;
        const positions = new Float32Array(max * 3);
        const g = new THREE.BufferGeometry();
        g.setAttribute('position', new THREE.BufferAttribute(positions, 3));
        g.setDrawRange(0, 0);
        scene.add(new THREE.Line(g, new THREE.LineBasicMaterial({ color: 0x5cc8ff })));
        const dot = new THREE.Mesh(new THREE.SphereGeometry(420, 12, 8), new THREE.MeshBasicMaterial({ color: 0xffe9a8 }));
        dot.visible = false;
        scene.add(dot);
        let count = 0;
        return {
          node,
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

  resize() {
    const w = this.canvas.clientWidth, h = this.canvas.clientHeight;
    this.renderer.setSize(w, h, false);
    this.camera.aspect = w / h;
    this.camera.updateProjectionMatrix();
    const size = Math.max(120, Math.min(170, (w - 20) / this.insets.length - 10));
    this.insets.forEach((inset, i) => {
      const x = 12 + i * (size + 10), y = h - size - 12;
      inset.rect = { x, y: 12, size };
      Object.assign(inset.frame.style, { left: `${x}px`, top: `${y}px`, width: `${size}px`, height: `${size}px` });
      Object.assign(inset.label.style, { left: `${x + 6}px`, top: `${y + 6}px`, maxWidth: `${size - 12}px` });
      inset.label.style.position = 'absolute';
    });
    this.insetsBox.style.height = `${h}px`;
    this.insetsBox.style.top = '0';
    this.insetsBox.style.position = 'absolute';
  }

  // Moves everything to one frame's values (value: NODE.field -> number).
  apply(value, frame) {
    const rules = this.rules;
    rules.orientation(this.globeNode, value, this.globe.quaternion);
    rules.position(this.stationNode, value, this.station.position);
    const d = this.station.position.length();
    if (this.mode === 'station' && this.stationDistance !== undefined) {
      this.camera.position.addScaledVector(this.v.copy(this.station.position).normalize(), d - this.stationDistance);
    }
    this.stationDistance = d;
    this.radial.scale.setScalar(Math.max(d, 1));
    this.radial.computeLineDistances();
    const arrow = this.v.set(...this.headingNode.arrow);
    rules.orientation(this.headingNode, value, this.q);
    this.heading.setDirection(arrow.applyQuaternion(this.q).normalize());
    for (const inset of this.insets) inset.update(value);
    this.updateSun(value, frame);
  }

  // The Sun and the station's body in the picture, where the telemetry
  // gives them: body -> J2000 (J2000_ATT), J2000 -> Earth-fixed (sidereal
  // time of the plug-in clock), Earth-fixed -> picture (EARTH).
  // A frame of a run whose telemetry has no Sun line of sight brings the
  // Sun from the runner's ephemeris, in Earth-fixed axes (frame.sun).
  updateSun(value, frame) {
    const sunRule = rules_sun(this.rules);
    const known = frame.counts.fresh > 0 && sunRule !== null;
    this.sunSource = frame.sun ? frame.sun.from : known ? 'telemetry' : null;
    this.sunKnown = known || Boolean(frame.sun);
    if (frame.sun) {
      this.sunDirection = new THREE.Vector3(...frame.sun.itrs).applyQuaternion(this.globe.quaternion).normalize();
      this.sunLight.position.copy(this.sunDirection).multiplyScalar(1e5);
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
      this.sunLight.position.copy(this.sunDirection).multiplyScalar(1e5);
    }
    this.model.visible = true;
    this.model.quaternion.copy(bodyToPicture);
  }

  render() {
    this.controls.update();
    const r = this.renderer;
    const w = this.canvas.clientWidth, h = this.canvas.clientHeight;
    r.setViewport(0, 0, w, h);
    r.setScissorTest(false);
    r.setClearColor(0x000000, 0);
    r.clear();
    r.render(this.scene, this.camera);
    r.setScissorTest(true);
    for (const inset of this.insets) {
      const { x, y, size } = inset.rect;
      r.setViewport(x, y, size, size);
      r.setScissor(x, y, size, size);
      r.clearDepth();
      inset.camera.aspect = 1;
      inset.camera.updateProjectionMatrix();
      r.render(inset.scene, inset.camera);
    }
    r.setScissorTest(false);
  }
}

function rules_sun(rules) {
  const sun = rules.description.sun;
  if (!sun) return null;
  const [los, att] = sun.from.map((n) => rules.nodes.get(n));
  return los && att ? [los, att] : null;
}
