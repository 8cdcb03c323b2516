#!/usr/bin/env python3
"""Writes assets/prefabs/PlayerRig.json: the first-person player rig of every play scene.

The rig puts together the seven guns and the arms holding them from the meshes that
tools/gungen models (it writes them to assets/models/guns/ as it runs), the grenade and knife
hands, the HUD and the touch controls. Run it from the repository root after changing a gun's
shape or numbers:

    python3 tools/rig/make_player_rig.py
"""
import os
import re
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import scenekit  # noqa: E402
from scenekit import material, rect, renderer  # noqa: E402

MODEL_SCALE = 0.6   # the models are drawn by the narrow weapon camera
ARMS_LAYER = 9      # drawn by the weapon camera only
PLAYER_LAYER = 8
SHELL_LAYER = 10    # cases and grenades: they never touch the player's capsule
ARMS_MASK = 1 << ARMS_LAYER
WORLD_MASK = 0xFFFFFFFF & ~ARMS_MASK
SHOT_MASK = 0xFFFFFFFF & ~((1 << ARMS_LAYER) | (1 << SHELL_LAYER) | (1 << PLAYER_LAYER))

SOLDIER_TAGS = ["Enemy1", "Enemy2", "Enemy3", "Ally1", "Ally2", "Ally3", "Target"]
BLACK = [0.15, 0.15, 0.16, 1]
OLIVE = [0.25, 0.3, 0.2, 1]
STEEL = [0.42, 0.43, 0.46, 1]
SLEEVE = [0.24, 0.28, 0.2, 1]
GLOVE = [0.22, 0.19, 0.15, 1]


def signed(mask):
    return mask - (1 << 32) if mask >= 1 << 31 else mask


def obj(name, children=None, components=None, **kw):
    # The rig's objects write their fields in this order, whatever the call's order.
    order = ("tag", "active", "layer", "position", "rotation", "scale")
    return scenekit.obj(name, None, components, children, **{k: kw[k] for k in order if k in kw})


def part(name, mesh, pos, scale, color, rot=None, tag=None, emission=None):
    # Without an emission of their own the arms get a little light: they read at night,
    # away from the lamps.
    look = material(color, emission=emission or [c * 0.3 for c in color[:3]] + [1], unlit=bool(emission))
    kw = {"layer": ARMS_LAYER, "position": pos, "scale": scale}
    if rot:
        kw["rotation"] = rot
    if tag:
        kw["tag"] = tag
    return obj(name, components=[renderer(mesh, look)], **kw)


def _gungen():
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "gungen"))
    import make_guns
    return make_guns


GUNGEN = _gungen()
MESHES, MODELS, PLAIN_MESHES = GUNGEN.build()


def mesh_part(p, index=None):
    """A gun's part: its mesh drawn in the model's frame. Skinned parts carry only their shade
    (the skin multiplies it) and a faint light of their own so the gun reads at night; parts
    of a sight keep their own colour."""
    if p["tag"] == "Scope":
        color = p["color"]
        emission = [1, 0.1, 0.05, 1] if color[1] < 0.2 and color[0] > 0.5 else [c * 0.3 for c in color[:3]] + [1]
        look = material(color, emission=emission, unlit=emission[0] == 1)
        return obj(p["name"], tag="Scope", layer=ARMS_LAYER, components=[renderer(p["mesh"], look)])
    shade = round(p["shade"], 2)
    look = material([shade, shade, shade, 1], emission=[round(shade * 0.06, 3)] * 3 + [1])
    look["texture"] = f"skins/gun{index if index is not None else 0}_0"
    return obj(p["name"], layer=ARMS_LAYER, components=[renderer(p["mesh"], look)])


def arm_object(a):
    """An arm as a chain of joints: the forearm's object at the elbow, the hand's at the wrist."""
    sleeve = material(SLEEVE, emission=[c * 0.3 for c in SLEEVE[:3]] + [1])
    glove = material(GLOVE, emission=[c * 0.3 for c in GLOVE[:3]] + [1])
    wrist = [round(w - e, 4) for w, e in zip(a["wrist"], a["elbow"])]
    return obj(a["name"], layer=ARMS_LAYER, position=[round(v, 4) for v in a["elbow"]],
               components=[renderer(a["sleeve"], sleeve)],
               children=[obj("Hand", layer=ARMS_LAYER, position=wrist, components=[renderer(a["glove"], glove)])])


def models():
    """Per model, its parts (dicts with the mesh, shade and tag) and arms, from tools/gungen."""
    return MODELS


# The guns' figures (name, model, sounds, clip lengths, range, spread, recoil, sight height,
# zoom, reserve, run pitch) are the rows of the game's gun table, game/progress/guns.h; here
# stands only each model's geometry. Aimed, a gun is held with its line of sight on the view's
# centre: the table's sight height is that line in the model (the top of the front post, the
# red dot, the scope's axis) and `aimz` how far ahead of the eye the gun's origin sits, so the
# gun stays below the target, not over it; a gun without a sight height has its `aim` given.
def _at_scale(p):
    return [round(v * MODEL_SCALE, 4) for v in p]


def _geometry(model, **kw):
    """A model's muzzle (its own frame, from tools/gungen) where the gun's object sees it: the
    model is drawn at MODEL_SCALE about the gun's origin. `shellpos` is where a case starts,
    a little right of and above the port, clear of the gun's parts."""
    m = MODELS[model]
    out = dict(muzzle=_at_scale(m["muzzle"]), model_key=model, **kw)
    if m["muzzle2"]:
        out["muzzle2"] = _at_scale(m["muzzle2"])
    return out


GEOMETRY = [
    _geometry("pistol", normal=[0.1, -0.075, 0.42], aimz=0.4, shellpos=[0.03, 0.05, 0.1]),
    _geometry("pistol3", normal=[0.0, -0.085, 0.42], aim=[0.0, -0.05, 0.4], two=True, shellpos=[0.14, 0.05, 0.1]),
    _geometry("smg", normal=[0.11, -0.085, 0.4], aimz=0.32, shellpos=[0.03, 0.04, 0.1]),
    _geometry("PDR", normal=[0.11, -0.085, 0.38], aimz=0.27, shellpos=[0.03, 0.05, 0.0]),
    _geometry("SCrifle", normal=[0.11, -0.09, 0.38], aimz=0.3, shellpos=[0.03, 0.04, 0.08]),
    _geometry("CQ16", normal=[0.11, -0.09, 0.38], aimz=0.3, shellpos=[0.03, 0.04, 0.06]),
    _geometry("AMrifle", normal=[0.12, -0.1, 0.36], aimz=0.13, shellpos=[0.04, 0.05, 0.1]),
]


# The table's columns by the names this script gives them.
TABLE_NAMES = dict(armsObject="obj", model="model", fireSound="shot", reloadSound="reloadSound",
                   fireSeconds="fire", reloadSeconds="reload", range="range", force="force",
                   spreadNormal="spreadNormal", spreadAim="spreadAim", recoilFactor="recoilFactor",
                   kick="kick", sightHeight="sight", aimFOV="aimFOV", weaponAimFOV="weaponaimFOV",
                   reserveAmmo="ammo", runPitch="runX")


def gun_table():
    """The rows of the game's gun table, each a dict by column name, read from the header:
    the columns from `struct GunRow`'s fields, the rows from `kGunTable`."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    with open(os.path.join(root, "game", "progress", "guns.h"), encoding="utf-8") as f:
        text = re.sub(r"//[^\n]*", "", f.read())
    struct = text[text.index("struct GunRow {"):]
    struct = struct[:struct.index("};")]
    columns = []
    for m in re.finditer(r"^\s*(?:int|float|std::string_view)\s+([^;(]+);", struct, re.M):
        columns += [c.strip() for c in m.group(1).split(",")]
    table = text[text.index("kGunTable{{") + len("kGunTable{{"):]
    table = table[:table.index("}};")]

    def value(token):
        token = token.strip()
        if token.startswith('"'):
            return token[1:-1]
        return float(token) if "." in token else int(token)
    rows = []
    for m in re.finditer(r"\{([^{}]*)\}", table):
        values = [value(t) for t in re.findall(r'"[^"]*"|[^\s,]+', m.group(1))]
        if len(values) != len(columns):
            sys.exit(f"make_player_rig: a row of the gun table has {len(values)} values for "
                     f"{len(columns)} columns")
        rows.append(dict(zip(columns, values)))
    return rows


def guns():
    """Each gun of the table with its model's geometry, in the table's order."""
    rows = gun_table()
    if len(rows) != len(GEOMETRY):
        sys.exit(f"make_player_rig: {len(rows)} guns in the table, {len(GEOMETRY)} geometries here")
    out = []
    for row, geometry in zip(rows, GEOMETRY):
        g = {TABLE_NAMES[k]: v for k, v in row.items() if k in TABLE_NAMES}
        if geometry["model_key"] != g["model"]:
            sys.exit(f"make_player_rig: the gun table's model {g['model']} meets the geometry of "
                     f"{geometry['model_key']}")
        if not g["sight"]:
            del g["sight"]
        g.update(geometry)
        out.append(g)
    return out


GUNS = guns()


def flash(name, pos):
    return obj(name, active=False, layer=ARMS_LAYER, position=pos, children=[
        part("Star", "box", [0, 0, 0.02], [0.05, 0.012, 0.04], [1, 0.8, 0.4, 1], emission=[1, 0.7, 0.3, 1]),
        part("Star2", "box", [0, 0, 0.02], [0.012, 0.05, 0.04], [1, 0.8, 0.4, 1], emission=[1, 0.7, 0.3, 1]),
        obj("Glow", components=[{"type": "Light", "lightType": "Point", "color": [1, 0.7, 0.35, 1],
                                 "intensity": 2.5, "range": 6}]),
    ])


def smoke(name, pos):
    return obj(name, position=pos, layer=ARMS_LAYER, components=[{
        "type": "ParticleSystem", "playOnAwake": False, "looping": False, "emissionRate": 0, "lifetime": 0.6,
        "startSpeed": 0.4, "spread": 20, "startSize": 0.05, "endSize": 0.2,
        "startColor": [0.7, 0.7, 0.7, 0.5], "endColor": [0.6, 0.6, 0.6, 0], "gravity": -0.3, "maxParticles": 20}])


MODEL_PATH = "Sway/Model"
GUN_PATH = MODEL_PATH + "/Gun"  # the gun's own parts; the hands are beside it in the model


def key(t, pos=(0, 0, 0), rot=(0, 0, 0)):
    return {"time": round(t, 4), "position": [round(v, 4) for v in pos], "rotation": [round(v, 2) for v in rot]}


def track(path, *keys):
    return {"path": path, "keys": list(keys)}


# Put away and drawn: the gun dips below the view and turns aside.
DOWN_POS, DOWN_ROT = (0.02, -0.16, -0.06), (45, 0, -25)


def gun_clips(g):
    """The gun's clips with their key poses. The lengths are the gun's: the shot clip bounds
    the rate of fire, the reload clip the time of a reload."""
    fire, reload = g["fire"], g["reload"]
    kick = g["kick"]
    pose = MODEL_PATH
    shot = [key(0), key(min(0.035, fire * 0.3), (0, 0.003, -0.012 - kick * 0.0012), (-kick, 0, kick * 0.15))]
    if fire > 0.3:
        # A bolt or a heavy action: the gun cants while it is worked, then settles.
        shot += [key(fire * 0.35, (0.01, -0.02, -0.01), (6, 6, -14)), key(fire * 0.7, (0.005, -0.01, 0), (3, 3, -6))]
    shot.append(key(fire))
    mag = f"{GUN_PATH}/{'R' if g.get('two') else ''}Magazine"
    tilt = (-0.03, 0.015, -0.01), (-8, -12, 28)
    hand_down = (0.0, -0.16, -0.06)
    reload_tracks = [
        # Tilted to show the magazine well; held there while the hand changes the magazine.
        track(pose, key(0), key(reload * 0.15, *tilt), key(reload * 0.8, *tilt), key(reload)),
        # The new magazine comes up from below into the well just after the old one went.
        track(mag, key(reload * 0.5, (0, -0.28, 0.02), (-10, 0, 0)), key(reload * 0.72)),
    ]
    if not g.get("two") and any(a["name"] == "LeftArm" for a in models()[g["model"]]["arms"]):
        # The left arm drops from the fore end to the magazine and comes back with the new
        # one, the wrist turned as it reaches under the gun. The double pistol keeps its
        # second pistol in that hand: it only tilts.
        reach = (25, 0, -15)
        reload_tracks.append(track(f"{MODEL_PATH}/LeftArm", key(reload * 0.12), key(reload * 0.3, hand_down, reach),
                                   key(reload * 0.5, hand_down, reach), key(reload * 0.72), key(reload)))
    return [
        {"name": "fire", "length": fire, "tracks": [track(pose, *shot)]},
        {"name": "reload", "length": reload, "tracks": reload_tracks},
        {"name": "ready", "length": 0.45, "tracks": [track(pose, key(0, DOWN_POS, DOWN_ROT), key(0.45))]},
        {"name": "hide", "length": 0.3, "tracks": [track(pose, key(0), key(0.3, DOWN_POS, DOWN_ROT))]},
    ]


def aim_position(g):
    if "aim" in g:
        return g["aim"]
    # A hair above the line, so the post's top stays in sight under the target.
    return [0.0, round(-g["sight"] * MODEL_SCALE - 0.0015, 4), g["aimz"]]


def gun(g, index):
    two = g.get("two")
    clips = gun_clips(g)
    me = g["obj"]
    base = f"Player/MainCamera/WeaponRoot/{me}"
    components = [
        {"type": "ClipPlayer", "clips": clips, "playAutomatically": False},
    ]
    shooter = {
        "normalposition": g["normal"], "aimposition": aim_position(g), "retractPos": [g["normal"][0], -0.6, 0.1],
        "aimFOV": g["aimFOV"], "weaponaimFOV": g["weaponaimFOV"],
        "myAudioSource": f"{base}/Sound", "fireAudioSource": f"{base}/ShotSound",
        "emptySound": "dry_fire", "fireSound": g["shot"], "readySound": "weapon_ready",
        "reloadSound": g["reloadSound"], "spreadNormal": g["spreadNormal"], "spreadAim": g["spreadAim"],
        "inaccuracy": g["spreadNormal"], "force": g["force"], "range": g["range"], "recoilFactor": g["recoilFactor"],
        "fireAnim": "fire", "fireAnimSpeed": 1.0, "reloadAnim": "reload", "readyAnim": "ready", "hideAnim": "hide",
        "shell": "Pools/Shell", "shellPos": f"{base}/ShellPos", "ammo": g["ammo"],
        "muzzle": f"{base}/Muzzle", "muzzlesmoke": f"{base}/Smoke", "clipShell": f"{base}/{GUN_PATH}/{'R' if two else ''}Magazine",
        "weaponcamera": "Player/MainCamera/WeaponRoot/Hands/WeaponCamera",
        # Running, the gun is carried lower and canted, still in sight.
        "recoilCamera": "Player/MainCamera", "runXrotation": round(g["runX"] * 0.7, 1), "runYrotation": -12,
        "runposition": [g["normal"][0] + 0.01, g["normal"][1] - 0.012, g["normal"][2] - 0.03],
        "grenadethrower": "Player/MainCamera/WeaponRoot/Hands/GrenadeArms",
        "meleeweapon": "Player/MainCamera/WeaponRoot/Hands/MeleeArms",
        "rayfirer": "Player/MainCamera/Firer", "player": "Player", "voices": "Player/Voices",
    }
    if two:
        # Driven by the kit's two-handed firearm; its upgrades come from the game's gun table.
        for k in ("inaccuracy", "fireAnimSpeed"):
            shooter.pop(k)
        shooter.update({"type": "TwoHandedPistol", "secondMuzzle": f"{base}/Muzzle2"})
    else:
        shooter["type"] = "genericShooter"
    components.append(shooter)
    model = models()[g["model"]]
    hands = [arm_object(a) for a in model["arms"]]
    skin = {"type": "TextureForGun", "current_Gun": index,
            "gun_skins": [f"skins/gun{index}_{s}" for s in range(8)]}
    children = [
        # Sway: the walk and breath of the weapon root's clips; the model takes this gun's own
        # clips (one level each: every part's checks walk up through them each frame). The
        # skin goes on the gun itself: the hands holding it, its flash and its smoke are not
        # the gun and keep their own look.
        obj("Sway", layer=ARMS_LAYER, children=[
            obj("Model", scale=[MODEL_SCALE] * 3, children=[
                obj("Gun", layer=ARMS_LAYER, components=[skin],
                    children=[mesh_part(p, index) for p in model["parts"]])] + hands)]),
        flash("Muzzle", g["muzzle"]),
        smoke("Smoke", g["muzzle"]),
        obj("ShellPos", position=g["shellpos"], rotation=[0, 90, 0]),
        obj("Sound", components=[{"type": "AudioSource", "playOnAwake": False}]),
        obj("ShotSound", components=[{"type": "AudioSource", "playOnAwake": False, "volume": 0.9}]),
    ]
    if two:
        children.insert(3, flash("Muzzle2", g["muzzle2"]))
    return obj(me, active=False, layer=ARMS_LAYER, position=g["normal"], components=components, children=children)


def ui_rect(anchor, pos, size, pivot=None):
    return rect(anchor, size, pos, pivot)


def part_of(lo=(0, 0), hi=(1, 1)):
    """A RectLayout over the part of its parent from `lo` to `hi` (fractions)."""
    return {"type": "RectLayout", "anchorMin": list(lo), "anchorMax": list(hi), "anchoredPosition": [0, 0],
            "sizeDelta": [0, 0]}


def image(name, anchor, pos, size, color, children=None, active=True, fill=None, pivot=None):
    return obj(name, active=active, components=[ui_rect(anchor, pos, size, pivot), scenekit.image(color, fill)],
               children=children)


def text(name, anchor, pos, size, t, font=24, align="MiddleCenter", color=None):
    return obj(name, components=[ui_rect(anchor, pos, size), scenekit.text(t, font, color, align)])


def hud():
    centre = [0.5, 0.5]
    cross = [image(n, centre, p, s, [1, 1, 1, 0.85]) for n, p, s in (
        ("Top", [0, 14], [3, 12]), ("Bottom", [0, -14], [3, 12]),
        ("Left", [-14, 0], [12, 3]), ("Right", [14, 0], [12, 3]))]
    # A hit: four white ticks round the crosshair; a kill: larger red ones over them.
    marker = [image(n, centre, p, [7, 7], [1, 1, 1, 0.95]) for n, p in (
        ("A", [-11, 11]), ("B", [11, 11]), ("C", [-11, -11]), ("D", [11, -11]))]
    kill = [image(n, centre, p, [11, 11], [1, 0.2, 0.15, 1]) for n, p in (
        ("A", [-16, 16]), ("B", [16, 16]), ("C", [-16, -16]), ("D", [16, -16]))]
    # Where the last shot that hurt came from: an arc of five pieces round the crosshair,
    # the middle one largest (placed by CombatFeedback, middle first).
    arc = [image(f"Piece{i}", centre, [0, 95], [sz, sz], [1, 0.18, 0.12, 0.9])
           for i, sz in enumerate((16, 12, 12, 8, 8))]
    # The reddened edges at low health: six overlapping bands on each edge of the whole
    # screen, so the red deepens towards the edge in small steps.
    def band(name, lo, hi, size, pivot):
        return obj(name, components=[{"type": "RectLayout", "anchorMin": lo, "anchorMax": hi, "pivot": pivot,
                                      "anchoredPosition": [0, 0], "sizeDelta": size, "area": "Screen"},
                                     scenekit.image([0.7, 0.0, 0.0, 0.1])])
    edges = []
    for w in (30, 60, 95, 135, 180, 230):
        edges += [band(f"Left{w}", [0, 0], [0, 1], [w, 0], [0, 0.5]),
                  band(f"Right{w}", [1, 0], [1, 1], [w, 0], [1, 0.5]),
                  band(f"Top{w}", [0, 1], [1, 1], [0, w * 0.6], [0.5, 1]),
                  band(f"Bottom{w}", [0, 0], [1, 0], [0, w * 0.6], [0.5, 0])]
    # The battles' kill feed, newest line on top, under the scores at the upper right; each
    # line on a dark band that keeps it readable against a bright sky.
    feed = [image(f"Line{i}", [1, 1], [-215, -112 - 23 * i], [420, 21], [0, 0, 0, 0.45], children=[
        text("Text", [0.5, 0.5], [0, 0], [408, 21], "", font=16, align="MiddleRight")]) for i in range(4)]
    # Laid out in the safe area. The lower left corner is the banner ad's and the sides are
    # the thumbs' (touch controls), so health and hunger sit at the bottom in the middle and
    # the ammunition in the lower right corner, under the buttons.
    return obj("HUD", components=[scenekit.area_rect()], children=[
        # A light tint over the whole view: the reddened edges below say "low health" without
        # hiding the soldiers who are doing it.
        obj("PainOverlay", components=[scenekit.area_rect("Screen"), scenekit.image([0.75, 0.0, 0.0, 0.28])]),
        obj("LowHealth", active=False, components=[scenekit.area_rect("Screen")], children=edges),
        image("Health", [0.5, 0], [0, 27], [260, 26], [0.05, 0.05, 0.05, 0.7], children=[
            image("Bar", [0.5, 0.5], [0, 0], [252, 18], [0.8, 0.15, 0.12, 0.95], fill=1.0),
            text("Label", [0.5, 0.5], [0, 0], [252, 18], "HEALTH", font=14),
        ]),
        image("HungerBar", [0.5, 0], [0, 56], [260, 18], [0.05, 0.05, 0.05, 0.7], children=[
            image("Bar", [0.5, 0.5], [0, 0], [252, 12], [0.85, 0.6, 0.15, 0.95], fill=1.0),
            text("Label", [0.5, 0.5], [0, 0], [252, 12], "HUNGER", font=11),
        ]),
        image("Ammo", [1, 0], [0, 32], [230, 64], [0.05, 0.05, 0.05, 0.6], pivot=[1, 0.5], children=[
            text("Magazine", [0.5, 0.5], [-55, 4], [110, 50], "0", font=40, align="MiddleRight"),
            text("Reserve", [0.5, 0.5], [52, 0], [80, 40], "0", font=22, align="MiddleLeft",
                 color=[0.8, 0.8, 0.8, 1]),
            text("Grenades", [0.5, 0.5], [95, 0], [40, 40], "0", font=18, color=[0.9, 0.75, 0.3, 1]),
        ]),
        obj("Crosshair", components=[ui_rect(centre, [0, 0], [40, 40])], children=cross),
        obj("HitMarker", active=False, components=[ui_rect(centre, [0, 0], [40, 40])], children=marker),
        obj("KillMarker", active=False, components=[ui_rect(centre, [0, 0], [50, 50])], children=kill),
        obj("DamageIndicator", active=False, components=[ui_rect(centre, [0, 0], [2, 2])], children=arc),
        obj("KillFeed", active=False, components=[scenekit.area_rect()], children=feed),
    ])


def notices():
    """The centre of the screen while the HUD is away: what killed the player, and the word
    that a respawned one is back. Kept apart from the HUD, which hides while the player dies."""
    centre = [0.5, 0.5]
    return obj("Notices", components=[ui_rect(centre, [0, 0], [1280, 720])], children=[
        image("Death", centre, [0, 30], [860, 150], [0.08, 0.0, 0.0, 0.55], active=False, children=[
            text("Title", centre, [0, 28], [840, 64], "KILLED IN ACTION", font=46, color=[1, 0.93, 0.9, 1]),
            text("Cause", centre, [0, -34], [840, 40], "", font=24, color=[1, 0.78, 0.72, 1]),
        ]),
        image("Respawn", centre, [0, 150], [620, 64], [0.02, 0.05, 0.1, 0.6], active=False, children=[
            text("Text", centre, [0, 0], [600, 56], "YOU ARE BACK IN THE FIGHT", font=30,
                 color=[0.85, 0.95, 1, 1]),
        ]),
    ])


def button(name, anchor, pos, size, label, which):
    return obj(name, components=[ui_rect(anchor, pos, size), {"type": "TouchButton", "button": which}],
               children=[text("Label", [0.5, 0.5], [0, 0], size, label, font=16)])


def touch():
    # Anchored to the corners of the safe area, so each stays under its thumb at any width:
    # the stick and RUN at the left (above the banner ad's corner), the fire cluster at the
    # right (above the ammunition).
    left, right = [0, 0], [1, 0]
    buttons = [
        button("Fire", right, [-110, 200], [120, 120], "FIRE", "Fire1"),
        button("Aim", right, [-240, 150], [90, 90], "AIM", "Aim"),
        button("Jump", right, [-60, 350], [80, 80], "JUMP", "Jump"),
        obj("TutorialHint", active=False, components=[ui_rect([0.5, 0.7], [0, 0], [520, 60]),
                                                       {"type": "Image", "color": [0, 0, 0, 0.6]}],
            children=[text("Text", [0.5, 0.5], [0, 0], [520, 60],
                           "Drag the left stick to walk, the right side to look, tap FIRE to shoot", font=18)]),
        button("Crouch", right, [-160, 360], [80, 80], "CROUCH", "Crouch"),
        button("Reload", right, [-250, 270], [80, 80], "RELOAD", "Reload"),
        button("Grenade", right, [-60, 460], [70, 70], "GREN", "ThrowGrenade"),
        button("Melee", right, [-150, 470], [70, 70], "KNIFE", "Melee"),
        button("Run", left, [330, 150], [80, 60], "RUN", "Fire2"),
        button("Switch", right, [-370, 130], [80, 60], "SWITCH", "SwitchWeapon"),
    ]
    return obj("Touch", children=[obj("CF2", components=[scenekit.area_rect()], children=[
        obj("Controls", components=[part_of()], children=[
            obj("LookPad", components=[part_of([0.5, 0]), {"type": "TouchLookArea", "sensitivity": 0.05}]),
            obj("Buttons", components=[part_of()], children=buttons),
            obj("MoveStick", components=[ui_rect(left, [160, 200], [200, 200]), {"type": "TouchStick"}]),
        ])])])


def voices():
    # 0..12 are the controller's; 13 is the player's own kill call (CombatFeedback's).
    lines = {1: "voice_reloading", 2: "voice_grenade", 7: "voice_player_down", 11: "voice_low_ammo",
             12: "voice_low_health", 13: "voice_enemy_down"}
    out = []
    for i in range(14):
        c = {"type": "AudioSource", "playOnAwake": False}
        if i in lines:
            c["clip"] = lines[i]
        out.append(obj(f"Voice{i}", components=[c]))
    return obj("Voices", children=out)


def hands():
    # In the hand's own frame (it is the pivot of the poses), at the guns' model scale.
    def held(name, mesh, color):
        return obj(name, layer=ARMS_LAYER, components=[
            renderer(mesh, material(color, emission=[c * 0.3 for c in color[:3]] + [1]))])
    grenade_model = [held("Sleeve", "guns/grenade_Sleeve", SLEEVE), held("Hand", "guns/grenade_Hand", GLOVE),
                     held("Grenade", "guns/grenade_Grenade", OLIVE)]
    knife_model = [held("Sleeve", "guns/knife_Sleeve", SLEEVE), held("Hand", "guns/knife_Hand", GLOVE),
                   held("Knife", "guns/knife_Knife", BLACK), held("Blade", "guns/knife_Blade", STEEL)]

    def arm(at, model):
        return obj("Arm", layer=ARMS_LAYER, position=at, scale=[MODEL_SCALE] * 3, children=model)
    return obj("Hands", children=[
        obj("WeaponCamera", components=[{"type": "Camera", "fieldOfView": 32, "nearClip": 0.02, "farClip": 5,
                                         "clearFlags": "DepthOnly", "depth": 1, "cullingMask": ARMS_MASK}]),
        obj("GrenadeArms", active=False, children=[arm([0.13, -0.05, 0.36], grenade_model)], components=[
            # Wound back, thrown over the top (the kit lets the grenade go at 0.35 s), then
            # the arm drops out of sight; the grenade in the hand goes when it is let go.
            {"type": "ClipPlayer", "defaultClip": "throw", "clips": [{"name": "throw", "length": 0.8, "tracks": [
                track("Arm", key(0, (0.02, -0.18, -0.02), (30, 0, 0)), key(0.18, (0.05, 0.06, -0.06), (-40, -10, 15)),
                      key(0.36, (-0.05, 0.03, 0.1), (30, 5, -5)), key(0.6, (-0.07, -0.2, 0.08), (60, 10, -10)),
                      key(0.8, (-0.07, -0.32, 0.04), (70, 10, -10))),
                track("Arm/Grenade", key(0.34), key(0.35, (0, -5, 0)))]}]},
            {"type": "GrenadeThrower", "grenade": "Pools/Grenade", "releasePoint": "Player/MainCamera/Firer",
             "releaseSeconds": 0.35, "throwSpeed": 14, "upSpeed": 3, "inventory": "Player"},
            {"type": "AudioSource", "clip": "grenade_throw", "playOnAwake": True}]),
        obj("MeleeArms", active=False, children=[arm([0.1, -0.08, 0.38], knife_model)], components=[
            # Drawn back to the right, slashed across the view as the blow lands (0.18 s),
            # and taken down.
            {"type": "ClipPlayer", "defaultClip": "strike", "clips": [{"name": "strike", "length": 0.55, "tracks": [
                track("Arm", key(0, (0.08, -0.16, -0.04), (20, 30, 10)), key(0.1, (0.1, 0.03, -0.02), (-15, 45, 35)),
                      key(0.2, (-0.16, 0.0, 0.08), (10, -45, -25)), key(0.38, (-0.18, -0.12, 0.04), (30, -55, -25)),
                      key(0.55, (-0.12, -0.3, 0), (50, -40, -20)))]}]},
            {"type": "MeleeWeapon", "damage": 60, "reach": 2.0, "strikeSeconds": 0.18, "origin": "Player/MainCamera",
             "layerMask": signed(SHOT_MASK), "inventory": "Player"},
            {"type": "AudioSource", "clip": "melee_swing", "playOnAwake": True}]),
    ])


def pools():
    shell = obj("Shell", active=False, layer=SHELL_LAYER, scale=[1, 1, 1], components=[
        {"type": "BoxCollider", "size": [0.012, 0.012, 0.03]},
        {"type": "Rigidbody", "mass": 1, "drag": 0.5},
    ], children=[obj("Case", layer=SHELL_LAYER, scale=[0.012, 0.03, 0.012], rotation=[90, 0, 0],
                     components=[{"type": "MeshRenderer", "mesh": "cylinder",
                                  "material": {"color": [0.8, 0.62, 0.25, 1], "emission": [0.1, 0.08, 0.02, 1]}}])])
    grenade = obj("Grenade", active=False, layer=SHELL_LAYER, components=[
        {"type": "SphereCollider", "radius": 0.06},
        {"type": "Rigidbody", "mass": 0.4, "drag": 0.1, "angularDrag": 0.5},
        {"type": "Grenade", "fuse": 2.5, "radius": 6, "damage": 150, "force": 900,
         "blast": "Pools/Grenade/Blast", "body": "Pools/Grenade/Body"},
    ], children=[
        obj("Body", layer=SHELL_LAYER, scale=[0.1, 0.12, 0.1], components=[
            {"type": "MeshRenderer", "mesh": "sphere", "material": {"color": OLIVE}}]),
        obj("Blast", active=False, components=[
            {"type": "ParticleSystem", "looping": False, "duration": 0.1, "burst": 60, "emissionRate": 0,
             "lifetime": 1.2, "startSpeed": 6, "spread": 80, "startSize": 0.6, "endSize": 2.5,
             "startColor": [1, 0.7, 0.3, 1], "endColor": [0.25, 0.22, 0.2, 0], "gravity": -1, "additive": True,
             "maxParticles": 80},
            {"type": "Light", "lightType": "Point", "color": [1, 0.6, 0.3, 1], "intensity": 6, "range": 14},
            {"type": "AudioSource", "clip": "grenade_blast", "playOnAwake": True, "spatialBlend": 1}]),
    ])
    tracer = obj("Tracer", active=False, components=[
        {"type": "MeshRenderer", "mesh": "box",
         "material": {"color": [1, 0.85, 0.5, 1], "emission": [1, 0.8, 0.4, 1], "unlit": True}}])
    impacts = []
    for name, color in (("ImpactDirt", [0.25, 0.2, 0.15, 1]), ("ImpactMetal", [0.9, 0.85, 0.7, 1]),
                        ("ImpactWood", [0.35, 0.22, 0.12, 1]), ("ImpactFlesh", [0.5, 0.05, 0.05, 1])):
        impacts.append(obj(name, active=False, children=[
            obj("Mark", scale=[0.08, 0.08, 0.01], components=[
                {"type": "MeshRenderer", "mesh": "box", "material": {"color": [0.05, 0.05, 0.05, 1]}}]),
            obj("Spray", components=[
                {"type": "ParticleSystem", "looping": False, "duration": 0.05, "burst": 8, "emissionRate": 0,
                 "lifetime": 0.4, "startSpeed": 1.5, "spread": 40, "startSize": 0.05, "endSize": 0.12,
                 "startColor": color, "endColor": [color[0], color[1], color[2], 0], "gravity": 4,
                 "maxParticles": 10}])]))
    return obj("Pools", active=False, children=[shell, grenade, tracer] + impacts)


def sway_clips():
    """The guns' sway while held: breath standing still, a bob per step walking and running,
    a dip in the air. The player controller's "speed" and "grounded" choose (weapon_animator)."""
    def loop(name, length, keys):
        return {"name": name, "length": length, "loop": True,
                "tracks": [track(f"{g['obj']}/Sway", *keys) for g in GUNS]}
    def step(length, side, drop, roll):
        q = length / 4
        return [key(0), key(q, (side, -drop, 0), (drop * 60, 0, -roll)), key(2 * q),
                key(3 * q, (-side, -drop, 0), (drop * 60, 0, roll)), key(length)]
    return [
        loop("idle", 3.0, [key(0), key(1.5, (0, 0.0025, 0), (-0.6, 0.3, 0.3)), key(3.0)]),
        loop("walk", 0.7, step(0.7, 0.006, 0.006, 1.2)),
        loop("run", 0.42, step(0.42, 0.014, 0.012, 3.0)),
        loop("air", 1.0, [key(0), key(0.2, (0, -0.015, 0), (4, 0, 0)), key(1.0, (0, -0.015, 0), (4, 0, 0))]),
    ]


def weapon_animator():
    def cond(p, mode, threshold=0):
        return {"parameter": p, "mode": mode, "threshold": threshold}
    grounded = cond("grounded", "If")
    return {"type": "Animator", "defaultState": "idle",
            "parameters": [{"name": "grounded", "type": "Bool", "defaultBool": True},
                           {"name": "speed", "type": "Float"}, {"name": "jump", "type": "Bool"}],
            "states": [{"name": n, "clip": n} for n in ("idle", "walk", "run", "air")],
            "transitions": [
                {"to": "air", "conditions": [cond("grounded", "IfNot")]},
                {"to": "idle", "conditions": [grounded, cond("speed", "Less", 0.5)]},
                {"to": "walk", "conditions": [grounded, cond("speed", "Greater", 0.5), cond("speed", "Less", 6)]},
                {"to": "run", "conditions": [grounded, cond("speed", "Greater", 6)]},
            ]}


def rig():
    weapon_root = obj("WeaponRoot", components=[
        weapon_animator(), {"type": "ClipPlayer", "playAutomatically": False, "clips": sway_clips()},
        {"type": "GunsSelection"}], children=[hands()] + [gun(g, i) for i, g in enumerate(GUNS)])
    camera = obj("MainCamera", tag="MainCamera", position=[0, 1.75, 0], components=[
        {"type": "Camera", "fieldOfView": 65, "nearClip": 0.1, "farClip": 400, "cullingMask": signed(WORLD_MASK),
         "backgroundColor": [0.02, 0.03, 0.06, 1]},
        {"type": "CameraPitchRotator"},
        {"type": "AudioListener"},
        {"type": "CameraEffects"},
        {"type": "Animator"},
    ], children=[
        weapon_root,
        obj("Firer", components=[{
            "type": "RayFirer", "layerMask": signed(SHOT_MASK), "tracer": "Pools/Tracer", "inventory": "Player",
            "impacts": [{"tag": "", "effect": "Pools/ImpactDirt"}, {"tag": "Metal", "effect": "Pools/ImpactMetal"},
                        {"tag": "Wood", "effect": "Pools/ImpactWood"}] +
                       [{"tag": t, "effect": "Pools/ImpactFlesh"} for t in SOLDIER_TAGS]}]),
        obj("Torch", position=[0.3, -0.2, 0.3], components=[
            {"type": "Light", "lightType": "Spot", "color": [1, 0.95, 0.85, 1], "intensity": 2.2, "range": 30,
             "spotAngle": 40}]),
    ])
    sounds = "Player/"
    player = obj("Player", tag="Player", layer=PLAYER_LAYER, components=[
        {"type": "CharacterController", "height": 2, "radius": 0.4, "centre": [0, 1, 0], "stepOffset": 0.35},
        {"type": "BoxCollider", "isTrigger": True, "size": [0.7, 1.8, 0.7], "centre": [0, 0.9, 0]},
        # The player's dot on a minimap that draws markers (the night's shows the still level).
        {"type": "MinimapMarker", "color": [0.85, 0.95, 1, 1], "size": 4},
        {"type": "LookRotator", "pitchRotator": "Player/MainCamera"},
        {"type": "WeaponInventory", "weaponRoot": "Player/MainCamera/WeaponRoot", "firstWeaponChild": 1,
         "grenades": 3, "magazineText": "HUD/Ammo/Magazine", "reserveText": "HUD/Ammo/Reserve",
         "grenadeText": "HUD/Ammo/Grenades", "crosshair": "HUD/Crosshair", "hitMarker": "HUD/HitMarker"},
        # A jump of knee height: at the code's 2 units/s against gravity 20 it would clear 0.1.
        {"type": "playercontroller", "CF2": "Touch/CF2", "mycamera": "Player/MainCamera", "jumpHeight": 5.5,
         "Hunger": "HUD/HungerBar/Bar", "healthtext": "HUD/Health/Bar", "hurtsounds": ["hurt_1", "hurt_2"],
         "painflashtexture": "HUD/PainOverlay", "recoilCamera": "Player/MainCamera",
         "myAudioSource": sounds + "Footsteps", "myAudioSource2": sounds + "Effects",
         "walkloop": "walk_loop", "runloop": "run_loop", "crouchloop": "crouch_loop", "climbloop": "climb_loop",
         "jumpclip": "jump", "landclip": "land", "pickup": "pickup_ammo", "voices": "Player/Voices",
         "weaponroot": "Player/MainCamera/WeaponRoot", "head": "Player/MainCamera",
         "mask": signed(SHOT_MASK), "deathNotice": "Notices/Death", "respawnNotice": "Notices/Respawn"},
        {"type": "CombatFeedback", "killMarker": "HUD/KillMarker", "audioSource": sounds + "Feedback",
         "hitSound": "hit_marker", "killSound": "kill_marker", "damageIndicator": "HUD/DamageIndicator",
         "lowHealth": "HUD/LowHealth", "killFeed": "HUD/KillFeed", "voices": "Player/Voices",
         "enemyDownVoice": 13},
    ], children=[
        camera,
        obj("Footsteps", components=[{"type": "AudioSource", "playOnAwake": False, "volume": 0.6}]),
        obj("Effects", components=[{"type": "AudioSource", "playOnAwake": False}]),
        voices(),
        obj("Feedback", components=[{"type": "AudioSource", "playOnAwake": False, "volume": 0.8}]),
    ])
    return {"name": "PlayerRig", "children": [player, hud(), touch(), pools(), notices()]}


def main():
    GUNGEN.write(MESHES, PLAIN_MESHES)
    root = os.path.join(os.path.dirname(__file__), "..", "..")
    out = os.path.normpath(os.path.join(root, "assets", "prefabs", "PlayerRig.json"))
    scenekit.write(out, rig(), "The first-person player rig. Written by tools/rig/make_player_rig.py: change that, not this.")
    print("wrote", out)


if __name__ == "__main__":
    main()
