"""The seven guns and the first-person arms, modelled from the solids of meshkit.

Every gun is drawn in its model's frame (X right, Y up, Z along the barrel, in model units;
the rig draws models at its MODEL_SCALE) with its origin near the trigger, where the rig's
positions, aimed and at the hip, expect it. The heights of the lines of sight are those of the
game's gun table: the top of the front post (pistol 0.062, submachine gun 0.058, PDR 0.096,
CQ16 0.08), the red dot's centre (SCAR 0.09) and the scope's axis (AM rifle 0.1).

A gun is a list of parts, each a mesh with a shade: the skin is a texture the part's shade
multiplies, so light metal is 1.0 and dark furniture about 0.6. Parts tagged "Scope" keep
their own colour and take no skin. Each gun also gives its muzzle and the arms that hold
it: an elbow, a forearm in a sleeve and a gloved hand whose fingers are walked round the
grip's cross-section, so they lie on it instead of floating beside it.
"""
import math

from meshkit import (Mesh, _cross, _sub, box, circle, extrude, lathe, loft, merge, norm, rod, rounded_rect,
                     sphere)

LIGHT, MID, DARK = 1.0, 0.82, 0.6


class Part:
    def __init__(self, name, mesh, shade=MID, tag=None, color=None):
        self.name, self.mesh, self.shade, self.tag, self.color = name, mesh, shade, tag, color


class Gun:
    def __init__(self, parts, muzzle, arms, muzzle2=None):
        self.parts, self.muzzle, self.arms, self.muzzle2 = parts, muzzle, arms, muzzle2


def _d(a, b):
    return tuple(x - y for x, y in zip(a, b))


def _a(a, b, s=1.0):
    return tuple(x + y * s for x, y in zip(a, b))


def slant(degrees):
    """The way down a grip leaning back by `degrees`, and the way forward across it."""
    r = math.radians(degrees)
    return (0, -math.cos(r), -math.sin(r)), (0, -math.sin(r), math.cos(r))


def grip(top, length, half_w, half_d, lean=16, swell=1.08, finger_grooves=False):
    """A pistol grip hanging from `top`: a rounded section that swells under the hand."""
    down, fwd = slant(lean)
    st = [(0, 0, 0, half_w, half_d), (length * 0.45, 0, -half_d * 0.04, half_w * swell, half_d * 1.04),
          (length * 0.92, 0, 0, half_w, half_d * 0.98), (length, 0, 0, half_w * 0.92, half_d * 0.92)]
    return loft(rounded_rect(0.6, 2), st, origin=top, along=down, u=(1, 0, 0), v=fwd)


def trigger_guard(z_back, z_front, y_top, depth, t=0.005):
    """A loop under the frame in front of the grip (a side profile with the finger's hole)."""
    zb, zf, yb = z_back, z_front, y_top - depth
    outer = [(zf, y_top), (zf + 0.004, y_top - 0.006), (zf, yb + 0.006), (zf - 0.008, yb), (zb, yb)]
    inner = [(zb, yb + t), (zf - 0.01, yb + t), (zf - t, yb + 0.008), (zf - t + 0.003, y_top - 0.004),
             (zf - t, y_top)]
    return extrude(outer + inner, 0.012, bevel=0.0015)


def trigger(z, y_top):
    prof = [(z + 0.004, y_top), (z + 0.009, y_top), (z + 0.006, y_top - 0.012), (z - 0.001, y_top - 0.02),
            (z - 0.003, y_top - 0.018), (z + 0.002, y_top - 0.01)]
    return extrude(prof, 0.006, bevel=0.001)


def post(z, y0, y1, w=0.005, d=0.01):
    """A sight post of side profile tapering to its top at y1."""
    return extrude([(z - d / 2, y0), (z + d / 2, y0), (z + d * 0.2, y1), (z - d * 0.2, y1)], w, bevel=0.0008)


def notch(z, y0, y1, gap=0.009, w=0.007, d=0.008):
    """A rear sight: two ears either side of the notch, on a base."""
    ears = [box(side * gap - w / 2, side * gap + w / 2, y0, y1, z - d / 2, z + d / 2, corner=0.25)
            for side in (-1, 1)]
    base = box(-gap - w / 2, gap + w / 2, y0 - 0.004, y0 + 0.003, z - d / 2, z + d / 2, corner=0.25)
    return merge(base, *ears)


def bore(z, y, r, depth=0.012, x=0.0, outer=None):
    """The muzzle's face with its hole: a short tube whose inside is seen."""
    o = outer or r * 1.6
    return lathe([(r, z - depth), (r, z), (o, z), (o, z - depth)], sides=10, centre=(x, y))


def curved_mag(top, length, half_w, half_d, lean, curve, lip=0.004):
    """A box magazine hanging from `top`, leaning forward by `lean` degrees and bending
    forward by `curve` over its length, with a wider floor plate."""
    r = math.radians(-lean)
    down, fwd = (0, -math.cos(r), -math.sin(r)), (0, -math.sin(r), math.cos(r))
    st = []
    bends = 5 if curve else 1
    for k in range(bends + 1):
        t = length * k / bends
        st.append((t, 0, curve * (t / length) ** 2, half_w, half_d))
    st += [(length, 0, curve, half_w + lip, half_d + lip), (length + 0.008, 0, curve, half_w + lip, half_d + lip)]
    return loft(rounded_rect(0.3, 2), st, origin=top, along=down, u=(1, 0, 0), v=fwd)


def rail(z0, z1, y, w=0.021, slots=0):
    """A flat-topped accessory rail of real section, with cross slots as raised ribs."""
    h = 0.008
    prof = [(-w / 2 + 0.003, y - h), (w / 2 - 0.003, y - h), (w / 2 - 0.003, y - h * 0.55), (w / 2, y - h * 0.45),
            (w / 2, y - 0.002), (w / 2 - 0.002, y), (-w / 2 + 0.002, y), (-w / 2, y - 0.002), (-w / 2, y - h * 0.45),
            (-w / 2 + 0.003, y - h * 0.55)]
    out = extrude(prof, z1 - z0, bevel=0.001, axis="z", centre=(z0 + z1) / 2)
    for k in range(slots):
        z = z0 + 0.012 + (z1 - z0 - 0.024) * k / max(1, slots - 1)
        out.add(box(-w / 2, w / 2, y - 0.001, y + 0.002, z - 0.004, z + 0.004, corner=0))
    return out


# --------------------------------------------------------------------------------- hands

def _on_ellipse(centre, ex, ey, ez, ry, rz, phi, off, x):
    return _a(_a(_a(centre, ex, x), ey, (ry + off) * math.cos(phi)), ez, (rz + off) * math.sin(phi))


def _walk(centre, ex, ey, ez, ry, rz, off, x, phi, lengths, way):
    """Joints of a finger walked round the grip: each bone a chord of the given length on the
    ellipse `off` out from the grip's surface."""
    pts = [_on_ellipse(centre, ex, ey, ez, ry, rz, phi, off, x)]
    for L in lengths:
        a = phi
        while True:
            a += way * math.radians(1.5)
            p = _on_ellipse(centre, ex, ey, ez, ry, rz, a, off, x)
            if math.dist(p, pts[-1]) >= L or abs(a - phi) > 2 * math.pi:
                break
        pts.append(p)
        phi = a
    return pts


class Hand:
    """A gloved hand closed round a grip whose section is an ellipse of half sizes (ry, rz)
    about `centre` in the plane across `ex`. The palm lies on the grip's -ez side, the fingers
    (index at +ex) wrap through +ey to +ez, the thumb the other way. `wrist` is where the
    forearm starts."""

    def __init__(self, centre, ex, ey, ez, ry, rz, reach=1.0, thumb_reach=1.0, spread=0.019, palm_from=-150,
                 knuckle=-35):
        ex, ey, ez = norm(ex), norm(ey), norm(ez)
        rf = 0.0095
        parts = []
        # The palm: a thick shell round the back of the grip, from the heel to the knuckles.
        p0, p1 = math.radians(palm_from), math.radians(knuckle)
        inner, outer = [], []
        steps = 4
        for k in range(steps + 1):
            a = p0 + (p1 - p0) * k / steps
            inner.append((a, 0.0015))
            outer.append((a, 0.024 if k < steps else 0.02))
        width = spread * 3 + 0.026
        xs = (-width / 2, width / 2)
        x_mid = 0.0

        def ring(x):
            return [_on_ellipse(centre, ex, ey, ez, ry, rz, a, o, x) for a, o in inner] + \
                   [_on_ellipse(centre, ex, ey, ez, ry, rz, a, o, x) for a, o in reversed(outer)]
        # A loft through three slices across the hand, narrower at the edges: rounded sides.
        palm = _slices([ring(xs[0] + x_mid), ring(xs[0] + x_mid + 0.01), ring(xs[1] + x_mid - 0.01),
                        ring(xs[1] + x_mid)], shrink=[0.75, 1.0, 1.0, 0.75], centre_line=[
                            _on_ellipse(centre, ex, ey, ez, ry, rz, (p0 + p1) / 2, 0.012, x)
                            for x in (xs[0] + x_mid, xs[0] + x_mid + 0.01, xs[1] + x_mid - 0.01, xs[1] + x_mid)])
        parts.append(palm)
        # Fingers: index, middle, ring, little; lengths of their three bones.
        bones = [(0.044, 0.026, 0.021), (0.048, 0.029, 0.022), (0.045, 0.027, 0.021), (0.036, 0.021, 0.018)]
        for i, b in enumerate(bones):
            x = spread * (1.5 - i)
            r = rf * (0.88 if i == 3 else 1.0)
            b = tuple(L * reach for L in b)
            joints = _walk(centre, ex, ey, ez, ry, rz, r + 0.001, x, p1, b, +1)
            for k in range(3):
                parts.append(rod(joints[k], joints[k + 1], r * (1.0 - 0.06 * k), r * (0.94 - 0.06 * k), sides=5,
                                 round_ends=k == 2, round_start=False))
        # The thumb: from the heel at the index side, round the other way.
        tb = tuple(L * thumb_reach for L in (0.04, 0.032, 0.026))
        base = _on_ellipse(centre, ex, ey, ez, ry, rz, p0 + math.radians(10), 0.012, spread * 1.6)
        joints = [base] + _walk(centre, ex, ey, ez, ry, rz, 0.011, spread * 2.0, p0 - math.radians(5), tb, -1)[1:]
        for k in range(len(joints) - 1):
            parts.append(rod(joints[k], joints[k + 1], 0.0115, 0.0105, sides=5, round_ends=k == len(joints) - 2,
                             round_start=k == 0))
        self.mesh = merge(*parts)
        heel = _on_ellipse(centre, ex, ey, ez, ry, rz, p0, 0.013, 0.0)
        # The heel's way out from the grip: along the ellipse's tangent, backwards.
        before = _on_ellipse(centre, ex, ey, ez, ry, rz, p0 + math.radians(8), 0.013, 0.0)
        out = norm(_d(heel, before))
        self.wrist = _a(heel, out, 0.035)
        self.mesh.add(rod(heel, self.wrist, 0.024, 0.026, sides=7, round_ends=False))


def _slices(rings, shrink, centre_line):
    """A closed solid through rings of points (each the same count), the end rings shrunk
    towards the centre line; capped."""
    m = Mesh()
    rs = []
    for ring, s, c in zip(rings, shrink, centre_line):
        rs.append([_a(c, _d(p, c), s) for p in ring])
    n = len(rs[0])
    for a, b in zip(rs, rs[1:]):
        for i in range(n):
            j = (i + 1) % n
            quad = [a[i], a[j], b[j], b[i]]
            cen = tuple(sum(q[k] for q in quad) / 4 for k in range(3))
            ca = tuple(sum(p[k] for p in a) / n for k in range(3))
            face = norm(_cross(_sub(quad[1], quad[0]), _sub(quad[3], quad[0])))
            if sum(f * d for f, d in zip(face, _d(cen, ca))) < 0:
                face = tuple(-f for f in face)
            m.quad(quad, [norm(_a(face, norm(_d(q, ca)), 0.6)) for q in quad])
    for ring, side in ((rs[0], 0), (rs[-1], 1)):
        c = tuple(sum(p[k] for p in ring) / n for k in range(3))
        other = rs[1] if side == 0 else rs[-2]
        oc = tuple(sum(p[k] for p in other) / n for k in range(3))
        nrm = norm(_d(c, oc))
        for i in range(n):
            m.tri((c, ring[i], ring[(i + 1) % n]), (nrm, nrm, nrm))
    return m


class Arm:
    """A forearm from the elbow to a hand's wrist, in a sleeve with a cuffed glove."""

    def __init__(self, hand, elbow, name):
        self.name, self.hand, self.elbow = name, hand, elbow
        w, e = hand.wrist, elbow
        d = norm(_d(e, w))
        cuff_end = _a(w, d, 0.03)
        # The sleeve from its hem over the glove's cuff to the elbow, where it is closed.
        self.sleeve = merge(
            lathe_ring(_a(w, d, 0.02), d, 0.035, 0.012),
            rod(_a(w, d, 0.026), _a(e, d, 0.04), 0.033, 0.043, sides=9, round_ends=False))
        self.glove_cuff = rod(w, cuff_end, 0.029, 0.034, sides=8, round_ends=False)


def lathe_ring(at, along, r, length):
    helper = (0, 1, 0) if abs(along[1]) < 0.9 else (1, 0, 0)
    u = norm(_cross(helper, along))
    v = _cross(along, u)
    st = [(-length / 2, 0, 0, r * 0.92, r * 0.92), (-length / 2 + 0.003, 0, 0, r, r), (length / 2, 0, 0, r, r)]
    return loft(circle(9), st, origin=at, along=along, u=u, v=v, smooth=60)


def pistol_hand(top, lean, half_w, half_d, drop=0.03):
    """The right hand on a pistol grip hanging from `top`."""
    down, fwd = slant(lean)
    centre = _a(top, down, drop + 0.03)
    up = tuple(-c for c in down)
    return Hand(centre, up, (1, 0, 0), fwd, half_w + 0.001, half_d + 0.001)


def fore_hand(z, y, x, ry, rz, reach=0.9):
    """The left hand under a handguard whose section centre is (x, y) at z: palm below, the
    fingers up the right side, the thumb up the left."""
    return Hand((x, y, z), (0, 0, 1), (1, 0, 0), (0, 1, 0), ry + 0.001, rz + 0.001, reach=reach,
                palm_from=-145, knuckle=-40)


def right_elbow(wrist):
    return _a(wrist, (0.11, -0.13, -0.26))


def left_elbow(wrist):
    return _a(wrist, (-0.07, -0.27, -0.15))


# --------------------------------------------------------------------------------- guns

def pistol(x=0.0, prefix="", sights=True, slide_shade=LIGHT):
    """A service pistol: a slide with a bevelled top and cocking serrations, a polymer frame
    with a dust cover and an accessory rail, a grip leaning back 16 degrees."""
    slide_prof = [(-0.016, 0.013), (0.192, 0.013), (0.192, 0.043), (0.183, 0.052), (0.0, 0.052), (-0.016, 0.047)]
    slide = extrude(slide_prof, 0.031, bevel=0.005)
    for k in range(6):  # rear serrations, cut as ribs
        z = -0.008 + k * 0.006
        for side in (-1, 1):
            slide.add(box(side * 0.0155 - 0.0012, side * 0.0155 + 0.0012, 0.02, 0.046, z - 0.0015, z + 0.0015,
                          corner=0))
    slide.add(bore(0.193, 0.033, 0.0055, outer=0.0085))
    frame_prof = [(-0.036, 0.013), (0.172, 0.013), (0.172, -0.001), (0.163, -0.011), (0.06, -0.011),
                  (0.028, -0.013)]
    frame = extrude(frame_prof, 0.029, bevel=0.004)
    frame.add(grip((0, 0.004, 0.004), 0.118, 0.0145, 0.025, lean=16))
    frame.add(box(-0.014, 0.014, -0.002, 0.006, -0.05, -0.028, corner=0.5))  # beavertail
    frame.add(rail(0.09, 0.16, -0.011 + 0.0, w=0.02).turned("z", 180, (0, -0.011, 0)))
    frame.add(trigger_guard(0.022, 0.078, -0.011, 0.03))
    details = merge(trigger(0.046, -0.011), box(-0.004, 0.004, 0.044, 0.05, 0.172, 0.186, corner=0.4))
    mag = curved_mag((0, -0.005, 0.0), 0.12, 0.011, 0.019, -16, 0.0, lip=0.002)
    parts = [Part(prefix + "Slide", slide, slide_shade), Part(prefix + "Frame", frame, DARK + 0.05),
             Part(prefix + "Magazine", mag, MID), Part(prefix + "Details", details, MID)]
    if sights:
        parts.append(Part(prefix + "Sights", merge(post(0.176, 0.05, 0.062), notch(0.004, 0.05, 0.062)), DARK))
    else:
        parts.append(Part(prefix + "Sights", post(0.176, 0.05, 0.058), DARK))
    if x:
        for p in parts:
            p.mesh = p.mesh.moved((x, 0, 0))
    return parts


def _with_arms(parts, right, left=None):
    arms = [Arm(right, right_elbow(right.wrist), "RightArm")]
    if left:
        arms.append(Arm(left, left_elbow(left.wrist), "LeftArm"))
    return arms


def model_pistol():
    parts = pistol()
    right = pistol_hand((0, 0.004, 0.004), 16, 0.0145, 0.025)
    # The left hand cups the right from below and in front, fingers round the grip's front.
    left = Hand(_a((0, 0.004, 0.004), slant(16)[0], 0.085), (0, 1, 0.25), (-1, 0, 0), (0, -0.3, 1), 0.03, 0.03,
                reach=0.8, palm_from=-150, knuckle=-60)
    return Gun(parts, muzzle=(0, 0.033, 0.195), arms=_with_arms(parts, right, left))


def model_pistol3():
    parts = pistol(0.11, "R", sights=False) + pistol(-0.11, "L", sights=False, slide_shade=0.9)
    arms = []
    for x, name in ((0.11, "RightArm"), (-0.11, "LeftArm")):
        hand = pistol_hand((x, 0.004, 0.004), 16, 0.0145, 0.025)
        if x < 0:
            # The left hand is the right one in a mirror.
            hand.mesh = _mirror_about(hand.mesh, x)
            hand.wrist = (2 * x - hand.wrist[0], hand.wrist[1], hand.wrist[2])
            elbow = _a(hand.wrist, (-0.11, -0.13, -0.26))
        else:
            elbow = right_elbow(hand.wrist)
        arms.append(Arm(hand, elbow, name))
    return Gun(parts, muzzle=(0.11, 0.033, 0.195), muzzle2=(-0.11, 0.033, 0.195),
               arms=arms)


def _mirror_about(mesh, x):
    return mesh.map(lambda p: (2 * x - p[0], p[1], p[2]), lambda n: (-n[0], n[1], n[2]))


def model_smg():
    """A compact submachine gun: a rounded receiver, a short shrouded barrel, a straight stick
    magazine ahead of the grip and a folding wire stock."""
    rec = loft(rounded_rect(0.45, 2, top=0.7), [
        (-0.065, 0, 0.0, 0.022, 0.028), (-0.05, 0, 0.0, 0.025, 0.033), (0.19, 0, 0.0, 0.025, 0.035),
        (0.215, 0, 0.002, 0.02, 0.027)])
    rec.add(box(-0.022, 0.022, -0.045, -0.02, -0.05, 0.16, corner=0.35))  # the lower, with the magwell
    rec.add(trigger_guard(-0.0, 0.05, -0.044, 0.03))
    rec.add(grip((0, -0.04, -0.005), 0.09, 0.016, 0.022, lean=14))
    barrel = merge(lathe([(0.0125, 0.205), (0.0125, 0.27), (0.0145, 0.272), (0.0145, 0.3), (0.012, 0.302)],
                         sides=10, centre=(0, 0.004)),
                   bore(0.302, 0.004, 0.006, outer=0.012))
    stock = merge(rod((0.017, 0.01, -0.06), (0.017, -0.005, -0.26), 0.0055, sides=7),
                  rod((-0.017, 0.01, -0.06), (-0.017, -0.005, -0.26), 0.0055, sides=7),
                  box(-0.024, 0.024, -0.06, 0.025, -0.275, -0.258, corner=0.5))
    mag = curved_mag((0, -0.03, 0.11), 0.19, 0.014, 0.018, 6, 0.004)
    sights = merge(post(0.19, 0.035, 0.058), box(-0.012, -0.007, 0.033, 0.06, 0.185, 0.197, corner=0.3),
                   box(0.007, 0.012, 0.033, 0.06, 0.185, 0.197, corner=0.3), notch(-0.03, 0.038, 0.058))
    details = merge(trigger(0.022, -0.044), rod((0.026, 0.012, 0.12), (0.04, 0.012, 0.12), 0.005, sides=7))
    parts = [Part("Receiver", rec, LIGHT), Part("Barrel", barrel, MID), Part("Stock", stock, MID),
             Part("Magazine", mag, DARK + 0.05), Part("Sights", sights, DARK), Part("Details", details, MID)]
    right = pistol_hand((0, -0.04, -0.005), 14, 0.016, 0.022, drop=0.02)
    left = fore_hand(0.12, -0.1, 0.0, 0.014, 0.018, reach=0.85)
    return Gun(parts, muzzle=(0, 0.004, 0.305), arms=_with_arms(parts, right, left))


def model_pdr():
    """A compact bullpup: a sculpted one-piece shell, a carry handle with the sights on it,
    the magazine behind the grip."""
    body = loft(rounded_rect(0.5, 2, top=0.7), [
        (-0.15, 0, -0.01, 0.028, 0.042), (-0.135, 0, -0.005, 0.031, 0.05), (0.0, 0, 0.0, 0.031, 0.047),
        (0.17, 0, 0.004, 0.03, 0.04), (0.225, 0, 0.006, 0.022, 0.027), (0.235, 0, 0.006, 0.018, 0.02)])
    body.add(trigger_guard(0.085, 0.2, -0.04, 0.028))
    body.add(grip((0, -0.04, 0.11), 0.088, 0.016, 0.022, lean=12))
    handle = merge(box(-0.012, 0.012, 0.066, 0.08, -0.06, 0.16, corner=0.45),
                   extrude([(-0.06, 0.04), (-0.03, 0.04), (-0.045, 0.07), (-0.06, 0.07)], 0.02, bevel=0.003),
                   extrude([(0.13, 0.04), (0.165, 0.04), (0.16, 0.07), (0.14, 0.07)], 0.02, bevel=0.003))
    barrel = merge(lathe([(0.014, 0.225), (0.014, 0.285), (0.017, 0.287), (0.017, 0.305)], sides=10,
                         centre=(0, 0.006)), bore(0.305, 0.006, 0.0065, outer=0.017))
    mag = curved_mag((0, -0.03, -0.085), 0.1, 0.017, 0.026, 0, 0.0)
    sights = merge(post(0.145, 0.078, 0.096), notch(-0.045, 0.08, 0.096))
    details = merge(trigger(0.13, -0.04), box(0.028, 0.036, 0.0, 0.012, 0.05, 0.08, corner=0.4))
    parts = [Part("Body", body, LIGHT), Part("Handle", handle, DARK + 0.1), Part("Barrel", barrel, MID),
             Part("Magazine", mag, DARK + 0.05), Part("Sights", sights, DARK), Part("Details", details, MID)]
    right = pistol_hand((0, -0.04, 0.11), 12, 0.016, 0.022, drop=0.02)
    left = fore_hand(0.19, -0.02, 0.0, 0.022, 0.027, reach=0.9)
    return Gun(parts, muzzle=(0, 0.006, 0.31), arms=_with_arms(parts, right, left))


def model_scar():
    """A battle rifle: a long flat-sided upper with a full-length rail, a short lower, a
    slightly curved magazine, a folding stock with a cheek rest and a red-dot sight."""
    upper = loft(rounded_rect(0.3, 2, top=0.45), [
        (-0.12, 0, 0.021, 0.027, 0.022), (0.32, 0, 0.021, 0.027, 0.022), (0.4, 0, 0.018, 0.024, 0.018),
        (0.405, 0, 0.018, 0.02, 0.014)])
    upper.add(rail(-0.11, 0.39, 0.055, slots=10))
    for z in (0.24, 0.3, 0.36):  # vents along the handguard
        for side in (-1, 1):
            upper.add(box(side * 0.027 - 0.002, side * 0.027 + 0.002, 0.01, 0.028, z - 0.018, z + 0.018, corner=0))
    lower = loft(rounded_rect(0.3, 2), [(-0.1, 0, -0.02, 0.024, 0.02), (0.13, 0, -0.02, 0.024, 0.02),
                                        (0.15, 0, -0.012, 0.02, 0.012)])
    lower.add(box(-0.02, 0.02, -0.055, -0.03, 0.02, 0.1, corner=0.3))  # magwell
    lower.add(trigger_guard(-0.04, 0.02, -0.04, 0.03))
    lower.add(grip((0, -0.035, -0.05), 0.095, 0.016, 0.022, lean=18))
    barrel = merge(lathe([(0.013, 0.4), (0.011, 0.42), (0.011, 0.53), (0.0145, 0.535), (0.0145, 0.585),
                          (0.012, 0.59)], sides=10, centre=(0, 0.018)), bore(0.59, 0.018, 0.0055, outer=0.012))
    stock = loft(rounded_rect(0.35, 2), [
        (-0.365, 0, -0.016, 0.024, 0.05), (-0.35, 0, -0.016, 0.023, 0.05), (-0.32, 0, -0.016, 0.021, 0.045),
        (-0.2, 0, -0.004, 0.02, 0.03), (-0.12, 0, 0.0, 0.021, 0.032)])
    stock.add(box(-0.014, 0.014, 0.03, 0.043, -0.33, -0.2, corner=0.5))  # cheek rest
    mag = curved_mag((0, -0.04, 0.06), 0.15, 0.014, 0.03, 8, 0.02)
    details = merge(trigger(-0.012, -0.04), box(-0.036, -0.027, 0.026, 0.036, 0.1, 0.14, corner=0.4))
    # The red dot: an open tube on a mount, seen through, with the dot lit in its middle.
    dot = merge(lathe([(0.019, 0.035), (0.024, 0.035), (0.025, 0.04), (0.025, 0.08), (0.024, 0.085),
                       (0.019, 0.085)], sides=18, centre=(0, 0.09), closed=True),
                box(-0.012, 0.012, 0.055, 0.069, 0.045, 0.08, corner=0.3))
    lit = box(-0.0016, 0.0016, 0.0884, 0.0916, 0.07, 0.072, corner=0.4)
    parts = [Part("Receiver", upper, LIGHT), Part("Lower", lower, DARK + 0.1), Part("Barrel", barrel, MID),
             Part("Stock", stock, DARK + 0.1), Part("Magazine", mag, DARK + 0.05), Part("Details", details, MID),
             Part("Optic", dot, tag="Scope", color=[0.12, 0.12, 0.13, 1]),
             Part("OpticDot", lit, tag="Scope", color=[1, 0.1, 0.05, 1])]
    right = pistol_hand((0, -0.035, -0.05), 18, 0.016, 0.022, drop=0.02)
    left = fore_hand(0.3, 0.019, 0.0, 0.027, 0.024, reach=0.95)
    return Gun(parts, muzzle=(0, 0.018, 0.592), arms=_with_arms(parts, right, left))


def model_cq16():
    """An assault rifle of the classic pattern: a carry handle with the rear sight, a round
    ribbed handguard, a triangular front sight tower, a curved magazine and a fixed stock."""
    upper = loft(rounded_rect(0.3, 2, top=0.4), [(-0.1, 0, 0.022, 0.024, 0.023), (0.175, 0, 0.022, 0.024, 0.023),
                                                (0.185, 0, 0.018, 0.02, 0.016)])
    upper.add(extrude([(-0.085, 0.043), (-0.07, 0.072), (0.1, 0.072), (0.115, 0.043), (0.095, 0.043),
                       (0.085, 0.06), (-0.05, 0.06), (-0.062, 0.043)], 0.018, bevel=0.003))  # carry handle
    lower = loft(rounded_rect(0.3, 2), [(-0.095, 0, -0.02, 0.022, 0.021), (0.12, 0, -0.02, 0.022, 0.021)])
    lower.add(box(-0.019, 0.019, -0.058, -0.03, 0.035, 0.105, corner=0.3))
    lower.add(trigger_guard(-0.045, 0.025, -0.041, 0.028))
    lower.add(grip((0, -0.036, -0.06), 0.095, 0.016, 0.022, lean=20))
    ribs = [(0.03, 0.185), (0.032, 0.19), (0.032, 0.2)]
    for k in range(5):
        z = 0.205 + k * 0.028
        ribs += [(0.029, z + 0.003), (0.029, z + 0.023), (0.0305, z + 0.028)]
    ribs += [(0.0305, 0.345), (0.02, 0.35)]
    handguard = lathe(ribs, sides=10, centre=(0, 0.015))
    barrel = merge(lathe([(0.01, 0.35), (0.0085, 0.38), (0.0085, 0.425), (0.0115, 0.428), (0.0115, 0.455),
                          (0.01, 0.458)], sides=10, centre=(0, 0.015)), bore(0.458, 0.015, 0.005, outer=0.01),
                   lathe([(0.0, 0.355), (0.016, 0.355), (0.016, 0.375), (0.0, 0.375)], sides=10, centre=(0, 0.015)))
    tower = merge(extrude([(0.352, 0.02), (0.378, 0.02), (0.37, 0.068), (0.36, 0.068)], 0.014, bevel=0.002),
                  post(0.365, 0.066, 0.08, w=0.004, d=0.006),
                  box(-0.01, -0.006, 0.05, 0.082, 0.359, 0.371, corner=0.3),
                  box(0.006, 0.01, 0.05, 0.082, 0.359, 0.371, corner=0.3))
    rear = notch(-0.055, 0.072, 0.087, gap=0.006, w=0.005, d=0.012)
    stock = loft(rounded_rect(0.4, 2), [
        (-0.33, 0, -0.022, 0.023, 0.054), (-0.315, 0, -0.022, 0.024, 0.054), (-0.3, 0, -0.022, 0.023, 0.052),
        (-0.12, 0, -0.002, 0.021, 0.034), (-0.095, 0, 0.002, 0.02, 0.03)])
    mag = curved_mag((0, -0.04, 0.07), 0.16, 0.013, 0.03, 12, 0.03)
    details = merge(trigger(-0.022, -0.041), box(0.022, 0.03, -0.01, 0.005, 0.06, 0.085, corner=0.4))
    parts = [Part("Receiver", upper, LIGHT), Part("Lower", lower, DARK + 0.1), Part("Handguard", handguard, MID),
             Part("Barrel", barrel, MID), Part("Stock", stock, DARK + 0.1), Part("Magazine", mag, DARK + 0.05),
             Part("Sights", merge(tower, rear), DARK + 0.05), Part("Details", details, MID)]
    right = pistol_hand((0, -0.036, -0.06), 20, 0.016, 0.022, drop=0.02)
    left = fore_hand(0.26, 0.015, 0.0, 0.03, 0.03, reach=0.95)
    return Gun(parts, muzzle=(0, 0.015, 0.46), arms=_with_arms(parts, right, left))


def model_amrifle():
    """An anti-materiel rifle: a long round receiver with a bolt, a heavy fluted barrel with a
    two-chamber brake, a box magazine, a wooden stock with a cheek piece, a folded bipod and a
    long scope on rings."""
    rec = loft(rounded_rect(0.65, 2), [(-0.2, 0, 0.0, 0.03, 0.042), (0.25, 0, 0.0, 0.03, 0.046),
                                       (0.27, 0, 0.0, 0.026, 0.036)])
    rec.add(rail(-0.16, 0.2, 0.056, w=0.024))
    lower = merge(box(-0.027, 0.027, -0.065, -0.03, -0.14, 0.2, corner=0.35),
                  trigger_guard(-0.125, -0.06, -0.062, 0.03),
                  grip((0, -0.06, -0.12), 0.1, 0.017, 0.024, lean=18))
    bolt = merge(rod((0.03, 0.012, -0.14), (0.075, -0.012, -0.145), 0.006, sides=8),
                 sphere((0.079, -0.015, -0.146), 0.012, sides=10, rings=6))
    prof = [(0.0, 0.27), (0.026, 0.27), (0.026, 0.31), (0.02, 0.33)]
    prof += [(0.017, 0.86), (0.0, 0.86)]
    barrel = lathe(prof, sides=16, centre=(0, 0.0))
    for k in range(6):  # flutes, as raised strakes between them
        a = math.radians(30 + 60 * k)
        barrel.add(rod((0.0175 * math.sin(a), 0.0175 * math.cos(a), 0.38), (0.0162 * math.sin(a),
                                                                              0.0162 * math.cos(a), 0.8),
                       0.0035, sides=5))
    brake = merge(box(-0.032, 0.032, -0.024, 0.024, 0.86, 0.895, corner=0.4),
                  box(-0.022, 0.022, -0.018, 0.018, 0.895, 0.91, corner=0.4),
                  box(-0.032, 0.032, -0.024, 0.024, 0.91, 0.95, corner=0.4),
                  bore(0.951, 0.0, 0.009, outer=0.014))
    stock = loft(rounded_rect(0.35, 2), [
        (-0.485, 0, -0.03, 0.027, 0.066), (-0.46, 0, -0.03, 0.028, 0.066), (-0.42, 0, -0.03, 0.026, 0.062),
        (-0.26, 0, -0.01, 0.024, 0.045), (-0.2, 0, 0.0, 0.026, 0.04)])
    stock.add(box(-0.018, 0.018, 0.036, 0.056, -0.44, -0.26, corner=0.5))
    mag = curved_mag((0, -0.05, 0.1), 0.1, 0.02, 0.05, 0, 0.0)
    bipod = merge(lathe([(0.0, 0.49), (0.025, 0.49), (0.025, 0.52), (0.0, 0.52)], sides=12, centre=(0, -0.005)),
                  rod((-0.014, -0.03, 0.51), (-0.014, -0.04, 0.79), 0.007, sides=7),
                  rod((0.014, -0.03, 0.51), (0.014, -0.04, 0.79), 0.007, sides=7))
    # The scope: a hollow tube (seen through when aimed) with bells at both ends, rings and
    # turrets; the cross hair lies at its far end.
    y = 0.1
    tube = lathe([(0.025, -0.09), (0.033, -0.09), (0.034, -0.06), (0.029, -0.04), (0.029, 0.12), (0.037, 0.165),
                  (0.038, 0.21), (0.033, 0.21), (0.033, 0.17), (0.025, 0.125), (0.025, -0.09)], sides=18,
                 centre=(0, y), closed=True)
    rings = merge(*[box(-0.018, 0.018, 0.056, y - 0.02, z - 0.012, z + 0.012, corner=0.3) for z in (-0.02, 0.1)],
                  *[lathe([(0.029, z - 0.01), (0.034, z - 0.008), (0.034, z + 0.008), (0.029, z + 0.01)], sides=10,
                          centre=(0, y), closed=True) for z in (-0.02, 0.1)])
    turrets = merge(lathe([(0.0, y + 0.029), (0.012, y + 0.029), (0.012, y + 0.048), (0.0, y + 0.048)], sides=12,
                          centre=(0, 0.04), axis="y"),
                    lathe([(0.0, 0.029), (0.011, 0.029), (0.011, 0.045), (0.0, 0.045)], sides=12,
                          centre=(0.04, y), axis="x"))
    # The cross hair spans the objective's bell, so its arms meet the rim.
    reticle = merge(box(-0.033, 0.033, y - 0.0006, y + 0.0006, 0.205, 0.206, corner=0),
                    box(-0.0006, 0.0006, y - 0.033, y + 0.033, 0.205, 0.206, corner=0))
    details = merge(trigger(-0.1, -0.062), bolt)
    scope_black = [0.1, 0.1, 0.11, 1]
    parts = [Part("Receiver", rec, LIGHT), Part("Lower", lower, DARK + 0.05), Part("Barrel", barrel, MID),
             Part("MuzzleBrake", brake, DARK + 0.1), Part("Stock", stock, MID), Part("Magazine", mag, DARK + 0.05),
             Part("Bipod", bipod, DARK), Part("Details", details, MID),
             Part("ScopeTube", tube, tag="Scope", color=scope_black),
             Part("ScopeMount", merge(rings, turrets), tag="Scope", color=scope_black),
             Part("Reticle", reticle, tag="Scope", color=[0.05, 0.05, 0.05, 1])]
    right = pistol_hand((0, -0.06, -0.12), 18, 0.017, 0.024, drop=0.02)
    left = fore_hand(0.3, -0.03, 0.0, 0.03, 0.045, reach=0.95)
    return Gun(parts, muzzle=(0, 0.0, 0.955), arms=_with_arms(parts, right, left))


MODELS = {"pistol": model_pistol, "pistol3": model_pistol3, "smg": model_smg, "PDR": model_pdr,
          "SCrifle": model_scar, "CQ16": model_cq16, "AMrifle": model_amrifle}


# ------------------------------------------------------------------------- thrown and struck

def grenade_hand():
    """The throwing hand in its own frame (the poses' pivot): a fist round a fragmentation
    grenade with its lever and ring, and the forearm going back and down."""
    g = (0, 0.05, 0.02)
    body = lathe([(0.0, -0.04), (0.022, -0.037), (0.033, -0.02), (0.035, 0.0), (0.032, 0.02), (0.02, 0.036),
                  (0.012, 0.04), (0.012, 0.05), (0.0, 0.05)], sides=10, centre=(0, 0), axis="y")
    lever = box(-0.006, 0.006, 0.035, 0.042, -0.01, 0.04, corner=0.3).turned("x", -20)
    ring = lathe([(0.006, -0.0015), (0.009, -0.0015), (0.009, 0.0015), (0.006, 0.0015)], sides=10,
                 centre=(0.0, 0.05), axis="x", closed=True).moved((0.014, 0, 0))
    grenade = merge(body, lever, ring).moved(g)
    hand = Hand((0, g[1] - 0.005, g[2]), (0, 0, 1), (1, 0, 0), (0, 1, 0), 0.034, 0.034, reach=0.9,
                palm_from=-150, knuckle=-40)
    return grenade, hand


def knife_hand():
    """The knife hand: a fist round the handle, the blade forward."""
    handle = loft(rounded_rect(0.6, 2), [(-0.05, 0, 0, 0.011, 0.016), (0.045, 0, 0, 0.012, 0.017)],
                  origin=(0, 0, 0))
    guard = box(-0.014, 0.014, -0.026, 0.026, 0.045, 0.052, corner=0.4)
    blade = extrude([(0.052, -0.014), (0.16, -0.012), (0.23, 0.008), (0.2, 0.016), (0.052, 0.014)], 0.005,
                    bevel=0.0018)
    hand = Hand((0, 0, -0.005), (0, 0, 1), (1, 0, 0), (0, 1, 0), 0.012, 0.017, reach=1.0, palm_from=-150,
                knuckle=-40)
    knife = merge(handle, guard)
    return knife.turned("y", -20), blade.turned("y", -20), Hand_turned(hand, -20)


def Hand_turned(hand, degrees):
    hand.mesh = hand.mesh.turned("y", degrees)
    a = math.radians(degrees)
    x, y, z = hand.wrist
    hand.wrist = (math.cos(a) * x + math.sin(a) * z, y, -math.sin(a) * x + math.cos(a) * z)
    return hand
