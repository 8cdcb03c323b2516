"""The figures' texture: one picture per outfit (a team's uniform, the night patrol's coats,
the armory's operatives, the story's people), laid out the same way for every outfit,
so a mesh's UVs fit each of them. Regions (u0, v0, u1, v1), v up as GL reads a PNG:

    trousers, jacket (torso and sleeves), vest, helmet (or cap), boots, belt, pouch,
    face0..2 (the head round, a face painted on its front half), skin0..2 (hands, neck),
    gunmetal and gunstock (the rifle the soldiers' meshes hold)."""
import math
import struct
import zlib

SIZE = 512
REGIONS = {
    "trousers": (0.0, 0.5, 0.25, 1.0),
    "jacket": (0.25, 0.5, 0.5, 1.0),
    "vest": (0.5, 0.5, 0.75, 1.0),
    "helmet": (0.75, 0.75, 1.0, 1.0),
    "boots": (0.75, 0.5, 0.875, 0.75),
    "belt": (0.875, 0.5, 1.0, 0.625),
    "pouch": (0.875, 0.625, 1.0, 0.75),
    "face0": (0.0, 0.25, 0.25, 0.5),
    "face1": (0.25, 0.25, 0.5, 0.5),
    "face2": (0.5, 0.25, 0.75, 0.5),
    "skin0": (0.75, 0.25, 0.875, 0.375),
    "skin1": (0.875, 0.25, 1.0, 0.375),
    "skin2": (0.75, 0.375, 0.875, 0.5),
    "gunmetal": (0.0, 0.0, 0.125, 0.125),
    "gunstock": (0.125, 0.0, 0.25, 0.125),
}
# Keeps the surfaces' UVs off the edges of their region, so filtering never reads a neighbour.
INSET = 3.0 / SIZE


def region(name, v_from=0.0, v_to=1.0, tone=None):
    if name in ("face", "skin"):
        name += str(tone)
    if name == "uniform":
        name = "jacket"
    u0, v0, u1, v1 = REGIONS[name]
    u0, u1, v0, v1 = u0 + INSET, u1 - INSET, v0 + INSET, v1 - INSET
    return (u0, v0 + (v1 - v0) * v_from, u1, v0 + (v1 - v0) * v_to)


# ------------------------------------------------------------------ noise


def _hash(ix, iy, seed):
    h = (ix * 374761393 + iy * 668265263 + seed * 982451653) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return (h ^ (h >> 16)) / 4294967295.0


def value_noise(x, y, seed, period):
    """Smooth noise that repeats every `period` cells, so a texture tiles round a limb."""
    ix, iy = math.floor(x), math.floor(y)
    fx, fy = x - ix, y - iy
    fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = _hash(ix % period, iy % period, seed)
    b = _hash((ix + 1) % period, iy % period, seed)
    c = _hash(ix % period, (iy + 1) % period, seed)
    d = _hash((ix + 1) % period, (iy + 1) % period, seed)
    return (a * (1 - fx) + b * fx) * (1 - fy) + (c * (1 - fx) + d * fx) * fy


def fbm(u, v, seed, period=4, octaves=3):
    s, amp, norm = 0.0, 0.5, 0.0
    for o in range(octaves):
        p = period << o
        s += amp * value_noise(u * p, v * p, seed + o * 7, p)
        norm += amp
        amp *= 0.5
    return s / norm


def mix(a, b, t):
    t = min(1.0, max(0.0, t))
    return tuple(x + (y - x) * t for x, y in zip(a, b))


def shade(c, k):
    return tuple(x * k for x in c)


# ------------------------------------------------------------------ outfits

# camo: base and the two blotch colours; plain outfits give one colour three times.
OUTFITS = {
    "red": {"what": "the enemy team: red fatigues, a dark red vest and helmet",
            "trousers": ((0.6, 0.19, 0.14), (0.44, 0.12, 0.09), (0.7, 0.29, 0.2)),
            "jacket": ((0.66, 0.21, 0.15), (0.46, 0.13, 0.1), (0.76, 0.32, 0.22)),
            "vest": (0.36, 0.1, 0.08), "helmet": (0.42, 0.11, 0.09)},
    "blue": {"what": "the player's team: blue fatigues, a navy vest and helmet",
             "trousers": ((0.18, 0.36, 0.74), (0.11, 0.22, 0.5), (0.3, 0.48, 0.84)),
             "jacket": ((0.2, 0.42, 0.84), (0.12, 0.25, 0.56), (0.32, 0.54, 0.9)),
             "vest": (0.1, 0.2, 0.46), "helmet": (0.11, 0.22, 0.5)},
    "night": {"what": "the night patrol: dark grey coats that the red glow outlines",
              "trousers": ((0.16, 0.17, 0.2), (0.11, 0.12, 0.14), (0.2, 0.21, 0.24)),
              "jacket": ((0.2, 0.22, 0.26), (0.14, 0.15, 0.18), (0.25, 0.27, 0.31)),
              "vest": (0.1, 0.11, 0.13), "helmet": (0.12, 0.13, 0.15)},
    "ranger": {"what": "the armory's Ranger: woodland greens",
               "trousers": ((0.22, 0.27, 0.2), (0.14, 0.18, 0.12), (0.33, 0.31, 0.2)),
               "jacket": ((0.24, 0.29, 0.21), (0.15, 0.19, 0.13), (0.35, 0.33, 0.21)),
               "vest": (0.34, 0.38, 0.26), "helmet": (0.27, 0.31, 0.21)},
    "shade": {"what": "the armory's Shade: night blues",
              "trousers": ((0.16, 0.18, 0.26), (0.1, 0.11, 0.17), (0.22, 0.24, 0.33)),
              "jacket": ((0.17, 0.19, 0.27), (0.11, 0.12, 0.18), (0.23, 0.25, 0.34)),
              "vest": (0.26, 0.28, 0.4), "helmet": (0.2, 0.22, 0.3)},
    "staged": {"what": "the story's people: a field jacket, dark trousers and a cap",
               "trousers": ((0.16, 0.17, 0.2),) * 3, "jacket": ((0.32, 0.36, 0.28),) * 3,
               "vest": (0.26, 0.3, 0.22), "helmet": (0.16, 0.17, 0.2), "plain": True},
    "staged_rust": {"what": "the story's man at the blast: a rust-red jacket",
                    "trousers": ((0.18, 0.17, 0.16),) * 3, "jacket": ((0.5, 0.3, 0.3),) * 3,
                    "vest": (0.4, 0.24, 0.22), "helmet": (0.2, 0.16, 0.14), "plain": True},
}
BOOTS = (0.13, 0.11, 0.1)
BELT = (0.2, 0.18, 0.14)
POUCH = (0.3, 0.3, 0.22)
GUNMETAL = (0.18, 0.19, 0.21)  # the soldiers' rifle, part of their mesh
GUNSTOCK = (0.12, 0.12, 0.13)
# Skin tones of the three faces, and whether the face has a moustache.
TONES = [((0.8, 0.62, 0.5), False), ((0.5, 0.35, 0.25), True), ((0.9, 0.74, 0.63), False)]
HAIR = [(0.22, 0.15, 0.1), (0.08, 0.07, 0.06), (0.45, 0.33, 0.2)]


def fabric(colours, seed, plain):
    base, dark, light = colours

    def f(u, v):
        weave = 0.94 + 0.06 * ((int(u * 256) + int(v * 256)) % 2)
        if plain:
            return shade(base, weave * (0.95 + 0.1 * fbm(u, v, seed, 8, 2)))
        n1, n2 = fbm(u, v, seed, 3, 3), fbm(u, v, seed + 50, 4, 2)
        c = base
        if n1 > 0.56:
            c = dark
        elif n2 > 0.6:
            c = light
        return shade(c, weave * (0.92 + 0.12 * fbm(u, v, seed + 90, 16, 1)))
    return f


def vest_paint(colour, seed):
    def f(u, v):
        c = shade(colour, 0.9 + 0.15 * fbm(u, v, seed, 8, 2))
        # Webbing: rows of darker straps across the front and back.
        if (v * 9.0) % 1.0 < 0.18:
            c = shade(c, 0.72)
        if abs(((u * 4.0) % 1.0) - 0.5) < 0.03:
            c = shade(c, 0.8)
        return c
    return f


def helmet_paint(colour, seed):
    def f(u, v):
        c = shade(colour, 0.9 + 0.16 * fbm(u, v, seed, 6, 3))
        if v < 0.12:
            c = shade(c, 0.7)  # the rim's edge
        return c
    return f


def solid(colour, seed, grain=0.12):
    return lambda u, v: shade(colour, 1.0 - grain / 2 + grain * fbm(u, v, seed, 8, 2))


def face_paint(i):
    """A head round: u 0 at the back, 0.5 the face's front, v from chin (0) to crown (1)."""
    tone, moustache = TONES[i]
    hair = HAIR[i]
    lip = mix(tone, (0.55, 0.25, 0.22), 0.45)

    def ang(dx, ra=0.086):
        # The ring parameter of a point dx to the figure's left of the middle (see mesh.py).
        return (math.acos(max(-1.0, min(1.0, dx / ra))) + math.pi / 2) / (2 * math.pi)

    def vy(y):
        return (y - 1.605) / (1.858 - 1.605)

    eyes = [(ang(0.031), vy(1.742)), (ang(-0.031), vy(1.742))]
    brow_v, mouth_v = vy(1.762), vy(1.66)

    def f(u, v):
        c = shade(tone, 0.96 + 0.08 * fbm(u, v, 3 + i, 8, 2))
        du = u - 0.5
        # Hair: round the back and sides above the ears, and the crown.
        back = abs(du) > 0.2
        if v > 0.82 or (back and v > 0.55) or (abs(du) > 0.1 and v > 0.7):
            c = shade(hair, 0.9 + 0.2 * fbm(u, v, 9 + i, 16, 2))
        for eu, ev in eyes:
            ex, ey = (u - eu) / 0.022, (v - ev) / 0.03
            d = ex * ex + ey * ey
            if d < 1.0:
                c = (0.92, 0.9, 0.86)
                if ex * ex + (ey * 1.2) ** 2 < 0.3:
                    c = (0.16, 0.11, 0.08)
            # Brows above each eye.
            bx, by = (u - eu) / 0.03, (v - brow_v) / 0.012
            if bx * bx + by * by < 1.0:
                c = shade(hair, 0.8)
        mx, my = du / 0.035, (v - mouth_v) / 0.01
        if mx * mx + my * my < 1.0:
            c = lip
        if moustache:
            sx, sy = du / 0.04, (v - mouth_v - 0.035) / 0.014
            if sx * sx + sy * sy < 1.0:
                c = shade(hair, 0.9)
        return c
    return f


def paint(outfit):
    o = OUTFITS[outfit]
    plain = o.get("plain", False)
    px = [[(0.5, 0.5, 0.5)] * SIZE for _ in range(SIZE)]  # rows from v = 0 upward
    jobs = [("trousers", fabric(o["trousers"], 11, plain)), ("jacket", fabric(o["jacket"], 23, plain)),
            ("vest", vest_paint(o["vest"], 31)), ("helmet", helmet_paint(o["helmet"], 37)),
            ("boots", solid(BOOTS, 41)), ("belt", solid(BELT, 43)), ("pouch", vest_paint(POUCH, 47))]
    jobs += [("face%d" % i, face_paint(i)) for i in range(3)]
    jobs += [("skin%d" % i, solid(TONES[i][0], 53 + i, 0.06)) for i in range(3)]
    jobs += [("gunmetal", solid(GUNMETAL, 61, 0.1)), ("gunstock", solid(GUNSTOCK, 67, 0.08))]
    for name, fn in jobs:
        u0, v0, u1, v1 = REGIONS[name]
        x0, x1, y0, y1 = int(u0 * SIZE), int(u1 * SIZE), int(v0 * SIZE), int(v1 * SIZE)
        for y in range(y0, y1):
            row = px[y]
            lv = (y + 0.5 - y0) / (y1 - y0)
            for x in range(x0, x1):
                row[x] = fn((x + 0.5 - x0) / (x1 - x0), lv)
    return px


def png(path, px):
    """Writes rows (v up) as an 8-bit RGB PNG, top row first as the format wants."""
    h, w = len(px), len(px[0])
    raw = bytearray()
    for row in reversed(px):
        raw.append(0)
        for c in row:
            raw.extend(max(0, min(255, int(ch * 255 + 0.5))) for ch in c)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(bytes(raw), 9)) + chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)
