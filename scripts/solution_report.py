#!/usr/bin/env python3
"""The difficulty curve of the shipped levels, read off their solutions.

For every level the gameplay scene lists, in menu order: how long its solution
drives (seconds of game time after the start camera has landed), how many
times it moves the gear lever and how often the steering goes over from one
clear turn (at least 0.3 of full lock) to the other.

    scripts/solution_report.py [--markdown]
"""
import json
import pathlib
import sys

ROOT = pathlib.Path(__file__).resolve().parent.parent
CONTENT = ROOT / "content"
REVERSAL_LOCK = 0.3  # a share of full lock


def level_lists():
    scene = json.loads((CONTENT / "scenes" / "gameplay.json").read_text())
    for obj in scene["objects"]:
        for comp in obj.get("components", []):
            if comp.get("type") == "GameManager":
                lists = {
                    "Classic": comp["freeparkinglevel"][1:],
                    "Challenge": comp["impossiblelevel"][1:],
                    "Touch Steering": comp["SteeringLevels"][1:],
                }
                return lists
    raise SystemExit("solution_report: no GameManager in the gameplay scene")


def measure(path):
    seconds = 0.0
    started = False  # the first wait is the start camera's fly-in
    gears = 0
    reversals = 0
    side = 0
    for line in path.read_text().splitlines():
        words = line.split("#", 1)[0].split()
        if not words:
            continue
        cmd = words[0]
        if cmd == "wait" or cmd == "hold":
            t = float(words[-1])
            if started:
                seconds += t
            started = True
        elif cmd == "gear":
            gears += 1
        elif cmd == "steer":
            x = float(words[1])
            # Only clear turns count; tools/levels/tightspot_drive.cpp agrees.
            if abs(x) >= REVERSAL_LOCK:
                s = 1 if x > 0 else -1
                if side and s != side:
                    reversals += 1
                side = s
        if cmd in ("press", "steer", "gear", "hold"):
            started = True
    return seconds, gears, reversals


def main():
    markdown = "--markdown" in sys.argv
    for mode, scenes in level_lists().items():
        print(f"{mode}:" if not markdown else f"\n| {mode} level | scene | seconds | gear changes | steering reversals |\n|---|---|---|---|---|")
        for i, scene in enumerate(scenes, 1):
            sol = CONTENT / "levels" / "solutions" / f"{scene}.scn"
            if not sol.exists():
                print(f"  {i:2} {scene}: no solution")
                continue
            s, g, r = measure(sol)
            if markdown:
                print(f"| {i} | {scene} | {s:.1f} | {g} | {r} |")
            else:
                print(f"  {i:2} {scene:18} {s:6.1f} s  {g} gear  {r} reversals")


if __name__ == "__main__":
    main()
