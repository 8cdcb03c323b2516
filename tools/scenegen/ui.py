"""Small builders for scene-file objects: UI boxes, texts, buttons, meshes and lights."""


def rect(anchor, size, pos=(0, 0)):
    return {"type": "RectLayout", "anchorMin": list(anchor), "anchorMax": list(anchor),
            "anchoredPosition": list(pos), "sizeDelta": list(size)}


def text_comp(text, size=20, color=None, align="MiddleCenter"):
    c = {"type": "Text", "text": text, "fontSize": size, "alignment": align}
    if color:
        c["color"] = list(color)
    return c


def box(name, anchor, size, color=None, children=(), active=True, pos=(0, 0), extra=()):
    comps = [rect(anchor, size, pos)]
    if color:
        comps.append({"type": "Image", "color": list(color)})
    comps.extend(extra)
    o = {"name": name, "components": comps, "children": list(children)}
    if not active:
        o["active"] = False
    return o


def label(name, text, anchor, size, font=20, color=None, pos=(0, 0), active=True):
    o = {"name": name, "components": [rect(anchor, size, pos), text_comp(text, font, color)]}
    if not active:
        o["active"] = False
    return o


def button(name, caption, anchor, size, calls, pos=(0, 0), color=(0.16, 0.2, 0.26, 0.95)):
    return {
        "name": name,
        "components": [
            rect(anchor, size, pos),
            {"type": "Image", "color": list(color)},
            {"type": "Button", "onClick": [
                {"target": t, "operation": op, "argument": arg} for (t, op, arg) in calls]},
        ],
        "children": [label("Label", caption, (0.5, 0.5), size, 20)],
    }


def mesh(name, shape, pos, scale, color=(0.85, 0.85, 0.85, 1), texture=None, tiling=(2, 2),
         emission=None, unlit=False, rotation=None, collider=True, children=()):
    mat = {"color": list(color)}
    if texture:
        mat["texture"] = texture
        mat["tiling"] = list(tiling)
    if emission:
        mat["emission"] = list(emission)
    if unlit:
        mat["unlit"] = True
    o = {"name": name, "position": list(pos), "scale": list(scale),
         "components": [{"type": "MeshRenderer", "mesh": shape, "material": mat}]}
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
