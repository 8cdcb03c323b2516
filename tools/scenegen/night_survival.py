"""Builds the five story levels of assets/scenes/NightSurvival.json, the staged figure
prefab and the input scripts of the play-through tests.

    python3 tools/scenegen/night_survival.py            # from the project's root

The scene's panels, characters and sounds are kept as they are in the file; the level roots,
the objective records, the survival controller, the food points, the cutscene HUD and the
minimap are made again from the tables below each time."""
import copy
import json
import math
from pathlib import Path

import figure
from ui import audio, box, label, mesh, point_light
from scenekit import area_rect, floor_pieces, material, open_panel, set_rect, stretch, write  # ui puts tools/ on the path
from scenekit import read as read_scene

ROOT = Path(__file__).resolve().parents[2]
SCENE = ROOT / "assets/scenes/NightSurvival.json"
PREFAB = ROOT / "assets/prefabs/StagedFigure.json"
SCRIPTS = ROOT / "tests/game/missions/scripts"
# The mission controller's tests play on a yard of plain marker levels whose records try the
# controller's other paths (secondary spawns, rewards, untimed levels, the second player).
# Its levels and records are its own and stay as they are in its file; everything else
# (panels, players, sounds, the controller's wiring) is the story scene's, copied each run.
YARD = ROOT / "tests/data/story/NightSurvival.json"
# What the yard leaves out of the story scene: the survival rules and what only they use.
YARD_DROPS = ("SurvivalController", "Enemies", "EnemyMarkers", "Foodpoints", "Templates", "Minimap")

WALK_SPEED = 4.0     # metres per second of the player's body at full stick (normalspeed)
AREA_HALF = 4.0      # objective areas are 8 x 3 x 8
PLAYER_RADIUS = 0.4
HUD_PANEL = (0.04, 0.06, 0.09, 0.85)
# The enemy's camp lies behind the spawn, down the valley; its soldiers set out at once and
# hunt the player across open ground. The wave's first soldier stands this far away.
CAMP_DISTANCE = 58.0
SOLDIER_DAMAGE = 4.0
SOLDIER_FIRE_RATE = 3.0

# Scripted scene lengths (from entry to the player's return) and what each rig needs.
SCENES = {
    "Obj1_1": 10.5, "Obj2_1": 8.0, "Obj3_1": 9.0, "Obj1_2": 8.0, "Obj2_2": 8.0, "Obj1_3": 8.0,
    "Obj2_4": 8.3, "Obj3_4": 13.0, "Obj1_5": 4.0, "Obj2_5": 4.0, "Obj3_5": 6.0 + 3.0,
}

# The levels: origin in the valley, the way the player faces at the spawn, its areas (local
# position, instruction, statement, set dressing) and its lamps. Areas are reached in order.
LEVELS = [
    {"origin": (0, 0, 0), "name": "Ridge trail", "camp": (0, 0, -CAMP_DISTANCE),
     "areas": [
         ("Obj1_1", (0, 0, 30), "Radio the valley from the ranger hut",
          "The valley went dark an hour ago. Get down the ridge trail to the ranger hut and "
          "raise the patrol on its radio.", "hut"),
         ("Obj2_1", (18, 0, 44), "Check the fuel dump by the drums",
          "Somebody has been at the fuel dump behind the hut. See what they left and get clear "
          "if it catches.", "drums"),
         ("Obj3_1", (32, 0, 26), "Restart the generator in the shed",
          "The floodlights run off the generator shed. Get it turning over so the patrol can "
          "find the hut.", "shed")],
     "props": [("box", (-8, 1.5, 18), (3, 3, 3), "rock"), ("box", (40, 0.6, 40), (6, 1.2, 2), "wood")]},
    {"origin": (-170, 0, 70), "name": "River road", "camp": (0, 0, -CAMP_DISTANCE),
     "areas": [
         ("Obj1_2", (4, 0, 34), "Reach the supply truck on the river road",
          "A supply truck left the depot at dusk and never arrived. Follow the river road and "
          "find it before the enemy does.", "truck"),
         ("Obj2_2", (-14, 0, 58), "Meet the driver at the stone bridge",
          "The driver left a trail towards the old stone bridge. Get there and bring him in.",
          "bridge")],
     "props": [("box", (14, 0.05, 40), (6, 0.1, 120), "asphalt"), ("box", (-46, 1, 50), (4, 2, 10), "rock")]},
    {"origin": (150, 0, 120), "name": "Quarry", "camp": (0, 0, -CAMP_DISTANCE),
     "areas": [
         ("Obj1_3", (10, 0, 40), "Find the scout at the quarry face",
          "Our scout has been watching the quarry since midnight. Find him at the quarry face "
          "and hear what he saw.", "quarry")],
     "props": [("box", (28, 4, 46), (8, 8, 16), "rock"), ("box", (-10, 3, 50), (10, 6, 8), "rock"),
               ("box", (-6, 1, 20), (3, 2, 3), "metal")]},
    {"origin": (-150, 0, -170), "name": "Village", "camp": (0, 0, -CAMP_DISTANCE),
     "areas": [
         ("Obj2_4", (10, 0, 30), "Warn the lumber yard crew",
          "The lumber yard crew is still working the night shift. Warn them before the patrol "
          "reaches the yard.", "yard"),
         ("Obj3_4", (-8, 0, 50), "Get the last villager out of the church",
          "One villager stayed behind in the church. Get her out: the enemy has wired the old "
          "fuel store beside it.", "church")],
     "props": [("box", (22, 2, 22), (6, 4, 8), "wood"), ("box", (-18, 3, 58), (8, 6, 10), "concrete")]},
    {"origin": (170, 0, -150), "name": "Frozen lake", "camp": (0, 0, -CAMP_DISTANCE),
     "areas": [
         ("Obj1_5", (0, 0, 26), "Reach the survey hut across the lake",
          "The last road to the radio tower is mined. Cross the frozen lake on foot to the "
          "survey hut.", "lakehut"),
         ("Obj2_5", (20, 0, 40), "Find the engineer at the tower's foot",
          "An engineer of ours keeps the tower's transformer. Find him and cut its power.",
          "tower"),
         ("Obj3_5", (2, 0, 56), "Signal the extraction from the hut",
          "The tower is dark. Get to the signal hut and call the extraction before dawn.",
          "signal")],
     "props": [("box", (10, 0.02, 30), (40, 0.04, 30), "ice"), ("box", (30, 6, 48), (2, 12, 2), "metal")]},
]

# Areas whose scripted scene shows no fire, blast or zoom use the plain trigger, LevelObj;
# of its scenes only level 1's report, so only level 1's plain areas can use it.
PLAIN_AREAS = ("Obj1_1", "Obj3_1")

SURVIVE = ("Survive until dawn", "Hold out until the sun comes up. Eat what you find, patch "
           "up with the medic kits and keep your rounds topped up.")


def add(a, b):
    return [a[0] + b[0], a[1] + b[1], a[2] + b[2]]


def look(frm, to):
    """Rotation in degrees (pitch down positive, yaw) that points an object from `frm` to `to`."""
    dx, dy, dz = to[0] - frm[0], to[1] - frm[1], to[2] - frm[2]
    yaw = math.degrees(math.atan2(dx, dz))
    pitch = -math.degrees(math.atan2(dy, math.hypot(dx, dz)))
    return [round(pitch, 2), round(yaw, 2), 0]


def staged(name, pos, yaw, outfit=None, active=True):
    """A story figure; `outfit` (a texture of tools/figuregen's atlas) and the second build
    set one apart from the others."""
    o = {"prefab": "StagedFigure", "name": name, "position": list(pos), "rotation": [0, yaw, 0]}
    if outfit:
        o["overrides"] = {".": {"SkinnedMeshRenderer": {"mesh": "figures/staged_b", "material": {
            "color": [1, 1, 1, 1], "texture": "figures/" + outfit}}}}
    if not active:
        o["active"] = False
    return o


def camera(name, pos, target, depth=0.0, extra=()):
    return {"name": name, "position": list(pos), "rotation": look(pos, target),
            "components": [{"type": "Camera", "fieldOfView": 55, "nearClip": 0.1, "farClip": 300,
                            "backgroundColor": [0.02, 0.03, 0.06, 1], "depth": depth}] + list(extra)}


def rig(name, figure_obj, cam_obj):
    return {"name": name, "active": False, "children": [figure_obj, cam_obj]}


def fire(name, pos):
    return {"name": name, "active": False, "position": list(pos), "children": [
        {"name": "Flames", "rotation": [0, 0, 0], "components": [{
            "type": "ParticleSystem", "emissionRate": 60, "lifetime": 1.1, "startSpeed": 1.6,
            "spread": 18, "startSize": 0.7, "endSize": 0.15, "startColor": [1, 0.62, 0.15, 1],
            "endColor": [0.9, 0.15, 0.02, 0], "gravity": -1.2, "additive": True, "maxParticles": 200}]},
        {"name": "Smoke", "position": [0, 1.2, 0], "components": [{
            "type": "ParticleSystem", "emissionRate": 12, "lifetime": 3, "startSpeed": 1.0,
            "spread": 12, "startSize": 0.8, "endSize": 2.4, "startColor": [0.2, 0.2, 0.22, 0.5],
            "endColor": [0.1, 0.1, 0.12, 0], "gravity": -0.3, "maxParticles": 80}]},
        point_light("Glow", (0, 1.0, 0), color=(1, 0.55, 0.2, 1), intensity=2.6, rng=14),
        # Heard where the fire burns, fading with distance: it keeps burning after its scene.
        {"name": "Crackle", "components": [{"type": "AudioSource", "clip": "fire_crackle", "loop": True,
                                            "volume": 0.6, "playOnAwake": True, "spatialBlend": 1}]}]}


def blast(name, pos):
    return {"name": name, "active": False, "position": list(pos), "children": [
        {"name": "Burst", "components": [{
            "type": "ParticleSystem", "looping": False, "duration": 0.3, "emissionRate": 0,
            "burst": 260, "lifetime": 1.4, "startSpeed": 9, "spread": 80, "startSize": 1.0,
            "endSize": 0.2, "startColor": [1, 0.85, 0.4, 1], "endColor": [0.8, 0.2, 0.05, 0],
            "gravity": 3, "additive": True, "maxParticles": 400}]},
        {"name": "Smoke", "components": [{
            "type": "ParticleSystem", "emissionRate": 25, "lifetime": 4, "startSpeed": 2,
            "spread": 30, "startSize": 1.5, "endSize": 4, "startColor": [0.15, 0.14, 0.14, 0.6],
            "endColor": [0.1, 0.1, 0.1, 0], "gravity": -0.4, "maxParticles": 150}]},
        point_light("Flash", (0, 2, 0), color=(1, 0.7, 0.3, 1), intensity=5, rng=30),
        audio("Boom", "grenade_blast", volume=1.0, play_on_awake=True)]}


def dressing(kind, p):
    """Props that tell what an area is, around its centre `p` (level-local)."""
    x, _, z = p
    d = {
        "hut": [mesh("Hut", "box", (x - 5, 1.5, z + 5), (5, 3, 4), texture="wood"),
                mesh("Desk", "box", (x + 3, 0.45, z + 2.2), (1.6, 0.9, 0.7), texture="wood"),
                mesh("Radio", "box", (x + 3, 1.0, z + 2.3), (0.5, 0.25, 0.3), color=(0.2, 0.25, 0.2, 1),
                     emission=(0.05, 0.25, 0.05, 1))],
        "drums": [mesh(f"Drum{i}", "cylinder", (x + 2 + i * 0.9, 0.6, z + 6), (0.8, 1.2, 0.8),
                       color=(0.55, 0.12, 0.08, 1), collider=False) for i in range(3)],
        "shed": [mesh("Shed", "box", (x + 4, 1.75, z + 5), (5, 3.5, 4), texture="metal"),
                 mesh("Generator", "box", (x + 2.5, 0.5, z + 2), (1.4, 1.0, 0.9), color=(0.7, 0.55, 0.1, 1))],
        "truck": [mesh("Truck", "box", (x + 5, 1.4, z + 5), (2.6, 2.8, 6), texture="metal"),
                  mesh("Cab", "box", (x + 5, 1.0, z + 9), (2.4, 2.0, 2), color=(0.25, 0.3, 0.22, 1))],
        # The stone bridge carries the river road over the river, behind the driver's walk.
        "bridge": [mesh("Bridge", "box", (x - 14, 0.6, z + 8), (22, 1.2, 4), texture="concrete"),
                   mesh("ParapetN", "box", (x - 14, 1.45, z + 9.85), (22, 0.5, 0.3), texture="concrete",
                        collider=False),
                   mesh("ParapetS", "box", (x - 14, 1.45, z + 6.15), (22, 0.5, 0.3), texture="concrete",
                        collider=False)],
        "quarry": [mesh("Crusher", "box", (x + 5, 2, z + 6), (4, 4, 4), texture="metal"),
                   mesh("Spoil", "sphere", (x - 5, 0, z + 7), (6, 3, 6), texture="rock", collider=False)],
        "yard": [mesh(f"Logs{i}", "cylinder", (x + 4, 0.4 + 0.7 * i, z + 6), (0.7, 5, 0.7),
                      rotation=(0, 0, 90), texture="wood", collider=False) for i in range(3)],
        "church": [mesh("Church", "box", (x - 3, 3, z + 9), (7, 6, 6), texture="concrete"),
                   mesh("Store", "box", (x + 1, 1, z + 8), (2, 2, 2), texture="wood")],
        "lakehut": [mesh("SurveyHut", "box", (x - 6, 1.4, z + 5.5), (3, 2.8, 3), texture="wood"),
                    mesh("Console", "box", (x - 2.5, 0.5, z + 2.6), (1.2, 1.0, 0.6), color=(0.2, 0.22, 0.26, 1),
                         emission=(0.1, 0.2, 0.35, 1))],
        "tower": [mesh("Transformer", "box", (x + 3, 1, z + 3), (1.6, 2, 1.2), texture="metal")],
        "signal": [mesh("SignalHut", "box", (x + 4, 1.5, z + 6), (4, 3, 4), texture="concrete"),
                   mesh("Transmitter", "box", (x + 2.5, 0.6, z + 2.8), (1.0, 1.2, 0.6), color=(0.25, 0.25, 0.3, 1),
                        emission=(0.35, 0.05, 0.05, 1))],
    }
    return d[kind]


def area(level, name, pos, kind):
    """The trigger volume with its beacon (the objective's marker) and its two rigs."""
    figure_at = {  # where the staged character starts, and which way it faces
        "hut": ((-3, 0, 1), 90), "drums": ((-3, 0, 3), 90), "shed": ((0.5, 0, 0), 0),
        "truck": ((-3, 0, 2), 90), "bridge": ((3, 0, 2), -90), "quarry": ((-3, 0, 2), 90),
        "yard": ((-4, 0, 1), 90), "church": ((2, 0, 1), -45), "lakehut": ((-2.5, 0, 1.8), 0),
        "tower": ((3, 0, 1.7), 0), "signal": ((2.5, 0, 2.0), 0),
    }[kind]
    fpos, fyaw = figure_at
    # The camera looks at where the character will be halfway through its walk.
    ahead = (math.sin(math.radians(fyaw)) * 2.5, math.cos(math.radians(fyaw)) * 2.5)
    cam1_pos = (0.0, 2.0, -5.0)
    cam1_target = (fpos[0] + ahead[0], 1.1, fpos[2] + ahead[1])
    if kind in ("lakehut", "tower", "signal", "shed"):
        cam1_pos, cam1_target = (fpos[0] - 3.2, 1.9, fpos[2] - 2.6), (fpos[0], 1.2, fpos[2] + 0.6)
    children = [
        # The marker stands inside a corner of the area (whoever reaches it is in), out of
        # the cutscene cameras' view: where a character walks off to the left, as the camera
        # follows it, the marker stands in the right-hand corner.
        {"name": "Beacon", "active": False, "position": [3.0 if fyaw <= -90 else -3.0, 0, -3.0], "children": [
            mesh("Light", "cylinder", (0, 1.5, 0), (1.2, 3, 1.2), color=(1, 0.85, 0.2, 0.35),
                 emission=(0.9, 0.7, 0.1, 1), unlit=True, collider=False),
            point_light("Lamp", (0, 3.2, 0), color=(1, 0.85, 0.4, 1), intensity=1.4, rng=12)],
         "components": [{"type": "MinimapMarker", "color": [1, 0.85, 0.2, 1], "size": 5}]},
        rig("Cam1", staged("Figure", fpos, fyaw),
            camera("Camera", cam1_pos, cam1_target, extra=())),
    ]
    cam2_depth = -1.0 if kind in ("lakehut", "tower", "signal") else 0.0
    if name == "Obj1_1":
        desk = (3, 0, 3.0)
        children.append(rig("Cam2", staged("Figure", desk, 180),
                            camera("Camera", (1.0, 1.7, 0.6), (3, 1.2, 2.9))))
    elif name == "Obj3_4":
        cpos, ctarget = (2.0, 2.6, -2.5), (0.0, 1.0, 8.0)
        rot = look(cpos, ctarget)
        shake = [(0.0, rot), (0.1, add(rot, (2, -1.5, 0))), (0.2, add(rot, (-1.5, 1, 0))),
                 (0.3, add(rot, (1, 1, 0))), (0.45, rot)]
        cam_anim = figure.animator(["idle", "running1", "burningback"])
        cam_pose = {"type": "StagePose", "clips": [
            {"name": "idle", "length": 1, "loop": True, "tracks": [figure.track("", [(0, rot)])]},
            {"name": "running1", "length": 1, "loop": True, "tracks": [figure.track("", [(0, rot)])],
             "speed": -1.2},
            {"name": "burningback", "length": 0.45, "loop": False, "tracks": [figure.track("", shake)]}]}
        children.append(rig("Cam2", staged("Figure", (0, 0, 11), 180, outfit="staged_rust"),
                            camera("Camera", cpos, ctarget, extra=(cam_anim, cam_pose))))
    else:
        # A wide shot of the place from higher up.
        children.append(rig("Cam2", staged("Figure", fpos, fyaw),
                            camera("Camera", (6, 5, -6), (fpos[0], 1, fpos[2] + 2), depth=cam2_depth)))
    comps = [{"type": "BoxCollider", "isTrigger": True, "size": [2 * AREA_HALF, 3, 2 * AREA_HALF], "centre": [0, 1.5, 0]}]
    level_path = f"Level{level}/Areas/{name}"
    # The rig cameras follow their character, keeping the distance they start at (the
    # dolly of the blast scene moves on its own clip instead).
    for r in children:
        if r["name"] in ("Cam1", "Cam2") and not (name == "Obj3_4" and r["name"] == "Cam2"):
            cam = r["children"][1]
            cam["components"].append({"type": "camera_follow", "player": f"{level_path}/{r['name']}/Figure",
                                      "smoothrate": 0.08})
    area_obj = {"name": name, "position": list(pos), "components": comps, "children": children}
    trigger = {"type": "checker", "player": "Players", "player_cam1": f"{level_path}/Cam1",
               "player_cam2": f"{level_path}/Cam2", "sounds": f"Level{level}/Sounds",
               "fire": f"Level{level}/Effects/Fire_{name}", "blast": f"Level{level}/Effects/Blast_{name}",
               "Fill_bar": "Canvas/HUD/Progress/Fill"}
    if name in PLAIN_AREAS:
        # No effects to show and no marker of its own to take off the map (the mission
        # controller hides the beacon as the next objective begins): the plain trigger.
        trigger = {k: v for k, v in trigger.items() if k not in ("fire", "blast")}
        trigger["type"] = "LevelObj"
    comps.append(trigger)
    if name == "Obj3_5":
        comps.append({"type": "AreaHandBack", "hold": 3.0})
    return area_obj


def food_ring(center, radius=9.0, n=15):
    pts = []
    for i in range(n):
        a = 2 * math.pi * i / n
        pts.append((center[0] + radius * math.sin(a), 0.0, center[2] + radius * math.cos(a)))
    return pts


def ring_center(L):
    # The camp the player holds at the end: a little way back from the spawn.
    return (0.0, 0.0, -14.0)


# ---------------------------------------------------------------- each level's own look
# Each level is a different part of the valley: its own ground, its own lamps along the way
# from the spawn through its areas, and its own landmarks. Lamps and landmarks keep clear of
# the walked route (check_route below counts the solid ones).

LOOKS = {
    # lamp: colour, kind of post, spacing along the route (m)
    1: {"lamp": (1.0, 0.66, 0.36, 1), "post": "lantern", "spacing": 11.0},
    2: {"lamp": (1.0, 0.55, 0.22, 1), "post": "street", "spacing": 14.0},
    3: {"lamp": (0.72, 0.84, 1.0, 1), "post": "mast", "spacing": 14.0},
    4: {"lamp": (1.0, 0.84, 0.55, 1), "post": "street", "spacing": 12.0},
    5: {"lamp": (0.55, 0.72, 1.0, 1), "post": "marker", "spacing": 12.0},
}


def route(L):
    """The walked way, level-local: the spawn, then each area's centre in order."""
    return [(0.0, 0.0, 0.0)] + [tuple(float(v) for v in a[1]) for a in L["areas"]]


def walked_way(L):
    """The way the play-through walks, level-local: from the spawn to where it first touches
    each area in turn (see level_script)."""
    pos, out = (0.0, 0.0, 0.0), [(0.0, 0.0, 0.0)]
    for a in L["areas"]:
        pos = entry_point(pos, a[1])[0]
        out.append(pos)
    return out


def along(p, q, spacing, side, first=0.5):
    """Points beside the leg p -> q every `spacing` metres, `side` metres to its right
    (negative: left), starting half a spacing in; the leg's yaw in degrees."""
    dx, dz = q[0] - p[0], q[2] - p[2]
    d = math.hypot(dx, dz)
    if d < 1e-6:
        return []
    ux, uz = dx / d, dz / d
    out = []
    t = spacing * first
    while t < d - AREA_HALF - 1.0:
        out.append(((round(p[0] + ux * t + uz * side, 2), 0.0, round(p[2] + uz * t - ux * side, 2)),
                    round(math.degrees(math.atan2(dx, dz)), 2)))
        t += spacing
    return out


def clear_of_route(pos, way, clearance):
    """Whether `pos` stands `clearance` metres or more from every leg of the way (and so from
    the areas at its corners)."""
    for p, q in zip(way, way[1:]):
        dx, dz = q[0] - p[0], q[2] - p[2]
        d2 = dx * dx + dz * dz
        f = max(0.0, min(1.0, ((pos[0] - p[0]) * dx + (pos[2] - p[2]) * dz) / d2)) if d2 else 0.0
        if math.hypot(pos[0] - p[0] - f * dx, pos[2] - p[2] - f * dz) < clearance:
            return False
    return True


def lamp_post(name, pos, look):
    """A lamp of the level's kind standing at `pos`: the post, its glowing head, its light."""
    c = look["lamp"]
    glow = tuple(v * 0.9 for v in c[:3]) + (1,)
    kind = look["post"]
    height, rng, power = {"lantern": (1.3, 11, 1.3), "street": (4.2, 16, 1.9),
                          "mast": (7.0, 24, 2.6), "marker": (1.0, 9, 1.1)}[kind]
    pole_colour = {"lantern": (0.3, 0.22, 0.14, 1), "street": (0.2, 0.21, 0.23, 1),
                   "mast": (0.35, 0.36, 0.38, 1), "marker": (0.75, 0.2, 0.15, 1)}[kind]
    parts = [mesh("Pole", "cylinder", (0, height / 2, 0), (0.12 if kind != "mast" else 0.25, height,
                                                            0.12 if kind != "mast" else 0.25),
                  color=pole_colour, collider=False)]
    parts[0]["components"].append({"type": "BoxCollider"})  # not walked through
    head = {"lantern": (0.28, 0.36, 0.28), "street": (0.6, 0.18, 0.35), "mast": (1.4, 0.5, 0.4),
            "marker": (0.22, 0.22, 0.22)}[kind]
    parts.append(mesh("Head", "box", (0, height + head[1] / 2, 0), head, color=c, emission=glow,
                      unlit=True, collider=False))
    parts.append(point_light("Light", (0, height, 0), color=c, intensity=power, rng=rng))
    return {"name": name, "position": list(pos), "children": parts}


def pine(name, pos, size=1.0):
    """A dark fir of our own meshes: a trunk that stops the player and one tall crown (two
    draws: the minimap's camera draws each again)."""
    x, _, z = pos
    trunk = mesh("Trunk", "cylinder", (0, 1.4 * size, 0), (0.35 * size, 2.8 * size, 0.35 * size),
                 color=(0.22, 0.16, 0.1, 1), collider=False)
    trunk["components"].append({"type": "BoxCollider"})
    return {"name": name, "position": [x, 0, z], "children": [
        trunk,
        mesh("Crown", "sphere", (0, 4.2 * size, 0), (2.4 * size, 5.0 * size, 2.4 * size),
             color=(0.08, 0.17, 0.1, 1), collider=False)]}


def house(name, pos, yaw, size, texture, window=(1.0, 0.78, 0.4, 1)):
    """A village house: walls that stop the player, a roof slab, two lit windows on the side
    its -z face turns to (yaw -90 faces +x)."""
    sx, sy, sz = size
    glow = tuple(v * 0.8 for v in window[:3]) + (1,)
    return {"name": name, "position": list(pos), "rotation": [0, yaw, 0], "children": [
        mesh("Walls", "box", (0, sy / 2, 0), size, texture=texture),
        mesh("Roof", "box", (0, sy + 0.2, 0), (sx + 0.6, 0.4, sz + 0.6), color=(0.25, 0.12, 0.1, 1),
             collider=False),
        mesh("WindowL", "box", (-sx / 4, sy * 0.55, -sz / 2 - 0.03), (0.9, 0.8, 0.05), color=window,
             emission=glow, unlit=True, collider=False),
        mesh("WindowR", "box", (sx / 4, sy * 0.55, -sz / 2 - 0.03), (0.9, 0.8, 0.05), color=window,
             emission=glow, unlit=True, collider=False),
        point_light("Glow", (0, sy * 0.5, -sz / 2 - 1.2), color=window, intensity=0.9, rng=7)]}


def floor(name, centre, size, texture, colour, tiling, y=0.012, yaw=0.0, emission=None):
    """Ground cover of the level's own: a plane (10 m a side at scale 1) just over the valley."""
    o = mesh(name, "plane", (centre[0], y, centre[2]), (size[0] / 10, 1, size[1] / 10), color=colour,
             texture=texture, tiling=tiling, emission=emission, collider=False)
    if yaw:
        o["rotation"] = [0, yaw, 0]
    return o


def leg_floor(name, p, q, width, texture, colour):
    """A strip of ground along the leg p -> q, running on into the area."""
    dx, dz = q[0] - p[0], q[2] - p[2]
    d = math.hypot(dx, dz)
    mid = ((p[0] + q[0]) / 2, 0, (p[2] + q[2]) / 2)
    return floor(name, mid, (width, d + 4), texture, colour, (max(1, round(width / 3)), max(1, round(d / 3))),
                 yaw=round(math.degrees(math.atan2(dx, dz)), 2))


def scenery(n, L):
    """The level's own ground, route lamps and landmarks (level-local)."""
    look = LOOKS[n]
    way = route(L)
    out = []
    lamps = []
    walk = walked_way(L)
    # Not in the way back from the last area to the camp, nor across another leg.
    back = [walk[-1], food_ring(ring_center(L))[0]]
    for i in range(len(walk) - 1):
        # Lamps either side in turn.
        off = 6.5 if look["post"] == "mast" else 3.2  # the masts stand well back from the way
        right, left = (along(walk[i], walk[i + 1], look["spacing"], side, 0.5) for side in (off, -off))
        for k in range(len(right)):
            pos = (right if k % 2 == 0 else left)[k][0]
            others = [w for j, w in enumerate(zip(walk, walk[1:])) if j != i]
            if clear_of_route(pos, back, 3.0) and all(clear_of_route(pos, list(w), 2.5) for w in others):
                lamps.append(lamp_post(f"RouteLamp{len(lamps)}", pos, look))
    out += lamps
    if n == 1:
        # Ridge trail: a gravel path through the firs, the ridge's rocks above it.
        out += [leg_floor(f"Trail{i}", way[i], way[i + 1], 3.0, "rock", (0.42, 0.36, 0.3, 1))
                for i in range(len(way) - 1)]
        trees = []
        for i in range(len(way) - 1):
            for k, (pos, _) in enumerate(along(way[i], way[i + 1], 7.0, 8.5 if i % 2 == 0 else -8.5, 0.3)):
                if clear_of_route(pos, way, 7.0):
                    trees.append(pine(f"Fir{len(trees)}", pos, 1.0 + 0.15 * ((k * 7 + i * 3) % 4)))
            for k, (pos, _) in enumerate(along(way[i], way[i + 1], 9.0, -10.5 if i % 2 == 0 else 10.5, 0.8)):
                if clear_of_route(pos, way, 7.0):
                    trees.append(pine(f"Fir{len(trees)}", pos, 0.9 + 0.2 * ((k * 5 + i) % 3)))
        out += trees
        out += [mesh("RidgeRock0", "sphere", (-22, 0.5, 10), (9, 5, 7), texture="rock", collider=False),
                mesh("RidgeRock1", "sphere", (-18, 0.5, 34), (7, 4, 9), texture="rock", collider=False)]
    elif n == 2:
        # River road: the river runs beside the road, under the stone bridge.
        out += [floor("River", (-32, 0, 40), (10, 140), None, (0.1, 0.16, 0.26, 1), (1, 1), y=0.015,
                      emission=(0.03, 0.06, 0.1, 1)),
                floor("BankL", (-25.75, 0, 40), (2.5, 140), "rock", (0.35, 0.33, 0.3, 1), (1, 40), y=0.013),
                floor("BankR", (-38.25, 0, 40), (2.5, 140), "rock", (0.35, 0.33, 0.3, 1), (1, 40), y=0.013),
                floor("Verge", (14, 0, 40), (9, 140), "ground", (0.5, 0.45, 0.35, 1), (3, 40), y=0.011)]
        out += [mesh(f"Marker{i}", "box", (18.5, 0.5, 14 + 12 * i), (0.25, 1.0, 0.25),
                     color=(0.85, 0.85, 0.8, 1), emission=(0.2, 0.2, 0.18, 1), collider=False)
                for i in range(6)]
    elif n == 3:
        # Quarry: a floor of broken stone under cold floodlight masts, spoil heaps around.
        out += [floor("QuarryFloor", (6, 0, 32), (70, 70), "rock", (0.5, 0.5, 0.48, 1), (14, 14))]
        out += [mesh(f"Spoil{i}", "sphere", pos, sc, texture="rock", color=(0.6, 0.57, 0.52, 1),
                     collider=False)
                for i, (pos, sc) in enumerate([((-22, 0, 30), (10, 5, 8)), ((30, 0, 18), (8, 4, 10)),
                                              ((-20, 0, 62), (12, 6, 9))])]
        # A conveyor climbing from the ground (its near end) to a hopper on a trestle.
        rise = 7 * math.sin(math.radians(15))
        out += [mesh("Conveyor", "box", (26, rise + 0.25, 30), (1.2, 0.4, 14), texture="metal",
                     rotation=(-15, 0, 0), collider=False),
                mesh("Trestle", "box", (26, rise, 36.5), (1.4, 2 * rise, 0.5), texture="metal"),
                mesh("Hopper", "box", (26, 2 * rise + 0.9, 37.6), (2.2, 1.4, 2.2), texture="metal",
                     collider=False)]
    elif n == 4:
        # Village: a paved lane between lit houses.
        out += [leg_floor(f"Lane{i}", way[i], way[i + 1], 5.0, "concrete", (0.45, 0.43, 0.4, 1))
                for i in range(len(way) - 1)]
        out += [house(f"House{i}", pos, yaw, size, tex)
                for i, (pos, yaw, size, tex) in enumerate([
                    ((-12, 0, 12), -90, (6, 4, 5), "wood"), ((14, 0, 8), 90, (5, 3.5, 6), "concrete"),
                    ((-20, 0, 30), -90, (7, 4.5, 5), "concrete"), ((26, 0, 40), 90, (6, 4, 6), "wood"),
                    ((-24, 0, 46), -90, (5, 3.5, 5), "wood")])]
    elif n == 5:
        # Frozen lake: snow on the shore, cold marker posts across the ice, the radio tower lit.
        out += [floor("Snow", (10, 0, 30), (80, 80), "concrete", (0.8, 0.85, 0.95, 1), (6, 6), y=0.01)]
        out += [point_light("TowerWarning", (30, 12.5, 48), color=(1, 0.15, 0.1, 1), intensity=2.0, rng=18),
                mesh("TowerLamp", "sphere", (30, 12.3, 48), (0.5, 0.5, 0.5), color=(1, 0.2, 0.15, 1),
                     emission=(0.9, 0.1, 0.08, 1), unlit=True, collider=False)]
    return out


def level_root(n, L):
    o = L["origin"]
    areas = [area(n, name, pos, kind) for (name, pos, _, _, kind) in L["areas"]]
    props = []
    for i, (shape, pos, scale, tex) in enumerate(L["props"]):
        props.append(mesh(f"Prop{i}", shape, pos, scale, texture=tex))
    for (name, pos, _, _, kind) in L["areas"]:
        props.extend(dressing(kind, pos))
    props.extend(scenery(n, L))
    lamps = [point_light(f"Lamp{i}", add(pos, (0, 3.5, 0)), intensity=1.8, rng=20)
             for i, (_, pos, _, _, _) in enumerate(L["areas"])]
    lamps.append(point_light("CampLamp", (0, 3.5, -14), intensity=2.0, rng=22))
    lamps.append(point_light("SpawnLamp", (2, 3.0, 2), intensity=1.2, rng=14))
    effects = []
    for (name, pos, _, _, kind) in L["areas"]:
        effects.append(fire(f"Fire_{name}", add(pos, (2.5, 0, 6.5))))
        effects.append(blast(f"Blast_{name}", add(pos, (1.0, 0, 9.0))))
    spots = [{"name": f"Spot{i}", "position": [round(p[0], 3), 0, round(p[2], 3)]}
             for i, p in enumerate(food_ring(ring_center(L)))]
    # The enemy's camp: tents and a fire in the open at the valley's lower end. Its soldiers
    # leave it at once and hunt the player; the ground between is open, so they come
    # straight up the valley and a player who turns round sees them coming.
    cp = L["camp"]
    enemy_spots = [{"name": f"Spot{k}", "position": add(cp, (0, 0.1, -4 * (k - 1)))}
                   for k in (1, 2, 3)]
    camp = [mesh("CampTent", "box", add(cp, (-7, 1.2, -7)), (5, 2.4, 4), color=(0.25, 0.27, 0.2, 1)),
            mesh("CampTent2", "box", add(cp, (7, 1.2, -8)), (4, 2.4, 4), color=(0.22, 0.24, 0.18, 1)),
            mesh("CampCrates", "box", add(cp, (9, 0.5, -1)), (1.2, 1.0, 1.2), texture="wood"),
            point_light("CampFireLight", add(cp, (0, 2.5, -6)), color=(1, 0.6, 0.35, 1), intensity=2.2,
                        rng=22),
            {**fire("CampFire", add(cp, (0, 0, -6))), "active": True}]
    ground = {"name": "Ground", "position": [0, -0.5, 25], "components": [{"type": "BoxCollider", "size": [200, 1, 200]}]}
    pickups = []
    for i, (_, pos, _, _, _) in enumerate(L["areas"]):
        # Behind the scripted scenes' cameras (they stand at the area's near edge, looking
        # in), so that no case shows at the edge of a shot.
        pickups.append(pickup("Medic", f"Medic{i}", add(pos, (-4, 0, -6.5))))
        pickups.append(pickup("Ammo", f"Ammo{i}", add(pos, (4, 0, -6.5))))
    pickups.append(pickup("Medic", "CampMedic", (3, 0, -14)))
    pickups.append(pickup("Ammo", "CampAmmo", (-3, 0, -14)))
    return {
        "name": f"Level{n}", "active": False, "position": list(o),
        "components": [{"type": "LevelPlacement", "Items": [
            {"Item": f"Foodpoints/Point{i}", "SpawnPoint": f"Level{n}/FoodSpots/Spot{i}"} for i in range(15)] + [
            {"Item": f"EnemyMarkers/Marker{k}", "SpawnPoint": f"Level{n}/EnemySpots/Spot{k}"} for k in (1, 2, 3)]}],
        "children": [
            {"name": "Spawn", "position": [0, 0, 0], "rotation": [0, 0, 0]},
            ground,
            {"name": "Props", "children": props + lamps + camp},
            {"name": "EnemySpots", "children": enemy_spots},
            {"name": "Areas", "children": areas},
            {"name": "Effects", "children": effects},
            {"name": "Pickups", "children": pickups},
            {"name": "FoodSpots", "children": spots},
            {"name": "Sounds", "children": [audio("Console", "ui_click", volume=0.8)]},
            audio("Ambience", "night_ambience", loop=True, volume=0.6, play_on_awake=True),
        ],
    }


def pickup(tag, name, pos):
    colour = {"Medic": (0.9, 0.9, 0.9, 1), "Ammo": (0.35, 0.4, 0.2, 1)}[tag]
    mark = {"Medic": (0.9, 0.1, 0.1, 1), "Ammo": (0.8, 0.7, 0.2, 1)}[tag]
    return {"name": name, "tag": tag, "position": list(pos),
            "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1.2, 1.2, 1.2],
                            "centre": [0, 0.5, 0]}],
            "children": [mesh("Case", "box", (0, 0.25, 0), (0.7, 0.5, 0.45), color=colour, collider=False),
                         mesh("Mark", "box", (0, 0.51, 0), (0.3, 0.02, 0.3), color=mark,
                              emission=tuple(c * 0.5 for c in mark[:3]) + (1,), collider=False)]}


def record(n, L):
    objectives = [{"FinishPoint": f"Level{n}/Areas/{name}/Beacon", "Instruction": instr,
                   "MissionStatement": stmt} for (name, _, instr, stmt, _) in L["areas"]]
    objectives.append({"FinishPoint": None, "Instruction": SURVIVE[0], "MissionStatement": SURVIVE[1]})
    survival = 60 * n + 60
    limit = survival + 120
    return {
        "LevelObject": f"Level{n}",
        "PrimaryPlayer": {"PlayerIndex": 0, "SpawnPoint": f"Level{n}/Spawn"},
        "EnableSecondarySpawns": False, "SecondaryPlayers": [], "Items": [],
        "Objectives": objectives,
        "isTimeBased": True, "Minutes": limit // 60, "Seconds": limit % 60,
        # The survival rules pay the night (see SurvivalController): (2L + 5) coins a kill on
        # either outcome and 10L + 50 more for a win. The record names that bonus, as a reward
        # of kind Other, so the mission controller logs it and pays nothing itself; a Coins
        # entry would pay the kills a second time, at 10 each.
        "GiveReward": True,
        "RewardLevels": [{"MinTime": 0, "MaxTime": 100, "RewardInfo": [
            {"RewardType": "Other", "RewardAmount": 10 * n + 50}]}],
    }


def hud_additions():
    return [
        box("SurvivalTimer", (0.42, 0.95), (200, 48), HUD_PANEL, pos=(0, 0), children=[
            label("Caption", "DAWN IN", (0.2, 0.5), (90, 48), 14, (0.75, 0.8, 0.9, 1)),
            label("Text", "00:00", (0.68, 0.5), (110, 48), 28)]),
        box("Kills", (0.8, 0.95), (120, 48), HUD_PANEL, children=[
            label("Text", "0", (0.65, 0.5), (60, 48), 26),
            label("Caption", "KILLS", (0.25, 0.5), (60, 48), 14, (0.75, 0.8, 0.9, 1))]),
        box("Progress", (0.5, 0.2), (420, 26), (0.05, 0.06, 0.08, 0.85), active=False, children=[
            {"name": "Fill", "components": [
                {"type": "RectLayout", "anchorMin": [0.5, 0.5], "anchorMax": [0.5, 0.5],
                 "anchoredPosition": [0, 0], "sizeDelta": [412, 18]},
                {"type": "Image", "color": [0.95, 0.75, 0.2, 1], "fillEnabled": True, "fillAmount": 0}]},
            label("Caption", "WORKING...", (0.5, 2.0), (420, 30), 18)]),
        # Under the exit button in the upper left corner; the minimap camera's viewport follows it.
        box("MinimapFrame", (0, 1), (218, 216), (0.8, 0.85, 0.9, 0.0), pos=(129, -218), children=[
            label("Caption", "MAP", (0.5, 1.06), (120, 20), 14, (0.75, 0.8, 0.9, 1))]),
    ]


# The soldiers' dots on the minimap, whose picture holds only the level's still surfaces (the
# player rig carries the player's, objectives their beacon's).
ENEMY_MARKER = {"type": "MinimapMarker", "color": [1, 0.22, 0.15, 1], "size": 3.5}


def minimap_camera():
    """A camera high over the player, looking straight down, in the HUD's left corner."""
    return {"name": "Minimap", "position": [0, 70, 0], "rotation": [90, 0, 0], "components": [
        {"type": "MinimapFollow", "height": 70},
        {"type": "Camera", "orthographic": True, "orthographicSize": 45, "nearClip": 1, "farClip": 200,
         "depth": 2, "viewportRect": [0.022, 0.536, 0.17, 0.3], "showMinimapMarkers": True,
         "stillPicture": True,
         "backgroundColor": [0.02, 0.03, 0.05, 1]},
        {"type": "CanvasViewport", "frame": "Canvas/HUD/MinimapFrame"}]}


def soldier(k):
    # Dark coats, but the enemy's red glow at the silhouette (the battle soldier's) and the
    # lamp on the chest show where each one stands.
    rim = [0.36, 0.05, 0.02, 0.0]
    mesh = ("figures/soldier_a", "figures/soldier_c", "figures/soldier_b")[(k - 1) % 3]
    paint = {"Figure": {"SkinnedMeshRenderer": {"mesh": mesh, "material": {
        "color": [1, 1, 1, 1], "texture": "figures/night", "rim": rim}}}}
    # The night patrol carries old bolt rifles: slower and lighter fire than the battle
    # soldiers', so that a player caught in the open by the whole wave can still turn and
    # fight it.
    paint["."] = {"Soldier": {"damage": SOLDIER_DAMAGE, "fireRate": SOLDIER_FIRE_RATE}}
    # The minimap shows the level's still picture: soldiers are seen on it by their dots.
    return {"prefab": "battle/Soldier", "name": f"Enemy{k}", "tag": f"Enemy{k}", "active": False,
            "overrides": paint, "components": [ENEMY_MARKER]}


def valley_floor():
    """The valley's floor in 64 pieces of 100 m: those out of view are not drawn, each is lit
    only by the lamps near it, and its lamps beyond the first few are lit at the vertices."""
    return floor_pieces(material([0.75, 0.8, 0.75, 1], "ground", [8, 8]), 800, 800, 8, 8,
                        name="Valley")


def find(objs, name):
    for o in objs:
        if o["name"] == name:
            return o
    raise KeyError(name)


def build():
    scene = read_scene(SCENE)
    objs = scene["objects"]

    env = find(objs, "Environment")
    # Each level carries its own floor, so the soldiers' navigation covers the level played.
    env["children"] = [c for c in env["children"] if c["name"] != "Ground"]
    env["children"] = [c for c in env["children"] if c["name"] != "Valley"] + [valley_floor()]

    new_levels = [level_root(n + 1, L) for n, L in enumerate(LEVELS)]
    keep = [o for o in objs if not (o["name"].startswith("Level") or o["name"] in
                                    ("Foodpoints", "Templates", "SurvivalController"))]
    # Levels go right after the environment, as before.
    out = [keep[0]] + new_levels + keep[1:]

    out = [o for o in out if o["name"] != "Minimap"]
    out.append(minimap_camera())

    sfx = find(out, "SFXController")
    voices = ["voice_battle_start_1", "voice_battle_start_2", "voice_team_leading", "voice_team_trailing",
              "voice_almost_won", "voice_enemy_almost_won", "voice_player_down", "voice_grenade",
              "voice_victory", "voice_defeat", "voice_reloading", "voice_low_ammo", "voice_low_health"]
    sfx["children"] = [c for c in sfx["children"] if c["name"] != "Voices"] + [
        {"name": "Voices", "children": [audio(f"Voice{i}", v) for i, v in enumerate(voices)]}]

    out.append({"name": "Templates", "active": False, "children": [
        {"name": "Food", "tag": "Food",
         "components": [{"type": "BoxCollider", "isTrigger": True, "size": [1, 1, 1], "centre": [0, 0.5, 0]}],
         "children": [mesh("Ration", "box", (0, 0.2, 0), (0.5, 0.3, 0.35), color=(0.75, 0.55, 0.2, 1), collider=False),
                      mesh("Tin", "cylinder", (0.1, 0.45, 0), (0.22, 0.2, 0.22), color=(0.7, 0.7, 0.72, 1),
                           emission=(0.15, 0.12, 0.05, 1), collider=False),
                      point_light("Glint", (0, 0.8, 0), color=(1, 0.8, 0.45, 1), intensity=0.6, rng=3)]}]})
    out.append({"name": "Foodpoints", "children": [{"name": f"Point{i}"} for i in range(15)]})

    canvas = find(out, "Canvas")
    # The canvas is the safe area, and its HUD and controls fill it; only the loading
    # screen's backdrop covers the whole screen.
    set_rect(canvas, area_rect())
    for name in ("Controls", "HUD"):
        set_rect(find(canvas["children"], name), stretch())
    set_rect(find(canvas["children"], "LoadingScreen"), area_rect("Screen"))
    hud = find(canvas["children"], "HUD")
    extra = {c["name"] for c in hud_additions()}
    hud["children"] = [c for c in hud["children"] if c["name"] not in extra] + hud_additions()
    timer = find(hud["children"], "Timer")
    timer["components"][0]["anchorMin"] = timer["components"][0]["anchorMax"] = [0.6, 0.95]
    timer["children"] = [c for c in timer["children"] if c["name"] != "Caption"] + [
        label("Caption", "LIMIT", (0.5, -0.25), (120, 20), 13, (0.75, 0.8, 0.9, 1))]
    statement = find(canvas["children"], "MissionStatement")
    statement["components"] = [c for c in statement["components"] if c["type"] != "PanelTimeout"] + [
        {"type": "PanelTimeout", "button": "Canvas/MissionStatement/Confirm", "seconds": 20}]
    rigs = [f"Level{n + 1}/Areas/{a[0]}/Cam{k}" for n, L in enumerate(LEVELS) for a in L["areas"] for k in (1, 2)]
    canvas["components"] = [c for c in canvas["components"] if c["type"] != "CutsceneHud"] + [{
        "type": "CutsceneHud", "player": "Players", "rigs": rigs,
        "showDuring": ["Canvas/HUD/Progress"],
        "hideDuring": ["Minimap", "Canvas/Controls", "Canvas/HUD/Pause", "Canvas/HUD/Help", "Canvas/HUD/Exit",
                       "Canvas/HUD/Instruction", "Canvas/HUD/MinimapFrame"],
        "bars": ["Canvas/HUD/Progress/Fill"]}]

    # The result panels carry both controllers' figures: the mission controller shows them
    # and hides "Next Mission" after the last level; the survival rules write the night's
    # coins, bonus, kills and the rank and progress row (content child 7) and pay them.
    for name, bonus in (("LevelComplete", "RewardCoins"), ("LevelFailed", "TotalCoins")):
        content = find(canvas["children"], name)["children"][0]
        find(content["children"], bonus)["children"][1]["components"][1]["text"] = "Night bonus"
        find(content["children"], "Kills")["children"][1]["components"][1]["text"] = "Kills"
        row = find(content["children"], "KillCoins")
        content["children"] = [c for c in content["children"] if c["name"] != "Progress"]
        def cell(cname, caption, y):
            c = copy.deepcopy(row)
            c["name"] = cname
            c["components"][0]["anchoredPosition"] = [0, y]
            c["children"][0]["components"][1]["text"] = "1"
            c["children"][1]["components"][1]["text"] = caption
            return c
        # Rank and the nights open, two rows below the kills (child 0 is an empty caption).
        progress = {"name": "Progress", "components": [dict(row["components"][0], anchoredPosition=[0, -65],
                                                            sizeDelta=[360, 80])],
                    "children": [label("Caption", "", (0.5, 0.5), (10, 10), 12),
                                 cell("Rank", "Rank", 20), cell("Story", "Nights open", -20)]}
        if len(content["children"]) < 7:
            raise SystemExit(f"{name}: the result panel lost a row")
        content["children"].insert(7, progress)
    # The failure panel's loss reason goes under the buttons, clear of the figures, and its
    # level badge's number clear of its label.
    failed = find(canvas["children"], "LevelFailed")
    failed["children"][1]["components"][0]["anchorMin"] = [0.5, 0.055]
    failed["children"][1]["components"][0]["anchorMax"] = [0.5, 0.055]
    badge = find(failed["children"][0]["children"], "LevelBadge")
    badge["components"][0]["anchorMin"] = badge["components"][0]["anchorMax"] = [0.5, 0.8]
    find(badge["children"], "Number")["components"][0]["anchoredPosition"] = [24, 0]

    # The panels over play free the mouse and take keys and the pad; Back presses the
    # button that leaves or closes each.
    for name, back in (("LevelComplete", "Content/Menu"), ("LevelFailed", "Content/Menu"),
                       ("FinalComplete", "Menu"), ("HelpScreen", "Close"), ("GameExit", "Stay"),
                       ("MissionStatement", "Confirm")):
        open_panel(find(canvas["children"], name), back)

    # The pause panel: keys and the gamepad work it, and it opens the settings.
    pause = find(canvas["children"], "PauseMenu")
    pause["components"] = [c for c in pause["components"] if c["type"] != "FocusScope"] + [
        {"type": "FocusScope"}]
    pause["children"] = [c for c in pause["children"] if c["name"] != "Settings"] + [{
        "name": "Settings", "components": [
            {"type": "RectLayout", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1],
             "anchoredPosition": [-16, -16], "sizeDelta": [130, 44]},
            {"type": "Image", "color": [0.14, 0.17, 0.24, 1]},
            {"type": "Button", "onClick": [
                {"target": "Canvas/SettingsPanel", "operation": "SetActive", "argument": 1}]}],
        "children": [{"name": "Label", "components": [
            {"type": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Text", "text": "Settings", "fontSize": 18, "alignment": "MiddleCenter"}]}]}]
    canvas["children"] = [c for c in canvas["children"] if c.get("name") != "SettingsPanel"] + [
        {"prefab": "ui/SettingsPanel", "name": "SettingsPanel", "active": False}]

    gc_obj = find(out, "GameController")
    gc = gc_obj["components"][0]
    gc["Levels"] = [record(n + 1, L) for n, L in enumerate(LEVELS)]
    # The night ends the survival rules' way: their end sequence pays and fills the panels.
    gc["LevelEnded"] = [{"target": "SurvivalController", "operation": "OnLevelCheck", "argument": 0}]
    music = [m for m in gc["SFX_Elements"]["BGMusicLoops"] if not m.startswith("Level")]
    gc["SFX_Elements"]["BGMusicLoops"] = music + [f"Level{n + 1}/Ambience" for n in range(len(LEVELS))]

    out.append({"name": "SurvivalController", "components": [{
        "type": "GameControllerSurvival", "PreviousScene": "MainMenu", "NextScene": "NightSurvival",
        "Players": gc["Players"],
        "Game_Elements": {"Timer_txt": "Canvas/HUD/SurvivalTimer/Text", "LevelComplete": "Canvas/LevelComplete",
                          "LevelFailed": "Canvas/LevelFailed"},
        "Pkill": "Canvas/HUD/Kills", "Timer": "Canvas/HUD/SurvivalTimer",
        "Food": "Templates/Food", "Foodpoints": "Foodpoints",
        "SFX_Elements": {"BGMusicLoops": [], "CountDown": None},
        "voices": "SFXController/Voices", "GameWinDelay": 3, "GameLooseDelay": 2}]})
    # The night's enemy wave: made after the level is shown, so the soldiers' navigation is
    # built on the level that is played; markers are world positions (children of a root at
    # the origin) that the level moves to its camp.
    out = [o for o in out if o["name"] not in ("Enemies", "EnemyMarkers")]
    out.append({"name": "EnemyMarkers", "children": [{"name": f"Marker{k}"} for k in (1, 2, 3)]})
    out.append({"name": "Enemies", "components": [{
        "type": "EnemySpawning", **{f"player{k}": f"Enemies/Enemy{k}" for k in (1, 2, 3)},
        **{f"spawningposition{k}": f"EnemyMarkers/Marker{k}" for k in (1, 2, 3)}}],
        "children": [soldier(k) for k in (1, 2, 3)]})
    scene["objects"] = out
    write(SCENE, scene, "The story scene. Its levels, records, food points and survival rules are made by\n"
          "tools/scenegen/night_survival.py: change them there and run it again.", indent=2)
    build_yard(scene)
    write(PREFAB, figure.prefab(), "Made by tools/scenegen/night_survival.py (figure.py).", indent=2)


def build_yard(scene):
    """The mission yard: its own level roots and level records, the rest from `scene`."""
    yard = read_scene(YARD)
    own_levels = [o for o in yard["objects"] if o["name"].startswith("Level")]
    records = find(yard["objects"], "GameController")["components"][0]["Levels"]
    out = []
    for o in scene["objects"]:
        if o["name"] in YARD_DROPS:
            continue
        if o["name"].startswith("Level"):
            if own_levels:
                out.extend(own_levels)
                own_levels = []
            continue
        o = copy.deepcopy(o)
        if o["name"] == "GameController":
            gc = o["components"][0]
            gc["Levels"] = records
            gc.pop("LevelEnded", None)  # the controller's own end sequence
        if o["name"] == "Canvas":
            # The cutscene HUD follows the story levels' rigs, which the yard has none of.
            o["components"] = [c for c in o["components"] if c["type"] != "CutsceneHud"]
        out.append(o)
    write(YARD, {**scene, "objects": out},
          "The mission yard of the mission controller's tests: plain marker levels with records\n"
          "of their own and no survival rules. Its panels, players and sounds are the story\n"
          "scene's, copied by tools/scenegen/night_survival.py: run it after changing either.", indent=2)


# ---------------------------------------------------------------- play-through scripts

STATEMENT_DELAY = 1.0   # a statement shows this long after its objective begins
CONFIRM = "Canvas/MissionStatement/Confirm"


def entry_point(p, c, step=0.01):
    """Where a body walking straight from `p` towards `c` first touches the area at `c`."""
    dx, dz = c[0] - p[0], c[2] - p[2]
    d = math.hypot(dx, dz)
    reach = AREA_HALF + PLAYER_RADIUS - 0.05
    for i in range(int(d / step) + 1):
        x, z = p[0] + dx * i * step / d, p[2] + dz * i * step / d
        if abs(x - c[0]) < reach and abs(z - c[2]) < reach:
            return (x, 0, z), i * step
    return c, d


LEGS = []


def walk_lines(t, p, q, lines):
    """Axis lines that walk from `p` to `q` starting at `t`; returns the arrival time."""
    LEGS.append((tuple(round(v, 2) for v in p), tuple(round(v, 2) for v in q)))
    dx, dz = q[0] - p[0], q[2] - p[2]
    d = math.hypot(dx, dz)
    if d < 1e-6:
        return t
    lines.append(f"{t:.2f} axis Horizontal {dx / d:.4f}")
    lines.append(f"{t:.2f} axis Vertical {dz / d:.4f}")
    t_end = t + d / WALK_SPEED
    lines.append(f"{t_end:.2f} axis Horizontal 0")
    lines.append(f"{t_end:.2f} axis Vertical 0")
    return t_end


FRAME = 1.0 / 30.0      # the play-through tests' step; look turns are counted in frames
# The look figures are the player's LookRotator's (speed x degreesPerUnit); the play-through
# tests compare them and the step with the game's, so a change there names what to update.
LOOK_DEGREES = 3.0      # degrees one frame of "Mouse X" at 1 turns the view (not aiming)
AIM_LOOK_DEGREES = 1.5  # the same while aiming down the sights
RECOIL_CLIMB = 0.9      # degrees a second the submachine gun's recoil lifts the view, firing
FIGHT = {1: 30.0, 2: 30.0, 3: 30.0, 4: 30.0, 5: 40.0}  # seconds spent fighting the wave


def frames_at(t):
    """`t` moved onto the tenth of a second: whole frames at the tests' step, so a look
    turn held from one such time to another is the same number of frames every run."""
    return round(t * 10) / 10


def camp_turn(L):
    """Degrees the view turns from the spawn's heading (+z) to face the enemy's camp, and
    the look input that turns it (+1 to the right, -1 to the left)."""
    cx, _, cz = L["camp"]
    yaw = math.degrees(math.atan2(cx, cz))
    return abs(yaw), (1 if yaw >= 0 else -1)


def fight_lines(t, duration, lines, L):
    """Turns round to face the camp, aims and fires at the soldiers coming up the valley,
    sweeping the sights over where they stop, then faces the way it came again; returns the
    time it is done. The view ends exactly where it began: the turns are whole frames, the
    sweeps whole periods, and the pitch is reset against its lower stop."""
    t = frames_at(t)
    degrees, way = camp_turn(L)
    turn = round(degrees / LOOK_DEGREES) * FRAME  # whole frames at full speed
    # The second gun (the submachine gun) while turning: it hits harder and holds more.
    lines += [f"{t:.2f} axis Mouse X {way}", f"{t + turn:.2f} axis Mouse X 0", f"{t:.2f} press SwitchWeapon",
              f"{t + 0.1:.2f} release SwitchWeapon"]
    t = frames_at(t + turn)
    # Down on one knee (a smaller target), and down the sights.
    lines += [f"{t:.2f} press Crouch", f"{t + 0.1:.2f} release Crouch", f"{t:.2f} press Aim"]
    # From a crouch, a soldier stopped at 25 m shows his chest 0.6 degrees above the horizon.
    per_frame = lambda deg, n: deg / (n * AIM_LOOK_DEGREES)
    lines += [f"{t:.2f} axis Mouse Y {per_frame(0.6, 3):.4f}", f"{t + 0.1:.2f} axis Mouse Y 0"]
    t = frames_at(t + 0.1)
    lines.append(f"{t:.2f} press Fire1")
    # Sweeps: the pitch through 3 degrees each half second, against the recoil; the yaw
    # 6 degrees either side each 0.8 s (soldiers stopped side by side at 25 m), periods
    # that do not line up.
    recoil = -RECOIL_CLIMB * FRAME
    end = t + duration
    tp = t
    sign = -1
    half = 0.5
    amp = 3.0
    first = True
    while tp + half <= end:
        d = amp / 2 if first else amp
        first = False
        lines.append(f"{tp:.2f} axis Mouse Y {(sign * d / (half / FRAME) + recoil) / AIM_LOOK_DEGREES:.4f}")
        tp = frames_at(tp + half)
        sign = -sign
    lines.append(f"{tp:.2f} axis Mouse Y 0")
    ty = t
    yaw_half = 0.8
    while ty + 2 * yaw_half <= end:
        for sign in ((-1, 1, 1, -1)):
            lines.append(f"{ty:.2f} axis Mouse X {sign * 6.0 / (yaw_half / 2 / FRAME) / AIM_LOOK_DEGREES:.4f}")
            ty = frames_at(ty + yaw_half / 2)
    lines.append(f"{ty:.2f} axis Mouse X 0")
    t = frames_at(max(tp, ty, end))
    lines += [f"{t:.2f} release Fire1", f"{t:.2f} release Aim", f"{t:.2f} press Crouch",
              f"{t + 0.1:.2f} release Crouch"]
    t = frames_at(t + 0.3)
    # Pitch to the lower stop and back up to level, then the turn back.
    lines += [f"{t:.2f} axis Mouse Y -1", f"{t + 1:.2f} axis Mouse Y {80 / 30 / LOOK_DEGREES:.6f}",
              f"{t + 2:.2f} axis Mouse Y 0"]
    t = frames_at(t + 2)
    lines += [f"{t:.2f} axis Mouse X {-way}", f"{t + turn:.2f} axis Mouse X 0"]
    return frames_at(t + turn + 0.1)


def level_script(n, L):
    """Fights the wave, walks the areas in order, then keeps walking the food ring until the
    level is over."""
    lines = [f"# Level {n} ({L['name']}): fight the wave, walk each area, then hold the camp and "
             "eat until dawn.", "# Made by tools/scenegen/night_survival.py."]
    moves = []
    t, pos = STATEMENT_DELAY + 0.6, (0.0, 0.0, 0.0)
    t = fight_lines(t, FIGHT[n], moves, L)
    cutscenes = []
    for (name, c, _, _, _) in L["areas"]:
        enter, dist = entry_point(pos, c)
        t_enter = t + dist / WALK_SPEED
        # Walk a little past the edge; the body is hidden from the moment it enters.
        walk_lines(t, pos, (enter[0] + (c[0] - pos[0]) * 0.02, 0, enter[2] + (c[2] - pos[2]) * 0.02), moves)
        cutscenes.append((name, round(t_enter, 2)))
        pos = enter
        t = t_enter + SCENES[name] + STATEMENT_DELAY + 1.0
    survival = 60 * n + 60
    end = survival + 14.0
    ring = food_ring(ring_center(L))
    t = walk_lines(t, pos, ring[0], moves)
    i = 0
    while t < end:
        t = walk_lines(t, ring[i % len(ring)], ring[(i + 1) % len(ring)], moves)
        i += 1
    clicks = [f"{c / 4:.2f} click {CONFIRM}" for c in range(2, int(end * 4))]
    events = sorted(moves + clicks, key=lambda l: float(l.split()[0]))
    return "\n".join(lines + events) + "\n", cutscenes, end


def flattened(objs, origin=(0.0, 0.0, 0.0), yaw=0.0):
    """The objects and their children with level-local positions and scales (parents turned
    by whole quarter turns only, as the scenery's are)."""
    for o in objs:
        x, y, z = o.get("position", (0, 0, 0))
        sx, sy, sz = o.get("scale", (1, 1, 1))
        quarter = round(yaw / 90) % 2 == 1
        c, s_ = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
        pos = (origin[0] + x * c + z * s_, origin[1] + y, origin[2] - x * s_ + z * c)
        yield {**o, "position": pos, "scale": (sz, sy, sx) if quarter else (sx, sy, sz)}
        own = o.get("rotation", (0, 0, 0))[1]
        yield from flattened(o.get("children", []), pos, yaw + own)


def solid_boxes(n, L):
    """Footprints (x0, z0, x1, z1), level-local, of the level's props that have colliders."""
    out = []
    objs = [mesh(f"Prop{i}", sh, pos, sc, texture=t) for i, (sh, pos, sc, t) in enumerate(L["props"])]
    for (_, pos, _, _, kind) in L["areas"]:
        objs.extend(dressing(kind, pos))
    objs.extend(scenery(n, L))
    for o in flattened(objs):
        if "components" not in o:
            continue
        low = o["position"][1] - o["scale"][1] / 2 < 1.5
        floor = o["scale"][1] < 0.3  # walked on, not into
        if any(c["type"] == "BoxCollider" for c in o["components"]) and low and not floor:
            x, _, z = o["position"]
            sx, _, sz = o["scale"]
            out.append((o["name"], x - sx / 2, z - sz / 2, x + sx / 2, z + sz / 2))
    return out


def check_route(n, L, legs):
    """Every walked leg keeps the body clear of the solid props."""
    problems = []
    boxes = solid_boxes(n, L)
    for (p, q) in legs:
        d = math.hypot(q[0] - p[0], q[2] - p[2])
        for i in range(int(d / 0.2) + 1):
            f = i * 0.2 / d if d else 0
            x, z = p[0] + (q[0] - p[0]) * f, p[2] + (q[2] - p[2]) * f
            for (name, x0, z0, x1, z1) in boxes:
                r = PLAYER_RADIUS + 0.15
                if x0 - r < x < x1 + r and z0 - r < z < z1 + r:
                    problems.append(f"level {n}: the walk {p} -> {q} runs into {name}")
                    break
            else:
                continue
            break
    return problems


def write_scripts():
    SCRIPTS.mkdir(parents=True, exist_ok=True)
    timeline = {}
    problems = []
    for n, L in enumerate(LEVELS, start=1):
        LEGS.clear()
        text, cutscenes, end = level_script(n, L)
        problems += check_route(n, L, sorted(set(LEGS)))
        (SCRIPTS / f"level{n}.txt").write_text(text)
        timeline[n] = {"cutscenes": cutscenes, "end": end}
    # What the scripts were counted for; the play-through tests compare it with the game.
    timeline["assumes"] = {"frame": FRAME, "lookDegrees": LOOK_DEGREES, "aimLookDegrees": AIM_LOOK_DEGREES}
    (SCRIPTS / "timeline.json").write_text(json.dumps(timeline, indent=2) + "\n")
    if problems:
        raise SystemExit("\n".join(problems))


if __name__ == "__main__":
    build()
    write_scripts()
