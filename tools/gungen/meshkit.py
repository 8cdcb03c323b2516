"""Hard-surface mesh building for the guns and the first-person arms, written as Wavefront OBJ.

Three ways to make a solid, each with bevelled or rounded edges and real cross-sections:
  - extrude: a side profile (a polygon) pushed through a thickness, its edges chamfered;
  - loft: a cross-section (a unit polygon) swept along an axis through stations that set its
    size and offset, so a part can taper, bulge or curve (receivers, grips, magazines, stocks);
  - lathe: a radius profile turned round an axis (barrels, brakes, scope tubes, rings).
Normals are smooth across shallow corners and split at sharp ones. Texture coordinates are
projected from the face's main axis at one density for every part, so a skin's pattern has
the same size on the whole gun and on every gun.
"""
import math

UV_DENSITY = 3.2  # texture repeats per model unit
SMOOTH_DEGREES = 38.0


def _sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def _add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def _mul(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def _dot(a, b):
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]


def _cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    length = math.sqrt(_dot(a, a))
    return (a[0] / length, a[1] / length, a[2] / length) if length > 1e-12 else (0.0, 1.0, 0.0)


class Mesh:
    """Triangles with a normal at each corner."""

    def __init__(self):
        self.tris = []  # ((p0, p1, p2), (n0, n1, n2))

    def tri(self, p, n):
        # Wound so the face turns the way its normals say: counter-clockwise seen from outside.
        face = _cross(_sub(p[1], p[0]), _sub(p[2], p[0]))
        if _dot(face, _add(_add(n[0], n[1]), n[2])) < 0:
            p, n = (p[0], p[2], p[1]), (n[0], n[2], n[1])
        if _dot(face, face) > 1e-20:
            self.tris.append((tuple(p), tuple(n)))

    def quad(self, p, n):
        self.tri((p[0], p[1], p[2]), (n[0], n[1], n[2]))
        self.tri((p[0], p[2], p[3]), (n[0], n[2], n[3]))

    def add(self, other):
        self.tris += other.tris
        return self

    def map(self, f, fn=None):
        """A copy with every point put through f (and every normal through fn)."""
        out = Mesh()
        fn = fn or (lambda n: n)
        for ps, ns in self.tris:
            # Wound again: a mirroring map turns the faces inside out.
            out.tri(tuple(f(p) for p in ps), tuple(norm(fn(n)) for n in ns))
        return out

    def moved(self, d):
        return self.map(lambda p: _add(p, d))

    def turned(self, axis, degrees, about=(0, 0, 0)):
        """Rotated round the X, Y or Z axis through `about`."""
        a = math.radians(degrees)
        c, s = math.cos(a), math.sin(a)
        i, j = {"x": (1, 2), "y": (2, 0), "z": (0, 1)}[axis]

        def rot(v):
            v = list(v)
            v[i], v[j] = c * v[i] - s * v[j], s * v[i] + c * v[j]
            return tuple(v)
        return self.map(lambda p: _add(rot(_sub(p, about)), about), rot)

    def mirrored_x(self):
        return self.map(lambda p: (-p[0], p[1], p[2]), lambda n: (-n[0], n[1], n[2]))

    def obj_text(self, header, textured=True):
        """The mesh as OBJ text: shared corners written once. Untextured, it carries no
        texture coordinates, so corners split only where the normal does."""
        lines = ["# " + header]
        vs, vts, vns, faces = {}, {}, {}, []

        def index(table, key):
            if key not in table:
                table[key] = len(table) + 1
            return table[key]
        for ps, ns in self.tris:
            face = norm(_cross(_sub(ps[1], ps[0]), _sub(ps[2], ps[0])))
            ax = max(range(3), key=lambda k: abs(face[k]))
            # The two axes across the face's main one, turned so the pattern reads upright.
            u_axis, v_axis = {0: (2, 1), 1: (0, 2), 2: (0, 1)}[ax]
            corners = []
            for p, n in zip(ps, ns):
                vi = index(vs, tuple(round(c, 5) for c in p))
                ni = index(vns, tuple(round(c, 4) for c in n))
                if textured:
                    ti = index(vts, (round(p[u_axis] * UV_DENSITY, 4), round(p[v_axis] * UV_DENSITY, 4)))
                    corners.append(f"{vi}/{ti}/{ni}")
                else:
                    corners.append(f"{vi}//{ni}")
            faces.append("f " + " ".join(corners))
        lines += ["v %g %g %g" % k for k in vs]
        lines += ["vt %g %g" % k for k in vts]
        lines += ["vn %g %g %g" % k for k in vns]
        lines += faces
        return "\n".join(lines) + "\n"

    def bounds(self):
        pts = [p for ps, _ in self.tris for p in ps]
        return (tuple(min(p[k] for p in pts) for k in range(3)), tuple(max(p[k] for p in pts) for k in range(3)))


def merge(*meshes):
    out = Mesh()
    for m in meshes:
        out.add(m)
    return out


# ------------------------------------------------------------------------------ 2D helpers

def _area(poly):
    return 0.5 * sum(poly[i][0] * poly[(i + 1) % len(poly)][1] - poly[(i + 1) % len(poly)][0] * poly[i][1]
                     for i in range(len(poly)))


def ccw(poly):
    poly = [tuple(p) for p in poly]
    return poly if _area(poly) > 0 else poly[::-1]


def _edge_normals(poly, closed=True):
    out = []
    n = len(poly)
    for i in range(n if closed else n - 1):
        a, b = poly[i], poly[(i + 1) % n]
        dx, dy = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dx, dy) or 1.0
        out.append((dy / length, -dx / length))  # outward for a counter-clockwise polygon
    return out


def _corner_normals(edges, closed=True, smooth=SMOOTH_DEGREES):
    """Per edge, the normal at its start and at its end: shared with the neighbour edge where
    the corner is shallow, the edge's own where it is sharp."""
    n = len(edges)
    limit = math.cos(math.radians(smooth))
    starts, ends = list(edges), list(edges)
    for i in range(n):
        j = (i + 1) % n
        if not closed and j == 0:
            break
        a, b = edges[i], edges[j]
        if a[0] * b[0] + a[1] * b[1] >= limit:
            m = (a[0] + b[0], a[1] + b[1])
            length = math.hypot(*m) or 1.0
            m = (m[0] / length, m[1] / length)
            ends[i], starts[j] = m, m
    return starts, ends


def inset(poly, d):
    """The counter-clockwise polygon moved inwards by d (mitred, the mitre held to 2d)."""
    edges = _edge_normals(poly)
    out = []
    for i, p in enumerate(poly):
        a, b = edges[i - 1], edges[i]
        m = (a[0] + b[0], a[1] + b[1])
        cos_half = math.hypot(*m) / 2
        length = math.hypot(*m) or 1.0
        k = min(d / max(cos_half, 1e-6), 2 * d)
        out.append((p[0] - m[0] / length * k, p[1] - m[1] / length * k))
    return out


def triangulate(poly):
    """Ear clipping of a simple counter-clockwise polygon: index triples."""
    idx = list(range(len(poly)))
    out = []

    def cross(o, a, b):
        return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])

    def inside(p, a, b, c):
        return cross(a, b, p) >= 0 and cross(b, c, p) >= 0 and cross(c, a, p) >= 0
    guard = 0
    while len(idx) > 3 and guard < 10000:
        guard += 1
        for k in range(len(idx)):
            i0, i1, i2 = idx[k - 1], idx[k], idx[(k + 1) % len(idx)]
            a, b, c = poly[i0], poly[i1], poly[i2]
            if cross(a, b, c) <= 1e-12:
                continue
            if any(inside(poly[j], a, b, c) for j in idx if j not in (i0, i1, i2)):
                continue
            out.append((i0, i1, i2))
            idx.pop(k)
            break
        else:
            break  # degenerate rest: fan it
    for k in range(1, len(idx) - 1):
        out.append((idx[0], idx[k], idx[k + 1]))
    return out


# ------------------------------------------------------------------------------ solids

AXES = {
    # The profile's (a, b) and the thickness t as a point, per axis the thickness runs along.
    "x": lambda a, b, t: (t, b, a),   # a side profile: (z, y)
    "y": lambda a, b, t: (a, t, b),   # a top view: (x, z)
    "z": lambda a, b, t: (a, b, t),   # a cross-section: (x, y)
}


def extrude(profile, thickness, bevel=0.003, axis="x", centre=0.0, smooth=SMOOTH_DEGREES):
    """The polygon `profile` pushed through `thickness` along `axis` (centred on `centre`),
    its rim chamfered by `bevel`."""
    to3 = AXES[axis]
    poly = ccw(profile)
    half = thickness / 2
    b = min(bevel, half * 0.45)
    inner = inset(poly, b) if b > 0 else poly
    edges = _edge_normals(poly)
    starts, ends = _corner_normals(edges, smooth=smooth)
    m = Mesh()
    n = len(poly)
    t0, t1 = centre - half + b, centre + half - b
    for i in range(n):
        j = (i + 1) % n
        pa, pb = poly[i], poly[j]
        na, nb = starts[i], ends[i]
        m.quad([to3(*pa, t0), to3(*pb, t0), to3(*pb, t1), to3(*pa, t1)],
               [to3(*na, 0), to3(*nb, 0), to3(*nb, 0), to3(*na, 0)])
        if b > 0:
            for side, tf, ti in ((-1, t0, centre - half), (1, t1, centre + half)):
                ia, ib = inner[i], inner[j]
                quad = [to3(*pa, tf), to3(*pb, tf), to3(*ib, ti), to3(*ia, ti)]
                # The chamfer's own flat normal, halfway between the side and the face.
                e = edges[i]
                face = norm(to3(e[0], e[1], side))
                m.quad(quad, [face] * 4)
    for side, t in ((-1, centre - half), (1, centre + half)):
        cap = inner
        nrm = to3(0, 0, side)
        for a, c, d in triangulate(cap):
            m.tri((to3(*cap[a], t), to3(*cap[c], t), to3(*cap[d], t)), (nrm, nrm, nrm))
    return m


def rounded_rect(corner=0.35, steps=3, top=None):
    """A unit cross-section (-1..1 on both sides) with rounded corners of `corner` (a fraction
    of the half size); `top` gives the upper corners their own rounding."""
    top = corner if top is None else top
    pts = []
    for cx, cy, a0, r in ((1, -1, -90, corner), (1, 1, 0, top), (-1, 1, 90, top), (-1, -1, 180, corner)):
        if r <= 0:
            pts.append((cx, cy))
            continue
        for k in range(steps + 1):
            a = math.radians(a0 + 90 * k / steps)
            pts.append((cx - math.copysign(r, cx) + r * math.cos(a), cy - math.copysign(r, cy) + r * math.sin(a)))
    return pts


def circle(sides=12, phase=0.0):
    return [(math.cos(math.radians(phase + 360 * k / sides)), math.sin(math.radians(phase + 360 * k / sides)))
            for k in range(sides)]


def loft(section, stations, origin=(0, 0, 0), along=(0, 0, 1), u=(1, 0, 0), v=(0, 1, 0), caps=True,
         smooth=SMOOTH_DEGREES, start_cap=True):
    """The unit `section` swept along `along` from `origin`. Each station is (t, cu, cv, hu, hv):
    at distance t the section's centre sits at (cu, cv) in the (u, v) plane and its half sizes
    are hu and hv. Ends are closed unless caps is False."""
    sec = ccw(section)
    edges = _edge_normals(sec)
    starts, ends = _corner_normals(edges, smooth=smooth)
    along, u, v = norm(along), norm(u), norm(v)

    def point(st, p):
        t, cu, cv, hu, hv = st
        return _add(_add(_add(origin, _mul(along, t)), _mul(u, cu + p[0] * hu)), _mul(v, cv + p[1] * hv))

    def normal(st0, st1, nrm, p):
        # The section's normal scaled by its half sizes, tilted by the taper between stations.
        t0, _, _, hu0, hv0 = st0
        t1, _, _, hu1, hv1 = st1
        nu, nv = nrm[0] / max(hu0, 1e-6), nrm[1] / max(hv0, 1e-6)
        length = math.hypot(nu, nv) or 1.0
        nu, nv = nu / length, nv / length
        d = max(t1 - t0, 1e-6)
        pa, pb = point(st0, p), point(st1, p)
        drift = _sub(pb, pa)
        radial = _add(_mul(u, nu), _mul(v, nv))
        slope = -_dot(drift, radial) / d
        return norm(_add(radial, _mul(along, slope)))
    m = Mesh()
    n = len(sec)
    for s in range(len(stations) - 1):
        a, b = stations[s], stations[s + 1]
        if abs(b[0] - a[0]) < 1e-9:
            # A step: a flat ring between two sizes at one place.
            nrm = _mul(along, 1 if (b[3] < a[3]) else -1)
            for i in range(n):
                j = (i + 1) % n
                m.quad([point(a, sec[i]), point(a, sec[j]), point(b, sec[j]), point(b, sec[i])], [nrm] * 4)
            continue
        for i in range(n):
            j = (i + 1) % n
            na, nb = starts[i], ends[i]
            m.quad([point(a, sec[i]), point(a, sec[j]), point(b, sec[j]), point(b, sec[i])],
                   [normal(a, b, na, sec[i]), normal(a, b, nb, sec[j]), normal(a, b, nb, sec[j]),
                    normal(a, b, na, sec[i])])
    if caps:
        for st, side in ((stations[0], -1), (stations[-1], 1))[0 if start_cap else 1:]:
            nrm = _mul(along, side)
            for i0, i1, i2 in triangulate(sec):
                m.tri((point(st, sec[i0]), point(st, sec[i1]), point(st, sec[i2])), (nrm, nrm, nrm))
    return m


def box(x0, x1, y0, y1, z0, z1, corner=0.3, top=None, steps=2):
    """A bevelled block along Z (corner 0: a plain one, for small details)."""
    hu, hv = (x1 - x0) / 2, (y1 - y0) / 2
    cu, cv = (x0 + x1) / 2, (y0 + y1) / 2
    section = [(1, -1), (1, 1), (-1, 1), (-1, -1)] if corner <= 0 else rounded_rect(corner, steps, top)
    return loft(section, [(z0, cu, cv, hu, hv), (z1, cu, cv, hu, hv)])


def lathe(profile, sides=16, centre=(0.0, 0.0), axis="z", closed=False, smooth=SMOOTH_DEGREES, phase=0.0):
    """The (radius, distance) polyline turned round an axis through `centre` (the other two
    coordinates). Radii of 0 close an end; `closed` joins the last point to the first (a
    hollow ring or tube with walls)."""
    prof = [tuple(p) for p in profile]
    # Normals of the profile in the (radius, distance) plane: outward is to the right of the
    # way the polyline runs when it runs up the axis at the outer wall.
    segs = []
    for i in range(len(prof) if closed else len(prof) - 1):
        a, b = prof[i], prof[(i + 1) % len(prof)]
        dr, dz = b[0] - a[0], b[1] - a[1]
        length = math.hypot(dr, dz) or 1.0
        segs.append((dz / length, -dr / length))
    starts, ends = _corner_normals(segs, closed=closed, smooth=smooth)

    def to3(r, z, ang):
        x, y = centre[0] + r * math.sin(ang), centre[1] + r * math.cos(ang)
        if axis == "z":
            return (x, y, z)
        if axis == "y":
            return (x, z, y)
        return (z, y, x)  # along x: (y, z) hold the centre

    def nto3(nr, nz, ang):
        return norm(to3(nr, nz, ang) if False else _nrm(nr, nz, ang))

    def _nrm(nr, nz, ang):
        x, y = nr * math.sin(ang), nr * math.cos(ang)
        if axis == "z":
            return (x, y, nz)
        if axis == "y":
            return (x, nz, y)
        return (nz, y, x)
    m = Mesh()
    angs = [math.radians(phase) + 2 * math.pi * k / sides for k in range(sides + 1)]
    for i, (na, nb) in enumerate(zip(starts, ends)):
        a, b = prof[i], prof[(i + 1) % len(prof)]
        for k in range(sides):
            a0, a1 = angs[k], angs[k + 1]
            pts = [to3(a[0], a[1], a0), to3(a[0], a[1], a1), to3(b[0], b[1], a1), to3(b[0], b[1], a0)]
            nrs = [nto3(*na, a0), nto3(*na, a1), nto3(*nb, a1), nto3(*nb, a0)]
            if a[0] < 1e-9:
                m.tri((pts[0], pts[2], pts[3]), (nrs[0], nrs[2], nrs[3]))
            elif b[0] < 1e-9:
                m.tri((pts[0], pts[1], pts[2]), (nrs[0], nrs[1], nrs[2]))
            else:
                m.quad(pts, nrs)
    return m


def rod(a, b, r0, r1=None, sides=8, round_ends=True, round_start=None):
    """A tapered round bar from point a to point b, its ends domed (finger bones, wires).
    `round_start` False leaves the start flat, for a bone whose start hides in the last."""
    r1 = r0 if r1 is None else r1
    round_start = round_ends if round_start is None else round_start
    d = _sub(b, a)
    length = math.sqrt(_dot(d, d))
    along = norm(d)
    helper = (0, 1, 0) if abs(along[1]) < 0.9 else (1, 0, 0)
    u = norm(_cross(helper, along))
    v = _cross(along, u)
    st = []
    if round_start:
        st += [(-r0 * 0.9, 0, 0, r0 * 0.2, r0 * 0.2), (-r0 * 0.5, 0, 0, r0 * 0.85, r0 * 0.85)]
    st += [(0, 0, 0, r0, r0), (length, 0, 0, r1, r1)]
    if round_ends:
        st += [(length + r1 * 0.5, 0, 0, r1 * 0.85, r1 * 0.85), (length + r1 * 0.9, 0, 0, r1 * 0.2, r1 * 0.2)]
    # A flat start is hidden in the bone before it: it needs no cap.
    return loft(circle(sides, 22.5), st, origin=a, along=along, u=u, v=v, smooth=80, start_cap=round_start)


def sphere(c, r, sides=10, rings=6, squash=(1, 1, 1)):
    prof = [(r * math.sin(math.pi * k / rings), -r * math.cos(math.pi * k / rings)) for k in range(rings + 1)]
    m = lathe(prof, sides=sides, axis="y", smooth=80)
    return m.map(lambda p: (c[0] + p[0] * squash[0], c[1] + p[1] * squash[1], c[2] + p[2] * squash[2]),
                 lambda n: (n[0] / squash[0], n[1] / squash[1], n[2] / squash[2]))
