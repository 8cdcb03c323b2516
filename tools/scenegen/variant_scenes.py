"""Writes the drill scenes of the two objective-controller variants:
assets/scenes/TrainingGround.json (GameController2, fifteen levels) and
assets/scenes/FiringRange.json (GameController3, six levels).

    python3 tools/scenegen/variant_scenes.py assets

Each level is a patch of the range with three lit markers to reach in order."""
import sys
from pathlib import Path

from ui import box, button, label, mesh, point_light, audio
from scenekit import area_rect, open_panel, set_rect, stretch, write  # ui puts tools/ on the path

PANEL = (0.04, 0.06, 0.09, 0.92)


def level(n, kind):
    x = (n - 1) * 60.0
    markers = []
    for j in range(3):
        markers.append({
            "name": f"Marker{j + 1}", "active": False, "position": [x + 8 + 10 * j, 0, 12 + 6 * j],
            "children": [
                mesh("Beacon", "cylinder", (0, 1.5, 0), (1.2, 3, 1.2), color=(1, 0.85, 0.2, 0.35),
                     emission=(0.9, 0.7, 0.1, 1), unlit=True),
                point_light("Lamp", (0, 3.5, 0), intensity=1.2, rng=10),
            ]})
    return {
        "name": f"Level{n}", "active": False,
        "children": [
            {"name": "Spawn", "position": [x, 0, 0]},
            {"name": "Crate", "position": [x + 3, 0.5, 3]},
            {"name": "CrateSpot", "position": [x + 4, 0.5, 6]},
            {"name": "Props", "children": [
                mesh("Wall", "box", (x, 1, 25), (20, 2, 1), texture="concrete"),
                point_light("Lamp", (x, 4, 10)),
            ]},
            {"name": "Objectives", "children": markers},
        ],
    }


def record(n):
    objectives = [
        {"FinishPoint": f"Level{n}/Objectives/Marker{j + 1}",
         "Instruction": f"Drill {n}: reach marker {j + 1}",
         "MissionStatement": ""} for j in range(3)]
    return {
        "LevelObject": f"Level{n}",
        "PrimaryPlayer": {"PlayerIndex": 0, "SpawnPoint": f"Level{n}/Spawn"},
        "EnableSecondarySpawns": False, "SecondaryPlayers": [],
        "Items": [{"Item": "Props/Crate", "SpawnPoint": f"Level{n}/CrateSpot"}],
        "Objectives": objectives,
        "isTimeBased": True, "Minutes": 2, "Seconds": 0,
        "GiveReward": n == 1,
        "RewardLevels": [{"MinTime": 0, "MaxTime": 100, "RewardInfo": [
            {"RewardType": "Coins", "RewardAmount": 100}, {"RewardType": "Other", "RewardAmount": 2}]}]
        if n == 1 else [],
    }


def character(name, x):
    return {"name": name, "active": False, "position": [x, 0, 0], "children": [
        {"name": "Head", "position": [0, 1.7, 0], "tag": "MainCamera", "components": [
            {"type": "LookRotator"},
            {"type": "Camera", "fieldOfView": 60, "nearClip": 0.1, "farClip": 400,
             "backgroundColor": [0.05, 0.07, 0.11, 1]},
            {"type": "AudioListener"}]},
        {"name": "Body", "position": [0, 0.9, 0]}]}


def stretched(o, area=None):
    """`o` over the whole of its parent, or with `area` over the whole of that area."""
    return set_rect(o, stretch(area))


def canvas(controller):
    gc = "GameController"
    # Result panels free the mouse and take keys and the pad; Back leaves for the menu.
    result = lambda name, title, extra: open_panel(box(name, (0.5, 0.5), (560, 320), PANEL, active=False, children=[
        label("Title", title, (0.5, 0.8), (520, 60), 36, (1, 0.85, 0.3, 1)),
        button("Retry", "Retry", (0.3, 0.2), (180, 56), [(gc, "RetryLevel", 0)]),
        button("Menu", "Menu", (0.7, 0.2), (180, 56), [(gc, "MainMenu", 0)]),
    ] + extra), "Menu")
    # The canvas is the safe area; only the loading screen's backdrop covers the whole screen.
    return {
        "name": "Canvas", "components": [area_rect()],
        "children": [
            stretched(box("Controls", (0.5, 0.5), (1280, 720), children=[
                box("FirstControls", (0.5, 0.1), (400, 60), extra=[{"type": "ControlGroup"}]),
                box("SecondControls", (0.5, 0.1), (400, 60), extra=[{"type": "ControlGroup"}]),
            ])),
            stretched(box("HUD", (0.5, 0.5), (1280, 720), children=[
                box("Timer", (0.5, 0.95), (160, 48), PANEL, children=[
                    label("Text", "00:00", (0.5, 0.5), (160, 48), 28)]),
                label("Instruction", "", (0.5, 0.87), (800, 40), 20),
                button("Pause", "II", (0.95, 0.93), (64, 64), [(gc, "PauseGame", 0),
                                                                ("Canvas/PauseMenu", "SetActive", 1)]),
            ])),
            box("PauseMenu", (0.5, 0.5), (420, 300), PANEL, active=False, children=[
                label("Title", "Paused", (0.5, 0.85), (400, 50), 32),
                button("Resume", "Resume", (0.5, 0.55), (220, 56),
                       [(gc, "ResumeGame", 0), ("Canvas/PauseMenu", "SetActive", 0)]),
                button("Menu", "Menu", (0.5, 0.25), (220, 56), [(gc, "MainMenu", 0)]),
            ]),
            box("HelpScreen", (0.5, 0.5), (600, 300), PANEL, active=False, children=[
                label("Text", "Reach each lit marker in turn before the clock runs out.",
                      (0.5, 0.6), (560, 120), 22)]),
            box("GameExit", (0.5, 0.5), (420, 200), PANEL, active=False, children=[
                label("Question", "Leave the drill?", (0.5, 0.7), (400, 50), 26)]),
            result("LevelComplete", "Drill complete", [
                button("Next", "Next drill", (0.5, 0.45), (220, 56), [(gc, "NextLevel", 0)])]),
            result("FinalComplete", "Every drill complete", []),
            result("LevelFailed", "Drill failed", [
                box("Reason", (0.5, 0.5), (520, 80), active=False, children=[
                    {"name": "Icon", "components": [{"type": "RectLayout", "anchorMin": [0.1, 0.5],
                                                     "anchorMax": [0.1, 0.5], "anchoredPosition": [0, 0],
                                                     "sizeDelta": [48, 48]},
                                                    {"type": "Image"}]},
                    label("Text", "", (0.55, 0.5), (420, 60), 20)])]),
            stretched(box("LoadingScreen", (0.5, 0.5), (1280, 720), (0, 0, 0, 1), active=False, children=[
                label("Text", "Loading...", (0.5, 0.5), (400, 60), 30)]), "Screen"),
            box("MissionStatement", (0.5, 0.5), (600, 240), PANEL, active=False, children=[
                label("Statement", "", (0.5, 0.6), (560, 140), 22)]),
        ],
    }


def scene(controller, levels, playable):
    return {"objects": [
        {"name": "Environment", "components": [
            {"type": "RenderSettings", "ambientColor": [0.2, 0.22, 0.28, 1], "fog": True,
             "fogColor": [0.08, 0.09, 0.12, 1], "fogDensity": 0.01}],
         "children": [
             {"name": "Moon", "position": [-400, 300, 600], "rotation": [35, 150, 0],
              "components": [{"type": "Light", "lightType": "Directional",
                              "color": [0.6, 0.65, 0.85, 1], "intensity": 0.7}]},
             mesh("Range", "plane", (levels * 30, 0, 0), (levels * 8 + 20, 1, 20),
                  color=(0.75, 0.8, 0.75, 1), texture="ground", tiling=(40, 20), collider=False)]},
        *[level(n, controller) for n in range(1, levels + 1)],
        {"name": "Props", "children": [mesh("Crate", "box", (0, 0.5, -5), (1, 1, 1), texture="wood")]},
        {"name": "Players", "children": [character("First", 0), character("Second", 2)]},
        {"name": "SFXController", "position": [0, 2, 0], "children": [
            audio("Music", "music_night", loop=True, volume=0.4, play_on_awake=True),
            audio("CountDown", "countdown_tick", loop=True, play_on_awake=True, active=False)]},
        canvas(controller),
        {"name": "GameController", "tag": "GameController", "components": [{
            "type": controller, "PreviousScene": "MainMenu", "NextScene": "MainMenu",
            "Players": [{"PlayerObject": "Players/First", "PlayerControls": "Canvas/Controls/FirstControls"},
                        {"PlayerObject": "Players/Second", "PlayerControls": "Canvas/Controls/SecondControls"}],
            "Game_Elements": {
                "LevelComplete": "Canvas/LevelComplete", "FinalComplete": "Canvas/FinalComplete",
                "LevelFailed": "Canvas/LevelFailed", "ReasonObject": "Canvas/LevelFailed/Reason",
                "GameOverLogo": "Canvas/LevelFailed/Reason/Icon",
                "GameOverText": "Canvas/LevelFailed/Reason/Text", "GameExit": "Canvas/GameExit",
                "PauseMenu": "Canvas/PauseMenu", "HelpScreen": "Canvas/HelpScreen",
                "LoadingScreen": "Canvas/LoadingScreen", "Timer": "Canvas/HUD/Timer",
                "Timer_txt": "Canvas/HUD/Timer/Text", "InstructionText": "Canvas/HUD/Instruction",
                "MissionStatement": "Canvas/MissionStatement"},
            "SFX_Elements": {"BGMusicLoops": ["SFXController/Music"],
                             "LevelCompleteSFX": "story_complete", "LevelFailedSFX": "story_failed",
                             "CountDown": "SFXController/CountDown"},
            "PlayableLevels": playable,
            "Levels": [record(n) for n in range(1, levels + 1)],
            "ReasonBased": True,
            "States": [{"Icon": "mission_failed", "Reason": "Out of time."}],
            "GameWinDelay": 1.5, "GameLooseDelay": 1.0, "SequenceID": 0}]},
    ]}


def main():
    assets = Path(sys.argv[1] if len(sys.argv) > 1 else "assets")
    for name, controller, levels in (("TrainingGround", "GameController2", 15),
                                     ("FiringRange", "GameController3", 6)):
        write(assets / "scenes" / f"{name}.json", scene(controller, levels, levels),
              "Made by tools/scenegen/variant_scenes.py; change that and run it again.", indent=2)


if __name__ == "__main__":
    main()
