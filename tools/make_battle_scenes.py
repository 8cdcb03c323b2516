#!/usr/bin/env python3
"""Writes the two team-battle scenes and the soldier prefab.

    tools/make_battle_scenes.py [ASSETS_DIR]     (default: assets/ beside this folder)

assets/prefabs/battle/Soldier.json   the soldier: capsule, behaviour, and the skinned figure of
                                     tools/figuregen with its rifle and lamp
assets/scenes/BoxP5.json             a lit yard of boxes, walls, ramps and crates
assets/scenes/NightP5.json           the same fight at night among lamps and fog

The level geometry is listed once per map below (centre, size, look); each piece becomes a
box collider with a box mesh of the same size, so what a soldier walks round is what the
player sees. The output is the same on every run.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "figuregen"))
import prefab as figure_prefab  # noqa: E402
from scenekit import area_rect, call, floor_pieces, image, material, obj, open_panel, rect, renderer, text, write

# ------------------------------------------------------------------ small builders


def button(name, anchor, size, label, calls, color=(0.15, 0.3, 0.42, 0.95), active=None):
    o = obj(name, components=[rect(anchor, size), image(list(color)),
                              {"type": "Button", "onClick": [call(*c) for c in calls]}],
            children=[obj("Label", components=[rect((0.5, 0.5), size), text(label, 18)])])
    if active is not None:
        o["active"] = active
    return o


def label_box(name, anchor, size, caption, value, color):
    """A HUD box whose child 0 carries the number."""
    return obj(name, components=[rect(anchor, size), image(color)], children=[
        obj("Value", components=[rect((0.5, 0.4), (size[0], size[1] * 0.7)), text(value, 34)]),
        obj("Caption", components=[rect((0.5, 0.88), (size[0], 22)), text(caption, 14)]),
    ])


CONTROLLER = "GameContoller"
WRITTEN_BY = " Written by tools/make_battle_scenes.py; change that, not this."

# ------------------------------------------------------------------ the soldier

GRENADE_LAYER = 10  # the player rig's layer for cases and grenades: off the player's capsule
ENEMY_COLOR = [0.78, 0.22, 0.16, 1]
ALLY_COLOR = [0.2, 0.45, 0.9, 1]
# The team's glow at a soldier's silhouette: faint by day, it is what shows a soldier's side at
# night and at a distance. The last number is how much of it shows on the faces towards the
# viewer: none, since a round figure has silhouette all round it (a box had only edges).
ENEMY_RIM = [0.36, 0.05, 0.02, 0.0]
ALLY_RIM = [0.04, 0.17, 0.44, 0.0]
# Body and face by kind of soldier, the outfit by side.
FIGURE_MESH = {"rifle": "figures/soldier_a", "smg": "figures/soldier_c", "heavy": "figures/soldier_b"}
OUTFIT = {True: "red", False: "blue"}
# The figure holds its rifle on GunMount, where the muzzle flash hangs.
SHIELD = "Figure/" + "/".join(figure_prefab.skeleton.chain("Chest")) + "/Shield"
MUZZLE = "Figure/" + "/".join(figure_prefab.skeleton.chain("HandR")) + "/GunMount/Flash"


def figure_paint(mesh, outfit, rim):
    """The override that gives the prefab's figure a body, an outfit and a side's glow."""
    return {"Figure": {"SkinnedMeshRenderer": {"mesh": mesh, "material": {
        "color": [1, 1, 1, 1], "texture": "figures/" + outfit, "rim": list(rim)}}}}


def muzzle_flash():
    """The rifle's flash at its muzzle, on GunMount (the rifle itself is part of the figure's
    mesh, in the clips' gun frame: the origin in the right palm, the barrel along +Z)."""
    return [obj("Flash", [0, 0.065, 0.62], [renderer("sphere", material(
        [1, 0.85, 0.4, 1], emission=[1, 0.7, 0.2, 1], unlit=True))],
        scale=[0.22, 0.22, 0.3], active=False, children=[
            obj("Glow", [0, 0, 0], [{"type": "Light", "lightType": "Point",
                                     "color": [1, 0.75, 0.4, 1], "intensity": 3.0, "range": 9}])])]


def lamp():
    """The lamp on the chest: its lens shines towards whoever the soldier faces, and its cone
    lights the ground ahead."""
    return [
        obj("Lamp", [0, 0, 0], [renderer("sphere", material(
            [1, 0.95, 0.8, 1], emission=[1, 0.95, 0.8, 1], unlit=True))], scale=[0.07, 0.07, 0.03]),
        obj("Beam", [0, 0, 0.04], [{"type": "Light", "lightType": "Spot", "color": [1, 0.93, 0.8, 1],
                                    "intensity": 1.6, "range": 16, "spotAngle": 34}]),
    ]


def soldier_prefab():
    shield = obj("Shield", [0, -0.2, 0.42], [renderer("box", material([0.35, 0.38, 0.4, 1]))],
                 scale=[0.6, 0.9, 0.06], active=False)
    figure = figure_prefab.figure_object(
        "Figure", FIGURE_MESH["rifle"], OUTFIT[True], figure_prefab.SOLDIER_STATES, rim=ENEMY_RIM,
        components=[dict({"type": "SoldierFigure"}, **figure_prefab.STRIDE_SPEEDS),
                    {"type": "Ragdoll", "layer": GRENADE_LAYER}],
        attach={"GunMount": muzzle_flash(), "LampMount": lamp(), "Chest": [shield]}, position=[0, 0, 0])
    figure["children"].append(obj("Tracer", [0, 1.3, 1], [renderer("box", material(
        [1, 0.9, 0.5, 1], emission=[1, 0.8, 0.3, 1], unlit=True))], active=False))
    # What it throws: the player's grenade (fuse, blast, sound), thrown from the soldier's
    # hand; on the layer that never touches the player's capsule, like the player's own.
    grenade = obj("Grenade", [0, 1.7, 0.6], [
        {"type": "SphereCollider", "radius": 0.06},
        {"type": "Rigidbody", "mass": 0.4, "drag": 0.1, "angularDrag": 0.5},
        {"type": "Grenade", "fuse": 2.5, "radius": 6, "damage": 150, "force": 900,
         "blast": "Grenade/Blast", "body": "Grenade/Body"},
    ], [
        obj("Body", [0, 0, 0], [renderer("sphere", material([0.3, 0.35, 0.2, 1]))], scale=[0.1, 0.12, 0.1],
            layer=GRENADE_LAYER),
        obj("Blast", [0, 0, 0], [
            {"type": "ParticleSystem", "looping": False, "duration": 0.1, "burst": 60, "emissionRate": 0,
             "lifetime": 1.2, "startSpeed": 6, "spread": 80, "startSize": 0.6, "endSize": 2.5,
             "startColor": [1, 0.7, 0.3, 1], "endColor": [0.25, 0.22, 0.2, 0], "gravity": -1, "additive": True,
             "maxParticles": 80},
            {"type": "Light", "lightType": "Point", "color": [1, 0.6, 0.3, 1], "intensity": 6, "range": 14},
            {"type": "AudioSource", "clip": "grenade_blast", "playOnAwake": True, "spatialBlend": 1}],
            active=False),
    ], layer=GRENADE_LAYER, active=False)
    return {
        "name": "Soldier",
        "components": [
            {"type": "CharacterController", "centre": [0, 0.9, 0], "height": 1.8, "radius": 0.4,
             "stepOffset": 0.4},
            {"type": "Soldier", "muzzle": MUZZLE, "shotSound": "shot_rifle",
             "stepSound": "footstep_1", "grenade": "Grenade", "grenadeSound": "grenade_throw",
             "grenadeVoice": "voice_grenade"},
            {"type": "SoldierLink"},
            {"type": "AudioSource", "playOnAwake": False, "spatialBlend": 1, "volume": 0.8},
        ],
        "children": [figure, grenade],
    }


# Kinds of soldier: rifleman, gunner (fast, wide), heavy with a shield.
KINDS = {
    "rifle": {"damage": 9, "fireRate": 4, "magazine": 24, "inaccuracy": 3, "maxHealth": 70},
    "smg": {"damage": 6, "fireRate": 8, "magazine": 32, "inaccuracy": 4.5, "maxHealth": 65,
            "runSpeed": 5.0},
    "heavy": {"damage": 12, "fireRate": 3, "magazine": 18, "inaccuracy": 3.5, "maxHealth": 90,
              "shield": True, "runSpeed": 3.8},
}


ALLY_DAMAGE = 2.0
ALLY_RATE = 1.25


def soldier_template(name, tag, kind, enemy):
    fields = dict(KINDS[kind])
    if not enemy:
        # The allies are tuned weaker by level (less health, wider aim, at the low ranks):
        # their guns hit harder and faster so that both sides still score.
        fields["damage"] = round(fields["damage"] * ALLY_DAMAGE, 2)
        fields["fireRate"] = round(fields["fireRate"] * ALLY_RATE, 2)
    fields["health"] = fields["maxHealth"]
    if kind == "smg":
        fields["shotSound"] = "shot_smg"
    overrides = figure_paint(FIGURE_MESH[kind], OUTFIT[enemy], ENEMY_RIM if enemy else ALLY_RIM)
    overrides["."] = {"Soldier": fields}
    if kind == "heavy":
        overrides[SHIELD] = {"active": True}
    return {"prefab": "battle/Soldier", "name": name, "tag": tag, "active": False,
            "overrides": overrides}


def player_rig(name, active, night):
    """The player's rig; its death goes back to the scene's player spawner."""
    sky = [0.02, 0.03, 0.06, 1] if night else [0.55, 0.7, 0.9, 1]
    return {"prefab": "PlayerRig", "name": name, "active": active,
            "overrides": {"Player": {"playercontroller": {"spawning": "PlayerSpawner"}},
                          "Player/MainCamera": {"Camera": {"backgroundColor": sky}}}}


# ------------------------------------------------------------------ the maps

# (name, centre, size, look) with look in: wall, crate, bunker, ramp, platform
def yard_layout():
    L = []
    # Outer walls round a 64 × 84 yard.
    L += [("WallNorth", (0, 2, 42.5), (66, 4, 1), "wall"), ("WallSouth", (0, 2, -42.5), (66, 4, 1), "wall"),
          ("WallEast", (32.5, 2, 0), (1, 4, 84), "wall"), ("WallWest", (-32.5, 2, 0), (1, 4, 84), "wall")]
    # The middle line: a bunker and two barriers, with three ways through.
    L += [("Bunker", (0, 1.5, 0), (6, 3, 6), "bunker"),
          ("BarrierWest", (-13, 1.5, 0), (10, 3, 1), "wall"),
          ("BarrierEast", (13, 1.5, 0), (10, 3, 1), "wall")]
    # Lane walls that break the long sight lines along the sides.
    L += [("LaneWallWest", (-21, 1.5, -14), (1, 3, 12), "wall"),
          ("LaneWallEast", (21, 1.5, 14), (1, 3, 12), "wall"),
          ("LaneWallWest2", (-21, 1.5, 18), (1, 3, 8), "wall"),
          ("LaneWallEast2", (21, 1.5, -18), (1, 3, 8), "wall")]
    # Crates to crouch behind (1.5 high), and two stacks that nobody sees over.
    crates = [(-8, -20), (6, -22), (-26, -4), (26, 4), (-6, 20), (8, 22), (14, -8), (-14, 8),
              (0, -12), (0, 12), (-4, -30), (4, 30), (-16, -26), (16, 26)]
    for i, (x, z) in enumerate(crates):
        L.append((f"Crate{i + 1}", (x, 0.75, z), (1.6, 1.5, 1.6), "crate"))
    L += [("StackWest", (-26, 1.2, 26), (3, 2.4, 3), "crate"), ("StackEast", (26, 1.2, -26), (3, 2.4, 3), "crate")]
    # Two raised decks with a ramp each, one near each base.
    L += [("DeckWest", (-26, 0.75, -33), (8, 1.5, 6), "platform"),
          ("DeckEast", (26, 0.75, 33), (8, 1.5, 6), "platform")]
    return L


RAMPS = [  # name, centre, size, rotation about X (degrees)
    ("RampWest", (-26, 0.75, -26.9), (4, 0.3, 6.3), 14),
    ("RampEast", (26, 0.75, 26.9), (4, 0.3, 6.3), -14),
]


def depot_layout():
    """The night map: a container depot. Rows of containers make three lanes, a shed
    stands in the middle, sandbags give low cover, and a loading dock with a ramp at each
    end runs along the west wall."""
    L = [("WallNorth", (0, 2, 42.5), (66, 4, 1), "wall"), ("WallSouth", (0, 2, -42.5), (66, 4, 1), "wall"),
         ("WallEast", (32.5, 2, 0), (1, 4, 84), "wall"), ("WallWest", (-32.5, 2, 0), (1, 4, 84), "wall")]
    L.append(("Shed", (0, 2, 0), (10, 4, 6), "bunker"))
    containers = [(-16, -24), (-4, -26), (10, -23), (20, -12), (-18, -10), (6, -12),
                  (16, 24), (4, 26), (-10, 23), (-20, 12), (18, 10), (-6, 12)]
    for i, (x, z) in enumerate(containers):
        L.append((f"Container{i + 1}", (x, 1.3, z), (6, 2.6, 2.4), "container"))
    bags = [(-8, -4), (8, 4), (-14, 2), (14, -2), (0, -18), (0, 18), (24, -30), (-24, 30),
            (26, 2), (12, -33), (-12, 33)]
    for i, (x, z) in enumerate(bags):
        L.append((f"Sandbags{i + 1}", (x, 0.6, z), (3, 1.2, 0.8), "sandbags"))
    L.append(("Dock", (-28, 0.75, 0), (4, 1.5, 14), "platform"))
    return L


DEPOT_RAMPS = [
    ("DockRampSouth", (-28, 0.75, -10.05), (4, 0.3, 6.3), -14),
    ("DockRampNorth", (-28, 0.75, 10.05), (4, 0.3, 6.3), 14),
]


def level_objects(night):
    looks = {
        "container": material([0.45, 0.65, 0.55, 1], "metal", [2, 1]),
        "sandbags": material([0.62, 0.56, 0.42, 1], "ground", [2, 1]),
        "wall": material([0.78, 0.78, 0.8, 1] if not night else [0.55, 0.56, 0.6, 1], "concrete", [4, 1]),
        "bunker": material([0.7, 0.72, 0.68, 1], "concrete", [2, 1]),
        "crate": material([0.85, 0.7, 0.5, 1], "wood", [1, 1]),
        "platform": material([0.7, 0.72, 0.75, 1], "metal", [2, 2]),
        "ramp": material([0.7, 0.72, 0.75, 1], "metal", [1, 2]),
    }
    out = []
    for name, centre, size, look in (depot_layout() if night else yard_layout()):
        out.append(obj(name, centre, [renderer("box", looks[look]), {"type": "BoxCollider"}],
                       scale=list(size)))
    for name, centre, size, angle in (DEPOT_RAMPS if night else RAMPS):
        out.append(obj(name, centre, [renderer("box", looks["ramp"]), {"type": "BoxCollider"}],
                       scale=list(size), rotation=[angle, 0, 0]))
    if night:
        # The lamps past a surface's first few are lit at its vertices, so at night the
        # ground's top is a grid of planes (those out of view are not drawn either), and the
        # box under it only collides.
        out.insert(0, obj("Ground", (0, -0.5, 0), [{"type": "BoxCollider"}], scale=[66, 1, 86]))
        out.insert(1, floor_pieces(material([0.4, 0.42, 0.45, 1], "asphalt", [4, 4]), 66, 86, 4, 5))
    else:
        out.insert(0, obj("Ground", (0, -0.5, 0), [
            renderer("box", material([0.6, 0.62, 0.6, 1], "concrete", [16, 20])),
            {"type": "BoxCollider"}], scale=[66, 1, 86]))
    return obj("Level", children=out)


ENEMY_MARKERS = [(-10, 0, 37), (0, 0, 38), (10, 0, 37)]
ALLY_MARKERS = [(-10, 0, -37), (0, 0, -38.5), (10, 0, -37)]
PLAYER_MARKER = (0, 0, -36)


def markers():
    kids = [obj(f"EnemyMarker{i + 1}", p) for i, p in enumerate(ENEMY_MARKERS)]
    kids += [obj(f"AllyMarker{i + 1}", p) for i, p in enumerate(ALLY_MARKERS)]
    kids.append(obj("PlayerMarker", PLAYER_MARKER))
    # Coloured pads show a person where each side starts.
    for i, p in enumerate(ENEMY_MARKERS):
        kids.append(obj(f"EnemyPad{i + 1}", (p[0], 0.02, p[2]), [renderer("box", material(
            ENEMY_COLOR, emission=[0.3, 0.05, 0.02, 1]))], scale=[2, 0.04, 2]))
    for i, p in enumerate(ALLY_MARKERS):
        kids.append(obj(f"AllyPad{i + 1}", (p[0], 0.02, p[2]), [renderer("box", material(
            ALLY_COLOR, emission=[0.04, 0.1, 0.3, 1]))], scale=[2, 0.04, 2]))
    return obj("Markers", children=kids)


def spawners(night):
    enemies = obj("Enemies", components=[dict(
        {"type": "EnemySpawning"},
        **{f"player{i + 1}": f"Enemies/Enemy{i + 1}" for i in range(3)},
        **{f"spawningposition{i + 1}": f"Markers/EnemyMarker{i + 1}" for i in range(3)})],
        children=[soldier_template("Enemy1", "Enemy1", "rifle", True),
                  soldier_template("Enemy2", "Enemy2", "smg", True),
                  soldier_template("Enemy3", "Enemy3", "heavy", True)])
    allies = obj("Playerspawning", components=[
        dict({"type": "EnemySpawning"},
             **{f"player{i + 4}": f"Playerspawning/Ally{i + 1}" for i in range(3)},
             **{f"spawningposition{i + 4}": f"Markers/AllyMarker{i + 1}" for i in range(3)}),
    ], children=[soldier_template("Ally1", "Ally1", "rifle", False),
                 soldier_template("Ally2", "Ally2", "smg", False),
                 soldier_template("Ally3", "Ally3", "heavy", False)])
    # The player has a spawner of its own, so that hiding the soldier groups at the end
    # leaves the player's view of the field behind the result panel.
    players = [player_rig("PlayerTemplate", False, night)]
    if night:
        # The first player stands in the scene already; the template makes the later ones.
        first = player_rig("PlayerOne", True, night)
        first["position"] = list(PLAYER_MARKER)
        players.append(first)
    player = obj("PlayerSpawner", components=[
        {"type": "PlayerSpawning", "myplayer": "PlayerSpawner/PlayerTemplate",
         "spawnposition": "Markers/PlayerMarker", "controller": CONTROLLER},
    ], children=players)
    return [enemies, allies, player]


VOICES = ["voice_battle_start_1", "voice_reloading", "voice_grenade", "voice_team_leading",
          "voice_team_trailing", "voice_almost_won", "voice_enemy_almost_won", "voice_player_down",
          "voice_victory", "voice_defeat", "voice_battle_start_2"]


def voices():
    return obj("Voices", children=[
        obj(f"Voice{i}", components=[{"type": "AudioSource", "clip": c, "playOnAwake": False}])
        for i, c in enumerate(VOICES)])


def figure_rows(prefix, labels):
    rows = []
    for i, lab in enumerate(labels):
        rows.append(obj(f"{prefix}{i}", components=[
            rect((0.5, 0.86 - 0.1 * i), (420, 36)), text(lab, 18, align="MiddleLeft")], children=[
            obj("Value", components=[rect((0.9, 0.5), (120, 36)), text("0", 20, [1, 0.85, 0.3, 1], "MiddleRight")])]))
    return rows


def result_panel(name, title, color, won):
    """Child 0: four figures, a title, a note, the rank bar with its label; child 1: the team
    scoreboard (four allies, then the player); then the panel's own buttons."""
    labels = ["Rank power", "Kill power", "Win coins", "Kill coins"]
    figures = obj("Figures", components=[rect((0.3, 0.52), (460, 420))], children=figure_rows("Figure", labels) + [
        obj("Title", components=[rect((0.5, 1.05), (460, 60)), text(title, 40, color)]),
        obj("Note", components=[rect((0.5, 0.44), (460, 30)), text("Rank", 16)]),
        obj("Rank", components=[rect((0.5, 0.3), (400, 40))], children=[
            obj("Bar", components=[rect((0.5, 0.5), (400, 28)), image([0.1, 0.1, 0.12, 1])], children=[
                obj("Fill", components=[rect((0.5, 0.5), (396, 24)), image([1, 0.75, 0.2, 1], 0)])]),
            obj("Label", components=[rect((1.1, 0.5), (80, 40))], children=[
                obj("Number", components=[rect((0.5, 0.5), (80, 40)), text("1", 24)])]),
        ]),
    ])
    team_rows = []
    for i in range(4):
        team_rows.append(obj(f"Ally{i}", components=[rect((0.5, 0.8 - 0.12 * i), (300, 36)),
                                                     text(f"Ally {i + 1}", 18, align="MiddleLeft")],
                             children=[obj("Kills", components=[rect((0.85, 0.5), (80, 36)), text("0", 20, align="MiddleRight")])]))
    team_rows.append(obj("You", components=[rect((0.5, 0.32), (300, 36)), text("You", 20, [1, 0.85, 0.3, 1], "MiddleLeft")],
                         children=[obj("Kills", components=[rect((0.85, 0.5), (80, 36)), text("0", 22, [1, 0.85, 0.3, 1], "MiddleRight")])]))
    team = obj("Team", components=[rect((0.78, 0.55), (320, 360)), text("Team kills", 20, align="UpperCenter")],
               children=team_rows)
    kids = [figures, team]
    if not won:
        kids.append(button("Retry", (0.35, 0.1), (200, 56), "Retry", [(CONTROLLER, "RetryLevel", 0)]))
        kids.append(button("Menu", (0.65, 0.1), (200, 56), "Menu", [(CONTROLLER, "MainMenu", 0)]))
    # Between the HUD's score boxes, which stay readable above it, and the banner ad's corner.
    return obj(name, components=[rect((0.5, 0.5), (1000, 560), (0, -15)), image([0.03, 0.05, 0.08, 0.92])],
               children=kids, active=False)


def canvas():
    hud = obj("HUD", components=[area_rect()], children=[
        label_box("Ekill", (0.58, 0.93), (120, 70), "ENEMY", "0", [0.55, 0.12, 0.1, 0.85]),
        label_box("Pkill", (0.42, 0.93), (120, 70), "YOUR TEAM", "0", [0.1, 0.25, 0.55, 0.85]),
        obj("Kills", components=[rect((0.5, 0.84), (400, 30)), text("First side to the kill target wins", 16)]),
        button("Pause", (0.95, 0.93), (72, 72), "Pause",
               [("Canvas/PauseMenu", "SetActive", 1), (CONTROLLER, "PauseGame", 0)]),
    ])
    # FocusScope: keys and the gamepad work the pause panel; the settings open over it.
    pause = obj("PauseMenu", components=[rect((0.5, 0.5), (560, 460)), image([0.04, 0.06, 0.09, 0.88]),
                                         {"type": "FocusScope"}],
                active=False, children=[
        obj("Title", components=[rect((0.5, 0.9), (500, 50)), text("PAUSED", 30)]),
        button("Settings", (0.86, 0.9), (120, 44), "Settings", [("Canvas/SettingsPanel", "SetActive", 1)]),
        button("Resume", (0.5, 0.72), (220, 56), "Resume",
               [("Canvas/PauseMenu", "SetActive", 0), (CONTROLLER, "ResumeGame", 0)]),
        button("Retry", (0.5, 0.58), (220, 56), "Retry", [(CONTROLLER, "RetryLevel", 0)]),
        button("Menu", (0.5, 0.44), (220, 56), "Menu", [(CONTROLLER, "MainMenu", 0)]),
        obj("LookSensitivity", components=[rect((0.5, 0.28), (360, 30)), {
            "type": "Slider", "minValue": 0, "maxValue": 1, "value": 0.5,
            "onValueChanged": [{"target": CONTROLLER, "operation": "normalsensitivity"}]}],
            children=[obj("Label", components=[rect((0.5, 1.2), (360, 30)), text("Look sensitivity", 16)])]),
        obj("ScopeSensitivity", components=[rect((0.5, 0.12), (360, 30)), {
            "type": "Slider", "minValue": 0, "maxValue": 1, "value": 0.5,
            "onValueChanged": [{"target": CONTROLLER, "operation": "scopesensitivitycall"}]}],
            children=[obj("Label", components=[rect((0.5, 1.2), (360, 30)), text("Scope sensitivity", 16)])]),
    ])
    # At the bottom in the middle: the banner ad keeps the lower left corner.
    ending = obj("Ending", components=[rect((0.5, 0), (360, 36), (0, 30)), text("Battle over", 24)], active=False)
    # The result panels and the victory's button groups free the mouse, take keys and the
    # pad, and Back leaves for the menu.
    menu = open_panel(obj("MenuButtons", active=False, children=[
        button("Menu", (0.35, 0.2), (200, 56), "Menu", [(CONTROLLER, "MainMenu", 0)])]), "Menu")
    nxt = open_panel(obj("NextButtons", active=False, children=[
        button("Next", (0.65, 0.2), (200, 56), "Next battle", [(CONTROLLER, "NextLevel", 0)])]))
    return obj("Canvas", components=[area_rect()],
        children=[hud, pause, {"prefab": "ui/SettingsPanel", "name": "SettingsPanel", "active": False},
                  open_panel(result_panel("LevelComplete", "VICTORY", [0.4, 1, 0.5, 1], True)),
                  open_panel(result_panel("LevelFailed", "DEFEAT", [1, 0.4, 0.35, 1], False), "Menu"),
                  ending, menu, nxt])


def controller(night):
    return obj(CONTROLLER, tag="GameController", components=[{
        "type": "GameController",
        "menu": "Canvas/MenuButtons",
        "next": "Canvas/NextButtons",
        "PreviousScene": "MainMenu",
        "NextScene": "BoxP5" if night else "NightP5",
        "team1": "Enemies",
        "team2": "Playerspawning",
        "Players": [{"PlayerObject": "PlayerSpawner/PlayerOne" if night else None}],
        "Game_Elements": {"LevelComplete": "Canvas/LevelComplete", "LevelFailed": "Canvas/LevelFailed",
                          "PauseMenu": "Canvas/PauseMenu"},
        "Ekill": "Canvas/HUD/Ekill",
        "Pkill": "Canvas/HUD/Pkill",
        "Ending": "Canvas/Ending",
        "kills": "Canvas/HUD/Kills",
        "Normal_sensitive": "Canvas/PauseMenu/LookSensitivity",
        "Scope_sensitive": "Canvas/PauseMenu/ScopeSensitivity",
        "SFX_Elements": {"BGMusicLoops": ["Music"]},
        "GameWinDelay": 2,
        "GameLooseDelay": 2,
        "voices": "Voices",
    }])


def environment(night):
    if not night:
        return obj("Environment", components=[{"type": "RenderSettings", "ambientColor": [0.42, 0.44, 0.48, 1]}],
                   children=[obj("Sun", (0, 50, 0), [{"type": "Light", "lightType": "Directional",
                                                     "color": [1, 0.96, 0.88, 1], "intensity": 1.1}],
                                 rotation=[50, 30, 0])])
    lamps = []
    for i, (x, z) in enumerate([(-20, -34), (20, -34), (-20, 34), (20, 34), (0, -5), (0, 5),
                                (-30, -8), (-30, 8), (29, 0), (-10, -17), (10, 17), (12, -5),
                                (-12, 5), (26, -22), (-26, 22), (-6, -31), (6, 31)]):
        lamps.append(obj(f"Lamp{i + 1}", (x, 0, z), children=[
            obj("Post", (0, 2, 0), [renderer("cylinder", material([0.2, 0.2, 0.22, 1]))], scale=[0.15, 4, 0.15]),
            obj("Bulb", (0, 4.1, 0), [renderer("sphere", material([1, 0.9, 0.6, 1], emission=[1, 0.8, 0.4, 1], unlit=True))],
                scale=[0.4, 0.4, 0.4]),
            obj("Light", (0, 4, 0), [{"type": "Light", "lightType": "Point", "color": [1, 0.8, 0.5, 1],
                                       "intensity": 2.6, "range": 20}]),
        ]))
    return obj("Environment", components=[{"type": "RenderSettings", "ambientColor": [0.3, 0.32, 0.42, 1],
                                           "fog": True, "fogColor": [0.04, 0.05, 0.09, 1], "fogDensity": 0.014}],
               children=[obj("Moon", (-400, 300, 600), [{"type": "Light", "lightType": "Directional",
                                                          "color": [0.55, 0.62, 0.85, 1], "intensity": 0.6}],
                             rotation=[35, 150, 0])] + lamps)


def scene(night):
    objects = [
        environment(night),
        obj("Navigation", components=[{"type": "NavMeshSettings", "agentRadius": 0.4, "agentHeight": 1.8}]),
        level_objects(night),
        markers(),
        *spawners(night),
        controller(night),
        voices(),
        obj("Music", components=[{"type": "AudioSource", "clip": "music_battle", "loop": True, "volume": 0.35}]),
        canvas(),
    ]
    return {"objects": objects}


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets")
    for path, data, comment in (
            (("prefabs", "battle", "Soldier.json"), soldier_prefab(),
             "A battle soldier: capsule, behaviour and a skinned figure of our own with its rifle and lamp."),
            (("scenes", "BoxP5.json"), scene(False),
             "Team battle in a lit yard of boxes, walls, ramps and crates."),
            (("scenes", "NightP5.json"), scene(True),
             "Team battle at night among lamps and fog; the first player stands in the scene.")):
        write(os.path.join(root, *path), data, comment + WRITTEN_BY)


if __name__ == "__main__":
    main()
