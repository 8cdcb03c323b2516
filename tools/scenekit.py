"""Builders of scene-file pieces shared by every scene generator: objects, materials, mesh
renderers, rectangles, texts, images, button calls, and reading and writing the files.

A scene file's keys come out in the order a builder is given them, so each generator's files
stay as they are when a generator moves onto these builders; a value left as None is left out.
Import it from a generator in a subfolder with

    sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
"""
import json
from pathlib import Path


def obj(name, at=None, components=None, children=None, **fields):
    """An object: the name, the position `at` (rounded to the millimetre), the other fields in
    the order given, then the components and the children when there are any."""
    o = {"name": name}
    if at is not None:
        o["position"] = [round(v, 3) for v in at]
    o.update((k, v) for k, v in fields.items() if v is not None)
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def material(color, texture=None, tiling=None, emission=None, unlit=False):
    m = {"color": color}
    if texture:
        m["texture"] = texture
    if tiling:
        m["tiling"] = tiling
    if emission:
        m["emission"] = emission
    if unlit:
        m["unlit"] = True
    return m


def renderer(mesh, mat):
    """A MeshRenderer of one of the engine's meshes ("box", "sphere", "cylinder", ...)."""
    return {"type": "MeshRenderer", "mesh": mesh, "material": mat}


def rect(anchor, size, pos=(0, 0), pivot=None):
    """A RectLayout anchored at one point of its parent."""
    r = {"type": "RectLayout", "anchorMin": list(anchor), "anchorMax": list(anchor),
         "anchoredPosition": list(pos), "sizeDelta": list(size)}
    if pivot:
        r["pivot"] = list(pivot)
    return r


def stretch(area=None):
    """A RectLayout over the whole of its parent or, with `area`, over the whole of that area
    of the screen whatever the parent: "SafeArea" (clear of the edges and a phone's cut-outs:
    what a player reads or presses) or "Screen" (a backdrop or a dimming layer)."""
    r = {"type": "RectLayout", "anchorMin": [0, 0], "anchorMax": [1, 1],
         "anchoredPosition": [0, 0], "sizeDelta": [0, 0]}
    if area:
        r["area"] = area
    return r


def area_rect(area="SafeArea"):
    """A RectLayout over the whole of an area of the screen (see `stretch`)."""
    return stretch(area)


def set_rect(o, r):
    """Puts the RectLayout `r` in place of the one `o` has."""
    o["components"] = [r if c["type"] == "RectLayout" else c for c in o["components"]]
    return o


def text(s, size=18, color=None, align="MiddleCenter"):
    t = {"type": "Text", "text": s, "fontSize": size, "alignment": align}
    if color:
        t["color"] = list(color)
    return t


def image(color, fill=None, **fields):
    """An Image; with `fill` a filled bar at that amount (0 to 1)."""
    i = {"type": "Image", "color": list(color)}
    if fill is not None:
        i["fillEnabled"] = True
        i["fillAmount"] = fill
    i.update(fields)
    return i


def call(target, operation, argument=0):
    """One entry of a button's onClick list: `operation` on the object named `target`."""
    return {"target": target, "operation": operation, "argument": argument}


def open_panel(panel, back=None):
    """Makes `panel` one the player works over play: keys and the gamepad reach its buttons,
    the mouse is free while it shows, and Back (Escape, the pad's B) presses the button at
    the child path `back` ("Content/Menu"). Changes and returns `panel`."""
    comps = panel.setdefault("components", [])
    if not any(c.get("type") == "FocusScope" for c in comps):
        comps.append({"type": "FocusScope"})
    if back:
        o = panel
        for name in back.split("/"):
            o = next(c for c in o.get("children", []) if c.get("name") == name)
        next(c for c in o["components"] if c.get("type") == "Button")["cancel"] = True
    return panel


def floor_pieces(look, width, depth, across, along, name="Floor"):
    """A floor of `across` by `along` planes (ten by ten cells each) covering width by depth
    around the origin. In pieces, those out of view are not drawn, each is lit only by the
    lamps near it, and lamps lit at vertices have the plane's cells to fall on."""
    w, d = width / across, depth / along
    return obj(name, children=[
        obj(f"Floor{i}_{j}", (-width / 2 + w * (i + 0.5), 0, -depth / 2 + d * (j + 0.5)),
            [renderer("plane", look)], scale=[w / 10, 1, d / 10])
        for i in range(across) for j in range(along)])


def read(path):
    """A scene file as data: its // comment lines are passed over."""
    lines = Path(path).read_text().splitlines()
    return json.loads("\n".join(l for l in lines if not l.lstrip().startswith("//")))


def write(path, data, comment, indent=1):
    """Writes `data` to `path` under `comment` (one or more lines, each made a // line),
    making the folder when it is missing."""
    path = Path(path)
    path.parent.mkdir(parents=True, exist_ok=True)
    header = "".join("// " + line + "\n" for line in comment.split("\n"))
    path.write_text(header + json.dumps(data, indent=indent) + "\n")
