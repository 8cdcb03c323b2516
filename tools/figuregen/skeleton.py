"""The one humanoid skeleton of soldiers, staged figures and the armory's characters, and the
forward kinematics the clips are built with.

Units metres, Y up, the figure faces +Z, so its left side is +X. Every bone rests with no
rotation: a clip's rotation of a bone is a turn about its parent's axes, and the same numbers
mean the same on every bone (negative about X swings a limb forward)."""
from mathx import QID, add, qmul, qrot

# name, parent, offset from the parent's joint (rest pose)
BONES = [
    ("Root", "", (0.0, 0.0, 0.0)),
    ("Hips", "Root", (0.0, 0.98, 0.0)),
    ("Spine", "Hips", (0.0, 0.12, -0.005)),
    ("Chest", "Spine", (0.0, 0.2, -0.005)),
    ("Neck", "Chest", (0.0, 0.22, 0.0)),
    ("Head", "Neck", (0.0, 0.1, 0.01)),
    ("ShoulderL", "Chest", (0.05, 0.16, 0.0)),
    ("UpperArmL", "ShoulderL", (0.145, -0.01, -0.005)),
    ("ForearmL", "UpperArmL", (0.02, -0.285, 0.0)),
    ("HandL", "ForearmL", (0.005, -0.255, 0.02)),
    ("ShoulderR", "Chest", (-0.05, 0.16, 0.0)),
    ("UpperArmR", "ShoulderR", (-0.145, -0.01, -0.005)),
    ("ForearmR", "UpperArmR", (-0.02, -0.285, 0.0)),
    ("HandR", "ForearmR", (-0.005, -0.255, 0.02)),
    ("ThighL", "Hips", (0.095, -0.06, 0.0)),
    ("ShinL", "ThighL", (0.0, -0.43, 0.012)),
    ("FootL", "ShinL", (0.0, -0.41, -0.03)),
    ("ThighR", "Hips", (-0.095, -0.06, 0.0)),
    ("ShinR", "ThighR", (0.0, -0.43, 0.012)),
    ("FootR", "ShinR", (0.0, -0.41, -0.03)),
]

NAMES = [b[0] for b in BONES]
INDEX = {n: i for i, n in enumerate(NAMES)}
PARENT = {b[0]: b[1] for b in BONES}
OFFSET = {b[0]: b[2] for b in BONES}
# Where the sole meets the ground below the ankle joint (FootL/FootR rest at y = 0.08).
ANKLE_HEIGHT = 0.08
UPPER_BODY = ("Spine", "Chest", "Neck", "Head", "ShoulderL", "UpperArmL", "ForearmL", "HandL",
              "ShoulderR", "UpperArmR", "ForearmR", "HandR")


REST_X = {"L": 0.095, "R": -0.095}  # the ankles' sideways place at rest


def chain(bone):
    out = []
    while bone:
        out.append(bone)
        bone = PARENT[bone]
    return out[::-1]


def world(pose, root_pos=(0.0, 0.0, 0.0)):
    """Each bone's world position and rotation for `pose` (bone -> local rotation; missing
    bones rest), with the Root at `root_pos`."""
    pos, rot = {}, {}
    for name, parent, off in BONES:
        q = pose.get(name, QID)
        if not parent:
            pos[name], rot[name] = add(root_pos, off), q
            continue
        pos[name] = add(pos[parent], qrot(rot[parent], off))
        rot[name] = qmul(rot[parent], q)
    return pos, rot


def rest_world():
    return world({})[0]
