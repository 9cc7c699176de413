// Natural Earth land (world-atlas land-110m, TopoJSON) as rings of
// [longitude, latitude] degrees, and drawing it on an equirectangular canvas.

export async function loadLand() {
  const response = await fetch('/vendor/land-110m.json');
  if (!response.ok) throw new Error(`land outlines: HTTP ${response.status}`);
  const topology = await response.json();
  const land = window.topojson.feature(topology, topology.objects.land);
  const rings = [];
  for (const f of land.features ?? [land]) {
    const g = f.geometry;
    const polygons = g.type === 'Polygon' ? [g.coordinates] : g.coordinates;
    for (const polygon of polygons) for (const ring of polygon) rings.push(ring);
  }
  const lines = window.topojson.mesh(topology, topology.objects.land).coordinates;
  return { rings, lines };
}

// Longitudes made continuous along a ring (no jumps of more than 180).
function unwrap(ring) {
  const out = [];
  let offset = 0;
  for (let i = 0; i < ring.length; ++i) {
    if (i > 0) {
      const step = ring[i][0] - ring[i - 1][0];
      if (step > 180) offset -= 360;
      else if (step < -180) offset += 360;
    }
    out.push([ring[i][0] + offset, ring[i][1]]);
  }
  return out;
}

// Fills the land rings on an equirectangular canvas (x: longitude -180..180,
// y: latitude 90..-90).  A ring around a pole is closed along that pole.
export function fillLand(ctx, rings, width, height, style) {
  const x = (lon) => ((lon + 180) / 360) * width;
  const y = (lat) => ((90 - lat) / 180) * height;
  ctx.fillStyle = style;
  ctx.beginPath();
  for (const ring of rings) {
    const u = unwrap(ring);
    const span = u[u.length - 1][0] - u[0][0];
    if (Math.abs(span) > 180) {
      const pole = u.reduce((s, p) => s + p[1], 0) < 0 ? -90 : 90;
      u.push([u[u.length - 1][0], pole], [u[0][0], pole]);
    }
    for (const shift of [-360, 0, 360]) {
      u.forEach((p, i) => (i ? ctx.lineTo : ctx.moveTo).call(ctx, x(p[0] + shift), y(p[1])));
      ctx.closePath();
    }
  }
  ctx.fill('evenodd');
}

// Draws a track of [lat, lon] points, broken where it crosses the ±180 meridian.
export function strokeTrack(ctx, points, width, height) {
  ctx.beginPath();
  let last = null;
  for (const [lat, lon] of points) {
    const px = ((lon + 180) / 360) * width, py = ((90 - lat) / 180) * height;
    if (last === null || Math.abs(lon - last) > 180) ctx.moveTo(px, py);
    else ctx.lineTo(px, py);
    last = lon;
  }
  ctx.stroke();
}

// Whether a place is on land or at sea, from the land rings rasterised once
// on a grid of a quarter degree (the 1:110 million outlines are coarser
// than that): surfaceAt(lat, lon) -> 'land' | 'sea'.
export function landMask(rings) {
  const width = 1440, height = 720;
  const canvas = document.createElement('canvas');
  canvas.width = width;
  canvas.height = height;
  const ctx = canvas.getContext('2d', { willReadFrequently: true });
  fillLand(ctx, rings, width, height, '#fff');
  const alpha = ctx.getImageData(0, 0, width, height).data;
  return (lat, lon) => {
    let east = ((lon % 360) + 360) % 360;
    if (east >= 180) east -= 360;
    const x = Math.min(width - 1, Math.floor(((east + 180) / 360) * width));
    const y = Math.min(height - 1, Math.max(0, Math.floor(((90 - lat) / 180) * height)));
    return alpha[(y * width + x) * 4 + 3] >= 128 ? 'land' : 'sea';
  };
}
