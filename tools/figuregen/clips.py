"""The figures' keyframed clips, built on the rest skeleton by forward and inverse kinematics.

Walks and runs place each foot on the ground and keep it there while the body passes over it
(heel, flat, toe). The clips walk on the spot (the Root only bobs and crouches): whoever moves
the figure moves it at the gait's `speed` (GAITS, and the stop times of the story's walks), and
a planted foot then stays where it was put. Arms that hold the rifle reach for its grip and fore-end wherever the
pose puts the gun. Rotations are absolute local rotations of the bones (all rest at none)."""
import math

from mathx import (QID, add, length, mul, norm, perp, qaxis, qconj, qeuler, qfrom_frames, qmul,
                   qnorm, qrot, qslerp, smoothstep, sub)
import skeleton as sk

FPS = 20
GAIT_FPS = 40  # a run moves a foot 11 cm between keys at this rate: no dip into the ground between them
X, Y, Z = (1, 0, 0), (0, 1, 0), (0, 0, 1)
FOOT_BALL = 0.12  # ahead of the ankle, where the foot bends as the heel lifts
FOOT_HEEL = 0.08  # behind the ankle


def E(x=0.0, y=0.0, z=0.0):
    return qeuler(x, y, z)


# ------------------------------------------------------------------ inverse kinematics


def two_bone(top, target, l1, l2, pole):
    """Where the middle joint goes for a limb from `top` reaching `target`, bending toward
    `pole`; the target is pulled in to 99.9 % of the reach if it lies beyond it."""
    d = sub(target, top)
    dist = length(d)
    reach = (l1 + l2) * 0.999
    u = norm(d)
    if dist > reach:
        dist = reach
    dist = max(dist, abs(l1 - l2) + 1e-4)
    cos_a = (l1 * l1 + dist * dist - l2 * l2) / (2 * l1 * dist)
    a = math.acos(max(-1.0, min(1.0, cos_a)))
    side = perp(pole, u)
    mid = add(top, add(mul(u, l1 * math.cos(a)), mul(side, l1 * math.sin(a))))
    end = add(top, mul(u, dist))
    return mid, end, length(sub(target, top)) / ((l1 + l2))


def aim_bone(rest_dir, rest_side, new_dir, new_side):
    return qfrom_frames(norm(rest_dir), perp(rest_side, norm(rest_dir)), norm(new_dir), perp(new_side, norm(new_dir)))


def solve_limb(pose, upper, lower, end, target, pole, end_world=None, root=(0, 0, 0)):
    """Sets `upper` and `lower` (and `end`'s rotation to `end_world` if given) so that `end`'s
    joint reaches `target`; returns how far the limb had to stretch (1 = straight)."""
    pos, rot = sk.world(pose, root)
    parent = sk.PARENT[upper]
    top = pos[upper]
    r1, r2 = sk.OFFSET[lower], sk.OFFSET[end]
    mid, _, stretch = two_bone(top, target, length(r1), length(r2), pole)
    # The rest limb bends in its own plane: the side the pole is on at rest.
    rest_pole = qrot(qconj(rot[parent]), pole)
    wu = aim_bone(r1, rest_pole, sub(mid, top), pole)
    wl = aim_bone(r2, rest_pole, sub(target, mid), pole)
    pose[upper] = qnorm(qmul(qconj(rot[parent]), wu))
    pose[lower] = qnorm(qmul(qconj(wu), wl))
    if end_world is not None:
        pose[end] = qnorm(qmul(qconj(wl), end_world))
    return stretch


# ------------------------------------------------------------------ feet on the ground


def planted_ankle(flat, pitch):
    """The ankle of a foot whose print has its ankle at `flat` when flat, pitched by `pitch`
    degrees (toes down positive: rolling onto the ball; negative: on the heel)."""
    pivot = add(flat, (0, -sk.ANKLE_HEIGHT, FOOT_BALL if pitch > 0 else -FOOT_HEEL))
    return add(pivot, qrot(qaxis(X, pitch), sub(flat, pivot)))


def stance_pitch(s, heel, toe):
    """Foot pitch through a stance (s 0 -> 1): from the heel to flat, flat, then onto the ball."""
    if s < 0.15:
        return -heel * (1 - smoothstep(0.0, 0.15, s))
    if s > 0.6:
        return toe * smoothstep(0.6, 1.0, s)
    return 0.0


class Gait:
    def __init__(self, speed, period, stance, lift, drop, bob, front, heel=12.0, toe=30.0, lean=0.0,
                 arm_swing=0.0, elbow=0.0, twist=0.0, width=0.0):
        self.__dict__.update(locals())
        del self.__dict__["self"]

    def foot(self, side, t):
        """(ankle target relative to the Root, foot pitch, planted) for `side` at time t."""
        T, b, v = self.period, self.stance, self.speed
        off = 0.0 if side == "L" else 0.5
        ph = ((t / T) - off) % 1.0
        x = sk.REST_X[side] + (self.width if side == "L" else -self.width)
        travel = v * b * T
        front, back = self.front, self.front - travel
        if ph < b:
            s = ph / b
            z = front - travel * s
            p = stance_pitch(s, self.heel, self.toe)
            return planted_ankle((x, sk.ANKLE_HEIGHT, z), p), p, True
        s = (ph - b) / (1 - b)
        # Swing: from toe-off behind to the next heel strike ahead, lifted in between.
        start = planted_ankle((x, sk.ANKLE_HEIGHT, back), self.toe)
        end = planted_ankle((x, sk.ANKLE_HEIGHT, front), -self.heel)
        e = smoothstep(0.0, 1.0, s)
        pos = add(start, mul(sub(end, start), e))
        pos = add(pos, (0, self.lift * math.sin(math.pi * s), 0))
        p = self.toe + (-self.heel - self.toe) * smoothstep(0.0, 0.8, s)
        return pos, p, False

    def root_y(self, t):
        T = self.period
        if self.stance >= 0.5:
            # Walking: lowest as both feet touch, highest passing over a foot.
            return -self.drop - self.bob * math.cos(4 * math.pi * t / T)
        return -self.drop - self.bob * math.cos(4 * math.pi * (t / T - self.stance / 2))


def gait_pose(g, t, upper=None):
    """The whole body at time t of gait `g`: Root, hips and legs from the gait, the arms
    swinging unless `upper` (bone -> rotation) holds them."""
    T = g.period
    w = 2 * math.pi * t / T
    swing = math.sin(w)  # +1 while the left leg is ahead (right arm forward)
    pose = {
        "Hips": E(g.lean * 0.4, -g.twist * math.sin(w), 0),
        "Spine": E(g.lean * 0.4, g.twist * 0.7 * math.sin(w), 0),
        "Chest": E(g.lean * 0.2, g.twist * 0.6 * math.sin(w), 0),
        "Neck": E(-g.lean * 0.4, 0, 0),
        "Head": E(-g.lean * 0.3, 0, 0),
    }
    if g.arm_swing:
        for side, sgn in (("L", 1), ("R", -1)):
            a = g.arm_swing * swing * sgn
            pose["UpperArm" + side] = E(a, 0, sgn * 6)
            pose["Forearm" + side] = E(-g.elbow - max(0.0, -a) * 0.3, 0, 0)
            pose["Hand" + side] = E(0, 0, 0)
    if upper:
        pose.update(upper)
    root = (0.0, g.root_y(t), 0.0)
    stretch = 0.0
    for side in ("L", "R"):
        ankle, pitch, _ = g.foot(side, t)
        target = add(ankle, (0, 0, 0))
        stretch = max(stretch, solve_limb(pose, "Thigh" + side, "Shin" + side, "Foot" + side, target,
                                          qrot(pose["Hips"], Z), end_world=qaxis(X, pitch), root=root))
    return pose, root, stretch


# ------------------------------------------------------------------ the rifle in the hands

# The soldier's rifle in its own frame (+Z the barrel, Y up, the origin in the right palm).
GRIP = (0.0, 0.0, 0.0)
FORE_END = (0.0, 0.035, 0.27)
MAGAZINE = (0.0, -0.06, 0.11)
PALM = (-0.012, -0.075, 0.01)  # the palm's centre from the right wrist, hand frame


def arms_for_gun(pose, gun_pos, gun_rot, left=None, left_rot=None):
    """Right hand on the grip of a gun at `gun_pos`/`gun_rot` (world, figure at rest on its
    Root); the left hand on the fore-end, or at `left` if given. The hand frame is fixed to the
    gun by GUN_MOUNT, so the gun follows the hand in every pose."""
    hand_rot = qmul(gun_rot, qconj(GUN_MOUNT_ROT))
    wrist = sub(gun_pos, qrot(hand_rot, GUN_MOUNT_POS))
    solve_limb(pose, "UpperArmR", "ForearmR", "HandR", wrist, norm((-0.6, -1.0, -0.3)), end_world=hand_rot)
    target = left if left is not None else add(gun_pos, qrot(gun_rot, FORE_END))
    lrot = left_rot
    if lrot is None:
        # The left palm under the fore-end, fingers across it.
        lrot = qmul(gun_rot, E(0, 0, -90))
        target = add(target, qrot(gun_rot, (0.0, -0.035, 0.0)))
    lw = sub(target, qrot(lrot, (-0.01, -0.075, 0.0)))
    # The supporting elbow hangs under the gun rather than out to the side.
    solve_limb(pose, "UpperArmL", "ForearmL", "HandL", lw, norm((0.35, -1.0, -0.1)), end_world=lrot)
    return pose


def _aim_mount():
    """The gun's place in the right hand, taken from the aiming pose: there the rifle points
    straight ahead from the shoulder, and the hand continues the forearm."""
    pose = dict(AIM_BODY)
    grip = AIM_GRIP
    wrist = add(grip, (0.03, 0.05, -0.06))
    # Fingers forward and down round the grip, the palm towards the gun.
    fingers = norm((0.25, -0.45, 0.85))
    hand = qfrom_frames((0, -1, 0), (1, 0, 0), fingers, perp((1, 0, 0), fingers))
    solve_limb(pose, "UpperArmR", "ForearmR", "HandR", wrist, norm((-0.6, -1.0, -0.3)), end_world=hand)
    pos, rot = sk.world(pose)
    return qrot(qconj(hand), sub(grip, pos["HandR"])), qconj(hand)


AIM_BODY = {"Spine": E(4, 8, 0), "Chest": E(2, 8, 0), "Neck": E(0, -8, 0), "Head": E(6, -6, 0)}
AIM_GRIP = (-0.12, 1.37, 0.27)
GUN_MOUNT_POS, GUN_MOUNT_ROT = _aim_mount()


def chest_frame(pose):
    pos, rot = sk.world(pose)
    return pos["Chest"], rot["Chest"]


def gun_at(pose, local_pos, local_rot):
    """A gun placed in the chest's frame (so it moves with the body's bend) to world."""
    c, r = chest_frame(pose)
    return add(c, qrot(r, local_pos)), qmul(r, local_rot)


def upper_pose(body, gun_local, gun_local_rot, left=None, left_rot=None):
    pose = dict(body)
    gp, gr = gun_at(pose, gun_local, gun_local_rot)
    if left is not None:
        c, r = chest_frame(pose)
        left = add(c, qrot(r, left))
    arms_for_gun(pose, gp, gr, left, left_rot)
    return {b: q for b, q in pose.items() if b in sk.UPPER_BODY}


# The aim in the chest's frame, as found at rest.
def _aim_local():
    c, r = chest_frame(dict(AIM_BODY))
    return qrot(qconj(r), sub(AIM_GRIP, c)), qconj(r)


AIM_LOCAL, AIM_LOCAL_ROT = _aim_local()
READY_LOCAL = (-0.1, -0.2, 0.3)  # low ready: the rifle across the body, muzzle down
READY_ROT = E(38, 22, 0)


def aim_pose(kick=0.0, rise=0.0):
    gp = add(AIM_LOCAL, (0, rise * 0.004, -kick))
    return upper_pose(AIM_BODY, gp, qmul(AIM_LOCAL_ROT, E(-rise, 0, 0)))


def ready_pose(breath=0.0):
    body = {"Spine": E(2 + breath, 4, 0), "Chest": E(1 + breath * 0.5, 4, 0), "Neck": E(0, -4, 0),
            "Head": E(2 - breath, -4, 0)}
    return upper_pose(body, READY_LOCAL, READY_ROT)


# ------------------------------------------------------------------ clips


def keys_of(poses):
    """[(t, pose)] -> bone tracks; a bone missing from a pose rests there."""
    bones = set()
    for _, p in poses:
        bones.update(p)
    tracks = []
    for b in sk.NAMES:
        if b not in bones or b == "Root":
            continue
        times, rots = [], []
        prev = None
        for t, p in poses:
            q = p.get(b, QID)
            if prev is not None and sum(x * y for x, y in zip(prev, q)) < 0:
                q = tuple(-c for c in q)  # the short way round between keys
            prev = q
            times.append(round(t, 4))
            rots.append([round(c, 5) for c in qnorm(q)])
        tracks.append({"bone": b, "times": times, "rotations": rots})
    return tracks


def clip(length, loop, poses, roots=None, events=None):
    c = {"format": 1, "length": round(length, 4), "loop": loop, "tracks": keys_of(poses)}
    if roots:
        c["root"] = {"times": [round(t, 4) for t, _ in roots],
                     "positions": [[round(x, 4) for x in p] for _, p in roots]}
    if events:
        c["events"] = [{"time": round(t, 4), "name": n} for t, n in events]
    return c


def steps(g, length):
    """Footstep events of gait `g` over `length` seconds: each heel strike."""
    out = []
    t = 0.0
    while t < length - 1e-6:
        out.append((t, "footstep"))
        t += g.period / 2
    return out


def gait_clip(g, upper=None, cycles=1):
    length = g.period * cycles
    n = int(round(length * GAIT_FPS))
    poses, roots, worst = [], [], 0.0
    for i in range(n + 1):
        t = length * i / n
        pose, root, stretch = gait_pose(g, t, upper(t) if callable(upper) else upper)
        worst = max(worst, stretch)
        poses.append((t, pose))
        roots.append((t, (0.0, root[1], 0.0)))
    c = clip(length, True, poses, roots, steps(g, length))
    return c, worst


def stand_pose(upper=None, drop=0.0, lean=0.0, sway=0.0, feet=0.0):
    """Standing (or crouching by `drop`) with both feet flat beside each other."""
    pose = {"Hips": E(lean * 0.5, 0, sway), "Spine": E(lean * 0.3, 0, -sway * 0.6),
            "Chest": E(lean * 0.2, 0, -sway * 0.3)}
    if upper:
        pose.update(upper)
    root = (sway * 0.002, -drop, 0.0)
    for side, sgn in (("L", 1), ("R", -1)):
        z = feet * (1 if side == "L" else -1)
        ankle = (sk.REST_X[side] + sgn * 0.02, sk.ANKLE_HEIGHT, z)
        pole = qrot(pose["Hips"], Z)
        solve_limb(pose, "Thigh" + side, "Shin" + side, "Foot" + side, ankle, pole, end_world=QID, root=root)
    return pose, root


# ------------------------------------------------------------------ the figures' clips


def reach(pose, side, target, hand_rot=None, pole=None):
    s = 1 if side == "L" else -1
    pole = pole or norm((s * 0.7, -1.0, -0.3))
    solve_limb(pose, "UpperArm" + side, "Forearm" + side, "Hand" + side, target, pole, end_world=hand_rot)


def relaxed_arms(pose, swing=0.0):
    for side, sgn in (("L", 1), ("R", -1)):
        pose["UpperArm" + side] = E(swing * sgn, 0, sgn * 5)
        pose["Forearm" + side] = E(-12, 0, 0)
        pose["Hand" + side] = E(0, 0, 0)
    return pose


WALKING = Gait(1.4, 1.0, 0.55, 0.07, 0.04, 0.015, 1.4 * 0.55 / 2 - 0.05, arm_swing=22, elbow=14, twist=5)
SOLDIER_WALK = Gait(2.0, 0.86, 0.52, 0.08, 0.06, 0.018, 2.0 * 0.52 * 0.86 / 2 - 0.05, twist=4)
SOLDIER_RUN = Gait(4.5, 0.66, 0.3, 0.16, 0.1, 0.03, 4.5 * 0.3 * 0.66 / 2 - 0.05, heel=8, toe=35, lean=10, twist=6)
RUNNING = Gait(4.0, 0.66, 0.3, 0.16, 0.08, 0.03, 4.0 * 0.3 * 0.66 / 2 - 0.05, heel=8, toe=35, lean=12,
               arm_swing=45, elbow=70, twist=8)
RUNNING1 = Gait(3.0, 0.76, 0.34, 0.14, 0.08, 0.03, 3.0 * 0.34 * 0.76 / 2 - 0.05, heel=8, toe=35, lean=9,
                arm_swing=38, elbow=65, twist=7)
BACK = Gait(1.6, 1.0, 0.55, 0.07, 0.07, 0.015, 1.6 * 0.55 / 2 - 0.05, arm_swing=24, elbow=14, twist=5)
# Backing away: the same legs the other way, feet flat (no heel strike going backwards).
SOLDIER_BACK = Gait(-1.6, 0.8, 0.56, 0.07, 0.08, 0.015, -1.6 * 0.56 * 0.8 / 2, heel=0.0, toe=0.0, twist=3)
CROUCH_WALK = Gait(1.3, 1.0, 0.62, 0.07, 0.36, 0.01, 1.3 * 0.62 / 2 - 0.02, heel=6, toe=20, lean=22)
GAITS = {"walking": WALKING, "soldier/walk": SOLDIER_WALK, "soldier/run": SOLDIER_RUN, "soldier/walk_back": SOLDIER_BACK, "running": RUNNING,
         "running1": RUNNING1, "back": BACK, "soldier/crouch_walk": CROUCH_WALK}


def soldier_clips():
    out = {}
    carry = ready_pose()
    c, _ = gait_clip(SOLDIER_WALK, carry)
    out["soldier/walk"] = c
    run_carry = upper_pose({"Spine": E(6, 4, 0), "Chest": E(4, 4, 0), "Neck": E(-6, -4, 0), "Head": E(-4, -4, 0)},
                           (-0.06, -0.12, 0.3), E(20, 40, 0))
    out["soldier/run"], _ = gait_clip(SOLDIER_RUN, run_carry)
    out["soldier/walk_back"], _ = gait_clip(SOLDIER_BACK, carry)
    crouch_upper = upper_pose({"Spine": E(12, 4, 0), "Chest": E(8, 4, 0), "Neck": E(-10, -4, 0),
                               "Head": E(-8, -4, 0)}, add(READY_LOCAL, (0, 0.08, 0.04)), qmul(READY_ROT, E(-15, 0, 0)))
    out["soldier/crouch_walk"], _ = gait_clip(CROUCH_WALK, crouch_upper)
    # Standing and crouching still: breathing, a small sway of the weight.
    poses, roots = [], []
    for i in range(13):
        t = 3.0 * i / 12
        b = math.sin(2 * math.pi * t / 3.0)
        p, r = stand_pose(ready_pose(b * 1.2), drop=0.01, sway=b * 1.5)
        poses.append((t, p))
        roots.append((t, r))
    out["soldier/idle"] = clip(3.0, True, poses, roots)
    poses, roots = [], []
    for i in range(9):
        t = 2.4 * i / 8
        b = math.sin(2 * math.pi * t / 2.4)
        body = {"Spine": E(14 + b, 4, 0), "Chest": E(8, 4, 0), "Neck": E(-12, -4, 0), "Head": E(-8 - b, -4, 0)}
        up = upper_pose(body, add(READY_LOCAL, (0, 0.08, 0.04)), qmul(READY_ROT, E(-15, 0, 0)))
        p, r = stand_pose(up, drop=0.42, lean=18, feet=0.1)
        poses.append((t, p))
        roots.append((t, r))
    out["soldier/crouch_idle"] = clip(2.4, True, poses, roots)
    # The upper body's clips, for the layer over the legs.
    out["soldier/aim"] = clip(2.0, True, [(t, aim_pose(rise=0.6 * math.sin(math.pi * t))) for t in (0, 0.5, 1.0, 1.5, 2.0)])
    out["soldier/fire"] = clip(0.16, False, [(0, aim_pose()), (0.035, aim_pose(kick=0.035, rise=5)),
                                             (0.16, aim_pose())])
    out["soldier/reload"] = reload_clip()
    out["soldier/throw"] = throw_clip()
    out["soldier/hit"] = hit_clip()
    return out


def reload_clip():
    tilt = qmul(READY_ROT, E(-10, 0, 35))
    gun = (-0.06, -0.12, 0.3)

    def with_left(t, left_local=None, near_mag=False):
        body = {"Spine": E(6, 6, 0), "Chest": E(3, 6, 0), "Neck": E(8, -6, 0), "Head": E(10, -6, 0)}
        pose = dict(body)
        gp, gr = gun_at(pose, gun, tilt)
        left = None
        if near_mag:
            left = add(gp, qrot(gr, add(MAGAZINE, (0.0, -0.06, 0.0))))
        elif left_local is not None:
            c, r = chest_frame(pose)
            left = add(c, qrot(r, left_local))
        arms_for_gun(pose, gp, gr, left, E(0, 0, 0) if left is not None else None)
        return {b: q for b, q in pose.items() if b in sk.UPPER_BODY}

    keys = [(0.0, aim_pose()), (0.25, with_left(0)), (0.55, with_left(0, near_mag=True)),
            (0.85, with_left(0, left_local=(0.1, -0.3, 0.16))), (1.2, with_left(0, left_local=(0.08, -0.28, 0.18))),
            (1.45, with_left(0, near_mag=True)), (1.6, with_left(0, near_mag=True)), (1.75, with_left(0)),
            (2.0, aim_pose())]
    return clip(2.0, False, keys, events=[(0.55, "magazine_out"), (1.45, "magazine_in")])


def throw_clip():
    """The grenade goes with the left hand while the right keeps the rifle low."""
    def pose_with(left_local, chest_twist, lean=0.0):
        body = {"Spine": E(4 + lean, chest_twist * 0.5, 0), "Chest": E(2 + lean * 0.5, chest_twist * 0.5, 0),
                "Neck": E(0, -chest_twist * 0.5, 0), "Head": E(-4, -chest_twist * 0.4, 0)}
        pose = dict(body)
        gp, gr = gun_at(pose, READY_LOCAL, READY_ROT)
        c, r = chest_frame(pose)
        arms_for_gun(pose, gp, gr, add(c, qrot(r, left_local)), E(-40, 0, 0))
        return {b: q for b, q in pose.items() if b in sk.UPPER_BODY}

    keys = [(0.0, ready_pose()), (0.3, pose_with((0.28, 0.22, -0.25), 25, -6)),
            (0.5, pose_with((0.2, 0.52, 0.5), -10, 10)), (0.7, pose_with((0.05, -0.15, 0.42), -25, 16)),
            (0.9, ready_pose())]
    return clip(0.9, False, keys, events=[(0.48, "release")])


def hit_clip():
    def jolt(k):
        body = {"Spine": E(-10 * k, -12 * k, 4 * k), "Chest": E(-8 * k, -8 * k, 0), "Neck": E(-6 * k, 0, 0),
                "Head": E(-14 * k, 10 * k, 0)}
        return upper_pose(body, add(READY_LOCAL, (0, 0.05 * k, -0.05 * k)), qmul(READY_ROT, E(-25 * k, 0, 0)))
    return clip(0.45, False, [(0.0, ready_pose()), (0.08, jolt(1.0)), (0.25, jolt(0.5)), (0.45, ready_pose())])


# How long each of the story's walks goes before it stops: the staged figure's StagePose
# moves it that long (and the stop's last step), its clip walks that long.
STOPWALKS = {"stopwalk": 4.0, "stopwalk1": 5.0, "stopwalk2": 2.0, "stopwalk3": 3.0}


def story_clips():
    out = {}
    for name in ("walking", "running", "running1", "back"):
        out[name], _ = gait_clip(GAITS[name])
    # Standing about: the weight shifts, the head looks round.
    poses, roots = [], []
    for i in range(13):
        t = 3.0 * i / 12
        b = math.sin(2 * math.pi * t / 3.0)
        up = relaxed_arms({"Neck": E(0, -5 * math.cos(2 * math.pi * t / 3.0), 0),
                           "Head": E(0, -6 * math.cos(2 * math.pi * t / 3.0), 0), "Chest": E(b * 1.0, 0, 0)})
        p, r = stand_pose(up, drop=0.01, sway=b * 1.8)
        poses.append((t, p))
        roots.append((t, r))
    out["idle"] = clip(3.0, True, poses, roots)
    out["typing"] = typing_clip(8, 18, 0.98)
    out["justworking"] = typing_clip(14, 24, 0.96)
    out["lowtyping"] = typing_clip(38, -10, 0.78)
    out["lookback"] = lookback_clip()
    # Walk, then stop and stand: the stop times differ so the scenes read apart.
    ends = {"stopwalk": {"Head": E(0, 0, 0)}, "stopwalk1": {"Head": E(-12, 0, 0)},
            "stopwalk2": {"armR": True, "Head": E(-8, 0, 0)},
            "stopwalk3": {"Head": E(-18, 20, 0), "Neck": E(-6, 8, 0)}}
    for name, walk_for in STOPWALKS.items():
        out[name] = stopwalk_clip(walk_for, ends[name])
    out["burningback"] = burning_clip()
    return out


def typing_clip(lean, head, desk):
    poses, roots = [], []
    n = 10
    for i in range(n + 1):
        t = 2.0 * i / n
        tap = 0.012 if i % 2 else -0.012
        body = {"Spine": E(lean * 0.5, 0, 0), "Chest": E(lean * 0.3, 0, 0), "Neck": E(head * 0.4, 0, 0),
                "Head": E(head * 0.6 + (3 if i % 4 < 2 else -3), 0, 0)}
        pose, root = stand_pose(body, drop=0.02 + lean * 0.002, lean=lean * 0.4)
        for side, sgn in (("L", 1), ("R", -1)):
            reach(pose, side, (sgn * 0.16, desk + tap * sgn + 0.04, 0.38 + lean * 0.004), E(-80, 0, -sgn * 90),
                  pole=norm((sgn * 1.0, -0.6, -0.6)))
        poses.append((t, pose))
        roots.append((t, root))
    return clip(2.0, True, poses, roots)


def lookback_clip():
    def at(k):
        up = relaxed_arms({"Spine": E(0, 20 * k, 0), "Chest": E(0, 20 * k, 0), "Neck": E(0, 35 * k, 0),
                           "Head": E(-4 * k, 35 * k, 0)})
        p, r = stand_pose(up, drop=0.01)
        return p, r
    keys = [(0.0, 0.0), (0.3, 0.25), (0.8, 1.0), (1.2, 1.0)]
    poses, roots = [], []
    for t, k in keys:
        p, r = at(smoothstep(0, 1, k))
        poses.append((t, p))
        roots.append((t, r))
    return clip(1.2, False, poses, roots)


def stop_time(walk_for):
    """How long the figure keeps moving after `walk_for` s of walking (a whole number of steps):
    its leading foot has just struck the ground, and it carries on until that foot is under
    the hips. The same for every walk's length."""
    return WALKING.front / WALKING.speed


def stopwalk_clip(walk_for, end):
    g = WALKING
    stop = stop_time(walk_for)
    lead = "L" if int(round(walk_for / (g.period / 2))) % 2 == 0 else "R"
    trail = "R" if lead == "L" else "L"
    poses, roots = [], []
    n = int(round(walk_for * FPS))
    for i in range(n):
        t = walk_for * i / n
        pose, root, _ = gait_pose(g, t)
        poses.append((t, pose))
        roots.append((t, (0.0, root[1], 0.0)))
    # The last step: the leading foot stays where it struck while the body comes over it; the
    # trailing foot swings up beside it. Then stand, turning to the scene's end pose.
    trail_from, _, _ = g.foot(trail, walk_for)
    settle = 0.5
    m = 8
    for i in range(m + 1):
        s = i / m
        t = walk_for + (stop + settle) * s
        moved = min(stop, t - walk_for)
        along = moved / stop
        up = relaxed_arms({}, swing=22 * (1 - smoothstep(0, 1, s)) * (1 if lead == "R" else -1))
        finish = smoothstep(0.4, 1.0, s)
        if end.get("armR"):
            up["UpperArmR"] = qslerp(up["UpperArmR"], E(-150, 0, -10), finish)
            up["ForearmR"] = qslerp(up["ForearmR"], E(-20, 0, 0), finish)
        for b in ("Head", "Neck"):
            if b in end:
                up[b] = qslerp(QID, end[b], finish)
        pose = {"Hips": QID, "Spine": QID, "Chest": QID}
        pose.update(up)
        ry = -g.drop * (1 - s) - 0.01 * s
        root = (0.0, ry, 0.0)
        x_lead = sk.REST_X[lead]
        lead_at = planted_ankle((x_lead, sk.ANKLE_HEIGHT, g.front - moved * g.speed), -g.heel * (1 - smoothstep(0, 0.5, s)))
        e = smoothstep(0.0, 1.0, min(1.0, s * 1.4))
        trail_to = (sk.REST_X[trail], sk.ANKLE_HEIGHT, g.front - stop * g.speed)
        trail_at = add(add(trail_from, mul(sub(trail_to, trail_from), e)), (0, 0.06 * math.sin(math.pi * e), 0))
        for side, ankle, pitch in ((lead, lead_at, 0.0), (trail, trail_at, 0.0)):
            solve_limb(pose, "Thigh" + side, "Shin" + side, "Foot" + side, ankle, Z, end_world=QID, root=root)
        poses.append((t, pose))
        roots.append((t, (0.0, ry, 0.0)))
    return clip(walk_for + stop + settle, False, poses, roots)


def burning_clip():
    """Thrown back by a blast: the body arches, the arms fly up, the figure lands on its back."""
    keys = []
    for t, k, fall in ((0.0, 0.0, 0.0), (0.25, 0.6, 0.1), (0.5, 1.0, 0.45), (0.7, 1.0, 0.82), (1.2, 1.0, 0.82)):
        pose = {"Hips": E(-75 * k, 0, 0), "Spine": E(-10 * k, 0, 0), "Chest": E(-8 * k, 0, 0),
                "Neck": E(12 * k, 0, 0), "Head": E(10 * k, 0, 0),
                "UpperArmL": E(-150 * k, 0, 25 * k), "ForearmL": E(-25 * k, 0, 0),
                "UpperArmR": E(-150 * k, 0, -25 * k), "ForearmR": E(-25 * k, 0, 0),
                "ThighL": E(-40 * k, 0, 5 * k), "ShinL": E(45 * k, 0, 0), "FootL": E(-10 * k, 0, 0),
                "ThighR": E(-25 * k, 0, -5 * k), "ShinR": E(30 * k, 0, 0), "FootR": E(-10 * k, 0, 0)}
        keys.append((t, pose, (0.0, -fall, 0.0)))
    return clip(1.2, False, [(t, p) for t, p, _ in keys], [(t, r) for t, _, r in keys])
