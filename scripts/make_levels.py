#!/usr/bin/env python3
"""Writes the level scenes that scripts/levels/*.py describe, their routes,
and the level lists that every level screen follows.

    scripts/make_levels.py            levels, routes and lists
    scripts/make_levels.py --drive    also drives every route and writes the
                                      solutions (needs build/release), the
                                      last level of each mode also with the
                                      longest and the fastest car

Each module in scripts/levels/ has a function levels() returning level_kit
Levels. The gameplay scene's three level lists are then made to name every
level file of each mode, in number order (ClassicLevel1.., ChallengeLevel1..,
the Touch Steering tutorial and SteeringLevel2..); the menu and the pause
panel's level grids and labels are regenerated from those lists. Then
scripts/scenery.py writes the scenery of every level, hand-made ones too.
"""
import importlib.util
import json
import re
import pathlib
import subprocess
import sys

HERE = pathlib.Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from content_root import CONTENT, LEVELS, REPO, ROOT, ROUTES  # noqa: E402
from menu_ui import scene_text  # noqa: E402
import scenery  # noqa: E402

GAMEPLAY = CONTENT / "scenes" / "gameplay.json"
MODES = [("freeparkinglevel", "classic", "ClassicLevel", None),
         ("impossiblelevel", "challenge", "ChallengeLevel", None),
         ("SteeringLevels", "steering", "SteeringLevel", "SteeringTutorial")]


def described_levels():
    out = []
    for path in sorted((HERE / "levels").glob("*.py")):
        spec = importlib.util.spec_from_file_location(f"levels.{path.stem}", path)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        out += module.levels()
    names = [lv.name for lv in out]
    dupes = {n for n in names if names.count(n) > 1}
    if dupes:
        raise SystemExit(f"make_levels: described twice: {', '.join(sorted(dupes))}")
    return out


def mode_list(prefix, first):
    """Every level file of a mode, 1, 2, 3... up to the first gap."""
    names = [first] if first else []
    n = 2 if first else 1
    while (LEVELS / f"{prefix}{n}.json").exists():
        names.append(f"{prefix}{n}")
        n += 1
    return names


def update_lists():
    scene = json.loads(GAMEPLAY.read_text(encoding="utf-8"))
    gm = next(c for o in scene["objects"] for c in o.get("components", []) if c["type"] == "GameManager")
    changed = False
    for field, _, prefix, first in MODES:
        names = [""] + mode_list(prefix, first)
        if gm[field] != names:
            gm[field] = names
            changed = True
    if changed:
        GAMEPLAY.write_text(scene_text(scene), encoding="utf-8")
    for script in ("label_scenes.py", "make_menu_scenes.py"):
        subprocess.run([sys.executable, str(HERE / script)], check=True)
    return gm


def variant_cars():
    """The longest and the fastest car, as tools/levels/autopilot.hpp names them."""
    header = (REPO / "tools" / "levels" / "autopilot.hpp").read_text()
    car = {k: re.search(rf"{k}_car = (\d+);", header).group(1) for k in ("longest", "fastest")}
    return [("longest", ["--car", car["longest"]]), ("fastest", ["--car", car["fastest"], "--upgraded"])]


def drive(gm):
    """Records every route's solution; the last level of each mode also with
    the longest and the fastest car."""
    tool = REPO / "build" / "release" / "bin" / "tightspot-drive"
    solutions = LEVELS / "solutions"
    # Under TS_OUT_ROOT the game plays the levels of that tree.
    where = [] if ROOT == REPO else ["--content-dir", str(CONTENT)]
    failed = []
    for field, alias, _, _ in MODES:
        names = gm[field][1:]
        for level, name in enumerate(names, 1):
            route = ROUTES / f"{name}.route"
            if not route.exists():
                failed.append(f"{name} (no route)")
                continue
            runs = [("", [])] + (variant_cars() if level == len(names) else [])
            for variant, extra in runs:
                out = solutions / (f"{name}.{variant}.scn" if variant else f"{name}.scn")
                run = subprocess.run([str(tool), "--mode", alias, "--level", str(level), "--route",
                                      str(route.relative_to(ROOT)), "--out", str(out.relative_to(ROOT))] + where + extra,
                                     capture_output=True, text=True, cwd=ROOT)
                sys.stderr.write(run.stderr)
                if run.returncode != 0:
                    failed.append(f"{name} {variant}".strip())
    if failed:
        raise SystemExit(f"make_levels: not solved: {', '.join(failed)}")


def main():
    for level in described_levels():
        level.write()
    scenery.main()
    gm = update_lists()
    if "--drive" in sys.argv:
        drive(gm)


if __name__ == "__main__":
    main()
