"""Scene-file pieces for placing a generated figure: the object with its SkinnedMeshRenderer
and SkeletalAnimator, and below it the skeleton's bones as plain objects in their rest place
(so a designer sees them and can hang things on them: the rifle and its muzzle on "GunMount"
under the right hand, the lamp on "LampMount" under the chest).

    sys.path.insert(0, "tools/figuregen"); import prefab
    prefab.figure_object("Figure", "figures/soldier_a", "red", states=prefab.SOLDIER_STATES, ...)
"""
import clips
import skeleton


def _r(v, nd=4):
    return [round(c, nd) for c in v]


# The soldier's states: the base layer's ways of standing and moving, then the upper body's
# rifle work, which plays over them.
SOLDIER_STATES = [
    ("idle", "soldier/idle", False), ("walk", "soldier/walk", False), ("run", "soldier/run", False),
    ("walk_back", "soldier/walk_back", False),
    ("crouch_idle", "soldier/crouch_idle", False), ("crouch_walk", "soldier/crouch_walk", False),
    ("aim", "soldier/aim", True), ("fire", "soldier/fire", True), ("fire2", "soldier/fire", True), ("reload", "soldier/reload", True),
    ("throw", "soldier/throw", True), ("hit", "soldier/hit", True),
]
# The ground speed each moving clip is drawn for: the soldier plays them at its own speed's
# share of these, so the feet keep their hold on the ground.
STRIDE_SPEEDS = {"walkSpeed": clips.SOLDIER_WALK.speed, "runSpeed": clips.SOLDIER_RUN.speed,
                 "crouchSpeed": clips.CROUCH_WALK.speed, "backSpeed": -clips.SOLDIER_BACK.speed}
GUN_MOUNT = {"position": _r(clips.GUN_MOUNT_POS), "rotation": _r(clips.GUN_MOUNT_ROT, 5)}
LAMP_MOUNT = {"position": [-0.07, 0.1, 0.14], "rotation": [0.2588, 0.0, 0.0, 0.9659]}  # 30° down


def states(rows):
    return [{"name": n, "clip": c, "upperBody": True} if up else {"name": n, "clip": c} for n, c, up in rows]


def skeleton_objects(attach=None, mounts=True):
    """The bone objects from "Root" down; `attach` maps a bone (or "GunMount"/"LampMount") to
    extra children of it."""
    attach = attach or {}
    nodes = {}
    order = []
    for name, parent, off in skeleton.BONES:
        nodes[name] = {"name": name, "position": _r(off), "children": []}
        order.append((name, parent))
    if mounts:
        nodes["GunMount"] = dict({"name": "GunMount"}, **GUN_MOUNT, children=[])
        nodes["LampMount"] = dict({"name": "LampMount"}, **LAMP_MOUNT, children=[])
        order += [("GunMount", "HandR"), ("LampMount", "Chest")]
    for name, kids in attach.items():
        nodes[name]["children"].extend(kids)
    for name, parent in order:
        if parent:
            nodes[parent]["children"].append(nodes[name])
    for n in nodes.values():
        if not n["children"]:
            del n["children"]
    return nodes["Root"]


def renderer(mesh, outfit, rim=None, color=(1, 1, 1, 1)):
    m = {"color": list(color), "texture": "figures/" + outfit}
    if rim:
        m["rim"] = list(rim)
    return {"type": "SkinnedMeshRenderer", "mesh": mesh, "material": m}


def animator(rows, default="idle", fade=0.2):
    return {"type": "SkeletalAnimator", "states": states(rows), "defaultState": default, "fadeTime": fade}


def figure_object(name, mesh, outfit, rows, default="idle", rim=None, components=None, attach=None,
                  mounts=True, **fields):
    o = {"name": name}
    o.update(fields)
    o["components"] = [renderer(mesh, outfit, rim), animator(rows, default)] + list(components or [])
    o["children"] = [skeleton_objects(attach, mounts)]
    return o
