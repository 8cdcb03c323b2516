"""Small builders for scene-file objects: UI boxes, texts, buttons, meshes and lights."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from scenekit import call, image, material, obj, rect, renderer, text  # noqa: E402


def box(name, anchor, size, color=None, children=(), active=True, pos=(0, 0), extra=()):
    comps = [rect(anchor, size, pos)]
    if color:
        comps.append(image(color))
    comps.extend(extra)
    o = {"name": name, "components": comps, "children": list(children)}
    if not active:
        o["active"] = False
    return o


def label(name, caption, anchor, size, font=20, color=None, pos=(0, 0), active=True):
    o = obj(name, components=[rect(anchor, size, pos), text(caption, font, color)])
    if not active:
        o["active"] = False
    return o


def button(name, caption, anchor, size, calls, pos=(0, 0), color=(0.16, 0.2, 0.26, 0.95)):
    return obj(name, components=[rect(anchor, size, pos), image(color),
                                 {"type": "Button", "onClick": [call(*c) for c in calls]}],
               children=[label("Label", caption, (0.5, 0.5), size, 20)])


def mesh(name, shape, pos, scale, color=(0.85, 0.85, 0.85, 1), texture=None, tiling=(2, 2),
         emission=None, unlit=False, rotation=None, collider=True, children=()):
    mat = material(list(color), texture, list(tiling) if texture else None,
                   list(emission) if emission else None, unlit)
    o = {"name": name, "position": list(pos), "scale": list(scale),
         "components": [renderer(shape, mat)]}
    if rotation:
        o["rotation"] = list(rotation)
    if collider and shape in ("box", "cube"):
        o["components"].append({"type": "BoxCollider"})
    if children:
        o["children"] = list(children)
    return o


def point_light(name, pos, color=(1, 0.78, 0.45, 1), intensity=1.6, rng=18):
    return {"name": name, "position": list(pos),
            "components": [{"type": "Light", "lightType": "Point", "color": list(color),
                            "intensity": intensity, "range": rng}]}


def audio(name, clip, loop=False, volume=1.0, play_on_awake=False, active=True):
    o = {"name": name, "components": [{"type": "AudioSource", "clip": clip, "loop": loop,
                                       "volume": volume, "playOnAwake": play_on_awake}]}
    if not active:
        o["active"] = False
    return o
