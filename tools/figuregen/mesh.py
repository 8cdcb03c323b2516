"""A skinned mesh built of swept surfaces: rings of points along a path, each point weighted
to the skeleton's bones, closed at both ends. Two levels of detail share the vertices: the far
one keeps every other ring and every other point of each surface."""
import math

from mathx import add, cross, dot, length, mul, norm, sub
import skeleton


def superellipse(theta, p):
    c, s = math.cos(theta), math.sin(theta)
    e = 2.0 / p
    return (math.copysign(abs(c) ** e, c), math.copysign(abs(s) ** e, s))


class Ring:
    """One cross-section: centre, the two axes of its plane, the radii along them, the
    squareness (2 an ellipse, higher a rounded box) and the bone weights of its points."""

    def __init__(self, centre, ra, rb, weights, a=(1, 0, 0), b=(0, 0, 1), p=2.0):
        self.centre, self.ra, self.rb, self.weights = centre, ra, rb, weights
        self.a, self.b, self.p = a, b, p


class Mesh:
    def __init__(self):
        self.positions, self.normals, self.uvs, self.weights = [], [], [], []
        self.lod0, self.lod1 = [], []

    def triangles(self, lod=0):
        return len(self.lod0 if lod == 0 else self.lod1) // 3

    def sweep(self, rings, segments, region, lod1=True, weight_fn=None, v_height=None):
        """Adds a closed surface through `rings` (`segments` points round each, even).

        `region` is the (u0, v0, u1, v1) rectangle of the texture the surface is painted
        from: round the ring is u (the back at u0, the front halfway), along it is v.
        `weight_fn(point, ring_weights)` may change a point's weights (a shoulder's blend);
        `v_height` (y0, y1) runs v by height instead, for a face painted at known heights."""
        n = segments
        base = len(self.positions)
        u0, v0, u1, v1 = region
        # Along the surface by arc length of the centres, so texture detail keeps its size.
        dist = [0.0]
        for r0, r1 in zip(rings, rings[1:]):
            dist.append(dist[-1] + length(sub(r1.centre, r0.centre)) + abs(r1.ra - r0.ra) * 0.5)
        total = dist[-1] or 1.0
        for i, r in enumerate(rings):
            for k in range(n + 1):
                # k = 0 at the back (-b), the front (+b) halfway round.
                theta = -math.pi / 2 + 2 * math.pi * k / n
                ca, cb = superellipse(theta, r.p)
                pt = add(r.centre, add(mul(r.a, r.ra * ca), mul(r.b, r.rb * cb)))
                self.positions.append(pt)
                along = dist[i] / total
                if v_height:
                    along = (r.centre[1] - v_height[0]) / (v_height[1] - v_height[0])
                self.uvs.append((u0 + (u1 - u0) * k / n, v0 + (v1 - v0) * along))
                w = dict(r.weights)
                if weight_fn:
                    w = weight_fn(pt, w)
                self.weights.append(w)
                self.normals.append((0.0, 0.0, 0.0))

        def vid(i, k):
            return base + i * (n + 1) + k

        def grid(ring_ids, seg_step):
            tris = []
            for i0, i1 in zip(ring_ids, ring_ids[1:]):
                for k in range(0, n, seg_step):
                    k1 = k + seg_step
                    for t in ((vid(i0, k), vid(i1, k), vid(i1, k1)), (vid(i0, k), vid(i1, k1), vid(i0, k1))):
                        a, b, c = (self.positions[j] for j in t)
                        if length(cross(sub(b, a), sub(c, a))) > 1e-12:
                            tris.append(t)
            return tris

        tris = grid(list(range(len(rings))), 1)
        # Counter-clockwise seen from outside: the enclosed volume comes out positive.
        volume = sum(dot(self.positions[a], cross(self.positions[b], self.positions[c])) for a, b, c in tris)
        flip = volume < 0
        if flip:
            tris = [(a, c, b) for a, b, c in tris]
        for a, b, c in tris:
            pa, pb, pc = self.positions[a], self.positions[b], self.positions[c]
            fn = cross(sub(pb, pa), sub(pc, pa))
            for j in (a, b, c):
                self.normals[j] = add(self.normals[j], fn)
        # The seam and the closed ends repeat points: they share one smooth normal.
        shared = {}
        for j in range(base, len(self.positions)):
            key = tuple(round(c, 5) for c in self.positions[j])
            shared[key] = add(shared.get(key, (0.0, 0.0, 0.0)), self.normals[j])
        for j in range(base, len(self.positions)):
            self.normals[j] = norm(shared[tuple(round(c, 5) for c in self.positions[j])])
        for t in tris:
            self.lod0.extend(t)
        if lod1:
            ids = list(range(0, len(rings), 2))
            if ids[-1] != len(rings) - 1:
                ids.append(len(rings) - 1)
            far = grid(ids, 2)
            if flip:
                far = [(a, c, b) for a, b, c in far]
            for t in far:
                self.lod1.extend(t)

    def asset(self, lod_distance):
        """The mesh as the .skin.json record: four strongest weights per vertex, summing to 1."""
        joints, weights = [], []
        for w in self.weights:
            top = sorted(((v, b) for b, v in w.items() if v > 1e-4), reverse=True)[:4]
            s = sum(v for v, _ in top)
            vals = [round(v / s, 3) for v, _ in top]
            vals[0] = round(1.0 - sum(vals[1:]), 3)
            ids = [skeleton.INDEX[b] for _, b in top]
            while len(vals) < 4:
                vals.append(0.0)
                ids.append(0)
            joints.extend(ids)
            weights.extend(vals)
        bones = [{"name": n, "parent": p, "position": [round(c, 4) for c in off], "rotation": [0, 0, 0, 1]}
                 for n, p, off in skeleton.BONES]
        flat = lambda rows, nd: [round(c, nd) for r in rows for c in r]
        return {"format": 1, "bones": bones,
                "positions": flat(self.positions, 4), "normals": flat(self.normals, 3),
                "uvs": flat(self.uvs, 4), "joints": joints, "weights": weights,
                "lods": [{"maxDistance": lod_distance, "indices": self.lod0},
                         {"maxDistance": 1000000, "indices": self.lod1}]}


def _box_faces():
    # (normal axis, sign): the four corners of each face counter-clockwise seen from outside.
    out = []
    for axis in range(3):
        for sign in (1, -1):
            u, v = (axis + 1) % 3, (axis + 2) % 3
            if sign < 0:
                u, v = v, u
            corners = []
            for cu, cv in ((-1, -1), (1, -1), (1, 1), (-1, 1)):
                c = [0, 0, 0]
                c[axis], c[u], c[v] = sign, cu, cv
                corners.append(tuple(c))
            n = [0, 0, 0]
            n[axis] = sign
            out.append((tuple(n), corners))
    return out


BOX_FACES = _box_faces()


def add_box(m, centre, half, rot, bone, region):
    """A flat-shaded box (half sizes, turned by the quaternion `rot` about its centre), wholly
    on `bone`: the parts of a rifle held in a hand."""
    from mathx import qrot
    u0, v0, u1, v1 = region
    for n, corners in BOX_FACES:
        base = len(m.positions)
        for (cx, cy, cz), (tu, tv) in zip(corners, ((0, 0), (1, 0), (1, 1), (0, 1))):
            p = qrot(rot, (cx * half[0], cy * half[1], cz * half[2]))
            m.positions.append(add(centre, p))
            m.normals.append(qrot(rot, n))
            m.uvs.append((u0 + (u1 - u0) * tu, v0 + (v1 - v0) * tv))
            m.weights.append({bone: 1.0})
        for lod in (m.lod0, m.lod1):
            lod.extend((base, base + 1, base + 2, base, base + 2, base + 3))
