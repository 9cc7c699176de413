// How node fields move the picture, read from the stand-in host's scene
// description (/scene.json): rotations as products of turns, positions,
// the lamp's states.  Nothing here knows a node by name.
import * as THREE from 'three';

const AXES = { x: new THREE.Vector3(1, 0, 0), y: new THREE.Vector3(0, 1, 0), z: new THREE.Vector3(0, 0, 1) };
const DEG = Math.PI / 180;

export class SceneRules {
  constructor(description) {
    this.description = description;
    this.nodes = new Map(description.nodes.map((n) => [n.node, n]));
    this.earthRadius = description.earth_radius_km;
  }

  // The nodes shown as a given kind ("globe", "attitude", ...).
  shown(kind) {
    return this.description.nodes.filter((n) => n.shows === kind);
  }

  // Orientation of a node from the frame's values (a function NODE.field -> number).
  orientation(node, value, target = new THREE.Quaternion()) {
    target.identity();
    const turn = new THREE.Quaternion();
    for (const t of node.rotation ?? []) {
      turn.setFromAxisAngle(AXES[t.axis], t.sign * value(`${node.node}.${t.field}`) * DEG);
      target.multiply(turn);
    }
    return target;
  }

  // Position of a node along its axis, in km.
  position(node, value, target = new THREE.Vector3()) {
    const p = node.position;
    target.set(0, 0, 0);
    if (p) target.copy(AXES[p.axis]).multiplyScalar(p.scale * value(`${node.node}.${p.field}`));
    return target;
  }

  // The lamp state of a node: the first entry whose condition holds.
  lamp(node, value) {
    for (const entry of node.lamp) {
      const w = entry.when;
      if (w.field === undefined) return entry;
      const v = value(`${node.node}.${w.field}`);
      if (w.mask !== undefined && (v & w.mask) !== 0) return entry;
      if (w.equals !== undefined && v === w.equals) return entry;
    }
    return null;
  }
}

// A unit vector of the globe's own frame at a latitude and longitude (degrees).
export function earthFixedDirection(latDeg, lonDeg, target = new THREE.Vector3()) {
  const la = latDeg * DEG, lo = lonDeg * DEG;
  return target.set(Math.cos(la) * Math.cos(lo), Math.cos(la) * Math.sin(lo), Math.sin(la));
}
