#!/usr/bin/env python3
"""Writes the game's people: the skinned humanoid in its variants, its outfits' textures and
its keyframed clips.

    python3 tools/figuregen/make_figures.py [ASSETS_DIR]     (default: assets/)

models/figures/soldier_{a,b,c}.skin.json   helmet, vest, pouches and rifle; three builds and faces
models/figures/staged_{a,b}.skin.json      a cap and a jacket: the story's people
textures/figures/OUTFIT.png                red, blue, night, ranger, shade, staged (atlas.py)
animations/soldier/*.anim.json             the soldier's legs and its rifle's upper-body clips
animations/figure/*.anim.json              the story's states, named by their triggers

Every run writes the same bytes. The scene generators place the figures with figure_object()
of prefab.py, which writes the skeleton's bones as the mesh expects them."""
import json
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import atlas  # noqa: E402
import body  # noqa: E402
import clips  # noqa: E402

MESHES = {  # variant, headgear, vest and pouches, the rifle in the right hand
    "soldier_a": ("a", "helmet", True, True),
    "soldier_b": ("b", "helmet", True, True),
    "soldier_c": ("c", "helmet", True, True),
    "staged_a": ("a", "cap", False, False),
    "staged_b": ("b", "cap", False, False),
}
LOD_DISTANCE = 14.0  # metres from the camera where a figure turns to its far mesh (some 70 pixels tall at 720p)


def dump(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, separators=(",", ":"))
        f.write("\n")


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "..", "assets")
    for name, (variant, headgear, gear, armed) in MESHES.items():
        m = body.build(variant, headgear, gear, armed)
        dump(os.path.join(root, "models", "figures", name + ".skin.json"), m.asset(LOD_DISTANCE))
        print("models/figures/%s: %d triangles near, %d far" % (name, m.triangles(0), m.triangles(1)))
    for outfit, o in atlas.OUTFITS.items():
        path = os.path.join(root, "textures", "figures", outfit + ".png")
        os.makedirs(os.path.dirname(path), exist_ok=True)
        atlas.png(path, atlas.paint(outfit))
        print("textures/figures/%s: %s" % (outfit, o["what"]))
    everything = dict(clips.soldier_clips())
    everything.update({"figure/" + k: v for k, v in clips.story_clips().items()})
    for name, c in sorted(everything.items()):
        dump(os.path.join(root, "animations", name + ".anim.json"), c)
    print("animations: %d clips" % len(everything))


if __name__ == "__main__":
    main()
