#!/usr/bin/env python3
"""Writes the guns' and the arms' meshes as OBJ files under assets/models/guns/ and says, per
gun, which parts the player rig and the armory put together from them.

    python3 tools/gungen/make_guns.py      (the rig's generator runs it too)
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import models  # noqa: E402

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
FOLDER = os.path.join(ROOT, "assets", "models", "guns")
HEADER = "Written by tools/gungen/make_guns.py: change that, not this."


def _sub(a, b):
    return tuple(x - y for x, y in zip(a, b))


def build():
    """Every mesh by its asset name ("guns/..."); per model the parts, arms and muzzles in the
    model's frame; and the names of the meshes no skin goes on."""
    meshes, out = {}, {}
    plain = set()  # meshes no skin is put on: written without texture coordinates
    for key, make in models.MODELS.items():
        gun = make()
        parts = []
        for p in gun.parts:
            name = f"guns/{key}_{p.name}"
            meshes[name] = p.mesh
            if p.tag == "Scope":
                plain.add(name)
            parts.append(dict(name=p.name, mesh=name, shade=p.shade, tag=p.tag, color=p.color))
        arms = []
        for arm in gun.arms:
            # The arm's object stands at the elbow and the hand's at the wrist, so that the
            # poses turn them about their joints: each mesh is written about its joint.
            sleeve = f"guns/{key}_{arm.name}"
            glove = f"guns/{key}_{arm.name}_Hand"
            meshes[sleeve] = arm.sleeve.moved(_sub((0, 0, 0), arm.elbow))
            meshes[glove] = models.merge(arm.hand.mesh, arm.glove_cuff).moved(_sub((0, 0, 0), arm.hand.wrist))
            plain.update((sleeve, glove))
            arms.append(dict(name=arm.name, elbow=arm.elbow, wrist=arm.hand.wrist, sleeve=sleeve, glove=glove))
        out[key] = dict(parts=parts, arms=arms, muzzle=gun.muzzle, muzzle2=gun.muzzle2)
    grenade, hand = models.grenade_hand()
    meshes["guns/grenade_Grenade"] = grenade
    meshes["guns/grenade_Hand"] = hand.mesh
    meshes["guns/grenade_Sleeve"] = _forearm(hand)
    knife, blade, khand = models.knife_hand()
    meshes["guns/knife_Knife"] = knife
    meshes["guns/knife_Blade"] = blade
    meshes["guns/knife_Hand"] = khand.mesh
    meshes["guns/knife_Sleeve"] = _forearm(khand)
    plain.update(n for n in meshes if n.startswith(("guns/grenade_", "guns/knife_")))
    return meshes, out, plain


def bounds(names, meshes):
    """The box round the meshes of these names."""
    boxes = [meshes[n].bounds() for n in names]
    return (tuple(min(b[0][k] for b in boxes) for k in range(3)), tuple(max(b[1][k] for b in boxes) for k in range(3)))


def _forearm(hand):
    arm = models.Arm(hand, models.right_elbow(hand.wrist), "Arm")
    return models.merge(arm.sleeve, arm.glove_cuff)


def write(meshes, plain=()):
    os.makedirs(FOLDER, exist_ok=True)
    wanted = set()
    for name, mesh in sorted(meshes.items()):
        file = os.path.join(ROOT, "assets", "models", name + ".obj")
        wanted.add(os.path.basename(file))
        text = mesh.obj_text(HEADER, textured=name not in plain)
        try:
            with open(file, encoding="utf-8") as f:
                if f.read() == text:
                    continue
        except FileNotFoundError:
            pass
        with open(file, "w", encoding="utf-8") as f:
            f.write(text)
    # Meshes of parts that are gone go too.
    for f in os.listdir(FOLDER):
        if f.endswith(".obj") and f not in wanted:
            os.remove(os.path.join(FOLDER, f))


def main():
    meshes, _, plain = build()
    write(meshes, plain)
    tris = sum(len(m.tris) for m in meshes.values())
    print(f"wrote {len(meshes)} meshes ({tris} triangles) to {FOLDER}")


if __name__ == "__main__":
    main()
