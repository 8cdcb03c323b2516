"""The staged character of the cutscene rigs: the skinned figure of tools/figuregen, whose
SkeletalAnimator plays the clip of each state of its state machine (the triggers are the
scripted scenes' names), and StagePose, which walks and turns the whole figure as the clips
want: at the speed each walk was drawn for, so the feet stay where they are put."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "figuregen"))
import clips as figure_clips  # noqa: E402
import prefab as figure_prefab  # noqa: E402

TRIGGERS = ["walking", "typing", "idle", "lookback", "lowtyping", "stopwalk", "stopwalk1",
            "stopwalk2", "stopwalk3", "running", "running1", "back", "burningback",
            "justworking"]


def track(part, keys):
    """A StagePose track: `part` is a path below the object ("" the object itself, as the
    cutscene cameras use it), the keys (time, rotation in degrees)."""
    return {"part": part,
            "keys": [{"time": round(t, 3), "rotation": list(r)} for t, r in keys]}


def clips():
    """StagePose's motion of the figure for each state: no pivots of its own to key, the
    skeletal clip poses the body."""
    g = figure_clips.GAITS
    walking = g["walking"].speed
    motion = {
        "walking": {"speed": walking},
        "running": {"speed": g["running"].speed},
        "running1": {"speed": g["running1"].speed},
        # Turns round on the spot, then walks back the way it came.
        "back": {"speed": g["back"].speed, "moveFrom": 0.6, "turn": 180.0, "turnTime": 0.6},
        # Thrown back by the blast.
        "burningback": {"speed": -2.5, "moveUntil": 0.7},
    }
    for name, walk_for in figure_clips.STOPWALKS.items():
        motion[name] = {"speed": walking, "moveUntil": round(walk_for + figure_clips.stop_time(walk_for), 4)}
    looping = {"walking", "running", "running1", "back", "idle", "typing", "justworking", "lowtyping"}
    out = []
    for name in TRIGGERS:
        d = {"name": name, "length": 1.0, "loop": name in looping, "tracks": []}
        d.update(motion.get(name, {}))
        out.append(d)
    return out


def animator(names, default="idle"):
    return {"type": "Animator",
            "parameters": [{"name": n, "type": "Trigger"} for n in names],
            "states": [{"name": n, "clip": n, "length": 1.0, "loop": True} for n in names],
            "transitions": [{"from": "", "to": n, "conditions": [{"parameter": n, "mode": "If"}]}
                            for n in names],
            "defaultState": default}


def prefab(mesh="figures/staged_a", outfit="staged"):
    rows = [(n, "figure/" + n, False) for n in TRIGGERS]
    return figure_prefab.figure_object(
        "StagedFigure", mesh, outfit, rows, default="idle", mounts=False,
        components=[animator(TRIGGERS), {"type": "StagePose", "clips": clips()}])
