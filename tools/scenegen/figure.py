"""The staged character of the cutscene rigs: meshes on pivots, a state machine whose
triggers are the scripted scenes' names, and a keyframed clip for each state."""

PIVOTS = {"body": "Hips", "head": "Hips/Head", "armL": "Hips/ArmL", "armR": "Hips/ArmR",
          "legL": "LegL", "legR": "LegR"}

TRIGGERS = ["walking", "typing", "idle", "lookback", "lowtyping", "stopwalk", "stopwalk1",
            "stopwalk2", "stopwalk3", "running", "running1", "back", "burningback",
            "justworking"]


def part_mesh(name, shape, pos, scale, color):
    return {"name": name, "position": list(pos), "scale": list(scale),
            "components": [{"type": "MeshRenderer", "mesh": shape, "material": {"color": list(color)}}]}


def track(part, keys):
    return {"part": PIVOTS.get(part, part),
            "keys": [{"time": round(t, 3), "rotation": list(r)} for t, r in keys]}


def cycle(period, cycles, swing_leg, swing_arm, lean=0.0, start=0.0):
    """Keys of a walk or run cycle for `cycles` periods, then standing still."""
    out = {k: [] for k in ("legL", "legR", "armL", "armR", "body")}
    steps = int(cycles * 4)
    for i in range(steps + 1):
        t = start + i * period / 4
        phase = [0, 1, 0, -1][i % 4]
        out["legL"].append((t, (swing_leg * phase, 0, 0)))
        out["legR"].append((t, (-swing_leg * phase, 0, 0)))
        out["armL"].append((t, (-swing_arm * phase, 0, 0)))
        out["armR"].append((t, (swing_arm * phase, 0, 0)))
        out["body"].append((t, (lean, 0, 0)))
    return out


def still(t, pose=None):
    pose = pose or {}
    return {k: [(t, pose.get(k, (0, 0, 0)))] for k in ("legL", "legR", "armL", "armR", "body", "head")}


def merge(*parts):
    out = {}
    for p in parts:
        for k, keys in p.items():
            out.setdefault(k, []).extend(keys)
    return [track(k, sorted(v)) for k, v in out.items()]


def typing_keys(length, lean, arms, head):
    keys = {"armL": [], "armR": [], "body": [], "head": [], "legL": [], "legR": []}
    n = int(length / 0.2)
    for i in range(n + 1):
        t = i * 0.2
        a = 6 if i % 2 else -6
        keys["armL"].append((t, (arms + a, 8, 0)))
        keys["armR"].append((t, (arms - a, -8, 0)))
        keys["body"].append((t, (lean, 0, 0)))
        keys["head"].append((t, (head + (3 if i % 4 < 2 else -3), 0, 0)))
        keys["legL"].append((t, (0, 0, 0)))
        keys["legR"].append((t, (0, 0, 0)))
    return keys


def clips():
    walk = cycle(1.0, 1, 28, 24)
    run = cycle(0.6, 1, 48, 45, lean=12)
    c = []

    def clip(name, length, loop, tracks, **motion):
        d = {"name": name, "length": length, "loop": loop, "tracks": tracks}
        d.update(motion)
        c.append(d)

    clip("walking", 1.0, True, merge(walk, {"head": [(0, (0, 0, 0))]}), speed=1.4)
    clip("running", 0.6, True, merge(run, {"head": [(0, (-5, 0, 0))]}), speed=4.0)
    clip("running1", 0.6, True, merge(run, {"head": [(0, (-5, 0, 0))]}), speed=3.0)
    clip("idle", 3.0, True, merge({"body": [(0, (0, 0, 0)), (1.5, (2, 0, 0)), (3, (0, 0, 0))],
                                   "head": [(0, (0, -10, 0)), (1.5, (0, 10, 0)), (3, (0, -10, 0))],
                                   "armL": [(0, (0, 0, 4))], "armR": [(0, (0, 0, -4))],
                                   "legL": [(0, (0, 0, 0))], "legR": [(0, (0, 0, 0))]}))
    clip("typing", 2.0, True, merge(typing_keys(2.0, 8, -62, 18)))
    clip("justworking", 2.0, True, merge(typing_keys(2.0, 14, -55, 24)))
    clip("lowtyping", 2.0, True, merge(typing_keys(2.0, 38, -80, -10)))
    clip("lookback", 1.2, False, merge(still(0), {"head": [(0.0, (0, 0, 0)), (0.8, (0, 110, 0))],
                                                   "body": [(0.0, (0, 0, 0)), (0.8, (0, 35, 0))]}))
    # Walk, then stop and stand: the stop times differ so the scenes read apart.
    for name, walk_for, end_pose in (
            ("stopwalk", 4.0, {"head": (0, 0, 0)}),
            ("stopwalk1", 5.0, {"head": (-12, 0, 0)}),
            ("stopwalk2", 2.0, {"armR": (-150, 0, 0), "head": (-8, 0, 0)}),
            ("stopwalk3", 3.0, {"head": (-20, 25, 0)})):
        keys = cycle(1.0, walk_for, 28, 24)
        keys["head"] = [(0, (0, 0, 0))]
        end = still(walk_for + 0.4, end_pose)
        clip(name, walk_for + 0.5, False, merge(keys, end), speed=1.4, moveUntil=walk_for)
    clip("back", 1.0, True, merge(walk, {"head": [(0, (0, 0, 0))]}), speed=1.6, moveFrom=0.6,
         turn=180.0, turnTime=0.6)
    clip("burningback", 1.2, False,
         merge(still(0), {"body": [(0.0, (0, 0, 0)), (0.7, (-75, 0, 0))],
                          "armL": [(0.0, (0, 0, 0)), (0.5, (-160, 0, 20))],
                          "armR": [(0.0, (0, 0, 0)), (0.5, (-160, 0, -20))],
                          "legL": [(0.0, (0, 0, 0)), (0.7, (-30, 0, 0))],
                          "legR": [(0.0, (0, 0, 0)), (0.7, (-20, 0, 0))]}),
         speed=-2.5, moveUntil=0.7)
    return c


def animator(names, default="idle"):
    return {"type": "Animator",
            "parameters": [{"name": n, "type": "Trigger"} for n in names],
            "states": [{"name": n, "clip": n, "length": 1.0, "loop": True} for n in names],
            "transitions": [{"from": "", "to": n, "conditions": [{"parameter": n, "mode": "If"}]}
                            for n in names],
            "defaultState": default}


def prefab():
    jacket = (0.32, 0.36, 0.28, 1)
    skin = (0.78, 0.62, 0.5, 1)
    trousers = (0.16, 0.17, 0.2, 1)
    return {
        "name": "StagedFigure",
        "components": [animator(TRIGGERS), {"type": "StagePose", "clips": clips()}],
        "children": [
            {"name": "Hips", "position": [0, 0.95, 0], "children": [
                part_mesh("Torso", "box", (0, 0.33, 0), (0.5, 0.62, 0.28), jacket),
                {"name": "Head", "position": [0, 0.7, 0], "children": [
                    part_mesh("Face", "sphere", (0, 0.15, 0), (0.28, 0.3, 0.28), skin),
                    part_mesh("Cap", "cylinder", (0, 0.3, 0), (0.3, 0.08, 0.3), trousers)]},
                {"name": "ArmL", "position": [-0.33, 0.6, 0], "children": [
                    part_mesh("Sleeve", "box", (0, -0.3, 0), (0.14, 0.6, 0.14), jacket)]},
                {"name": "ArmR", "position": [0.33, 0.6, 0], "children": [
                    part_mesh("Sleeve", "box", (0, -0.3, 0), (0.14, 0.6, 0.14), jacket)]},
            ]},
            {"name": "LegL", "position": [-0.13, 0.95, 0], "children": [
                part_mesh("Trouser", "box", (0, -0.47, 0), (0.19, 0.94, 0.2), trousers)]},
            {"name": "LegR", "position": [0.13, 0.95, 0], "children": [
                part_mesh("Trouser", "box", (0, -0.47, 0), (0.19, 0.94, 0.2), trousers)]},
        ],
    }
