#!/usr/bin/env python3
"""Which levels changed how they play since an older commit.

    bench/tools/layout_diff.py REV

Compares each level file in content/levels/ with the same file at REV,
object by object, leaving out the scenery (the "Scenery" object, which stands
outside the driving area) and the start camera ("StartCamView", which frames
the level but is not driven into). A level whose other objects are identical
plays as it did, so its pictures may differ only by scenery, ground look and
anti-aliasing. Prints one line a level and exits 0.
"""

import json
import os
import subprocess
import sys

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
LOOKS = {"Scenery"}
FRAMING = {"StartCamView"}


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
        changed = sorted(k for k in (set(old) | set(new)) - LOOKS - FRAMING if old.get(k) != new.get(k))
        framing = any(old.get(k) != new.get(k) for k in FRAMING)
        if changed:
            verdict = "layout changed: " + ", ".join(changed)
        else:
            verdict = "same layout" + (", start camera moved" if framing else "")
        print(f"{name[:-5]:20} {verdict}")


if __name__ == "__main__":
    main()
