"""The humanoid's surfaces: trousers and boots, a torso with its vest, belt and pouches, arms
with sleeves, hands, the neck, a head with its face and a helmet or a cap. A variant changes
the build (widths, not lengths: every figure shares the skeleton and the clips) and the face.

Each surface is swept through rings placed on the rest skeleton and weighted along it: a ring
by a joint takes both bones in a smooth blend, so elbows and knees bend round instead of
folding, and no joint mixes more than the two bones it joins (a twist stays a twist)."""
from mathx import add, lerp, norm, perp, smoothstep, sub
from mesh import Mesh, Ring, add_box
import atlas
import skeleton

REST = skeleton.rest_world()


def blend(a, b, t):
    """Weights `a` turning into `b` as t goes 0 -> 1."""
    t = min(1.0, max(0.0, t))
    out = {}
    for k, v in a.items():
        out[k] = out.get(k, 0) + v * (1 - t)
    for k, v in b.items():
        out[k] = out.get(k, 0) + v * t
    return out


def catmull(p0, p1, p2, p3, t):
    t2, t3 = t * t, t * t * t
    return tuple(0.5 * ((2 * b) + (-a + c) * t + (2 * a - 5 * b + 4 * c - d) * t2 + (-a + 3 * b - 3 * c + d) * t3)
                 for a, b, c, d in zip(p0, p1, p2, p3))


def tube(keys, steps, a_hint=(1, 0, 0), b_hint=(0, 0, 1), p=2.0):
    """Rings through the key sections (centre, ra, rb, weights), `steps` rings from each key to
    the next on a smooth curve; a key radius of 0 closes the surface there."""
    rings = []
    cs = [k[0] for k in keys]
    for i in range(len(keys) - 1):
        c0, c3 = cs[max(0, i - 1)], cs[min(len(cs) - 1, i + 2)]
        n = steps if isinstance(steps, int) else steps[i]
        for s in range(n):
            t = s / n
            c = catmull(c0, cs[i], cs[i + 1], c3, t)
            ra = keys[i][1] + (keys[i + 1][1] - keys[i][1]) * t
            rb = keys[i][2] + (keys[i + 1][2] - keys[i][2]) * t
            rings.append((c, ra, rb, blend(keys[i][3], keys[i + 1][3], t)))
    rings.append(keys[-1][:4])
    out = []
    for j, (c, ra, rb, w) in enumerate(rings):
        prev, nxt = rings[max(0, j - 1)][0], rings[min(len(rings) - 1, j + 1)][0]
        d = norm(sub(nxt, prev))
        a = perp(a_hint, d)
        b = perp(b_hint, d)
        b = perp(b, a)
        out.append(Ring(c, ra, rb, w, a, b, p))
    return out


def W(**kw):
    return dict(kw)


def at(bone, dx=0.0, dy=0.0, dz=0.0):
    return add(REST[bone], (dx, dy, dz))


VARIANTS = {
    # build: widths of the body; face: the painted face and the nose; skin: the tone's row.
    "a": {"build": 1.0, "belly": 1.0, "face": 0, "nose": 1.0, "jaw": 1.0},
    "b": {"build": 1.1, "belly": 1.12, "face": 1, "nose": 1.2, "jaw": 1.12},
    "c": {"build": 0.93, "belly": 0.94, "face": 2, "nose": 0.9, "jaw": 0.92},
}


def leg(m, side, v):
    s = 1 if side == "L" else -1
    T, S, F = "Thigh" + side, "Shin" + side, "Foot" + side
    k = v["build"]
    x = REST[T][0]
    hip = W(Hips=1.0)
    keys = [
        ((x * 0.9, 1.0, 0.0), 0.0, 0.0, hip),
        ((x * 0.95, 0.985, 0.0), 0.07 * k, 0.075 * k, hip),
        ((x, 0.93, 0.0), 0.09 * k, 0.097 * k, blend(hip, W(**{T: 1.0}), 0.55)),
        ((x, 0.8, 0.004), 0.08 * k, 0.085 * k, W(**{T: 1.0})),
        ((x, 0.62, 0.01), 0.064 * k, 0.068 * k, W(**{T: 1.0})),
        ((x, 0.53, 0.016), 0.056 * k, 0.06 * k, blend(W(**{T: 1.0}), W(**{S: 1.0}), 0.25)),
        ((x, 0.47, 0.016), 0.054 * k, 0.058 * k, blend(W(**{T: 1.0}), W(**{S: 1.0}), 0.8)),
        ((x, 0.37, 0.0), 0.056 * k, 0.064 * k, W(**{S: 1.0})),
        ((x, 0.24, -0.006), 0.047 * k, 0.052 * k, W(**{S: 1.0})),
        ((x, 0.17, -0.01), 0.045 * k, 0.05 * k, W(**{S: 1.0})),
        ((x, 0.16, -0.01), 0.0, 0.0, W(**{S: 1.0})),
    ]
    m.sweep(tube(keys, [1, 2, 2, 2, 1, 2, 2, 2, 1, 1]), 12, atlas.region("trousers"))
    # The boot: a shaft over the trouser's end, then the foot with a flat sole.
    shaft = [
        ((x, 0.3, -0.008), 0.0, 0.0, W(**{S: 1.0})),
        ((x, 0.295, -0.008), 0.054 * k, 0.058 * k, W(**{S: 1.0})),
        ((x, 0.2, -0.012), 0.052 * k, 0.057 * k, W(**{S: 1.0})),
        ((x, 0.11, -0.016), 0.05 * k, 0.058 * k, blend(W(**{S: 1.0}), W(**{F: 1.0}), 0.6)),
        ((x, 0.06, -0.016), 0.0, 0.0, W(**{F: 1.0})),
    ]
    m.sweep(tube(shaft, [1, 2, 2, 1]), 12, atlas.region("boots", 0.0, 1.0))
    az = REST[F][2]
    fx = x + s * 0.004
    foot_w = W(**{F: 1.0})
    foot = [
        ((fx, 0.06, az - 0.085), 0.0, 0.0, foot_w),
        ((fx, 0.06, az - 0.08), 0.04 * k, 0.05, foot_w),
        ((fx, 0.06, az - 0.05), 0.047 * k, 0.062, foot_w),
        ((fx, 0.055, az + 0.04), 0.05 * k, 0.055, foot_w),
        ((fx, 0.045, az + 0.13), 0.047 * k, 0.042, foot_w),
        ((fx, 0.04, az + 0.18), 0.038 * k, 0.035, foot_w),
        ((fx, 0.04, az + 0.195), 0.0, 0.0, foot_w),
    ]
    # Swept along +Z: the ring's a is X (the width), b is Y (the height); the sole sits on y = 0.
    rings = tube(foot, [1, 1, 2, 2, 1, 1], a_hint=(1, 0, 0), b_hint=(0, 1, 0), p=3.0)
    for r in rings:
        # Flat-bottomed: lift each section so its lowest point touches the ground.
        r.centre = (r.centre[0], max(r.centre[1], r.rb), r.centre[2])
    m.sweep(rings, 12, atlas.region("boots", 0.0, 1.0))


def torso(m, v, gear):
    k, b = v["build"], v["belly"]
    H, Sp, C = W(Hips=1.0), W(Spine=1.0), W(Chest=1.0)

    def shoulder_blend(pt, w):
        # The top of the chest near the arm follows the shoulder a little (a shrug lifts it).
        x = abs(pt[0])
        f = smoothstep(0.1, 0.19, x) * smoothstep(1.33, 1.45, pt[1]) * 0.6
        if f <= 0:
            return w
        side = "ShoulderL" if pt[0] > 0 else "ShoulderR"
        return blend(w, {side: 1.0}, f)

    # The seat and hips in the trousers' cloth, the jacket from the belt up over it.
    seat = [
        ((0, 0.83, -0.005), 0.0, 0.0, H),
        ((0, 0.84, -0.005), 0.1 * k, 0.07 * k, H),
        ((0, 0.9, -0.012), 0.172 * k, 0.112 * k, H),
        ((0, 0.99, -0.008), 0.17 * k, 0.112 * k * b, H),
        ((0, 1.0, -0.008), 0.0, 0.0, H),
    ]
    m.sweep(tube(seat, 1, p=2.3), 16, atlas.region("trousers", 0.0, 0.3))
    keys = [
        ((0, 0.95, -0.008), 0.0, 0.0, H),
        ((0, 0.96, -0.008), 0.166 * k, 0.108 * k * b, H),
        ((0, 1.07, 0.0), 0.153 * k * b, 0.104 * k * b, blend(H, Sp, 0.45)),
        ((0, 1.17, 0.004), 0.158 * k, 0.108 * k * b, Sp),
        ((0, 1.27, 0.006), 0.178 * k, 0.118 * k, blend(Sp, C, 0.6)),
        ((0, 1.37, 0.0), 0.19 * k, 0.118 * k, C),
        ((0, 1.45, -0.01), 0.19 * k, 0.1 * k, C),
        ((0, 1.51, -0.012), 0.13 * k, 0.082 * k, C),
        ((0, 1.535, -0.012), 0.0, 0.0, C),
    ]
    m.sweep(tube(keys, 1, p=2.3), 16, atlas.region("jacket", 0.5, 1.0), weight_fn=shoulder_blend)
    if not gear:
        belt_and_pouches(m, v, False)
        return
    # The vest over the chest: boxier, a little larger, with pouches across its front.
    vest = [
        ((0, 1.02, 0.0), 0.0, 0.0, blend(H, Sp, 0.3)),
        ((0, 1.03, 0.0), 0.168 * k * b, 0.12 * k * b, blend(H, Sp, 0.3)),
        ((0, 1.17, 0.005), 0.172 * k, 0.126 * k * b, Sp),
        ((0, 1.3, 0.008), 0.19 * k, 0.134 * k, blend(Sp, C, 0.7)),
        ((0, 1.43, -0.004), 0.19 * k, 0.118 * k, C),
        ((0, 1.49, -0.012), 0.13 * k, 0.088 * k, C),
        ((0, 1.5, -0.012), 0.0, 0.0, C),
    ]
    m.sweep(tube(vest, [1, 2, 2, 1, 1, 1], p=3.2), 16, atlas.region("vest", 0.0, 1.0), weight_fn=shoulder_blend)
    front = 0.126 * k * b
    for i, px in enumerate((-0.085, 0.0, 0.085)):
        pouch(m, (px * k, 1.13, front + 0.012), (0.032, 0.04, 0.018), blend(H, Sp, 0.8))
    belt_and_pouches(m, v, True)


def belt_and_pouches(m, v, pouches):
    k, b = v["build"], v["belly"]
    H = W(Hips=1.0)
    # The belt, and a pouch on each hip.
    belt = [((0, 0.955, -0.008), 0.0, 0.0, H), ((0, 0.956, -0.008), 0.176 * k, 0.117 * k * b, H),
            ((0, 1.0, -0.006), 0.174 * k, 0.117 * k * b, H), ((0, 1.001, -0.006), 0.0, 0.0, H)]
    m.sweep(tube(belt, 1, p=2.3), 14, atlas.region("belt", 0.0, 1.0), lod1=False)
    for sx in (1, -1) if pouches else ():
        pouch(m, (sx * 0.165 * k, 0.95, 0.03), (0.022, 0.045, 0.04), H)


def pouch(m, c, half, w):
    """A rounded box (half sizes x, y, z) standing upright, with a flap's line near its top."""
    hx, hy, hz = half
    keys = [((c[0], c[1] - hy, c[2]), 0.0, 0.0, w),
            ((c[0], c[1] - hy + 0.004, c[2]), hx * 0.9, hz * 0.9, w),
            ((c[0], c[1] - hy * 0.6, c[2]), hx, hz, w),
            ((c[0], c[1] + hy * 0.6, c[2]), hx, hz, w),
            ((c[0], c[1] + hy, c[2]), hx * 1.05, hz * 1.05, w),
            ((c[0], c[1] + hy + 0.003, c[2]), 0.0, 0.0, w)]
    m.sweep(tube(keys, 1, p=4.0), 8, atlas.region("pouch", 0.0, 1.0), lod1=False)


def arm(m, side, v):
    s = 1 if side == "L" else -1
    Sh, U, F, Hd = "Shoulder" + side, "UpperArm" + side, "Forearm" + side, "Hand" + side
    k = v["build"]
    sh, el, wr = REST[U], REST[F], REST[Hd]
    SH, UA, FA = W(**{Sh: 1.0}), W(**{U: 1.0}), W(**{F: 1.0})

    def on(a, b, t, dx=0.0):
        p = lerp(a, b, t)
        return (p[0] + s * dx, p[1], p[2])

    keys = [
        # The cap over the joint half on the shoulder, half on the arm: raised to aim, the
        # arm carries it round instead of leaving a point behind.
        (add(sh, (-s * 0.025, 0.036, 0)), 0.0, 0.0, blend(SH, UA, 0.45)),
        (add(sh, (-s * 0.016, 0.03, 0)), 0.036 * k, 0.042 * k, blend(SH, UA, 0.45)),
        (add(sh, (-s * 0.004, 0.014, 0)), 0.056 * k, 0.06 * k, blend(SH, UA, 0.55)),
        (add(sh, (0.0, -0.01, 0)), 0.06 * k, 0.062 * k, blend(SH, UA, 0.75)),
        (on(sh, el, 0.3, 0.004), 0.054 * k, 0.056 * k, blend(SH, UA, 0.95)),
        (on(sh, el, 0.75), 0.046 * k, 0.047 * k, UA),
        (on(sh, el, 1.0), 0.043 * k, 0.044 * k, blend(UA, FA, 0.5)),
        (on(el, wr, 0.25, 0.002), 0.045 * k, 0.043 * k, blend(UA, FA, 0.9)),
        (on(el, wr, 0.7), 0.036 * k, 0.033 * k, FA),
        (on(el, wr, 0.9), 0.038 * k, 0.036 * k, FA),
        (on(el, wr, 0.96), 0.038 * k, 0.036 * k, FA),
        (on(el, wr, 0.965), 0.0, 0.0, FA),
    ]
    m.sweep(tube(keys, [1, 1, 1, 2, 2, 1, 1, 2, 1, 1, 1]), 12, atlas.region("jacket", 0.0, 0.5))
    hand(m, side, wr, v)


def hand(m, side, wr, v):
    s = 1 if side == "L" else -1
    F, Hd = "Forearm" + side, "Hand" + side
    HD = W(**{Hd: 1.0})
    k = 0.5 + 0.5 * v["build"]
    # Palm towards the body (thickness along X), fingers cupped in as for a grip.
    keys = [
        (add(wr, (0, 0.02, 0)), 0.0, 0.0, blend(HD, W(**{F: 1.0}), 0.5)),
        (add(wr, (0, 0.01, 0)), 0.021 * k, 0.03 * k, blend(HD, W(**{F: 1.0}), 0.4)),
        (add(wr, (0, -0.03, 0.004)), 0.023 * k, 0.043 * k, HD),
        (add(wr, (-s * 0.004, -0.075, 0.006)), 0.021 * k, 0.045 * k, HD),
        (add(wr, (-s * 0.014, -0.115, 0.006)), 0.017 * k, 0.042 * k, HD),
        (add(wr, (-s * 0.026, -0.145, 0.004)), 0.014 * k, 0.036 * k, HD),
        (add(wr, (-s * 0.032, -0.155, 0.004)), 0.0, 0.0, HD),
    ]
    m.sweep(tube(keys, 1), 10, atlas.region("skin", 0.0, 1.0, v["face"]))
    thumb = [
        (add(wr, (-s * 0.01, -0.02, 0.028)), 0.0, 0.0, HD),
        (add(wr, (-s * 0.012, -0.025, 0.032)), 0.012, 0.012, HD),
        (add(wr, (-s * 0.022, -0.06, 0.05)), 0.01, 0.01, HD),
        (add(wr, (-s * 0.026, -0.075, 0.055)), 0.0, 0.0, HD),
    ]
    m.sweep(tube(thumb, 1), 6, atlas.region("skin", 0.0, 1.0, v["face"]), lod1=False)


# The head, its face and headgear sit this much below where they were first drawn (the
# heights below): a shorter neck.
HEAD_DROP = -0.03


def down(keys):
    return [((c[0], c[1] + HEAD_DROP, c[2]), ra, rb, w) for c, ra, rb, w in keys]


def head(m, v, headgear):
    C, N, H = W(Chest=1.0), W(Neck=1.0), W(Head=1.0)
    nk = [((0, 1.47, -0.02), 0.0, 0.0, C), ((0, 1.48, -0.02), 0.064, 0.062, C),
          ((0, 1.55, -0.012), 0.056, 0.056, blend(C, N, 0.8)),
          ((0, 1.63, 0.0), 0.052, 0.054, blend(N, H, 0.6)), ((0, 1.66, 0.0), 0.0, 0.0, H)]
    m.sweep(tube(nk, [1, 2, 2, 1]), 10, atlas.region("skin", 0.0, 1.0, v["face"]))
    j = v["jaw"]
    # Chin to crown: the jaw narrow and forward, the skull round and back.
    keys = [
        ((0, 1.605, 0.035), 0.0, 0.0, H),
        ((0, 1.612, 0.035), 0.035 * j, 0.04, H),
        ((0, 1.64, 0.02), 0.068 * j, 0.078, H),
        ((0, 1.68, 0.01), 0.08, 0.092, H),
        ((0, 1.73, 0.003), 0.086, 0.1, H),
        ((0, 1.78, -0.004), 0.084, 0.098, H),
        ((0, 1.82, -0.008), 0.07, 0.083, H),
        ((0, 1.85, -0.01), 0.04, 0.05, H),
        ((0, 1.858, -0.01), 0.0, 0.0, H),
    ]
    m.sweep(tube(down(keys), [1, 2, 2, 2, 2, 2, 1, 1]), 16, atlas.region("face", 0.0, 1.0, v["face"]),
            v_height=(1.605 + HEAD_DROP, 1.858 + HEAD_DROP))
    n = v["nose"]
    nose = [((0, 1.728, 0.092), 0.0, 0.0, H), ((0, 1.726, 0.094), 0.009 * n, 0.01, H),
            ((0, 1.706, 0.101 + 0.004 * n), 0.013 * n, 0.01, H), ((0, 1.699, 0.096), 0.0, 0.0, H)]
    m.sweep(tube(down(nose), 1, a_hint=(1, 0, 0), b_hint=(0, 0, 1)), 8, atlas.region("skin", 0.0, 1.0, v["face"]),
            lod1=False)
    for sx in (1, -1):
        ear = [((sx * 0.078, 1.755, -0.01), 0.0, 0.0, H), ((sx * 0.082, 1.75, -0.01), 0.008, 0.02, H),
               ((sx * 0.086, 1.72, -0.012), 0.008, 0.018, H), ((sx * 0.084, 1.7, -0.01), 0.0, 0.0, H)]
        m.sweep(tube(down(ear), 1), 6, atlas.region("skin", 0.0, 1.0, v["face"]), lod1=False)
    if headgear == "helmet":
        dome = [((0, 1.735, -0.008), 0.0, 0.0, H), ((0, 1.736, -0.008), 0.114, 0.132, H),
                ((0, 1.752, -0.008), 0.112, 0.13, H), ((0, 1.81, -0.008), 0.105, 0.121, H),
                ((0, 1.85, -0.01), 0.085, 0.098, H), ((0, 1.88, -0.012), 0.048, 0.056, H),
                ((0, 1.89, -0.012), 0.0, 0.0, H)]
        m.sweep(tube(down(dome), [1, 1, 2, 2, 1, 1]), 16, atlas.region("helmet", 0.0, 1.0))
    else:
        cap = [((0, 1.77, -0.006), 0.0, 0.0, H), ((0, 1.771, -0.006), 0.092, 0.106, H),
               ((0, 1.81, -0.008), 0.09, 0.103, H), ((0, 1.845, -0.01), 0.075, 0.086, H),
               ((0, 1.868, -0.012), 0.04, 0.048, H), ((0, 1.872, -0.012), 0.0, 0.0, H)]
        m.sweep(tube(down(cap), [1, 2, 2, 1, 1]), 16, atlas.region("helmet", 0.0, 1.0))
        brim = [((0, 1.782, 0.07), 0.0, 0.0, H), ((0, 1.782, 0.075), 0.075, 0.006, H),
                ((0, 1.776, 0.13), 0.07, 0.005, H), ((0, 1.774, 0.15), 0.0, 0.0, H)]
        m.sweep(tube(down(brim), [1, 2, 1], a_hint=(1, 0, 0), b_hint=(0, 1, 0)), 8, atlas.region("helmet", 0.0, 1.0))


# The soldiers' rifle, in the frame of the right hand's GunMount (the origin in the palm, the
# barrel along +Z): centre, half size, pitch in degrees, the atlas region.
RIFLE = [
    ((0, 0.055, 0.1), (0.025, 0.0375, 0.15), 0, "gunmetal"),     # receiver
    ((0, 0.05, 0.3), (0.0225, 0.0275, 0.08), 0, "gunstock"),     # handguard
    ((0, 0.065, 0.47), (0.01, 0.01, 0.1), 0, "gunmetal"),        # barrel
    ((0, 0.035, -0.15), (0.02, 0.0425, 0.1), 0, "gunstock"),     # stock
    ((0, -0.02, 0.0), (0.015, 0.04, 0.02), -15, "gunstock"),     # grip
    ((0, -0.035, 0.15), (0.014, 0.05, 0.025), 10, "gunmetal"),   # magazine
    ((0, 0.1, 0.06), (0.009, 0.0125, 0.03), 0, "gunstock"),      # sight
]


def rifle(m):
    """The rifle baked into the mesh on the right hand, where the clips' GunMount holds it:
    drawn with the figure, not as meshes of its own."""
    from mathx import qaxis, qmul, qrot
    import clips
    pos, rot = skeleton.world({})
    hand_p, hand_r = pos["HandR"], rot["HandR"]
    mount_p = add(hand_p, qrot(hand_r, clips.GUN_MOUNT_POS))
    mount_r = qmul(hand_r, clips.GUN_MOUNT_ROT)
    for centre, half, pitch, region in RIFLE:
        c = add(mount_p, qrot(mount_r, centre))
        r = qmul(mount_r, qaxis((1, 0, 0), pitch))
        add_box(m, c, half, r, "HandR", atlas.region(region))


def build(variant, headgear="helmet", gear=True, armed=False):
    v = VARIANTS[variant]
    m = Mesh()
    for side in ("L", "R"):
        leg(m, side, v)
        arm(m, side, v)
    torso(m, v, gear)
    head(m, v, headgear)
    if armed:
        rifle(m)
    return m
