#!/usr/bin/env python3
"""Which levels changed how they play since an older commit.

    bench/tools/layout_diff.py REV

Compares each level file in content/levels/ with the same file at REV,
field by field, leaving out what only changes the look or the framing: the
scenery (the "Scenery" object, which stands outside the driving area), meshes
and their materials, the start camera ("StartCamView") and the fly-in's speed.
A level with no other difference plays as it did, so its pictures may differ
only by scenery, ground look, models and anti-aliasing. Prints one line a
level, naming the fields that differ, and exits 0.
"""

import json
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LOOKS = {"Scenery"}
FRAMING = {"StartCamView"}
LOOK_COMPONENTS = {"MeshFilter", "MeshRenderer"}
FRAMING_FIELDS = {"camspeed"}


def differences(a, b, path, out):
    """Paths below `path` where a and b differ, looks and framing left out."""
    if isinstance(a, dict) and isinstance(b, dict):
        if a.get("type") in LOOK_COMPONENTS and a.get("type") == b.get("type"):
            return
        for k in sorted(set(a) | set(b)):
            if k in FRAMING_FIELDS:
                continue
            differences(a.get(k), b.get(k), f"{path}.{k}", out)
    elif isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            differences(x, y, f"{path}[{i}]", out)
    elif a != b:
        out.append(path)


def objects(text):
    return {o["name"]: o for o in json.loads(text)["objects"]}


def old_text(rev, path):
    try:
        return subprocess.check_output(["git", "-C", ROOT, "show", f"{rev}:{path}"], stderr=subprocess.DEVNULL)
    except subprocess.CalledProcessError:
        return None


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    rev = sys.argv[1]
    levels = sorted(f for f in os.listdir(os.path.join(ROOT, "content", "levels")) if f.endswith(".json"))
    for name in levels:
        path = f"content/levels/{name}"
        old = old_text(rev, path)
        if old is None:
            print(f"{name[:-5]:20} new")
            continue
        with open(os.path.join(ROOT, path), encoding="utf-8") as f:
            new = objects(f.read())
        old = objects(old)
        changed = []
        for k in sorted((set(old) | set(new)) - LOOKS - FRAMING):
            differences(old.get(k), new.get(k), k, changed)
        framing = any(old.get(k) != new.get(k) for k in FRAMING)
        if changed:
            verdict = "layout changed: " + ", ".join(changed)
        else:
            verdict = "same layout" + (", start camera moved" if framing else "")
        print(f"{name[:-5]:20} {verdict}")


if __name__ == "__main__":
    main()
